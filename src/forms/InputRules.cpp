/*
 * Checks dialog input against an ordered list of rules and reports the first failure in a message
 * label.
 */
#include "forms/InputRules.h"

#include <QLabel>
#include <QWidget>

void ShowTip(QLabel* msgLabel, bool ok, const QString& text) {
    msgLabel->setStyleSheet(ok ? QStringLiteral("QLabel{color:black;}") : QStringLiteral("QLabel{color:red;}"));
    msgLabel->setText(text);
}

// When all rules hold, the label keeps its earlier text.
bool CheckRules(QLabel* msgLabel, std::initializer_list<InputRule> rules) {
    for (const InputRule& rule : rules) {
        if (rule.holds) continue;
        ShowTip(msgLabel, false, rule.text);
        if (rule.focus) rule.focus->setFocus();
        return false;
    }
    return true;
}

// Empty text passes, since no character fails; callers that need one check for that separately.
bool IsAsciiAlnum(const QString& text) {
    for (const QChar c : text) {
        const ushort u = c.unicode();
        const bool ok = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
        if (!ok) return false;
    }
    return true;
}
