/*
 * Fills two identical tables with the same generated boxes, one with Qt's plain delegate and one
 * with the caching delegate, and compares their column widths after each change. The plain table
 * is the reference, so no pixel width is written down and the test holds for whatever font the
 * machine has. The steps build on each other: the first widths are kept as a baseline for the
 * later wider, narrower and larger-font contents.
 */
#include <QHeaderView>
#include <QPixmap>
#include <QTableView>
#include <QTest>

#include "userconsole/BoxTableModel.h"
#include "userconsole/CachedSizeDelegate.h"
#include "WidgetTestMain.h"

namespace {

// The states rotate from the given start: with state 1, rows 0 to 3 get 1, 2, 3, 0. A long name
// goes to the middle row only, row 150 of 300, so one cell decides the column's width.
QVector<stBoxData> Boxes(int count, int state, const QString& longName = QString()) {
    QVector<stBoxData> boxes;
    for (int i = 0; i < count; ++i) {
        stBoxData box;
        box.strSN = QStringLiteral("TB%1").arg(1000 + i);
        box.strName = i == count / 2 && !longName.isEmpty() ? longName : QStringLiteral("泵房%1").arg(i);
        box.nState = (state + i) % 4;
        box.strIP = QStringLiteral("10.8.0.%1").arg(i % 250);
        box.strComment = QStringLiteral("备注 %1").arg(i);
        boxes << box;
    }
    return boxes;
}

// A table as the user page sets it up, with the plain delegate or the caching one.
struct Table {
    BoxTableModel model;
    QTableView view;
    explicit Table(bool cached) {
        QPixmap icon(16, 16);
        icon.fill(Qt::red);
        model.SetStateIcons(QIcon(icon), QIcon(icon), QIcon(icon), QIcon(icon));
        view.setModel(&model);
        // The view does not take ownership of a delegate, so the view is made its parent to have
        // it deleted.
        if (cached) view.setItemDelegate(new CachedSizeDelegate(&view));
        view.horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        view.horizontalHeader()->setStretchLastSection(true);
        view.resize(1024, 400);
        view.show();
    }
    QList<int> Widths() {
        // Column resizing may still be pending after a model or font change; the widths are read
        // once it has run.
        QApplication::processEvents();
        QList<int> widths;
        // The last column is left out because it stretches to fill the view and says nothing about
        // its contents.
        for (int column = 0; column < BoxTableModel::ColumnCount - 1; ++column)
            widths << view.horizontalHeader()->sectionSize(column);
        return widths;
    }
};

}  // namespace

// Remembered size hints must size the columns exactly as measuring every time does, through refreshes that
// widen and narrow the contents and a change of font.
class TestCachedSizeDelegate : public QObject {
    Q_OBJECT
private slots:
    void columnsAsWithoutTheCache() {
        Table plain(false), cached(true);
        auto both = [&](const QVector<stBoxData>& boxes) {
            plain.model.SetBoxes(boxes);
            cached.model.SetBoxes(boxes);
        };
        both(Boxes(300, 0));
        QCOMPARE(cached.Widths(), plain.Widths());
        const QList<int> narrow = plain.Widths();

        both(Boxes(300, 1, QStringLiteral("一个很长很长很长的设备名称")));
        QCOMPARE(cached.Widths(), plain.Widths());
        // Guards the comparison above, which would also hold if neither table had reacted to the
        // long name.
        QVERIFY(plain.Widths().at(BoxTableModel::ColName) > narrow.at(BoxTableModel::ColName));

        // The states shift again, but each still fills 75 of the 300 rows, so the widths must
        // return exactly to the baseline. A hint left over from the long name would keep the
        // column wide.
        both(Boxes(300, 2));  // narrower again
        QCOMPARE(cached.Widths(), plain.Widths());
        QCOMPARE(plain.Widths(), narrow);

        QFont big = plain.view.font();
        big.setPointSize(big.pointSize() * 2);
        plain.view.setFont(big);
        cached.view.setFont(big);
        both(Boxes(300, 3));
        QCOMPARE(cached.Widths(), plain.Widths());
        QVERIFY(plain.Widths().at(BoxTableModel::ColSN) > narrow.at(BoxTableModel::ColSN));
    }
};

TARVO_WIDGET_TEST_MAIN(TestCachedSizeDelegate)
#include "tst_cachedsizedelegate.moc"
