#pragma once

#include <QFile>
#include <QStringList>
#include <QTest>

#include <signal.h>

#include "TestSupport.h"

namespace TunnelTest {

inline QString FakeTunnel() { return TestSupport::BinaryDir() + QStringLiteral("/tests/platform/faketunnel"); }

using TestSupport::IsAlive;

// The records the fake tunnel program wrote, one list of lines per start.
inline QList<QStringList> ReadLog(const QString& path) {
    QList<QStringList> runs;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return runs;
    QStringList current;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromLocal8Bit(raw);
        if (line == QLatin1String("end")) {
            runs << current;
            current.clear();
        } else if (!line.isEmpty()) {
            current << line;
        }
    }
    // Lines after the last "end" are dropped, so a half-written record never counts.
    return runs;
}

}  // namespace TunnelTest
