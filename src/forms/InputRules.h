#pragma once

#include <QString>
#include <initializer_list>

class QLabel;
class QWidget;

// One check of a dialog's input: whether it holds, the text shown when it does not, the field to focus.
struct InputRule {
    bool holds;
    QString text;
    QWidget* focus;
};

// The dialogs' message line: black for a tip, red for an error.
void ShowTip(QLabel* msgLabel, bool ok, const QString& text);

// Applies the rules in order; the first that fails shows its text in red and takes the focus to its field.
// True when every rule holds.
bool CheckRules(QLabel* msgLabel, std::initializer_list<InputRule> rules);

// Every character an ASCII letter or digit (serial numbers).
bool IsAsciiAlnum(const QString& text);
