#pragma once

#include <QKeyEvent>

// For dialogs that only their buttons may close: true (and the key is taken) for Escape, Return and Enter.
inline bool SwallowCloseKeys(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            return true;
        default:
            return false;
    }
}
