#pragma once

// Ends a start-up measured by bench_startup at the first paint of the watched widget: what that paint leaves
// queued (the flush of the window) runs, then "shown\n" goes to stdout and the process exits at once, so
// that tearing down costs nothing. Installed from a Q_COREAPP_STARTUP_FUNCTION, i.e. as the application
// object is made.
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <cstdlib>
#include <fstream>

// For finding where the memory goes: the process's mappings as they stand at the first paint.
inline void CopySmaps(const char* path) {
    std::ifstream in("/proc/self/smaps");
    std::ofstream out(path);
    out << in.rdbuf();
    std::ifstream status("/proc/self/status");
    out << status.rdbuf();
}

template <typename Watched>
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_seen && Watched()(watched)) {
            m_seen = true;
            QTimer::singleShot(0, [] {
                if (const char* copy = std::getenv("TARVO_STARTUP_SMAPS")) CopySmaps(copy);
                const char line[] = "shown\n";
                ssize_t ignored = ::write(1, line, sizeof line - 1);
                (void)ignored;
                ::_exit(0);
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};
