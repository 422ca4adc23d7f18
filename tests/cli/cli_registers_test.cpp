// corvane-cli registers: the data item browser's tree as text.

#include "support/cliprocess.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane {
namespace {

using testing::CliRun;
using testing::Has;
using testing::Lines;

// Every test here goes through this helper. The registers subcommand reads no file, so it runs
// with the default run options and no working directory or config home. The options follow the
// subcommand name in the order given.
CliRun Registers(const std::vector<std::string>& options)
{
    std::vector<std::string> args{"registers"};
    args.insert(args.end(), options.begin(), options.end());
    return testing::RunCli(args, {});
}

// Category names start in the first column and their entries are indented by two spaces, as
// lines[1] shows. An empty line counts as neither.
bool IsCategoryLine(const std::string& line) { return !line.empty() && line[0] != ' '; }

TEST(CliRegisters, ListsTheBrowsersTreeInItsOrder)
{
    const CliRun r = Registers({});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_TRUE(r.err.empty());
    const auto lines = Lines(r.out);
    std::vector<std::string> categories;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(categories), IsCategoryLine);
    // The browser's order is checked at both ends and across the step from "Meter Alarms" (index
    // 10) to "System Configuration" (index 11).
    ASSERT_EQ(categories.size(), 22u);
    EXPECT_EQ(categories.front(), "System Run Data");
    EXPECT_EQ(categories[10], "Meter Alarms");
    EXPECT_EQ(categories[11], "System Configuration");
    EXPECT_EQ(categories.back(), "Communications Configuration");
    // Every line that is not a category is an entry, so the tree holds 486 entries under its 22
    // categories.
    EXPECT_EQ(lines.size(), 22u + 486u);
    // The first entry follows its category directly, and the register is shown as eight
    // hexadecimal digits.
    EXPECT_EQ(lines[1], "  0x090C0100   0  Checking Entries");
    EXPECT_TRUE(Has(r.out, "\n  0x05130100  12  Recipe Gross Non-resettable Volume\n"));
    EXPECT_FALSE(Has(r.out, "Security Configuration"));
    // Without --json the listing is plain text, so no brace appears anywhere in it.
    EXPECT_FALSE(Has(r.out, "{"));

    const CliRun numeric = Registers({"--no-text"});
    ASSERT_EQ(numeric.exit, 0);
    // --no-text leaves out 66 lines, among them "Time of Last Power Fail". The test pins only the
    // count, not which lines go.
    EXPECT_EQ(Lines(numeric.out).size(), 22u + 486u - 66u);
    EXPECT_FALSE(Has(numeric.out, "Time of Last Power Fail"));
}

TEST(CliRegisters, SearchKeepsMatchingEntriesAndTheirCategories)
{
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> lines;
    };
    // The search is case-sensitive unless --ignore-case is given. "Recipe G" matches three entries
    // (Gross, GST, GSV), but "recipe gst" matches nothing until --ignore-case is added. Each match
    // keeps its category line above it, and unmatched categories are dropped.
    const Case cases[] = {
        {{"--search", "Recipe G"},
         {"Recipe Run Data", "  0x05130100  12  Recipe Gross Non-resettable Volume",
          "  0x05130200  12  Recipe GST Non-resettable Volume", "  0x05130300  12  Recipe GSV Non-resettable Volume"}},
        {{"--search", "recipe gst"}, {}},
        {{"--search=recipe gst", "--ignore-case"},
         {"Recipe Run Data", "  0x05130200  12  Recipe GST Non-resettable Volume"}},
        // A category's own name matches as its node does in the browser.
        {{"--search", "Meter Run Data"}, {"Meter Run Data"}},
    };
    for (const Case& c : cases) {
        const CliRun r = Registers(c.options);
        SCOPED_TRACE(c.options[0]);
        // An empty expected list stands for no match: exit 1, "Text Not Found" alone on stderr,
        // and nothing on stdout.
        if (c.lines.empty()) {
            EXPECT_EQ(r.exit, 1);
            EXPECT_EQ(r.err, "Text Not Found\n");
            EXPECT_TRUE(r.out.empty());
        } else {
            EXPECT_EQ(r.exit, 0) << r.err;
            EXPECT_EQ(Lines(r.out), c.lines);
        }
    }
}

TEST(CliRegisters, UsageErrorsExitTwoAndHelpExitsZero)
{
    const CliRun help = Registers({"--help"});
    EXPECT_EQ(help.exit, 0);
    // A result of 0 from rfind with position 0 means stdout starts with the usage line.
    EXPECT_EQ(help.out.rfind("Usage: corvane-cli registers [--search TEXT [--ignore-case]] [--no-text] [--json]\n", 0), 0u);
    EXPECT_TRUE(help.err.empty());

    // Every refusal ends with ". " followed by the same usage line, so each message is built as
    // its reason plus this text.
    const std::string usage = ". Usage: corvane-cli registers [--search TEXT [--ignore-case]] [--no-text] [--json]\n";
    const std::pair<std::vector<std::string>, std::string> refusals[] = {
        {{"extra"}, "corvane-cli registers: too many arguments" + usage},
        {{"--ignore-case"}, "corvane-cli registers: --ignore-case needs --search" + usage},
        {{"--search="}, "corvane-cli registers: --search needs a text" + usage},
    };
    for (const auto& [options, message] : refusals) {
        const CliRun r = Registers(options);
        EXPECT_EQ(r.exit, 2) << options[0];
        EXPECT_EQ(r.err, message);
        EXPECT_TRUE(r.out.empty());
    }
    // For an unknown option only the exit status and a single stderr line are pinned, not the
    // wording.
    const CliRun unknown = Registers({"--frobnicate"});
    EXPECT_EQ(unknown.exit, 2);
    EXPECT_EQ(Lines(unknown.err).size(), 1u);
}

} // namespace
} // namespace corvane
