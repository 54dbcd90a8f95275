#pragma once

// For tests that look at a window in English: install the translations as start-up does, list what the
// window shows, and find what is still Chinese or does not fit.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTextDocument>
#include <functional>

#include "i18n/Language.h"

// The English translations, installed into this test program as start-up installs them.
inline bool UseEnglish() { return Language::Install(QStringLiteral("en")); }

inline bool HasChinese(const QString& text) {
    static const QRegularExpression han(QStringLiteral("[\\x{3400}-\\x{9fff}\\x{3000}-\\x{303f}\\x{ff00}-\\x{ffef}]"));
    return han.match(text).hasMatch();
}

inline QString PlainOf(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;
    QTextDocument doc;
    doc.setHtml(text);
    return doc.toPlainText();
}

// Every text the window and its children show, each as "ClassName objectName: text".
inline QStringList ShownTexts(QWidget* top) {
    QStringList out;
    auto add = [&out](QObject* o, const QString& text) {
        if (!text.isEmpty())
            out << QStringLiteral("%1 %2: %3").arg(QLatin1String(o->metaObject()->className()), o->objectName(), text);
    };
    QList<QWidget*> all = top->findChildren<QWidget*>();
    all.prepend(top);
    for (QWidget* w : all) {
        add(w, w->windowTitle());
        add(w, w->toolTip());
        if (auto* l = qobject_cast<QLabel*>(w)) add(w, PlainOf(l->text()));
        if (auto* b = qobject_cast<QAbstractButton*>(w)) add(w, b->text());
        if (auto* e = qobject_cast<QLineEdit*>(w)) add(w, e->placeholderText());
        if (auto* g = qobject_cast<QGroupBox*>(w)) add(w, g->title());
        if (auto* t = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < t->count(); ++i) add(w, t->tabText(i));
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i) add(w, c->itemText(i));
        if (auto* h = qobject_cast<QHeaderView*>(w); h && h->model())
            for (int i = 0; i < h->count(); ++i) add(w, h->model()->headerData(i, h->orientation()).toString());
    }
    return out;
}

inline QStringList ChineseTexts(QWidget* top) {
    QStringList out;
    for (const QString& t : ShownTexts(top))
        if (HasChinese(t.section(QLatin1Char(':'), 1))) out << t;
    return out;
}

// Labels and buttons, visible in the shown window, whose text is wider or taller than the room they got.
// Call after the window is shown, so its layout has run.
inline QStringList ClippedTexts(QWidget* top) {
    QStringList out;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(top) || w->width() <= 0) continue;
        const QString name = QStringLiteral("%1 %2").arg(QLatin1String(w->metaObject()->className()), w->objectName());
        if (auto* l = qobject_cast<QLabel*>(w)) {
            const QString text = PlainOf(l->text());
            if (text.isEmpty() || l->wordWrap()) continue;
            const QFontMetrics fm = l->fontMetrics();
            const QStringList lines = text.split(QLatin1Char('\n'));
            int widest = 0;
            for (const QString& line : lines) widest = qMax(widest, fm.horizontalAdvance(line));
            const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
            if (widest > room.width() || lines.size() * fm.height() > room.height() + 4)
                out << QStringLiteral("%1 (%2x%3 for %4x%5): %6")
                           .arg(name)
                           .arg(room.width())
                           .arg(room.height())
                           .arg(widest)
                           .arg(lines.size() * fm.height())
                           .arg(text);
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (b->text().isEmpty()) continue;
            // A push button a style sheet sizes reports that size as its hint: compare its text with the
            // room the style leaves inside its border and padding.
            if (auto* p = qobject_cast<QPushButton*>(b)) {
                QStyleOptionButton option;
                option.initFrom(p);
                option.text = p->text();
                const QRect room = p->style()->subElementRect(QStyle::SE_PushButtonContents, &option, p);
                const int need = p->fontMetrics().horizontalAdvance(QString(p->text()).remove(QLatin1Char('&'))) +
                                 (p->icon().isNull() ? 0 : p->iconSize().width() + 4);
                if (need > room.width()) {
                    out << QStringLiteral("%1 (%2 inside for %3): %4").arg(name).arg(room.width()).arg(need).arg(b->text());
                    continue;
                }
            }
            const QSize need = b->minimumSizeHint().expandedTo(QSize(0, 0));
            const QSize hint = b->sizeHint();
            if (hint.width() > b->width() || need.height() > b->height())
                out << QStringLiteral("%1 (%2 wide for %3): %4").arg(name).arg(b->width()).arg(hint.width()).arg(b->text());
        }
    }
    return out;
}

// Word-wrapped labels (ClippedTexts leaves them out) whose lines need more height than they got.
inline QStringList OverflowingWraps(QWidget* top) {
    QStringList out;
    for (QLabel* label : top->findChildren<QLabel*>()) {
        if (!label->wordWrap() || !label->isVisibleTo(top) || label->text().isEmpty()) continue;
        const QRect room = label->contentsRect();
        if (label->heightForWidth(room.width()) > room.height() + 2)
            out << QStringLiteral("%1 (%2 high for %3): %4")
                       .arg(label->objectName())
                       .arg(room.height())
                       .arg(label->heightForWidth(room.width()))
                       .arg(label->text());
    }
    return out;
}

// Texts of a shown window, in either language, that do not fit their room.
inline QStringList UnfitTexts(QWidget* top) { return ClippedTexts(top) + OverflowingWraps(top); }

// What is wrong with a shown window in English: a text still Chinese (unless `isData` says it is the peers'
// or the box's own data) or one that does not fit its room, each named. Empty when all is well.
inline QStringList EnglishFaults(QWidget* top, const std::function<bool(const QString&)>& isData = nullptr) {
    QStringList out;
    for (const QString& t : ChineseTexts(top))
        if (!isData || !isData(t)) out << QStringLiteral("Chinese: ") + t;
    for (const QString& t : UnfitTexts(top)) out << QStringLiteral("does not fit: ") + t;
    return out;
}

// Fails the test, listing them, when `faults` (from EnglishFaults) is not empty.
#define VERIFY_NO_FAULTS(faults)                                                            \
    do {                                                                                    \
        const QStringList tarvoFaults_ = (faults);                                          \
        QVERIFY2(tarvoFaults_.isEmpty(), qPrintable(tarvoFaults_.join(QLatin1Char('\n')))); \
    } while (0)

// The shown window in English: nothing Chinese left, nothing cut.
#define VERIFY_ENGLISH(window) VERIFY_NO_FAULTS(EnglishFaults(window))
