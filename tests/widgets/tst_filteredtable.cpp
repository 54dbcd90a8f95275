#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include "widgets/FilterBar.h"
#include "widgets/FilteredTable.h"
#include "widgets/TableFilterProxy.h"
#include "WidgetTestMain.h"

namespace {

enum { ColSN, ColName, ColState, ColIP };

struct Row {
    const char* sn;
    const char* name;
    const char* state;
    const char* ip;
};

void Fill(QStandardItemModel* model, const QVector<Row>& rows) {
    model->setRowCount(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        const char* cells[] = {rows[r].sn, rows[r].name, rows[r].state, rows[r].ip};
        for (int c = 0; c < 4; ++c) model->setItem(r, c, new QStandardItem(QString::fromUtf8(cells[c])));
    }
}

const QVector<Row> kRows{{"TB10", "泵房甲", "在线", "10.8.0.10"},
                         {"TB2", "Pump North", "离线", "10.8.0.9"},
                         {"tb3", "阀门", "在线", "10.8.0.100"},
                         {"XQ1", "PUMP south", "在线", "10.8.1.2"},
                         {"ZZ9", "在线网关", "离线", ""}};

// A page with one filtered table, as the pages build theirs.
struct Page {
    QWidget widget;
    FilterBar* bar = new FilterBar;
    QTableView* view = new QTableView;
    QStandardItemModel model{0, 4};
    FilteredTable* table;

    Page() {
        auto* layout = new QVBoxLayout(&widget);
        layout->addWidget(bar);
        layout->addWidget(view);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        Fill(&model, kRows);
        table = new FilteredTable(view, bar, &model, {ColSN, ColName, ColIP}, ColSN);
        widget.resize(600, 400);
        widget.show();
    }
    QStringList Shown(int column = ColSN) const {
        QStringList texts;
        for (int r = 0; r < view->model()->rowCount(); ++r) texts << view->model()->index(r, column).data().toString();
        return texts;
    }
    void Select(const QString& sn) { view->selectRow(Shown().indexOf(sn)); }
    void ClickHeader(int column) {
        QHeaderView* header = view->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    // A refresh as the pages do it.
    void Refresh(const QVector<Row>& rows) {
        const FilteredTable::Kept kept = table->Keep();
        Fill(&model, rows);
        table->Restore(kept);
    }
};

}  // namespace

class TestFilteredTable : public QObject {
    Q_OBJECT
private slots:
    void naturalOrder_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("addresses by value") << "10.8.0.9"
                                            << "10.8.0.10" << -1;
        QTest::newRow("address octets") << "10.8.1.2"
                                        << "10.8.0.100" << 1;
        QTest::newRow("serial numbers") << "TB2"
                                        << "TB10" << -1;
        QTest::newRow("case ignored first") << "tb3"
                                            << "TB10" << -1;
        QTest::newRow("case breaks a tie") << "tb2"
                                           << "TB2" << 1;
        QTest::newRow("leading zeros") << "TB007"
                                       << "TB10" << -1;
        QTest::newRow("zeros break a tie") << "TB07"
                                           << "TB7" << -1;
        QTest::newRow("prefix first") << "TB"
                                      << "TB1" << -1;
        QTest::newRow("empty first") << ""
                                     << "0" << -1;
        QTest::newRow("equal") << "泵房1"
                               << "泵房1" << 0;
        QTest::newRow("digits against letters") << "1a"
                                                << "a1" << -1;
        QTest::newRow("long numbers") << "99999999999999999999998"
                                      << "99999999999999999999999" << -1;
        QTest::newRow("zero against more") << "0"
                                           << "0a" << -1;
        QTest::newRow("run against space") << "a 1"
                                           << "a1" << -1;
        QTest::newRow("digit inside a run") << "x30y"
                                            << "x4y" << 1;
    }
    void naturalOrder() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const auto signOf = [](int v) { return (v > 0) - (v < 0); };
        QCOMPARE(signOf(NaturalCompare(a, b)), sign);
        QCOMPARE(signOf(NaturalCompare(b, a)), -sign);
        // The sort keys the proxy compares order the same way.
        QCOMPARE(signOf(NaturalSortKey(a).compare(NaturalSortKey(b))), sign);
    }

    // Typing filters the shown text columns at once, ignoring case; the count says how many are shown.
    void filterOnShownTextColumns_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("serial, any case") << "tb" << QStringList{"TB10", "TB2", "tb3"};
        QTest::newRow("name, any case") << "pump" << QStringList{"TB2", "XQ1"};
        QTest::newRow("chinese name") << "泵房" << QStringList{"TB10"};
        QTest::newRow("address part") << "10.8.0.1" << QStringList{"TB10", "tb3"};
        QTest::newRow("state column is not searched") << "离线" << QStringList{};
        QTest::newRow("spaces around") << "  阀门 " << QStringList{"tb3"};
        QTest::newRow("nothing") << "" << QStringList{"TB10", "TB2", "tb3", "XQ1", "ZZ9"};
    }
    void filterOnShownTextColumns() {
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        Page p;
        QCOMPARE(p.bar->CountText(), QStringLiteral("5 / 5"));
        p.bar->Edit()->insert(text);  // as an input method does; key clicks are ASCII only
        QCOMPARE(p.Shown(), shown);
        QCOMPARE(p.bar->CountText(), QStringLiteral("%1 / 5").arg(shown.size()));
    }

    // A header click sorts in natural order, a second one reverses; the rows the page reads are its own.
    void headerSortsNaturallyAndReverses() {
        Page p;
        p.Select("XQ1");
        p.ClickHeader(ColIP);
        QCOMPARE(p.Shown(ColIP), (QStringList{"", "10.8.0.9", "10.8.0.10", "10.8.0.100", "10.8.1.2"}));
        QCOMPARE(p.table->CurrentKey(), QStringLiteral("XQ1"));
        QCOMPARE(p.table->CurrentRow(), 3);  // the model's row, not the view's
        p.ClickHeader(ColIP);
        QCOMPARE(p.Shown(ColIP), (QStringList{"10.8.1.2", "10.8.0.100", "10.8.0.10", "10.8.0.9", ""}));
        QCOMPARE(p.view->currentIndex().row(), 0);
        QCOMPARE(p.table->CurrentRow(), 3);
        p.ClickHeader(ColSN);
        QCOMPARE(p.Shown(), (QStringList{"TB2", "tb3", "TB10", "XQ1", "ZZ9"}));

        // Sort and filter survive a refresh that moves every row; the selection follows the box.
        QTest::keyClicks(p.bar->Edit(), "t");
        QCOMPARE(p.Shown(), (QStringList{"TB2", "tb3", "TB10", "XQ1"}));  // XQ1: "PUMP south"
        QVector<Row> moved{{"TB1", "新泵", "在线", "10.8.0.3"}};
        moved += kRows;
        std::reverse(moved.begin(), moved.end());
        p.Refresh(moved);
        QCOMPARE(p.Shown(), (QStringList{"TB1", "TB2", "tb3", "TB10", "XQ1"}));
        QCOMPARE(p.table->CurrentKey(), QStringLiteral("XQ1"));
        QCOMPARE(p.table->CurrentRow(), 1);
        QCOMPARE(p.bar->CountText(), QStringLiteral("5 / 6"));
    }

    // A filter that hides the selected row leaves nothing selected, through refreshes too, until the row
    // shows again.
    void hiddenSelectionSelectsNothing() {
        Page p;
        QSignalSpy changed(p.table, &FilteredTable::CurrentChanged);
        p.Select("tb3");
        QTest::keyClicks(p.bar->Edit(), "pump");
        QCOMPARE(p.Shown(), (QStringList{"TB2", "XQ1"}));
        QCOMPARE(p.table->CurrentRow(), -1);
        QCOMPARE(p.table->CurrentKey(), QString());
        QVERIFY(p.view->selectionModel()->selectedRows().isEmpty());
        QVERIFY(!changed.isEmpty());

        p.Refresh(kRows);  // not the first shown row in its place
        QCOMPARE(p.table->CurrentRow(), -1);
        QVERIFY(p.view->selectionModel()->selectedRows().isEmpty());

        QTest::keyClick(p.bar->Edit(), Qt::Key_Escape);
        QCOMPARE(p.bar->Text(), QString());
        QCOMPARE(p.Shown().size(), 5);
        QCOMPARE(p.table->CurrentKey(), QStringLiteral("tb3"));
        QCOMPARE(p.view->selectionModel()->selectedRows().size(), 1);

        // Hidden, then gone from the list: still nothing, and nothing once the filter is cleared.
        QTest::keyClicks(p.bar->Edit(), "pump");
        QVector<Row> without = kRows;
        without.remove(2);
        p.Refresh(without);
        QCOMPARE(p.table->CurrentRow(), -1);
        p.bar->SetText(QString());
        QCOMPARE(p.table->CurrentRow(), -1);
        // With nothing hidden and nothing selected, a refresh selects the first row, as without a filter.
        p.Refresh(kRows);
        QCOMPARE(p.table->CurrentKey(), QStringLiteral("TB10"));
    }

    // Without a filter or sort, a refresh keeps the pages' old rules: the same box, else the same row.
    void refreshWithoutFilterKeepsRowRules() {
        Page p;
        p.Select("tb3");
        QVector<Row> without = kRows;
        without.remove(2);
        p.Refresh(without);
        QCOMPARE(p.view->currentIndex().row(), 2);
        QCOMPARE(p.table->CurrentKey(), QStringLiteral("XQ1"));
        p.Refresh(without.mid(0, 2));
        QCOMPARE(p.table->CurrentRow(), -1);
    }

    // Pinned rows come first in every order: the model's own, and both directions of any column, each group
    // then in the column's order.
    void pinnedRowsFirst_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("model's order") << -1 << false << QStringList{"tb3", "ZZ9", "TB10", "TB2", "XQ1"};
        QTest::newRow("serial up") << int(ColSN) << false << QStringList{"tb3", "ZZ9", "TB2", "TB10", "XQ1"};
        QTest::newRow("serial down") << int(ColSN) << true << QStringList{"ZZ9", "tb3", "XQ1", "TB10", "TB2"};
        QTest::newRow("name up") << int(ColName) << false << QStringList{"ZZ9", "tb3", "TB2", "XQ1", "TB10"};
        QTest::newRow("name down") << int(ColName) << true << QStringList{"tb3", "ZZ9", "TB10", "XQ1", "TB2"};
        QTest::newRow("address up") << int(ColIP) << false << QStringList{"ZZ9", "tb3", "TB2", "TB10", "XQ1"};
        QTest::newRow("address down") << int(ColIP) << true << QStringList{"tb3", "ZZ9", "XQ1", "TB10", "TB2"};
    }
    void pinnedRowsFirst() {
        QFETCH(int, column);
        QFETCH(bool, descending);
        QFETCH(QStringList, shown);
        Page p;
        p.view->sortByColumn(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        p.table->SetPinnedKeys({"tb3", "ZZ9", "gone"});
        QCOMPARE(p.Shown(), shown);
        // The same order when the pins come first and the sort after.
        Page q;
        q.table->SetPinnedKeys({"tb3", "ZZ9"});
        q.view->sortByColumn(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        QCOMPARE(q.Shown(), shown);
    }

    // Pins follow the keys through refreshes that move rows, and without pins the model's order is back.
    void pinsFollowKeys() {
        Page p;
        p.table->SetPinnedKeys({"TB2"});
        QCOMPARE(p.Shown(), (QStringList{"TB2", "TB10", "tb3", "XQ1", "ZZ9"}));
        QVector<Row> reversed = kRows;
        std::reverse(reversed.begin(), reversed.end());
        p.Refresh(reversed);
        QCOMPARE(p.Shown(), (QStringList{"TB2", "ZZ9", "XQ1", "tb3", "TB10"}));
        p.table->SetPinnedKeys({"XQ1", "TB10"});
        QCOMPARE(p.Shown(), (QStringList{"XQ1", "TB10", "ZZ9", "tb3", "TB2"}));
        p.table->SetPinnedKeys({});
        QCOMPARE(p.Shown(), (QStringList{"ZZ9", "XQ1", "tb3", "TB2", "TB10"}));
    }

    // Only the pinned rows, under the filter text too; the selected row hidden by it comes back selected.
    void pinnedOnlyWithFilterText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("no text") << "" << QStringList{"TB2", "tb3", "ZZ9"};
        QTest::newRow("name") << "pump" << QStringList{"TB2"};
        QTest::newRow("address") << "10.8.0.1" << QStringList{"tb3"};
        QTest::newRow("only unpinned match") << "泵房" << QStringList{};
    }
    void pinnedOnlyWithFilterText() {
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        Page p;
        p.table->SetPinnedKeys({"TB2", "tb3", "ZZ9"});
        p.bar->Edit()->insert(text);
        p.table->SetPinnedOnly(true);
        QCOMPARE(p.Shown(), shown);
        QCOMPARE(p.bar->CountText(), QStringLiteral("%1 / 5").arg(shown.size()));
    }
    void pinnedOnlyKeepsSelection() {
        Page p;
        p.table->SetPinnedKeys({"TB2"});
        p.Select("XQ1");
        p.table->SetPinnedOnly(true);
        QCOMPARE(p.Shown(), (QStringList{"TB2"}));
        QCOMPARE(p.table->CurrentRow(), -1);
        p.Refresh(kRows);
        QCOMPARE(p.table->CurrentRow(), -1);
        p.table->SetPinnedOnly(false);
        QCOMPARE(p.table->CurrentKey(), QStringLiteral("XQ1"));
        // Unpinning the selected row while only pinned rows show hides it the same way.
        p.table->SetPinnedOnly(true);
        p.Select("TB2");
        p.table->SetPinnedKeys({});
        QCOMPARE(p.Shown(), QStringList{});
        p.table->SetPinnedKeys({"TB2"});
        QCOMPARE(p.table->CurrentKey(), QStringLiteral("TB2"));
    }

    // Ctrl+F reaches the bar that is showing from anywhere in the window; Escape clears it.
    void ctrlFAndEscape() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* other = new QLineEdit;
        auto* stack = new QStackedWidget;
        auto* first = new FilterBar;
        auto* second = new FilterBar;
        stack->addWidget(first);
        stack->addWidget(second);
        layout->addWidget(other);
        layout->addWidget(stack);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        for (FilterBar* bar : {first, second}) {
            stack->setCurrentWidget(bar);
            other->setFocus();
            QTest::keyClick(other, Qt::Key_F, Qt::ControlModifier);
            QTRY_VERIFY(bar->Edit()->hasFocus());
        }
        QSignalSpy texts(second, &FilterBar::TextChanged);
        QTest::keyClicks(second->Edit(), "ab");
        QCOMPARE(texts.size(), 2);
        QTest::keyClick(second->Edit(), Qt::Key_Escape);
        QCOMPARE(second->Text(), QString());
        QCOMPARE(texts.last().first().toString(), QString());
        QCOMPARE(first->Text(), QString());
        QCOMPARE(second->Edit()->placeholderText(), QStringLiteral("搜索"));
        QVERIFY(second->Edit()->isClearButtonEnabled());
    }
};

TARVO_WIDGET_TEST_MAIN(TestFilteredTable)
#include "tst_filteredtable.moc"
