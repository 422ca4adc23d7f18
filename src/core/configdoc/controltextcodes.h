#pragma once
// The program codes of a configuration document whose stored text value holds
// a control character (common/controltext.h). Such a value cannot be typed or
// imported, but a data file written elsewhere or a controller's reply may hold
// one; a dump or an apply refuses the whole document when any code does, names
// the codes, and sends nothing.

#include <cstddef>
#include <string>
#include <vector>

namespace corvane {

class CCorvaneDoc;
class DBParam;

struct ControlTextCode {
    const DBParam* param = nullptr; // the code in the document's chain
    std::string description;        // "122 Ready Message"
    std::size_t position = 0;       // of the first control character in the value's bytes
    char character = 0;             // that character
    // "General Purpose 122 Ready Message holds the control character LF (0x0A),
    // which the controller cannot take."
    std::string message;
};

// Every code holding a value (has-value set) whose text, up to its
// terminating zero as a dump sends it, holds a control character; in chain
// order, empty when none does.
[[nodiscard]] std::vector<ControlTextCode> FindControlTextCodes(const CCorvaneDoc& doc);

// Why a dump or apply of the document sends nothing: each code's message, one
// a line, and "Nothing was sent to the controller."; empty when no code holds one.
[[nodiscard]] std::string ControlTextRefusal(const CCorvaneDoc& doc);

} // namespace corvane
