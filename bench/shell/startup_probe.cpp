// The client's own start-up (the same call as its main) for bench_startup, ended when the login page first
// paints.
#include "shell/AppLogin.h"
#include "FirstPaint.h"
#include "shell/Startup.h"

namespace {
struct IsLoginPage {
    bool operator()(QObject* object) const { return qobject_cast<AppLogin*>(object) != nullptr; }
};
void Watch() { qApp->installEventFilter(new FirstPaint<IsLoginPage>); }
}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Watch)

int main(int argc, char** argv) { return Startup::Run(argc, argv); }
