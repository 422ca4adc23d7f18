#pragma once
// A small command-line parser: positional arguments and "--name[=value]"
// options, by their declarations.

#include "options.h"

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::cli {

// A number option's value: none when the option was not given, else the
// number, or the usage problem of its text: "--NAME takes WHAT, not "TEXT""
// (without a full stop).
template <class T>
struct TypedValue {
    std::optional<T> value;
    std::string problem;

    bool ok() const { return problem.empty(); }
};

struct ParsedArgs {
    std::vector<std::string> positional;
    std::map<std::string, std::string, std::less<>> options; // by name; flags hold an empty text
    bool help = false;
    std::string error; // empty when the arguments parsed

    bool has(const Option& option) const { return options.find(option.name) != options.end(); }
    std::optional<std::string> value(const Option& option) const;

    // An Integer option's whole number from `lowest` to `highest`; `what`
    // names them in the problem ("a COM port number 1-99").
    TypedValue<int> integer(const Option& option, int lowest, int highest, std::string_view what) const;
    // A Number option's decimal number from `lowest` to `highest`.
    TypedValue<double> number(const Option& option, double lowest, double highest, std::string_view what) const;
};

// Everything after a lone "--" is positional, as is every argument that does
// not start with "--" (so "-1.5" is a value, not an option). A declared
// option's short name ("-o") is its long one, wherever it stands.
ParsedArgs ParseArgs(std::span<const std::string> args, std::span<const Option> options);

} // namespace corvane::cli
