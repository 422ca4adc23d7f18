#pragma once
// A small command-line parser: positional arguments and "--name[=value]" options.

#include "options.h"

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::cli {

// A name and whether it takes a value: what parsing needs of a declaration.
struct OptionDef {
    std::string_view name; // without the leading "--"
    bool takesValue = false;

    constexpr OptionDef(std::string_view n, bool value = false) : name(n), takesValue(value) {}
    constexpr OptionDef(const Option& o) : name(o.name), takesValue(o.type != OptionType::Flag) {}
};

struct ParsedArgs {
    std::vector<std::string> positional;
    std::map<std::string, std::string, std::less<>> options; // flags hold an empty text
    bool help = false;
    std::string error; // empty when the arguments parsed

    bool has(std::string_view name) const { return options.find(name) != options.end(); }
    std::optional<std::string> value(std::string_view name) const;
    bool has(const Option& option) const { return has(option.name); }
    std::optional<std::string> value(const Option& option) const { return value(option.name); }
};

// Everything after a lone "--" is positional, as is every argument that does
// not start with "--" (so "-1.5" is a value, not an option).
ParsedArgs ParseArgs(std::span<const std::string> args, std::span<const OptionDef> definitions);
// A declared option's short name ("-o") is its long one, wherever it stands.
ParsedArgs ParseArgs(std::span<const std::string> args, std::span<const Option> options);

} // namespace corvane::cli
