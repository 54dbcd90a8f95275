#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QPointer>
#include <cstdio>

#include "cli/Cli.h"
#include "i18n/Language.h"
#include "platform/native/NativeConsole.h"

namespace {
QPointer<Cli> g_cli;
// On a thread of its own: the stop is handed to the event loop.
void OnStop() {
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app,
            [] {
                if (g_cli) g_cli->Stop();
            },
            Qt::QueuedConnection);
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Standard error is for the user: the libraries' debug lines stay out of it.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QCoreApplication::setApplicationName(QStringLiteral("tarvo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVO_VERSION));
    Language::Install(Language::ForUser());

    CliOptions options;
    QString error;
    if (!CliParser::Parse(app.arguments().mid(1), &options, &error)) {
        std::fprintf(stderr, "tarvo: %s\n%s\n", error.toUtf8().constData(),
                     CliParser::tr("用 tarvo --help 查看用法").toUtf8().constData());
        return ExitUsage;
    }
    Cli cli(options);
    g_cli = &cli;
    Native::OnStopRequest(OnStop);
    QMetaObject::invokeMethod(&cli, &Cli::Start, Qt::QueuedConnection);
    const int code = QCoreApplication::exec();
    g_cli = nullptr;
    return code;
}
