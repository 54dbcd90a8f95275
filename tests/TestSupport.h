#pragma once

// Helpers shared by the test programs.

#include <QDir>
#include <QString>

namespace TestSupport {

// Folder of the build tree (set by add_tarvo_test), so a test can find the programs it starts.
inline QString BinaryDir() { return qEnvironmentVariable("TARVO_BINARY_DIR", QDir::currentPath()); }
inline QString SourceDir() { return qEnvironmentVariable("TARVO_SOURCE_DIR", QDir::currentPath()); }

}  // namespace TestSupport
