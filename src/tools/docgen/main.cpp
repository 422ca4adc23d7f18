// corvane-docgen: manual pages and shell completion made at build time.
//
//   corvane-docgen page PROGRAM OUT.1 VERSION SUMMARY [SEE-ALSO...]
//   corvane-docgen commands PROGRAM OUT.1 BASH ZSH VERSION SUMMARY [SEE-ALSO...]
//
// "page" turns a program's single --help into its page. "commands" writes
// corvane-cli's page and completion scripts: the commands, subcommands,
// options and arguments from the declarations the program runs from, and the
// page's text from what the built PROGRAM prints ("PROGRAM help", then
// "PROGRAM COMMAND --help" and "PROGRAM GROUP SUBCOMMAND --help").

#include "commanddoc.h"
#include "completion.h"
#include "helptext.h"
#include "manpage.h"

#include "cli/commands.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace corvane::docgen;

struct Ran {
    int exit = -1;
    std::string out;
};

// Runs `args` with stdout captured and stderr discarded.
Ran Run(const std::vector<std::string>& args)
{
    Ran ran;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return ran;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned == 0) {
        char buffer[4096];
        for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            ran.out.append(buffer, static_cast<std::size_t>(n));
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            ran.exit = WEXITSTATUS(status);
    }
    close(pipeFds[0]);
    return ran;
}

std::optional<HelpText> HelpOf(const std::vector<std::string>& args)
{
    const Ran ran = Run(args);
    if (ran.exit != 0 || ran.out.empty()) {
        std::string line;
        for (const std::string& a : args)
            line += " " + a;
        std::fprintf(stderr, "corvane-docgen:%s exited %d without a help text\n", line.c_str(), ran.exit);
        return std::nullopt;
    }
    return ParseHelp(ran.out);
}

bool Write(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "corvane-docgen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// A command's completion from its declaration, named by its words ("list", "equations add").
CommandDoc DocOf(const corvane::cli::Command& declared)
{
    CommandDoc command;
    command.key = std::string(declared.name);
    command.summary = std::string(declared.summary);
    // The synopsis is the usage line after the program's name.
    ReadUsage(std::string(declared.synopsis), 1 + static_cast<std::size_t>(std::ranges::count(command.key, ' ')),
              command);
    AddDeclaredOptions(corvane::cli::CommandOptions(declared), command);
    return command;
}

int Commands(const std::vector<std::string>& args)
{
    const std::string& program = args[0];
    const std::string name = program.substr(program.rfind('/') + 1);
    const auto top = HelpOf({program, "help"});
    if (!top)
        return 1;
    std::vector<CommandHelp> pages;
    CompletionSource completion{name, {}};
    for (const corvane::cli::Command& declared : corvane::cli::Commands()) {
        const std::string command(declared.name);
        const auto help = HelpOf({program, command, "--help"});
        if (!help)
            return 1;
        pages.push_back({command, *help});
        const std::size_t at = completion.commands.size();
        completion.commands.push_back(DocOf(declared));
        for (const corvane::cli::Command& sub : declared.subcommands) {
            // A subcommand is named with its group: "equations add".
            const std::string key(sub.name);
            const std::string word = key.substr(key.rfind(' ') + 1);
            const auto subHelp = HelpOf({program, command, word, "--help"});
            if (!subHelp)
                return 1;
            pages.push_back({key, *subHelp});
            completion.commands[at].subcommands.push_back(word);
            completion.commands.push_back(DocOf(sub));
        }
    }
    if (pages.empty()) {
        std::fprintf(stderr, "corvane-docgen: %s declares no commands\n", program.c_str());
        return 1;
    }
    const PageHeader header{name, args[5], args[4], {args.begin() + 6, args.end()}};
    const bool written = Write(args[1], CommandsPage(header, *top, pages)) &&
                         Write(args[2], BashCompletion(completion)) && Write(args[3], ZshCompletion(completion));
    return written ? 0 : 1;
}

int Page(const std::vector<std::string>& args)
{
    const std::string& program = args[0];
    const auto help = HelpOf({program, "--help"});
    if (!help)
        return 1;
    const PageHeader header{program.substr(program.rfind('/') + 1), args[3], args[2], {args.begin() + 4, args.end()}};
    return Write(args[1], ProgramPage(header, *help)) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 5 && args[0] == "page")
        return Page({args.begin() + 1, args.end()});
    if (args.size() >= 7 && args[0] == "commands")
        return Commands({args.begin() + 1, args.end()});
    std::fputs("Usage: corvane-docgen page PROGRAM OUT.1 VERSION SUMMARY [SEE-ALSO...]\n"
               "       corvane-docgen commands PROGRAM OUT.1 BASH ZSH VERSION SUMMARY [SEE-ALSO...]\n",
               stderr);
    return 2;
}
