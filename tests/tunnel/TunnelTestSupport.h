/*
 * Helpers for tests that launch the fake tunnel program: they locate its binary, tell whether a
 * pid still runs, and read back the log it appends to.
 */
#pragma once

#include <QFile>
#include <QStringList>
#include <QTest>

#include <signal.h>

#include "TestSupport.h"

namespace TunnelTest {

inline QString FakeTunnel() { return TestSupport::BinaryDir() + QStringLiteral("/tests/tunnel/faketunnel"); }

// Alive and not a zombie.
inline bool IsAlive(qint64 pid) {
    // Signal 0 delivers nothing and only tests the pid; zero and negative values are turned away
    // first because kill() takes them as process groups.
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0) return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    // The program name in parentheses may itself hold spaces or a ')', so the last one counts; in
    // "12 (a) b) Z 1" the state letter sits two places after it.
    const int close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) != "Z";
}

// The records the fake tunnel program wrote, one list of lines per start.
inline QList<QStringList> ReadLog(const QString& path) {
    QList<QStringList> runs;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return runs;
    QStringList current;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromLocal8Bit(raw);
        // A record counts only once its "end" line is there, so one still being written is left
        // out.
        if (line == QLatin1String("end")) {
            runs << current;
            current.clear();
        } else if (!line.isEmpty()) {
            current << line;
        }
    }
    return runs;
}

}  // namespace TunnelTest
