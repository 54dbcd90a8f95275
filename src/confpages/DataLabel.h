#pragma once

#include <QLabel>
#include <initializer_list>

// Labels of a form that show what the box sent (names, versions, addresses): plain text, so that tags in such
// a text are shown as they came and never rendered.
inline void ShowAsData(std::initializer_list<QLabel*> labels) {
    for (QLabel* label : labels) label->setTextFormat(Qt::PlainText);
}
