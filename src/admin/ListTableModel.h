#pragma once

#include <QAbstractTableModel>
#include <QPixmap>
#include <QStringList>
#include <QVector>

// One of the administrator's two tables: rows of texts in the server's order, one column with a state
// icon before its text. A new list is compared with the one shown, so a refresh that changes nothing costs
// no view work and one that changes rows tells the view once.
class ListTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Row {
        QStringList texts;  // one per column
        int icon = -1;      // index into the icons, -1 for none
    };

    // Headers and alignments, one per column; the icon column shows the state icons.
    ListTableModel(const QStringList& headers, const QVector<int>& alignments, int iconColumn,
                   QObject* parent = nullptr);

    void SetIcons(const QVector<QPixmap>& icons);
    void SetRows(const QVector<Row>& rows);
    const QVector<Row>& Rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QStringList m_headers;
    QVector<int> m_alignments;
    int m_iconColumn;
    QVector<QPixmap> m_icons;
    QVector<Row> m_rows;
};
