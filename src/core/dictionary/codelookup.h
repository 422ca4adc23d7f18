#pragma once
// A program code from the words a user gives it: the directory by number or
// name, the code by its number.

#include "common/checked.h"
#include "dictionary/directorychain.h"

#include <string_view>

namespace corvane {

// DIR: a directory number 0-23 or its name, case-insensitive; refused with
// "Unknown directory ..." otherwise.
CheckedWith<int> ParseDirectory(std::string_view text);

// The code CODE of directory d; refused when CODE is no code number or the
// directory has no such code.
CheckedWith<DBParam*> FindCode(DirectoryChain& chain, int directory, std::string_view code);

} // namespace corvane
