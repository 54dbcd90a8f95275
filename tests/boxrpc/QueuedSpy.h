#pragma once

// Records signals the way the dialog receives them: as queued calls on the test's own thread, with copies of
// the arguments. (QSignalSpy appends on the emitting thread, which races with the test thread reading it when
// the signal comes from the dispatcher's worker.) Signals are given by signature, overloads included:
//   QueuedSpy spy(msg, {SIGNAL(Complete(bool)), SIGNAL(Complete(bool,QString,stAdapterCommonInfo))});
// and each call records which of them arrived, in arrival order.

#include <QElapsedTimer>
#include <QList>
#include <QMetaMethod>
#include <QObject>
#include <QTest>
#include <QVariant>
#include <QVector>
#include <initializer_list>

class QueuedSpy : public QObject {
public:
    struct Call {
        int signal;  // position in the constructor's list
        QList<QVariant> args;
    };

    QueuedSpy(const QObject* sender, std::initializer_list<const char*> signatures) {
        const QMetaObject* meta = sender->metaObject();
        m_valid = true;
        for (const char* signal : signatures) {
            // SIGNAL() prefixes the signature with a code digit.
            const QByteArray signature = QMetaObject::normalizedSignature(signal + 1);
            const int index = meta->indexOfSignal(signature.constData());
            if (index < 0) {
                qWarning("QueuedSpy: no signal %s", signature.constData());
                m_valid = false;
                continue;
            }
            const QMetaMethod method = meta->method(index);
            QVector<int> types;
            for (int i = 0; i < method.parameterCount(); ++i) types << method.parameterType(i);
            const int slot = QObject::staticMetaObject.methodCount() + m_types.size();
            m_types << types;
            if (!QMetaObject::connect(sender, index, this, slot, Qt::QueuedConnection)) m_valid = false;
        }
    }
    QueuedSpy(const QObject* sender, const char* signal) : QueuedSpy(sender, {signal}) {}

    bool IsValid() const { return m_valid; }
    int Count() const { return m_calls.size(); }
    const QList<QVariant>& At(int i) const { return m_calls.at(i).args; }
    const Call& CallAt(int i) const { return m_calls.at(i); }
    const QList<Call>& Calls() const { return m_calls; }
    // Which signals arrived, in order.
    QList<int> Signals() const {
        QList<int> order;
        for (const Call& c : m_calls) order << c.signal;
        return order;
    }

    // Processes events until at least n calls arrived, for at most timeoutMs.
    bool Wait(int n = 1, int timeoutMs = 30000) {
        QElapsedTimer timer;
        timer.start();
        while (m_calls.size() < n && timer.elapsed() < timeoutMs) QTest::qWait(10);
        return m_calls.size() >= n;
    }

    int qt_metacall(QMetaObject::Call call, int id, void** args) override {
        id = QObject::qt_metacall(call, id, args);
        if (id < 0) return id;
        if (call == QMetaObject::InvokeMetaMethod) {
            if (id < m_types.size()) {
                Call received{id, {}};
                const QVector<int>& types = m_types.at(id);
                for (int i = 0; i < types.size(); ++i) received.args << QVariant(types.at(i), args[i + 1]);
                m_calls << received;
            }
            id -= m_types.size();
        }
        return id;
    }

private:
    QVector<QVector<int>> m_types;
    QList<Call> m_calls;
    bool m_valid = false;
};

// Processes events until cond() holds, for at most timeoutMs.
template <typename Cond>
bool WaitUntil(Cond cond, int timeoutMs = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!cond() && timer.elapsed() < timeoutMs) QTest::qWait(10);
    return cond();
}
