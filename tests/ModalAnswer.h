#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Answers the application-modal window named objectName once it is up (any modal window when the name is
// empty): polls for it, then hands it to `answer`. Gives up after `limitMs` so a test that never opens a box
// does not leave a timer behind. A name matters where a modal window is already up, such as a modal dialog
// that opens a prompt of its own only after a slow step.
inline void AnswerModalNamed(const QString& objectName, std::function<void(QWidget*)> answer, int limitMs = 30000) {
    auto* poll = new QTimer(qApp);
    auto left = std::make_shared<int>(limitMs / 20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, objectName, answer, left] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && (objectName.isEmpty() || modal->objectName() == objectName)) {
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

// Answers the next application-modal window once it is up.
inline void AnswerNextModal(std::function<void(QWidget*)> answer, int limitMs = 30000) {
    AnswerModalNamed(QString(), std::move(answer), limitMs);
}
