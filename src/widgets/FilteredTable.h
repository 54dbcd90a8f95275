#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QVector>
#include <functional>

class FilterBar;
class QAbstractItemModel;
class QTableView;
class TableFilterProxy;

// Puts a filter and sort proxy between a page's table view and its model, drives it from a filter bar,
// and answers the page's questions about "the current row" in rows of the page's own model, whatever the
// view shows. The key column names a row across refreshes (a box's serial number, a user's name).
//
// When the filter hides the selected row nothing is selected; the row's key is kept, so the row comes back
// selected when the filter shows it again and a refresh meanwhile selects nothing else.
class FilteredTable : public QObject {
    Q_OBJECT
public:
    FilteredTable(QTableView* view, FilterBar* bar, QAbstractItemModel* source, const QVector<int>& filterColumns,
                  int keyColumn);

    TableFilterProxy* Proxy() const { return m_proxy; }
    // The model row of the selected row, or -1 when none is selected.
    int CurrentRow() const;
    // The key of the selected row; empty when none is selected.
    QString CurrentKey() const;

    // What a refresh needs to find the selected row again, taken before the model changes.
    struct Kept {
        QString key;       // the selected row's key, or the key of the row the filter hides
        int viewRow = -1;  // where the selected row was shown, or -1
        bool hidden = false;
    };
    Kept Keep() const;
    // After the model changed: selects the row with the kept key; nothing when the filter hides it. When the
    // key is gone, the row shown at the same place, else (nothing was selected) the first row.
    void Restore(const Kept& kept);

    // Rows with these keys come first in every order (the proxy's pins); with SetPinnedOnly(true) they are
    // the only rows shown, under the filter text too. The selection is kept as for the filter text.
    void SetPinnedKeys(const QSet<QString>& keys);
    void SetPinnedOnly(bool only);

signals:
    // The selected row changed, also to none because of the filter.
    void CurrentChanged();

private:
    QString KeyOf(int sourceRow) const;
    int SourceRowOf(const QString& key) const;
    void SelectViewRow(int viewRow);
    void ApplyFilter(const QString& text);
    // Runs a change of what the proxy shows, keeping the selected row (or the key of the one it hides).
    void Refilter(const std::function<void()>& change);
    void UpdateCount();

    QTableView* m_view;
    FilterBar* m_bar;
    QAbstractItemModel* m_source;
    TableFilterProxy* m_proxy;
    int m_keyColumn;
    QString m_hiddenKey;
};
