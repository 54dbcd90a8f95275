/*
 * Sets up the application's fonts: substitutes for one Chinese family under both its names, and
 * the hinting preference. Both functions need the QGuiApplication to exist.
 */
#include "widgets/AppFonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

void InstallFontSubstitutes() {
    const QString wanted = QStringLiteral("微软雅黑");  // notr
    const QFontDatabase db;
    if (db.families().contains(wanted)) return;
    const QStringList candidates = {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                                    QStringLiteral("Droid Sans Fallback"), QStringLiteral("WenQuanYi Zen Hei")};
    // Keeps the order of the candidates, so the first one installed is preferred; with none
    // installed no substitution is registered.
    QStringList present;
    for (const QString& family : candidates)
        if (db.families().contains(family)) present << family;
    if (!present.isEmpty()) {
        QFont::insertSubstitutions(wanted, present);
        QFont::insertSubstitutions(QStringLiteral("Microsoft YaHei"), present);
    }
}

void UseFontOwnHinting() {
    QFont font = QGuiApplication::font();
    font.setHintingPreference(QFont::PreferFullHinting);
    QGuiApplication::setFont(font);
}
