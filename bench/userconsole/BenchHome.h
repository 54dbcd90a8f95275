#pragma once

#include <QFile>
#include <QTemporaryDir>

// Settings, locks and the private runtime folder of a benchmark's client go to `home`, a folder of this run,
// and its windows are drawn offscreen unless QT_QPA_PLATFORM says otherwise. Call before the QApplication.
inline bool UseBenchHome(const QTemporaryDir& home) {
    if (!home.isValid()) return false;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.path()));
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toUtf8());
    return true;
}
