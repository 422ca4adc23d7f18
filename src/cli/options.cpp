#include "options.h"

#include <algorithm>
#include <vector>

namespace corvane::cli {

std::string Option::label() const
{
    std::string text = shortName.empty() ? std::string() : "-" + std::string(shortName) + ", ";
    text += "--" + std::string(name);
    if (!valueName.empty())
        text += " " + std::string(valueName);
    return text;
}

namespace {

// The width of --help: a label that reaches the column has its help two
// blanks after it when the help's first line still ends within the width.
constexpr std::size_t kHelpWidth = 80;

// A help line and the labels that share it.
struct Entry {
    std::string label;
    std::string_view help;
};

std::vector<Entry> Entries(std::span<const Option> options)
{
    std::vector<Entry> entries;
    for (const Option& o : options) {
        if (o.help.empty())
            continue;
        if (!entries.empty() && entries.back().help == o.help)
            entries.back().label += ", " + o.label();
        else
            entries.push_back({o.label(), o.help});
    }
    return entries;
}

} // namespace

std::string OptionLines(std::span<const Option> options, std::size_t column)
{
    const std::vector<Entry> entries = Entries(options);
    if (column == 0)
        for (const Entry& e : entries)
            column = std::max(column, e.label.size() + 4);
    const std::string indent(column, ' ');
    std::string text;
    for (const Entry& e : entries) {
        std::string line = "  " + e.label;
        if (line.size() < column)
            line.resize(column, ' ');
        else if (line.size() + 2 + e.help.substr(0, e.help.find('\n')).size() <= kHelpWidth)
            line += "  ";
        else
            line += "\n" + indent;
        for (const char c : e.help) {
            line += c;
            if (c == '\n')
                line += indent;
        }
        text += line + "\n";
    }
    return text;
}

std::string SetHelp(const OptionSet& set)
{
    return std::string(set.lead) + OptionLines(set.options, set.column) + std::string(set.tail);
}

} // namespace corvane::cli
