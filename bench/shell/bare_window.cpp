// The baseline for bench_startup: a bare Qt Widgets program showing one empty 1024 x 600 window, ended when
// the window first paints.
#include <QApplication>
#include <QWidget>

#include "FirstPaint.h"

namespace {
struct IsWindow {
    bool operator()(QObject* object) const {
        auto* widget = qobject_cast<QWidget*>(object);
        return widget && widget->isWindow();
    }
};
void Watch() { qApp->installEventFilter(new FirstPaint<IsWindow>); }
}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Watch)

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1024, 600);
    window.show();
    return QApplication::exec();
}
