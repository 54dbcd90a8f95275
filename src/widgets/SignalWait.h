#pragma once

#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <tuple>
#include <type_traits>
#include <utility>

// Waiting for an answer on the user-interface thread: start a request, then run a local event loop until
// the answer's signal arrives, a single-shot time-out passes, or the waiting object is destroyed (in which
// case the caller must return without touching it). The signal's arguments are copied before the loop ends.
enum class WaitResult { Signalled, TimedOut, OwnerDestroyed };

template <typename Sender, typename... Args, typename Start>
WaitResult WaitForSignal(QObject* owner, Sender* sender, void (Sender::*signal)(Args...), int timeoutMs,
                         Start&& start, std::tuple<std::decay_t<Args>...>* out = nullptr) {
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool signalled = false;
    QPointer<QObject> guard(owner);

    // The loop is the context of every connection, so they all end with this call.
    QObject::connect(sender, signal, &loop, [&](Args... args) {
        if (signalled) return;
        if (out) *out = std::make_tuple(args...);
        signalled = true;
        loop.quit();
    });
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (owner) QObject::connect(owner, &QObject::destroyed, &loop, &QEventLoop::quit);

    std::forward<Start>(start)();
    // An answer given synchronously by start() must not leave us waiting for the time-out.
    if (!signalled && (guard || !owner)) {
        timer.start(timeoutMs);
        loop.exec();
    }
    if (owner && !guard) return WaitResult::OwnerDestroyed;
    return signalled ? WaitResult::Signalled : WaitResult::TimedOut;
}
