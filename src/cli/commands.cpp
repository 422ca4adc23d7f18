/*
 * Builds, on the first call, the list of every top-level command by joining each group's table in
 * a fixed order. The order of the result is the order in which the groups are appended here.
 */
#include "commands.h"

#include "cardcommands.h"
#include "datafilecommands.h"
#include "dictionarycommands.h"
#include "equationcommands.h"
#include "filecommands.h"
#include "linkcommands.h"
#include "reportcommands.h"
#include "snapshotcommands.h"
#include "terminalcommands.h"
#include "textconvcommand.h"
#include "translationcommands.h"

#include <iterator>
#include <vector>

namespace corvane::cli {

std::span<const Command> Commands()
{
    // The function-local static is initialized once and lives until the program ends, so the
    // returned span stays valid.
    static const std::vector<Command> all = [] {
        const auto values = DataFileCommands();
        std::vector<Command> commands(values.begin(), values.end());
        const auto link = LinkCommands();
        commands.insert(commands.end(), link.begin(), link.end());
        const auto terminal = TerminalCommands();
        commands.insert(commands.end(), terminal.begin(), terminal.end());
        const auto files = FileCommands();
        commands.insert(commands.end(), files.begin(), files.end());
        const auto dictionary = DictionaryCommands();
        commands.insert(commands.end(), dictionary.begin(), dictionary.end());
        const auto equations = EquationCommands();
        commands.insert(commands.end(), equations.begin(), equations.end());
        // Here begin and end come from two separate calls, which relies on each call returning a
        // span over the same storage.
        commands.insert(commands.end(), ReportCommands().begin(), ReportCommands().end());
        commands.insert(commands.end(), TranslationCommands().begin(), TranslationCommands().end());
        commands.insert(commands.end(), CardCommands().begin(), CardCommands().end());
        commands.insert(commands.end(), TextconvCommands().begin(), TextconvCommands().end());
        commands.insert(commands.end(), SnapshotCommands().begin(), SnapshotCommands().end());
        return commands;
    }();
    return all;
}

} // namespace corvane::cli
