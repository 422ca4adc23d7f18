/*
 * Implements the "registers" subcommand, which lists the data dictionary's registers grouped by
 * category. RunRegisters checks its options first. It then builds a DataItemTree and filters each
 * category's entries through an optional SearchRequest built from --search and --ignore-case. A
 * single pass fills both a text listing and a JSON array, and only one of them is printed.
 * kDictionaryCommands is the command table; RunRegisters looks itself up in it by name so that
 * usage errors can quote its synopsis.
 */
#include "dictionarycommands.h"

#include "args.h"
#include "clidoc.h"
#include "jsonoutput.h"

#include "common/cformat.h"
#include "common/textsearch.h"
#include "dictionary/dataitemtree.h"
#include "dictionary/dictionary.h"

#include <QJsonArray>

#include <cstdio>

namespace corvane::cli {
namespace {

// Declared ahead because RunRegisters needs it, while the table it searches can only be defined
// after RunRegisters.
const Command& DictionaryCommandNamed(std::string_view name);

// ---- registers

constexpr Option kSearchOption{"search", "TEXT", OptionType::Text,
                               "keep only registers whose description contains TEXT, with\n"
                               "their categories; a category whose name contains TEXT is\n"
                               "listed even when none of its registers is. Exits 1 with\n"
                               "\"Text Not Found\" when nothing matches."};
constexpr Option kIgnoreCaseOption{"ignore-case", "", OptionType::Flag, "compare upper-cased texts"};
constexpr Option kNoTextOption{"no-text", "", OptionType::Flag,
                               "leave out text registers, as the equation editor does"};
constexpr Option kRegistersOptions[] = {
    kSearchOption, kIgnoreCaseOption, kNoTextOption,
    WithHelp(kJsonOption, "print {\"categories\": [{\"name\", \"registers\": [{\"registerId\",\n"
                          "\"instances\", \"description\"}]}]}, the register id a number")};

int RunRegisters(std::span<const std::string> args)
{
    const Command& command = DictionaryCommandNamed("registers");
    ParsedArgs a;
    if (auto exit = BeginCommand(command, args, 0, 0, a))
        return *exit;
    // Only the first problem found is reported, so --ignore-case without --search wins over an
    // empty --search.
    std::string problem;
    if (a.has(kIgnoreCaseOption) && !a.has(kSearchOption))
        problem = "--ignore-case needs --search";
    if (problem.empty() && a.has(kSearchOption) && a.value(kSearchOption)->empty())
        problem = "--search needs a text";
    if (!problem.empty()) {
        PrintError("corvane-cli registers: " + problem + ". Usage: corvane-cli " + std::string(command.synopsis));
        return kExitUsage;
    }

    // The --no-text flag is passed to Build, so text registers never reach the search or the
    // output.
    const DataItemTree tree = DataItemTree::Build(a.has(kNoTextOption));
    std::optional<SearchRequest> search;
    // Only the text and the case flag come from the options; the other two arguments are fixed.
    if (auto text = a.value(kSearchOption))
        search.emplace(*text, a.has(kIgnoreCaseOption), false, SearchDirection::Forward);
    std::string out;
    QJsonArray categories;
    for (const DataItemCategory& category : tree.categories()) {
        std::string lines;
        QJsonArray registers;
        for (const DBEntry* entry : category.entries) {
            const std::string description(entry->shownDescription());
            if (search && !search->Match(description))
                continue;
            // The register id is taken with offset byte 0 and printed as eight hex digits; the
            // instance count is right-aligned in two columns.
            lines += CFormat("  0x%08X  %2d  %s\n", MakeRegisterId(*entry, 0), static_cast<int>(entry->instanceCount),
                             description.c_str());
            registers.append(QJsonObject{{QStringLiteral("registerId"), static_cast<qint64>(MakeRegisterId(*entry, 0))},
                                         {QStringLiteral("instances"), static_cast<int>(entry->instanceCount)},
                                         {QStringLiteral("description"), JsonText(description)}});
        }
        // A category is dropped only when searching, none of its registers matched and its own
        // name does not match either. A category kept for its name alone prints just the name
        // line. Without --search every category is kept, even an empty one.
        if (search && lines.empty() && !search->Match(category.name))
            continue;
        out += std::string(category.name) + "\n" + lines;
        categories.append(QJsonObject{{QStringLiteral("name"), JsonText(category.name)},
                                      {QStringLiteral("registers"), registers}});
    }
    // The text is built even for --json, because an empty result here means no category was kept.
    // That is the "Text Not Found" case, exiting 1 for both output forms.
    if (out.empty()) {
        PrintError(kTextNotFound);
        return kExitFailure;
    }
    if (a.has(kJsonOption))
        PrintJson({{QStringLiteral("categories"), categories}});
    else
        std::fwrite(out.data(), 1, out.size(), stdout);
    return kExitOk;
}

constexpr Command kDictionaryCommands[] = {
    {"registers", "registers [--search TEXT [--ignore-case]] [--no-text] [--json]",
     "list the registers of the data item browser",
     "Lists the registers that reports, displays and equations can use, as the data\n"
     "item browser shows them: each category, then its registers in alphabetical\n"
     "order, one per line with the register id (offset byte 0), the number of\n"
     "instances (0 for a single value) and the description.\n",
     RunRegisters, kRegistersOptions, {}, 18, "Exits 2 on a usage error.\n"},
};

const Command& DictionaryCommandNamed(std::string_view name) { return CommandIn(kDictionaryCommands, name); }

} // namespace

std::span<const Command> DictionaryCommands() { return kDictionaryCommands; }

} // namespace corvane::cli
