#pragma once
// The user's state folder: what the program keeps between runs that is not
// a setting (copies of replaced controller files, writers' locks).

#include <string>

namespace corvane {

// The environment variable's value; empty when it is not set.
std::string EnvironmentValue(const char* name);

// $XDG_STATE_HOME/corvane/`area` (when that is an absolute path), else
// ~/.local/state/corvane/`area`; empty when neither can be named.
std::string StateFolder(const char* area);

// Makes `path` and the folders above it (mode 0700); 0 or the errno of the
// step that failed (ENOTDIR when `path` is there but not a folder).
int MakeFolders(const std::string& path);

} // namespace corvane
