/*
 * Builds a CommandDoc, the facts a shell needs to complete one command, from two sources.
 * ReadUsage scans usage lines word by word, turning option names into Options and other words into
 * positional Slots. AddDeclaredOptions then replaces the options with the declared ones,
 * consulting the options ReadUsage left in the command, so a file option keeps the extensions a
 * usage line names only if ReadUsage ran first. SlotOf classifies a placeholder as typed, as one
 * of some words, or as a file of some extensions. Slot::merge widens a slot when several usage
 * forms put different things in the same position.
 */
#include "commanddoc.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace corvane::docgen {

namespace {

// Empty parts are kept: "a||b" gives "a", "", "b", and an empty text gives one empty part, so the
// result is never empty.
std::vector<std::string> SplitOn(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// True for "-x" with a letter after the dash and for "--" followed by anything. "-", "--" and "-1"
// are not option names, so they stay arguments.
bool IsOptionName(const std::string& word)
{
    return word.size() >= 2 && word[0] == '-' && (std::isalpha(static_cast<unsigned char>(word[1])) ||
                                                  (word[1] == '-' && word.size() > 2));
}

// Lowercase letters, digits and '-' only, so "json" and "utf-8" count as words to choose from,
// while "FILE.mlb" or "N" do not.
bool IsLowerWord(const std::string& word)
{
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '-';
    });
}

void AddUnique(std::vector<std::string>& list, const std::string& word)
{
    if (std::find(list.begin(), list.end(), word) == list.end())
        list.push_back(word);
}

// Finds the option or appends it. Only the first non-empty placeholder gives it a value, so a
// later form naming another placeholder for the same option changes nothing.
void AddOption(CommandDoc& command, const std::string& name, const std::string& placeholder)
{
    Option* option = command.find(name);
    if (!option) {
        command.options.push_back({name, false, {}});
        option = &command.options.back();
    }
    if (!placeholder.empty() && !option->takesValue) {
        option->takesValue = true;
        option->value = SlotOf(placeholder);
    }
}

// A usage word without the brackets and parentheses that open or close
// groups around it; "HOST[:PORT]" keeps its own.
struct Word {
    std::string text;
    bool closes = false; // a group ends with this word
};

// Splits on single spaces and drops the empty words that repeated spaces leave. Leading '[' and
// '(' are always stripped. Trailing ']' and ')' are stripped only while closers outnumber openers
// in the word: "[HOST[:PORT]]" becomes "HOST[:PORT]" with closes set, since after one pop the
// counts are equal.
std::vector<Word> UsageWords(const std::string& usage)
{
    std::vector<Word> words;
    for (const std::string& raw : SplitOn(usage, ' ')) {
        std::string text = raw;
        // A word made only of openers makes find return npos, so erase clears it and the check
        // below drops it.
        text.erase(0, text.find_first_not_of("[("));
        bool closes = false;
        while (!text.empty() && (text.back() == ']' || text.back() == ')')) {
            const auto opens = std::count_if(text.begin(), text.end(), [](char c) { return c == '[' || c == '('; });
            const auto shuts = std::count_if(text.begin(), text.end(), [](char c) { return c == ']' || c == ')'; });
            if (shuts <= opens)
                break;
            text.pop_back();
            closes = true;
        }
        if (!text.empty())
            words.push_back({text, closes});
    }
    return words;
}

// A word that can be an option's value: anything but "|" or another option name.
bool IsPlaceholder(const std::string& word) { return !word.empty() && word != "|" && !IsOptionName(word); }

} // namespace

// Widens this slot to also accept what other accepts. typed survives only if both sides are typed,
// and choices are united. Extensions are united only when both sides list some, since an empty
// list already means any file: {mlb} with {eqb} gives {mlb, eqb}, and {mlb} with any file gives
// any file.
void Slot::merge(const Slot& other)
{
    typed = typed && other.typed;
    if (choices.empty() != other.choices.empty()) {
        // A word or a file: offer both as files, the words as well.
        for (const std::string& c : other.choices)
            AddUnique(choices, c);
        extensions.clear();
        return;
    }
    for (const std::string& c : other.choices)
        AddUnique(choices, c);
    if (extensions.empty() || other.extensions.empty())
        extensions.clear();
    else
        for (const std::string& e : other.extensions)
            AddUnique(extensions, e);
}

// Linear search for the first option whose name matches whole, so "-o" never matches "--out".
const Option* CommandDoc::find(const std::string& name) const
{
    for (const Option& o : options)
        if (o.name == name)
            return &o;
    return nullptr;
}

// Reuses the const lookup; the cast only removes the const that as_const added, and this object is
// non-const here.
Option* CommandDoc::find(const std::string& name)
{
    return const_cast<Option*>(std::as_const(*this).find(name));
}

// Tries three readings in order. First a typed name, checking only the part before any '['. Then a
// '|'-separated set of lowercase words. Then files, each part needing an alphanumeric extension.
// "json|csv" gives choices json and csv. "FILE.csv|FILE.PO" gives extensions csv and po,
// lowercased and deduplicated. "DIR" or "FILE.mlb|DIR" gives any file.
Slot SlotOf(const std::string& placeholder)
{
    Slot slot;
    // What names a number, a setting or a text rather than a file ("HOST[:PORT]" is "HOST").
    static const std::vector<std::string> typed{"N", "S", "L", "C", "T", "P", "MS", "SECONDS", "HOST", "PORT",
                                                "CODE", "VALUE", "LIST", "REG", "ID", "NAME", "INDEX", "LINE",
                                                "COLUMN", "ITEM", "ROW", "TARGET", "EXPRESSION", "FACILITY",
                                                "CARD", "COMMAND", "ADDRESS", "PRINTER", "HEX", "RULE", "BYTES",
                                                "CMD", "SETTINGS", "N:MS", "PRN"};
    if (std::find(typed.begin(), typed.end(), placeholder.substr(0, placeholder.find('['))) != typed.end()) {
        slot.typed = true;
        return slot;
    }
    const std::vector<std::string> parts = SplitOn(placeholder, '|');
    if (std::all_of(parts.begin(), parts.end(), IsLowerWord)) {
        slot.choices = parts;
        return slot;
    }
    for (const std::string& part : parts) {
        const std::size_t dot = part.rfind('.');
        const std::string extension = dot == std::string::npos ? std::string() : part.substr(dot + 1);
        // One part without a dot or with a non-alphanumeric extension makes the whole placeholder
        // any file, dropping extensions already gathered from earlier parts.
        if (extension.empty() || !std::all_of(extension.begin(), extension.end(),
                                              [](char c) { return std::isalnum(static_cast<unsigned char>(c)); })) {
            slot.extensions.clear();
            return slot;
        }
        std::string lower = extension;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
        AddUnique(slot.extensions, lower);
    }
    return slot;
}

// First cuts the words into forms at each "|" that starts a new whole line, then walks each form
// past its first commandWords words. position restarts at zero for every form, so the nth argument
// of each form lands in the same Slot, including slots already in command.arguments.
void ReadUsage(const std::string& usage, std::size_t commandWords, CommandDoc& command)
{
    const std::vector<Word> all = UsageWords(usage);
    std::vector<std::vector<Word>> forms(1);
    for (std::size_t i = 0; i < all.size(); ++i) {
        // " | corvane-cli file put ..." or " | file put ...": another form of the whole line.
        if (all[i].text == "|" && i + 1 < all.size() && i >= 1 && !all[i - 1].closes &&
            (all[i + 1].text == all[0].text || (all.size() > 1 && all[i + 1].text == all[1].text))) {
            // A form that starts at the command word gets the line's first word put back, so every
            // form has the same leading words for the skip below. The "|" itself is dropped, and a
            // "|" right after a word closing a group splits nothing.
            forms.emplace_back();
            if (all[i + 1].text != all[0].text)
                forms.back().push_back(all[0]);
            continue;
        }
        forms.back().push_back(all[i]);
    }
    for (const std::vector<Word>& form : forms) {
        std::size_t position = 0;
        for (std::size_t i = commandWords; i < form.size(); ++i) {
            const std::string& text = form[i].text;
            if (text == "|" || text == "..." || text == "SUBCOMMAND")
                continue;
            // LINK OPTIONS is skipped as a pair, so neither word counts as an argument.
            if (text == "LINK" && i + 1 < form.size() && form[i + 1].text == "OPTIONS") {
                ++i;
                continue;
            }
            // "--enabled|--disabled", "ID|--facility F": options and an argument in one word.
            std::vector<std::string> options;
            std::string argument;
            // Option parts are cut at '=' ("--out=FILE" gives "--out"). Non-option parts are
            // rejoined with '|', so "json|csv|--all" keeps "json|csv" as one argument.
            for (const std::string& part : SplitOn(text, '|')) {
                if (IsOptionName(part))
                    options.push_back(part.substr(0, part.find('=')));
                else if (!part.empty())
                    argument += (argument.empty() ? "" : "|") + part;
            }
            if (!options.empty()) {
                std::string placeholder;
                // The next word is the value only when this word does not close a group: in
                // "[--dir DIR]" "--dir" takes "DIR", while in "[--levels] FILE" "FILE" stays an
                // argument.
                if (!form[i].closes && i + 1 < form.size() && IsPlaceholder(form[i + 1].text) &&
                    form[i + 1].text != "LINK" && form[i + 1].text != "...") {
                    placeholder = form[++i].text;
                }
                // Only the last option in the word gets the placeholder: in "--a|--b X" only "--b"
                // takes a value.
                for (const std::string& o : options)
                    AddOption(command, o, o == options.back() ? placeholder : std::string());
            }
            if (argument.empty())
                continue;
            const Slot slot = SlotOf(argument);
            // A position already filled by an earlier form or an earlier call is widened by merge
            // rather than replaced.
            if (position < command.arguments.size())
                command.arguments[position].merge(slot);
            else
                command.arguments.push_back(slot);
            ++position;
        }
    }
}

// Only the options are rebuilt; arguments, subcommands, key and summary stay as they were. The
// copy keeps the options read from usage, and only File options consult it.
void AddDeclaredOptions(std::span<const cli::Option> options, CommandDoc& command)
{
    // What the usage line read stands in for the declarations' value names
    // where it names a file's kind ("-o EQUATION.CFG" where "-o" is any FILE).
    const CommandDoc usage = command;
    command.options.clear();
    for (const cli::Option& declared : options) {
        const std::string name = "--" + std::string(declared.name);
        const std::string shortName = declared.shortName.empty() ? std::string() : "-" + std::string(declared.shortName);
        Option option{name, declared.takesValue(), {}};
        // Flag and Folder keep the default slot, any file. The value types become typed, which the
        // scripts leave uncompleted. Choice and File read the declared value name through SlotOf.
        switch (declared.type) {
        case cli::OptionType::Flag:
        case cli::OptionType::Folder: // any file or folder
            break;
        case cli::OptionType::Text:
        case cli::OptionType::Integer:
        case cli::OptionType::Number:
        case cli::OptionType::Host:
            option.value.typed = true;
            break;
        case cli::OptionType::Choice:
            option.value = SlotOf(std::string(declared.valueName));
            break;
        case cli::OptionType::File: {
            option.value = SlotOf(std::string(declared.valueName));
            const Option* used = usage.find(name);
            if (!used && !shortName.empty())
                used = usage.find(shortName);
            // A usage placeholder replaces the declared slot only when it is not typed. Declared
            // "FILE" with usage "-o EQUATION.CFG" gives extensions {cfg}, while usage "-o N" keeps
            // the declared slot.
            if (used && used->takesValue && !used->value.typed)
                option.value = used->value;
            break;
        }
        }
        // The short name goes in first, copying takesValue and value before option is moved below.
        // A name an earlier declaration already added is skipped, so the first declaration of a
        // name wins.
        if (!shortName.empty() && !command.find(shortName))
            command.options.push_back({shortName, option.takesValue, option.value});
        if (!command.find(name))
            command.options.push_back(std::move(option));
    }
}

} // namespace corvane::docgen
