#pragma once
// What a shell needs to complete one command line: the options a command
// takes, which of them take a value, and what each argument is (a file of
// some extensions, one of some words, or anything).

#include "cli/options.h"

#include <span>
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
// leading words name the command ("list": 1). Forms joined by " | " each give
// their arguments; an argument place takes what any form puts there.
void ReadUsage(const std::string& usage, std::size_t words, CommandDoc& command);

// Makes the command's options the declared ones: "--name", and "-x" for one
// with a short name, with the value their type and value name say; a file's
// kind the usage line read (ReadUsage) is kept.
void AddDeclaredOptions(std::span<const cli::Option> options, CommandDoc& command);

} // namespace corvane::docgen
