#pragma once

namespace corvane {

// The revision of this tool and of the controller firmware it supports.
inline constexpr float TOOL_REVISION = 0.03f;
// The same revision as the programs' --version prints it.
inline constexpr const char* kToolVersion = "0.03";

} // namespace corvane
