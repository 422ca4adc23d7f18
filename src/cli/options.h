#pragma once
// An option is one declaration: its name, the name of its value, the kind of
// value and its help line. Parsing, the option lines of --help and the reading
// of parsed values all come from it, so that a table of them is all there is
// to know about a command's options.

#include <span>
#include <string>
#include <string_view>

namespace corvane::cli {

// What an option's value is; Flag for an option without one.
enum class OptionType { Flag, Text, Integer, Number, Choice, File, Folder, Host };

struct Option {
    std::string_view name = {}; // without the leading "--"
    std::string_view valueName = {}; // "N", "FILE", "json|csv"; empty for a flag
    OptionType type = OptionType::Flag;
    // The help line, continued after each '\n'. Options in a row with the same
    // help share one line ("--terminal, --mini"). Empty: the command's own
    // text explains the option, and it gets no line.
    std::string_view help = {};
    std::string_view shortName = {}; // "o" for "-o", which is "--output"

    bool takesValue() const { return type != OptionType::Flag; }
    // "--name VALUE", "-o, --output FILE".
    std::string label() const;
};

// A shared option with the help line one command gives it.
constexpr Option WithHelp(Option option, std::string_view help)
{
    option.help = help;
    return option;
}

// A shared option with the name of its value in one command's words.
constexpr Option WithValueName(Option option, std::string_view valueName)
{
    option.valueName = valueName;
    return option;
}

// Options that several commands take, with the paragraph that explains them
// in --help: `lead`, the option lines with their help at `column` (0: two
// blanks after the widest label), then `tail`.
struct OptionSet {
    std::span<const Option> options = {};
    std::string_view lead = {};
    std::string_view tail = {};
    std::size_t column = 0;
};

// The option lines of --help: "  --name VALUE  help", each help at `column`
// (0: two blanks after the widest label). A label that reaches the column
// has its help two blanks after it when that line stays within 80
// characters, else on the next line.
std::string OptionLines(std::span<const Option> options, std::size_t column = 0);

// The paragraph of a set: its lead, its option lines and its tail.
std::string SetHelp(const OptionSet& set);

} // namespace corvane::cli
