#pragma once
// How a reply repeats the command it answers. A reply is taken only for the
// command that is waiting; a frame that does not repeat it (a late reply to
// an earlier command, noise that looks like a frame) belongs to no one.

#include <string_view>

namespace corvane {

enum class EchoLayout {
    Value, // the command's code and arguments, a space, then the value ("PV SY 111 5")
    Whole, // the command itself, perhaps followed by a space and more ("PC SY 122 OK")
    Code,  // the command's code, perhaps followed by a space and more ("LO", "PT" to "PT 003")
    None,  // no repetition known ("EQ" answers with its flag characters)
};

// The layout of the replies to a command, by its two-letter code.
EchoLayout EchoLayoutOf(std::string_view command);

// True when `reply` repeats `command` as its layout says. Words are compared
// one by one; a number matches the same number written with leading zeros
// ("ER 3" is answered "ER 003 ..."). Any reply fits a command of layout None.
bool RepeatsCommand(std::string_view command, std::string_view reply);

} // namespace corvane
