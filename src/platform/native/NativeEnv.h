#pragma once

#include <string>

namespace Native {

// The process's own environment, which children inherit; names and values in UTF-8.
// False when the variable is not set.
bool GetEnv(const std::string& name, std::string* value);
bool SetEnv(const std::string& name, const std::string& value);

// Separator of the entries of PATH (";" on Windows, ":" elsewhere).
const char* PathListSeparator();

}  // namespace Native
