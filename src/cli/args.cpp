/*
 * Splits the command-line arguments into positional texts and named option values, and converts
 * option texts to checked numbers on request. ParseArgs matches each argument against the declared
 * options. It stops at the first problem, leaving the error text set and the remaining arguments
 * unread. integer and number read the stored text back and report a text that is not a number in
 * range as a usage problem, through Typed.
 */
#include "args.h"

#include "common/numbertext.h"

#include <cassert>

namespace corvane::cli {

std::optional<std::string> ParsedArgs::value(const Option& option) const
{
    // Flags are stored with an empty text, so a given flag yields "" here, not nullopt.
    auto it = options.find(option.name);
    if (it == options.end())
        return std::nullopt;
    return it->second;
}

namespace {

// Option "facility", what "0-255" and text "x" give the problem: --facility takes 0-255, not "x".
template <class T>
TypedValue<T> Typed(const Option& option, const std::string& text, std::optional<T> number, std::string_view what)
{
    if (number)
        return {number, {}};
    return {std::nullopt, "--" + std::string(option.name) + " takes " + std::string(what) + ", not \"" + text + "\""};
}

} // namespace

TypedValue<int> ParsedArgs::integer(const Option& option, int lowest, int highest, std::string_view what) const
{
    assert(option.type == OptionType::Integer);
    const auto text = value(option);
    // An option that was not given yields no value and no problem, so ok() is true.
    if (!text)
        return {};
    return Typed(option, *text, IntegerIn(*text, lowest, highest), what);
}

TypedValue<double> ParsedArgs::number(const Option& option, double lowest, double highest, std::string_view what) const
{
    assert(option.type == OptionType::Number);
    const auto text = value(option);
    if (!text)
        return {};
    return Typed(option, *text, ParseDecimal(*text, lowest, highest).number(), what);
}

namespace {

// "-o" for "--output": the long spelling of a declared short name, else `arg`.
std::string LongSpelling(const std::string& arg, std::span<const Option> options)
{
    // Only an exact match is expanded: with short name "o", "-o" becomes "--output" but "-ofile"
    // is left as it is.
    for (const Option& o : options)
        if (!o.shortName.empty() && arg.size() == o.shortName.size() + 1 && arg[0] == '-' &&
            arg.compare(1, std::string::npos, o.shortName) == 0)
            return "--" + std::string(o.name);
    return arg;
}

} // namespace

ParsedArgs ParseArgs(std::span<const std::string> args, std::span<const Option> options)
{
    ParsedArgs out;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string arg = LongSpelling(args[i], options);
        // Arguments shorter than three characters ("-", "--", an undeclared "-x") are positional,
        // as is anything not starting with "--" and everything after the lone "--".
        if (optionsEnded || arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
            // Only the first lone "--" ends the options; a later one is kept as a positional
            // argument.
            if (arg == "--" && !optionsEnded)
                optionsEnded = true;
            else
                out.positional.push_back(arg);
            continue;
        }
        const std::size_t equals = arg.find('=');
        // "--output=a.cfg" gives the name "output" and the value "a.cfg"; without '=' the whole
        // rest is the name.
        const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        // "--help" is accepted whether or not it is declared.
        if (name == "help") {
            out.help = true;
            continue;
        }
        const Option* option = nullptr;
        for (const Option& o : options)
            if (o.name == name)
                option = &o;
        if (!option) {
            out.error = "unknown option --" + name;
            return out;
        }
        if (!option->takesValue()) {
            if (equals != std::string::npos) {
                out.error = "option --" + name + " takes no value";
                return out;
            }
            // Map assignment means a repeated option keeps its last value.
            out.options[name] = std::string();
            continue;
        }
        if (equals != std::string::npos) {
            out.options[name] = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            // The next argument is taken as the value even if it starts with "--", and a short
            // name there is expanded too.
            out.options[name] = LongSpelling(args[++i], options);
        } else {
            out.error = "option --" + name + " needs a value";
            return out;
        }
    }
    return out;
}

} // namespace corvane::cli
