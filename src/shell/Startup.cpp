/*
 * Brings the program up in a fixed order and turns the outcome into an exit code. Run builds the
 * application object and prepares resources, language and fonts before Start takes the instance
 * lock. An empty text from TakeInstanceLock means the lock is held; other text is shown in a box
 * and ends the run with -1.
 */
#include "shell/Startup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>

#include "widgets/AppFonts.h"
#include "shell/AppFrmWnd.h"
#include "platform/InstanceLock.h"
#include "i18n/Language.h"
#include "resources/TarvoResources.h"

namespace Startup {

QString InstanceName() { return Platform::InstanceLock::ClientName(); }

QString TakeInstanceLock(Platform::InstanceLock& lock) {
    switch (lock.Acquire()) {
        case Platform::InstanceLock::Acquired:
            return QString();
        case Platform::InstanceLock::CannotCreate:
            return QCoreApplication::translate("Startup", "启动失败，请以管理员身份启动");
        case Platform::InstanceLock::AlreadyRunning:
            return QCoreApplication::translate("Startup", "启动失败，不能启动多个实例");
    }
    return QCoreApplication::translate("Startup", "启动失败，请以管理员身份启动");
}

void ShowRefusal(const QString& text) {
    QMessageBox::critical(nullptr, QCoreApplication::translate("Startup", "错误"), text, QMessageBox::Ok, QMessageBox::NoButton);
}

int Start() {
    Platform::InstanceLock lock(InstanceName());
    const QString refusal = TakeInstanceLock(lock);
    if (!refusal.isEmpty()) {
        ShowRefusal(refusal);
        return -1;
    }

    // The inner block destroys the frame before the lock is released, so another copy cannot take
    // the lock while this window is still being torn down. The result lives outside the block to
    // survive it.
    int result = 0;
    {
        AppFrmWnd frame;
        frame.show();
        result = QApplication::exec();
    }
    lock.Release();
    return result;
}

int Run(int argc, char** argv) {
    QApplication app(argc, argv);
    TarvoResources::Init();
    Language::Install(Language::ForUser());
    InstallFontSubstitutes();
    UseFontOwnHinting();
    return Start();
}

}  // namespace Startup
