/*
 * Delays a callback until a widget has been drawn. For a visible widget a waiter, owned by that
 * widget, runs it after the first paint or after the time limit, whichever comes first; if the
 * widget is destroyed earlier, the callback is dropped.
 */
#include "widgets/AfterPaint.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

class PaintWaiter : public QObject {
public:
    PaintWaiter(QWidget* widget, std::function<void()> work, int latestMs)
        : QObject(widget), m_widget(widget), m_work(std::move(work)) {
        widget->installEventFilter(this);
        QTimer::singleShot(latestMs, this, [this] { Run(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Queued: the paint and the flush to the screen finish first.
        if (watched == m_widget && event->type() == QEvent::Paint) QTimer::singleShot(0, this, [this] { Run(); });
        return false;
    }

private:
    void Run() {
        if (m_done) return;
        // Set before the work runs: a modal box opened there has its own event loop, which could
        // deliver a second queued Run.
        m_done = true;
        m_widget->removeEventFilter(this);
        deleteLater();
        m_work();
    }

    QWidget* m_widget;
    std::function<void()> m_work;
    bool m_done = false;
};

}  // namespace

void AfterPaint(QWidget* widget, std::function<void()> work, int latestMs) {
    if (!widget->isVisible()) {
        QTimer::singleShot(0, widget, std::move(work));
        return;
    }
    new PaintWaiter(widget, std::move(work), latestMs);
}
