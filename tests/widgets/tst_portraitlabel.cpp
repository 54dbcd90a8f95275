// The portrait label of the title bar: its width follows its content, it draws right-aligned and clicks.

#include <QFontMetrics>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "widgets/UserPortraitLabel.h"
#include "WidgetTestMain.h"

// Pins the label's geometry, painting and click signal on real label objects. One slot compares
// the width with the text's bounding width plus both pixmap widths plus 40, and again after the
// setters change the content. The other renders a label into an image, samples single pixels, then
// counts emitted signals. Each slot builds its own labels, so neither depends on the other having
// run.
class TestPortraitLabel : public QObject {
    Q_OBJECT

private slots:
    void portraitWidthFollowsContent() {
        QPixmap portrait(16, 16), arrow(10, 16);
        UserPortraitLabel label(portrait, arrow, QStringLiteral("alice"));
        const QFontMetrics metrics(label.font());
        const auto textWidth = [&](const QString& text) {
            const QRect r = metrics.boundingRect(text);
            return r.right() - r.left() + 1;
        };
        QCOMPARE(label.width(), textWidth("alice") + 16 + 10 + 40);
        label.SetText(QStringLiteral("一个很长的用户名字"));
        QCOMPARE(label.width(), textWidth(label.Text()) + 16 + 10 + 40);
        label.SetArrow(QPixmap());
        label.SetPortrait(QPixmap());
        // Null pixmaps have width 0, so just the text and the fixed 40 remain.
        QCOMPARE(label.width(), textWidth(label.Text()) + 40);
        UserPortraitLabel empty;
        QVERIFY(empty.Text().isEmpty());
        QVERIFY(empty.Portrait().isNull());
        QCOMPARE(empty.width(), 40 + textWidth(QString()));
    }

    void portraitIsRightAlignedAndClickable() {
        QPixmap portrait(16, 16), arrow(16, 16);
        portrait.fill(Qt::red);
        arrow.fill(Qt::blue);
        UserPortraitLabel label(portrait, arrow, QStringLiteral("bob"));
        label.resize(label.width(), 30);
        QImage image(label.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        label.render(&image);
        const int w = label.width();
        // Flush right, the arrow covers x from w - 16 to w - 1 and the portrait w - 32 to w - 17,
        // so both samples fall mid-pixmap.
        QCOMPARE(QColor(image.pixel(w - 24, 15)), QColor(Qt::red));
        QCOMPARE(QColor(image.pixel(w - 8, 15)), QColor(Qt::blue));
        QVERIFY(QColor(image.pixel(w - 8, 4)) != QColor(Qt::blue));  // centred vertically: rows 7 to 22

        QSignalSpy clicked(&label, &UserPortraitLabel::OnClicked);
        QTest::mouseClick(&label, Qt::LeftButton);
        QTest::mouseClick(&label, Qt::RightButton);
        // Left and right clicks count alike.
        QCOMPARE(clicked.size(), 2);
    }
};

TARVO_WIDGET_TEST_MAIN(TestPortraitLabel)
#include "tst_portraitlabel.moc"
