#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Answers the next application-modal window once it is up: polls for it, then hands it to `answer`.
// Gives up after `limitMs` so a test that never opens a box does not leave a timer behind.
inline void AnswerNextModal(std::function<void(QWidget*)> answer, int limitMs = 30000) {
    auto* poll = new QTimer(qApp);
    auto left = std::make_shared<int>(limitMs / 20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer, left] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            poll->deleteLater();
            poll->stop();
            answer(modal);
        } else if (--*left <= 0) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(20);
}
