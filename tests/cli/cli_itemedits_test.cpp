// corvane-cli report, display and equations edit and remove: an item or line
// changed in place with add's checks, numbered as list shows them, and a
// refused change leaves the file as it was.

#include "support/clifixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::testing {
namespace {

// The list and export lines print registers in decimal, so kIndicatedVolume appears as 84738048
// and kProductFlowRate1 as 68091905; kBatchStatus is already written in decimal.
constexpr const char* kIndicatedVolume = "0x050D0000"; // float64, single instance, %11.2f
constexpr const char* kBatchStatus = "101515776";      // 0x060D0200, uint8 with option texts
constexpr const char* kProductFlowRate1 = "0x040F0001"; // float32, 2 instances, %7.1f

class CliItemEdits : public CliFixture {
protected:
    // A usage error: exit code 2 and nothing on standard output.
    void expectUsage(const std::vector<std::string>& args) const
    {
        // Exit 2 marks a usage error and sets it apart from the refusals below, which exit 1;
        // streaming r.err shows the message when the check fails.
        const CliRun r = run(args);
        EXPECT_EQ(r.exit, 2) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
};

// Runs `args` (FILE after the first two words) and expects it refused with
// `message` on stderr, the file untouched.
struct Refusal {
    // args[0] is the subcommand word, and the loops insert FILE right after it, so {"edit", "4",
    // ...} runs "report edit r.rpb 4 ...".
    std::vector<std::string> args;
    const char* message;
};

TEST_F(CliItemEdits, ReportEditChangesAnItemAsTheItemDialogAndRemoveTakesIt)
{
    // Items are numbered in line-then-column order, so after these adds item 1 is the text at 1/1,
    // item 2 the value at 2/30 and item 3 the description at 5/1.
    ok({"report", "new", "r.rpb"});
    ok({"report", "add", "r.rpb", "1", "1", "--text", "Total:"});
    ok({"report", "add", "r.rpb", "2", "30", "--value", kProductFlowRate1, "--reference", kBatchStatus,
        "--condition", "6", "--offset-from-reference"});
    ok({"report", "add", "r.rpb", "5", "1", "--description", kIndicatedVolume});
    struct Edit {
        std::vector<std::string> args;
        const char* printed; // the item's new number and its list line
    };
    // Each edit works on the file the previous one left. Moving item 1 from 1/1 to 9/4 leaves the
    // items at 2/30, 5/1 and 9/4, so it becomes item 3, and the value item, now item 1, is then
    // edited as 1.
    const Edit edits[] = {
        {{"1", "--text", "Net: é"}, "1\t1\t1\t2\t0\t%s\tNet: é"},
        // A move sorts the item again.
        {{"1", "--line", "9", "--column", "4"}, "3\t9\t4\t2\t0\t%s\tNet: é"},
        // A new type or register takes the register's format, unless one is given.
        {{"3", "--value", kIndicatedVolume}, "3\t9\t4\t0\t84738048\t%11.2f\t       0.00"},
        {{"3", "--format", "%8.1f"}, "3\t9\t4\t0\t84738048\t%8.1f\t     0.0"},
        {{"3", "--value", kBatchStatus}, "3\t9\t4\t3\t101515776\t%s\tBatch Complete"},
        {{"1", "--format", "%-9.3f"}, "1\t2\t30\t0\t68091905\t%-9.3f\t0.000    "},
        {{"1", "--no-offset-from-reference", "--reference", "none", "--condition", "0"},
         "1\t2\t30\t0\t68091905\t%-9.3f\t0.000    "},
    };
    for (const Edit& edit : edits) {
        std::vector<std::string> args{"report", "edit", "r.rpb"};
        args.insert(args.end(), edit.args.begin(), edit.args.end());
        // ok returns stdout, and edit prints the item's number after re-sorting, a tab, then the
        // same fields list prints.
        EXPECT_EQ(ok(args), std::string(edit.printed) + "\n");
    }
    // list leaves out the item number. The last edit cleared item 1's reference, condition and
    // offset, which none of these columns show.
    EXPECT_EQ(Lines(ok({"report", "list", "r.rpb"})),
              (std::vector<std::string>{"2\t30\t0\t68091905\t%-9.3f\t0.000    ",
                                        "5\t1\t1\t84738048\t%s\tIndicated Volume (IV)",
                                        "9\t4\t3\t101515776\t%s\tBatch Complete"}));
    // What list does not show went too.
    EXPECT_TRUE(Has(ok({"report", "export", "r.rpb"}),
                    "\nitem 2 30 value register=0x040F0001 format=\"%-9.3f\" text=\"0.000    \"\n"));

    // The file is snapshotted once after the edits, and each refusal below is compared against it
    // byte for byte.
    const std::string before = bytes("r.rpb");
    const Refusal refusals[] = {
        {{"edit", "0", "--text", "x"}, "ITEM 0: the layout has 3 item(s); give 1 to 3."},
        {{"edit", "4", "--text", "x"}, "ITEM 4: the layout has 3 item(s); give 1 to 3."},
        {{"remove", "x"}, "ITEM x: the layout has 3 item(s); give 1 to 3."},
        {{"edit", "1", "--line", "5", "--column", "1"},
         "Already an item at that line/column -  choose another line or column"},
        {{"edit", "1", "--line", "61"}, "Enter an integer between 1 and 60."},
        {{"edit", "2", "--format", "%d"}, "Invalid Format String - Type specifier does not match item data type"},
        {{"edit", "1", "--offset-from-reference"},
         "Must select a valid reference parameter (or clear Use refererence Register's value... checkbox)"},
        {{"edit", "1", "--value", "0x040F0003"},
         "Register 0x040F0003: Current Product Flow Rate has 2 instances; its offset (the low byte) must be 1 to 2."},
        {{"edit", "1", "--text", "€"}, "The character"},
    };
    for (const Refusal& r : refusals) {
        std::vector<std::string> args{"report", r.args[0], "r.rpb"};
        args.insert(args.end(), r.args.begin() + 1, r.args.end());
        SCOPED_TRACE(r.message);
        // run rather than ok, since a nonzero exit is expected here.
        const CliRun refused = run(args);
        EXPECT_EQ(refused.exit, 1);
        EXPECT_TRUE(refused.err.starts_with(r.message)) << refused.err;
        EXPECT_TRUE(refused.out.empty());
        EXPECT_EQ(bytes("r.rpb"), before);
    }

    // Item 2 is the description at 5/1. The two items left keep their line order and are numbered
    // 1 and 2.
    ok({"report", "remove", "r.rpb", "2"});
    EXPECT_EQ(Lines(ok({"report", "list", "r.rpb"})),
              (std::vector<std::string>{"2\t30\t0\t68091905\t%-9.3f\t0.000    ", "9\t4\t3\t101515776\t%s\tBatch Complete"}));
}

TEST_F(CliItemEdits, DisplayEditChangesFontAndVideo)
{
    ok({"display", "new", "d.dpb"});
    // The item starts in reverse video, so the next edit shows --normal changing it.
    ok({"display", "add", "d.dpb", "1", "1", "--text", "Flow", "--reverse"});
    // The two trailing fields change with --font and with --normal or --reverse: 2 and 3 here,
    // then 2 and 48 after --reverse below.
    EXPECT_EQ(ok({"display", "edit", "d.dpb", "1", "--normal", "--font", "2"}), "1\t1\t1\t2\t0\t%s\tFlow\t2\t3\n");
    EXPECT_EQ(ok({"display", "edit", "d.dpb", "1", "--reverse", "--value", kProductFlowRate1, "--line", "8"}),
              "1\t8\t1\t0\t68091905\t%7.1f\t    0.0\t2\t48\n");
    // One line past the display's 8 is refused with exit 1 and exactly this message.
    const CliRun off = run({"display", "edit", "d.dpb", "1", "--line", "9"});
    EXPECT_EQ(off.exit, 1);
    EXPECT_EQ(off.err, "Enter an integer between 1 and 8.\n");
    ok({"display", "remove", "d.dpb", "1"});
    EXPECT_EQ(ok({"display", "list", "d.dpb"}), "");
    // With the display empty the range reads "1 to 0", so any item number is refused.
    const CliRun gone = run({"display", "remove", "d.dpb", "1"});
    EXPECT_EQ(gone.exit, 1);
    EXPECT_EQ(gone.err, "ITEM 1: the display has 0 item(s); give 1 to 0.\n");
}

TEST_F(CliItemEdits, EquationsEditChangesALineAsTheLineEditorAndRemoveTakesIt)
{
    ok({"equations", "new", "set.eqb"});
    ok({"equations", "add", "set.eqb", "TEMPBOOL1", "@68091905 > 5"});
    ok({"equations", "add", "set.eqb", "DIGOUT1", "TEMPBOOL1 AND TRUE"});
    ok({"equations", "add", "set.eqb", "COMMENT", "note"});
    struct Edit {
        std::vector<std::string> args;
        const char* line; // the line in the text form afterwards
        int at;           // its number there
    };
    const Edit edits[] = {
        {{"2", "--disabled"}, "DIGOUT1 disabled = TEMPBOOL1 AND TRUE", 2},
        {{"2", "DIGOUT4"}, "DIGOUT4 disabled = TEMPBOOL1 AND TRUE", 2},
        {{"2", "tempbool1 or false", "--enabled"}, "DIGOUT4 = TEMPBOOL1 OR FALSE", 2},
        {{"2", "USERBOOL2", "NOT TEMPBOOL1"}, "USERBOOL2 = NOT TEMPBOOL1", 2},
        {{"3", "a  \"comment\""}, "COMMENT \"a  \\\"comment\\\"\"", 3},
        {{"3", "--at", "1"}, "COMMENT \"a  \\\"comment\\\"\"", 1},
        {{"1", "TIMER2", "30"}, "TIMER2 = 30", 1},
    };
    for (const Edit& edit : edits) {
        std::vector<std::string> args{"equations", "edit", "set.eqb"};
        args.insert(args.end(), edit.args.begin(), edit.args.end());
        SCOPED_TRACE(edit.line);
        ok(args);
        // export prints a first line, the name and disable-all lines, then the 3 equations, so 6
        // lines in all, and line n sits at index 2 + n.
        const auto lines = Lines(ok({"equations", "export", "set.eqb"}));
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_EQ(lines[static_cast<std::size_t>(2 + edit.at)], edit.line);
    }

    const std::string before = bytes("set.eqb");
    const Refusal refusals[] = {
        {{"edit", "0", "--disabled"}, "LINE 0: the set has 3 line(s); give 1 to 3."},
        {{"remove", "4"}, "LINE 4: the set has 3 line(s); give 1 to 3."},
        {{"edit", "3", "USERBOOL2 +"}, "Error 6 - MISSING OPERAND"},
        // Temporaries are read only after a line defines them.
        {{"edit", "3", "USERBOOL2", "NOT TEMPBOOL3"}, "Error "},
    };
    for (const Refusal& r : refusals) {
        std::vector<std::string> args{"equations", r.args[0], "set.eqb"};
        args.insert(args.end(), r.args.begin() + 1, r.args.end());
        SCOPED_TRACE(r.message);
        const CliRun refused = run(args);
        EXPECT_EQ(refused.exit, 1);
        // This loop checks the exit code, the stderr prefix and the file bytes, but not stdout.
        EXPECT_TRUE(refused.err.starts_with(r.message)) << refused.err;
        EXPECT_EQ(bytes("set.eqb"), before);
    }
    // Each call exits 2 and leaves the file alone: NOSUCH is no target, --enabled conflicts with
    // --disabled, --at 4 is past the 3 lines, and report edit cannot take both --text and --value.
    expectUsage({"equations", "edit", "set.eqb", "1", "NOSUCH", "1"});
    expectUsage({"equations", "edit", "set.eqb", "1", "--enabled", "--disabled"});
    expectUsage({"equations", "edit", "set.eqb", "1", "--at", "4"});
    expectUsage({"report", "edit", "set.eqb", "1", "--text", "a", "--value", "1"});
    EXPECT_EQ(bytes("set.eqb"), before);

    ok({"equations", "remove", "set.eqb", "1"});
    EXPECT_EQ(Lines(ok({"equations", "list", "set.eqb"})).size(), 2u);
}

TEST_F(CliItemEdits, OptionsChangeWhatTheOptionsDialogsDoAndKeepTheItems)
{
    ok({"report", "new", "r.rpb"});
    ok({"report", "add", "r.rpb", "2", "3", "--text", "kept"});
    // The display is made with charset 1, so switching it to 0 below shows in the header.
    ok({"display", "new", "d.dpb", "--charset", "1"});
    ok({"equations", "new", "set.eqb"});
    ok({"equations", "add", "set.eqb", "TIMER1", "30"});
    struct Change {
        std::vector<std::string> args;
        std::vector<std::string> header; // the text form's lines after the first
    };
    const Change changes[] = {
        {{"report", "options", "r.rpb", "--title", "Ticket", "--pages", "3", "--form-feed", "off"},
         {"charset 0", "title \"Ticket\"", "columns 80", "lines 60", "pages 3", "form-feed no"}},
        {{"report", "options", "r.rpb", "--columns", "132", "--lines", "66", "--charset", "1"},
         {"charset 1", "title \"Ticket\"", "columns 132", "lines 66", "pages 3", "form-feed no"}},
        {{"display", "options", "d.dpb", "--title", "Bay 2", "--charset", "0"},
         {"charset 0", "title \"Bay 2\"", "columns 21", "lines 8", "pages 1", "form-feed yes"}},
        {{"equations", "options", "set.eqb", "--name", "Blend", "--disable-all"}, {"name \"Blend\"", "disable-all yes"}},
        {{"equations", "options", "set.eqb", "--no-disable-all"}, {"name \"Blend\"", "disable-all no"}},
    };
    for (const Change& change : changes) {
        // args[1] is always "options" and args[3] the first option, which tells the two report and
        // the two equations changes apart.
        SCOPED_TRACE(change.args[1] + " " + change.args[3]);
        ok(change.args);
        const auto lines = Lines(ok({change.args[0], "export", change.args[2]}));
        // This makes sure the slice below cannot run past the end of lines.
        ASSERT_GT(lines.size(), change.header.size());
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 1 + change.header.size()),
                  change.header);
        // After the header, the report and the set each have one more line, the "kept" item and
        // the TIMER1 line, and the display none, so options left the items in place.
        EXPECT_EQ(lines.size(), change.header.size() + (change.args[0] == "display" ? 1u : 2u));
    }

    const std::string before = bytes("r.rpb");
    // Usage errors: options with nothing to change, 61 pages, --pages on a display, and both
    // disable-all flags at once.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"report", "options", "r.rpb"},
             {"report", "options", "r.rpb", "--pages", "61"},
             {"display", "options", "d.dpb", "--pages", "2"},
             {"equations", "options", "set.eqb", "--disable-all", "--no-disable-all"},
         })
        expectUsage(args);
    EXPECT_EQ(bytes("r.rpb"), before);
}

} // namespace
} // namespace corvane::testing
