#pragma once

#include <QLabel>

// A label of the form that shows what the box sent (names, versions, addresses): plain text, so that tags in
// such a text are shown as they came and never rendered.
inline QLabel* FindDataLabel(QWidget* form, const QString& name) {
    auto* label = form ? form->findChild<QLabel*>(name) : nullptr;
    if (label) label->setTextFormat(Qt::PlainText);
    return label;
}
