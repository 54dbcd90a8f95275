#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QSet>
#include <QVector>

#include "server/ServerRecords.h"

// The user page's box table: serial number, name, state (text and icon), VPN address and comment of each
// box, in the server's order, and a star for the boxes the user starred (the last column; the page shows it
// first). A new list is compared with the one shown, so a refresh that changes nothing
// costs no view work, and one that changes rows tells the view once, not cell by cell.
class BoxTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColSN, ColName, ColState, ColIP, ColComment, ColStar, ColumnCount };
    enum State { StateOffline, StateOnline, StateOccupied, StateConnected };
    static constexpr int kCenter = Qt::AlignHCenter | Qt::AlignVCenter;
    static constexpr int kLeft = Qt::AlignLeft | Qt::AlignVCenter;
    // The key that stars or unstars the selected box; the star's tooltip names it.
    static constexpr int kStarKey = Qt::CTRL | Qt::Key_D;

    explicit BoxTableModel(QObject* parent = nullptr);

    // Icons for the states 0 to 3 (offline, online, occupied, connected).
    void SetStateIcons(const QIcon& offline, const QIcon& online, const QIcon& occupied, const QIcon& connected);
    // Replaces the list shown.
    void SetBoxes(const QVector<stBoxData>& boxes);
    const QVector<stBoxData>& Boxes() const { return m_boxes; }
    // The serial numbers of the starred boxes.
    void SetFavourites(const QSet<QString>& serials);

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
    QSet<QString> m_favourites;
    QIcon m_starOn;
    QIcon m_starOff;
};
