// Every command and subcommand of corvane-cli, found from its own usage texts,
// answers a misuse with exit code 2, one line on stderr and nothing on stdout,
// before it touches a file or the network.

#include "support/clifixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

class CliUsage : public CliFixture {
protected:
    // The words of each command: "new", "equations add", ...
    std::vector<std::vector<std::string>> everyCommand() const
    {
        std::vector<std::vector<std::string>> commands;
        bool inList = false;
        for (const std::string& line : Lines(ok({"--help"}))) {
            if (line == "Commands:") {
                inList = true;
                continue;
            }
            if (!inList || line.empty()) {
                inList = inList && !line.empty();
                continue;
            }
            if (!line.starts_with("  ") || line[2] == ' ')
                continue;
            const std::string name = line.substr(2, line.find(' ', 2) - 2);
            if (line.find("SUBCOMMAND") == std::string::npos) {
                commands.push_back({name});
                continue;
            }
            const std::string prefix = "  corvane-cli " + name + " ";
            for (const std::string& sub : Lines(ok({name, "--help"})))
                if (sub.starts_with(prefix))
                    commands.push_back({name, sub.substr(prefix.size(), sub.find(' ', prefix.size()) - prefix.size())});
        }
        return commands;
    }

    void expectUsage(const std::vector<std::string>& args) const
    {
        std::string shown;
        for (const std::string& a : args)
            shown += a + " ";
        SCOPED_TRACE(shown);
        const CliRun r = run(args);
        EXPECT_EQ(r.exit, 2) << r.err;
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
        EXPECT_EQ(r.out, "");
    }
};

TEST_F(CliUsage, EveryCommandRefusesAnUnknownOptionAndTooManyArguments)
{
    const auto commands = everyCommand();
    ASSERT_GE(commands.size(), 40u); // the list was found
    for (const auto& command : commands) {
        auto unknown = command;
        unknown.push_back("--bogus-option"); // under 16 characters: GCC 12 warns falsely past that
        expectUsage(unknown);
        auto crowded = command;
        crowded.insert(crowded.end(), 12, "extra");
        expectUsage(crowded);
    }
    // A group without a subcommand, or with one it does not have.
    for (const char* group : {"equations", "report", "display", "translation", "cards", "file"}) {
        expectUsage({group});
        expectUsage({group, "frobnicate"});
    }
}

// The options each help lists: "  --tcp HOST[:PORT]  ...", "  --terminal, --mini  ...",
// "  -o, --output OUT.txt  ..."; the short spellings are left out.
std::vector<std::string> ListedOptions(const std::string& help)
{
    std::vector<std::string> names;
    for (const std::string& line : Lines(help)) {
        if (!line.starts_with("  -") || line.starts_with("  - "))
            continue;
        // The label ends where the help begins: two blanks, or the end of the line.
        const std::string label = line.substr(2, line.find("  ", 2) - 2);
        for (std::size_t at = 0; at < label.size() && label[at] == '-';) {
            const std::string name = label.substr(at, label.find_first_of(" ,", at) - at);
            if (name.starts_with("--"))
                names.push_back(name);
            const std::size_t next = label.find(", -", at);
            at = next == std::string::npos ? label.size() : next + 2;
        }
    }
    return names;
}

TEST_F(CliUsage, EveryOptionAHelpListsIsOneTheCommandTakes)
{
    for (auto command : everyCommand()) {
        if (command == std::vector<std::string>{"file"})
            command.push_back("get"); // file's words are "file get" and "file put"
        auto help = command;
        help.push_back("--help");
        const auto names = ListedOptions(ok(help));
        for (const std::string& name : names) {
            // A flag, or an option with its value; either way --help then answers.
            auto flag = command;
            flag.insert(flag.end(), {name, "--help"});
            auto valued = command;
            valued.insert(valued.end(), {name + "=1", "--help"});
            EXPECT_TRUE(run(flag).exit == 0 || run(valued).exit == 0) << help.front() << " " << name;
        }
        if (command.front() == "contact") { // the link options were read
            EXPECT_NE(std::find(names.begin(), names.end(), "--on-error"), names.end());
        }
    }
}

TEST_F(CliUsage, BadOptionValuesAreUsageErrors)
{
    ok({"new", "a.mlb"});
    ok({"equations", "new", "a.eqb"});
    const std::vector<std::vector<std::string>> cases = {
        {"export", "a.mlb", "--format", "xml"},
        {"list", "a.mlb", "--dir", "No Such Directory"},
        {"contact", "a.mlb", "--tcp", "bad host"},
        {"contact", "a.mlb", "--tcp", "127.0.0.1:99999"},
        {"contact", "a.mlb", "--timeout", "abc"},
        {"contact", "a.mlb", "--address", "-1"},
        {"read", "a.mlb", "--on-error", "sometimes"},
        {"check-update", "--server", "bad host:xx"},
        {"check-update", "--server", "host:0"},
        {"file", "get", "a.mlb", "", "out.bin"},
        {"equations", "add", "a.eqb", "X", "1", "--at", "abc"},
        {"get", "a.mlb", "Nowhere", "131"},
        {"set", "a.mlb", "5", "131", "1", "--level", "high"},
        {"read", "a.mlb", "--dir", "Nowhere", "--tcp", "127.0.0.1:1"},
        {"report", "new", "a.rpb", "--columns", "wide"},
        {"report", "new", "a.rpb", "--form-feed", "maybe"},
        {"report", "read", "a.mlb", "--type", "weekly", "-o", "x.rpb"},
    };
    for (const auto& args : cases)
        expectUsage(args);
    EXPECT_FALSE(exists("out.bin"));
}

} // namespace
} // namespace corvane::testing
