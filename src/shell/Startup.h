#pragma once

#include <QString>

namespace Platform {
class InstanceLock;
}

namespace Startup {

// Name of the system-wide lock that keeps a second copy of the client from running.
QString InstanceName();

// Takes the instance lock; returns the refusal text to show when that fails, empty on success.
QString TakeInstanceLock(Platform::InstanceLock& lock);

// The critical box shown when start-up is refused.
void ShowRefusal(const QString& text);

// The program once the application object exists: takes the instance lock (showing the refusal and
// returning -1 when it cannot), then shows the main frame and runs the event loop.
int Start();

// The whole program: returns the exit code.
int Run(int argc, char** argv);

}  // namespace Startup
