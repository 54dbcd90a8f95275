#pragma once

#include <QAccessible>
#include <QLabel>

// The text a label shows, as assistive technology reads it: markup a label renders is gone from it, so a
// name that arrived with tags in it must come back with its tags.
inline QString ShownText(QLabel* label) {
    QAccessibleInterface* iface = label ? QAccessible::queryAccessibleInterface(label) : nullptr;
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<no label>");
}
