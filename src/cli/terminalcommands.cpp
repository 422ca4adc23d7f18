/*
 * Runs the controller's terminal interpreter from the command line, either line by line from stdin
 * (terminal) or by playing one macro file headless (macro). Start opens the session from the
 * arguments, opens the link, builds a TerminalSession around a PrintingHost and then points the
 * host at it, so output events that come before that are ignored. Each run hands work to the
 * interpreter and calls runUntilIdle to drain the host's queue. Before returning, each run clears
 * the interrupt target and closes the terminal log.
 */
#include "terminalcommands.h"

#include "clidoc.h"
#include "interrupt.h"
#include "linksession.h"

#include "terminal/queuedhost.h"
#include "terminal/terminalsession.h"

#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace corvane::cli {
namespace {

// Declared ahead so the run functions can look up their own entries before kTerminalCommands is
// defined below them.
const Command& TerminalCommandNamed(std::string_view name);

// Prints each transcript line as it is appended.
class PrintingHost : public QueuedTerminalHost {
public:
    // Set by Start once the TerminalSession exists; while it is null, outputChanged returns at
    // once.
    TerminalSession* session = nullptr;

    void outputChanged() override
    {
        if (!session)
            return;
        const std::string& text = session->outputText();
        if (text.size() < 2)
            return; // cleared
        // The search starts at size - 3 so it skips the line break that ends the transcript and
        // finds the one before it. For "ab\r\ncd\r\n" (size 8) rfind from 5 finds the break at 2,
        // the substring from 4 is "cd\r\n", and the resize drops its last two characters, printing
        // "cd". With a single line "ab\r\n" nothing is found and the line starts at 0.
        const std::size_t previous = text.rfind("\r\n", text.size() - 3);
        std::string line = text.substr(previous == std::string::npos ? 0 : previous + 2);
        line.resize(line.size() - 2);
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
};

// Status texts worth a line on stderr: everything but the plain "Ready".
void PrintStatus(const std::string& text)
{
    if (text != "Ready")
        PrintMessage(text);
}

// Members are destroyed in reverse order, so terminal, which holds references to the session's
// document and UI and to host, goes first.
struct Terminal {
    std::unique_ptr<Session> session;
    PrintingHost host;
    std::unique_ptr<TerminalSession> terminal;
};

// Returns an exit code when the session cannot be opened from the arguments, and std::nullopt once
// the terminal is ready; positionals is the number of positional arguments the command takes.
std::optional<int> Start(const Command& command, std::span<const std::string> args, std::size_t positionals,
                         ParsedArgs& parsed, Terminal& t)
{
    if (auto exit = Open(command, args, positionals, 0, parsed, t.session))
        return exit;
    t.session->link.OpenConnection(*t.session->doc);
    t.host.onStatus = PrintStatus;
    // The session is built on the opened link's document and UI and reports to host, which must
    // outlive it.
    t.terminal = std::make_unique<TerminalSession>(*t.session->doc, t.session->ui, t.host);
    t.host.session = t.terminal.get();
    // Ctrl+C presses the progress window's Cancel; at the prompt it ends the terminal.
    SetInterruptTarget(&t.host.cancel);
    return std::nullopt;
}

// Feeds a typed line to the interpreter key by key, as the input box does.
void TypeLine(TerminalSession& terminal, const std::string& line)
{
    std::string box;
    for (char c : line) {
        box += c;
        const auto r = terminal.inputChanged(box);
        if (r.replaced)
            box = r.text;
    }
    terminal.inputChanged(box + "\r\n");
}

int RunTerminal(std::span<const std::string> args)
{
    ParsedArgs a;
    Terminal t;
    if (auto exit = Start(TerminalCommandNamed("terminal"), args, 1, a, t))
        return *exit;
    // The "> " prompt goes to stderr and only when stdin is a terminal, so piped input gives no
    // prompts.
    const bool interactive = isatty(STDIN_FILENO);
    for (;;) {
        if (interactive) {
            std::fputs("> ", stderr);
            std::fflush(stderr);
        }
        std::string line;
        // The interrupt state is reset before each read; the loop ends when Terminated() reports
        // an interrupt or when input ends.
        ClearInterrupt();
        if (Terminated() || !std::getline(std::cin, line))
            break;
        // Drops the carriage return that a CRLF input line leaves after getline.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Cancel is reset before each line so that a Ctrl+C which cancelled the previous command
        // does not cancel this one.
        t.host.cancel = false;
        TypeLine(*t.terminal, line);
        // Drains the queued work of this line, so its transcript lines are printed before the next
        // prompt.
        t.host.runUntilIdle();
        if (t.host.closed)
            break;
    }
    SetInterruptTarget(nullptr);
    TerminalSession::closeTerminalLog();
    // An interrupted terminal exits with failure; EXIT and end of input exit with success.
    return Terminated() ? kExitFailure : kExitOk;
}

int RunMacro(std::span<const std::string> args)
{
    ParsedArgs a;
    Terminal t;
    if (auto exit = Start(TerminalCommandNamed("macro"), args, 2, a, t))
        return *exit;
    // The macro is run as a PLAY line, with the macro file as the second positional argument.
    t.terminal->ExecuteLine("PLAY " + a.positional[1]);
    t.host.runUntilIdle();
    SetInterruptTarget(nullptr);
    TerminalSession::closeTerminalLog();
    // The exit code comes from how the macro ended, as the help text below describes.
    return ExitCode(t.terminal->macroOutcome());
}

constexpr const OptionSet* kTerminalSets[] = {&kLinkSet};

constexpr Command kTerminalCommands[] = {
    {"terminal", "terminal FILE.mlb [LINK OPTIONS]", "an interactive terminal on the controller",
     "Reads lines from stdin and runs each as the terminal window does: controller\n"
     "commands (\"PV SY 111\"; the first seven characters are upper-cased as typed) and\n"
     "the keywords PLAY, CLS, ECHO, PROMPT, ADDRESS, DELAY, WAITFOR, LOG and EXIT.\n"
     "Each transcript line is printed on stdout as it is added; messages and status\n"
     "texts go to stderr. Ctrl+C cancels a running macro or wait; at the prompt it\n"
     "ends the terminal, as EXIT and the end of input do.\n",
     RunTerminal, {}, kTerminalSets},
    {"macro", "macro FILE.mlb MACRO.MAC [LINK OPTIONS]", "run a terminal macro to its end",
     "Runs a macro file through the terminal's interpreter, headless, and prints the\n"
     "transcript on stdout as it grows. Exits 0 when the macro ran to its end and 1 on\n"
     "a macro error (a macro file not found or unreadable, a GOTO to a missing label)\n"
     "or when Ctrl+C cancelled it.\n",
     RunMacro, {}, kTerminalSets},
};

const Command& TerminalCommandNamed(std::string_view name) { return CommandIn(kTerminalCommands, name); }

} // namespace

std::span<const Command> TerminalCommands() { return kTerminalCommands; }

} // namespace corvane::cli
