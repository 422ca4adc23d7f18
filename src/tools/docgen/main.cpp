// corvane-docgen: manual pages and shell completion made at build time from
// the programs' own --help texts.
//
//   corvane-docgen page PROGRAM OUT.1 VERSION SUMMARY [SEE-ALSO...]
//   corvane-docgen commands PROGRAM OUT.1 BASH ZSH VERSION SUMMARY [SEE-ALSO...]
//
// "page" turns a program's single --help into its page; "commands" reads a
// program of commands ("PROGRAM help", then "PROGRAM COMMAND --help" and
// "PROGRAM GROUP SUBCOMMAND --help") into its page and completion scripts.

#include "commanddoc.h"
#include "completion.h"
#include "helptext.h"
#include "manpage.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

std::string Joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += (out.empty() ? "" : " ") + l;
    return out;
}

// The commands a program's help lists after "Commands:", each with its summary.
std::vector<std::pair<std::string, std::string>> ListedCommands(const HelpText& help)
{
    std::vector<std::pair<std::string, std::string>> commands;
    bool listing = false;
    for (const Block& block : help.body) {
        if (block.kind == Block::Kind::Paragraph)
            listing = block.lines.back() == "Commands:";
        else if (listing && block.kind == Block::Kind::Item)
            commands.emplace_back(block.term.substr(0, block.term.find(' ')), Joined(block.lines));
    }
    return commands;
}

// The subcommands a group's help lists as "PROGRAM GROUP SUB ...".
std::vector<std::pair<std::string, std::string>> ListedSubcommands(const HelpText& help, const std::string& prefix)
{
    std::vector<std::pair<std::string, std::string>> subcommands;
    for (const Block& block : help.body) {
        if (block.kind == Block::Kind::Item && block.term.rfind(prefix, 0) == 0) {
            const std::string rest = block.term.substr(prefix.size());
            subcommands.emplace_back(rest.substr(0, rest.find(' ')), Joined(block.lines));
        }
    }
    return subcommands;
}

// The options the prose names, kept when the program takes them: with
// "--NAME=1 --help" only one that takes a value prints the help, with
// "--NAME --help" then only a switch does (--help wins over the rest).
void AddProseOptions(const std::string& program, const std::vector<std::string>& words, const HelpText& help,
                     CommandDoc& command)
{
    for (const std::string& name : OptionsInProse(help, command)) {
        std::vector<std::string> args{program};
        args.insert(args.end(), words.begin(), words.end());
        // A command that first needs one of some words ("file get") is asked with the first.
        if (!command.arguments.empty() && !command.arguments.front().choices.empty())
            args.push_back(command.arguments.front().choices.front());
        args.push_back(name + "=1");
        args.push_back("--help");
        if (Run(args).exit == 0) {
            command.options.push_back({name, true, {}});
            continue;
        }
        args[args.size() - 2] = name;
        if (Run(args).exit == 0)
            command.options.push_back({name, false, {}});
    }
}

std::optional<CommandDoc> DocOf(const std::string& program, const std::vector<std::string>& words,
                                  const HelpText& help, const std::string& summary)
{
    CommandDoc command;
    command.summary = summary;
    command.key = Joined(words);
    if (help.usage.empty()) {
        std::fprintf(stderr, "corvane-docgen: %s %s --help has no usage line\n", program.c_str(), command.key.c_str());
        return std::nullopt;
    }
    ReadUsage(help.usage.front(), words.size() + 1, command);
    ReadOptionItems(help, command);
    AddProseOptions(program, words, help, command);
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
    for (const auto& [command, summary] : ListedCommands(*top)) {
        const auto help = HelpOf({program, command, "--help"});
        if (!help)
            return 1;
        auto doc = DocOf(program, {command}, *help, summary);
        if (!doc)
            return 1;
        pages.push_back({command, *help});
        const std::size_t at = completion.commands.size();
        completion.commands.push_back(*doc);
        for (const auto& [sub, subSummary] : ListedSubcommands(*help, name + " " + command + " ")) {
            const auto subHelp = HelpOf({program, command, sub, "--help"});
            if (!subHelp)
                return 1;
            auto subDoc = DocOf(program, {command, sub}, *subHelp, subSummary);
            if (!subDoc)
                return 1;
            pages.push_back({command + " " + sub, *subHelp});
            completion.commands[at].subcommands.push_back(sub);
            completion.commands.push_back(*subDoc);
        }
    }
    if (pages.empty()) {
        std::fprintf(stderr, "corvane-docgen: %s help lists no commands\n", program.c_str());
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
