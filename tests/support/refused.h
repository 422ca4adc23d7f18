#pragma once
// What a test compares of a check: the refusal's message, none when it passed.

#include "common/checked.h"

#include <optional>
#include <string>

namespace corvane::test {

inline std::optional<std::string> Refused(const Checked& checked)
{
    return checked.ok() ? std::nullopt : std::optional<std::string>(checked.message);
}

} // namespace corvane::test
