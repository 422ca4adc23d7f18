#pragma once
// What a shell needs to complete one command line: the options a command
// takes, which of them take a value, and what each argument is (a file of
// some extensions, one of some words, or anything).

#include "helptext.h"

#include <string>
#include <vector>

namespace corvane::docgen {

// What goes in one place of the command line.
struct Slot {
    std::vector<std::string> choices;    // one of these words; empty: a file
    std::vector<std::string> extensions; // a file with one of these extensions (any case); empty: any file
    bool typed = false;                  // a number, a name or a text, not a file
    void merge(const Slot& other);
};

struct Option {
    std::string name; // "--tcp", "-o"
    bool takesValue = false;
    Slot value;
};

struct CommandDoc {
    std::string key;     // "list", "equations add"
    std::string summary; // the one line the list of commands gives
    std::vector<Option> options;
    std::vector<Slot> arguments; // by position
    std::vector<std::string> subcommands;

    Option* find(const std::string& name);
    const Option* find(const std::string& name) const;
};

// The slot a placeholder such as "FILE.mlb", "json|csv" or "FILE.csv|FILE.po" stands for.
Slot SlotOf(const std::string& placeholder);

// Reads the options and arguments of a usage line such as
// "corvane-cli list FILE.mlb [--dir DIR] [--levels]"; `words` is how many
// leading words name the command ("corvane-cli list": 2). Forms joined by
// " | " each give their arguments; an argument place takes what any form puts there.
void ReadUsage(const std::string& usage, std::size_t words, CommandDoc& command);

// Adds the options the help's items name ("-o, --output OUT.txt").
void ReadOptionItems(const HelpText& help, CommandDoc& command);

// The options the help's prose names that are not known yet ("tried
// --attempts times"); whether they exist and take a value is for the caller to ask.
std::vector<std::string> OptionsInProse(const HelpText& help, const CommandDoc& command);

} // namespace corvane::docgen
