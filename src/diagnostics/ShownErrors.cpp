/*
 * Keeps the newest errors in one process-wide log whose mutex each call holds, so one thread may
 * record while another copies the list.
 */
#include "diagnostics/ShownErrors.h"

#include <QMutex>
#include <QMutexLocker>

namespace Diagnostics {

namespace {
struct Log {
    QMutex mutex;
    QVector<ShownError> entries;
};
Log& TheLog() {
    static Log log;
    return log;
}
}  // namespace

void ShownErrors::Record(const QString& text) {
    Log& log = TheLog();
    const QMutexLocker lock(&log.mutex);
    // Makes room before the append: with 50 entries kept, 50 - 50 + 1 = 1 is dropped from the
    // front, the oldest.
    if (log.entries.size() >= kKept) log.entries.remove(0, log.entries.size() - kKept + 1);
    log.entries.append({QDateTime::currentDateTime(), text});
}

QVector<ShownError> ShownErrors::Last() {
    Log& log = TheLog();
    const QMutexLocker lock(&log.mutex);
    return log.entries;
}

void ShownErrors::Clear() {
    Log& log = TheLog();
    const QMutexLocker lock(&log.mutex);
    log.entries.clear();
}

}  // namespace Diagnostics
