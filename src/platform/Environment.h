#pragma once

#include <QString>

namespace Platform {

// The process's own environment, which children inherit.
QString GetEnvironmentVariable(const QString& name);
bool SetEnvironmentVariable(const QString& name, const QString& value);

// Separator of the entries of PATH (";" on Windows, ":" elsewhere).
QString PathListSeparator();

}  // namespace Platform
