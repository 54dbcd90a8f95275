#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QVector>

#include "ServerRecords.h"

// The user page's box table: serial number, name, state (text and icon), VPN address and comment of each
// box, in the server's order. A new list is compared with the one shown, so a refresh that changes nothing
// costs no view work, and one that changes rows tells the view once, not cell by cell.
class BoxTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColSN, ColName, ColState, ColIP, ColComment, ColumnCount };
    enum State { StateOffline, StateOnline, StateOccupied, StateConnected };
    static constexpr int kCenter = Qt::AlignHCenter | Qt::AlignVCenter;
    static constexpr int kLeft = Qt::AlignLeft | Qt::AlignVCenter;

    explicit BoxTableModel(QObject* parent = nullptr);

    // Icons for the states 0 to 3 (offline, online, occupied, connected).
    void SetStateIcons(const QIcon& offline, const QIcon& online, const QIcon& occupied, const QIcon& connected);
    // Replaces the list shown.
    void SetBoxes(const QVector<stBoxData>& boxes);
    const QVector<stBoxData>& Boxes() const { return m_boxes; }

    // "离线", "在线", "已占用", "已联机", or empty for any other state.
    static QString StateText(int state);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QVector<stBoxData> m_boxes;
    QIcon m_icons[4];
};
