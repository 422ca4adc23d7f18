// corvane-cli report and display: layouts edited item by item with the item
// dialog's checks, built into controller images and back, previewed, and
// moved to and from pellion-sim's FTP side.

#include "common/progress.h"
#include "reports/report.h"
#include "reports/reportfile.h"
#include "reports/reportimage.h"

#include "support/clifixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::testing {
namespace {

// Registers of the dictionary the tests use.
constexpr const char* kIndicatedVolume = "0x050D0000"; // float64, single instance, %11.2f
// The register is given in decimal (0x060D0200 = 101515776), so the tests also cover decimal
// register arguments. The listings show every register in decimal.
constexpr const char* kBatchStatus = "101515776";      // 0x060D0200, uint8 with option texts
// In the listing, 0x040F0001 appears as 68091905. The low byte selects the instance, which must be
// 1 or 2 for this register, as the refusals below state.
constexpr const char* kProductFlowRate1 = "0x040F0001"; // float32, 2 instances, %7.1f
constexpr const char* kTransactionStart = "0x000D1600"; // text of 21 characters
// This register is refused with "%5d", while "%5ld" would carry the modifier the check asks for.
constexpr const char* kEventSequence = "0x080C0000";    // uint32: "%5d" lacks the "l"

using CliReports = CliFixture;

TEST_F(CliReports, AddPlacesItemsAsTheItemDialogAndListKeepsLayoutOrder)
{
    ok({"report", "new", "r.rpb", "--title", "Ticket", "--form-feed", "off"});
    // Each listed line is tab-separated: line, column, a kind field, register in decimal, format,
    // and a preview. In the cases below, the kind field is 2 for a text, 1 for a description, 0
    // for a value and 3 for a value shown as its option text.
    struct Add {
        std::vector<std::string> args;
        const char* listed; // what add prints, as list does
    };
    const Add adds[] = {
        {{"5", "1", "--text", "Total:"}, "5\t1\t2\t0\t%s\tTotal:"},
        {{"5", "20", "--value", kIndicatedVolume}, "5\t20\t0\t84738048\t%11.2f\t       0.00"},
        {{"2", "1", "--description", kIndicatedVolume}, "2\t1\t1\t84738048\t%s\tIndicated Volume (IV)"},
        // A value on a register with option texts prints its option text.
        {{"3", "1", "--value", kBatchStatus}, "3\t1\t3\t101515776\t%s\tBatch Complete"},
        {{"3", "40", "--value", kProductFlowRate1, "--format", "%-9.3f"}, "3\t40\t0\t68091905\t%-9.3f\t0.000    "},
        {{"1", "1", "--value", kTransactionStart}, "1\t1\t0\t857600\t%s\tNNNNNNNNNNNNNNNNNNNNN"},
        {{"60", "80", "--value", kProductFlowRate1, "--reference", kBatchStatus, "--condition", "6",
          "--offset-from-reference"},
         "60\t80\t0\t68091905\t%7.1f\t    0.0"},
    };
    for (const Add& add : adds) {
        std::vector<std::string> args{"report", "add", "r.rpb"};
        args.insert(args.end(), add.args.begin(), add.args.end());
        EXPECT_EQ(ok(args), std::string(add.listed) + "\n");
    }
    EXPECT_EQ(Lines(ok({"report", "list", "r.rpb"})),
              (std::vector<std::string>{adds[5].listed, adds[2].listed, adds[3].listed, adds[4].listed, adds[0].listed,
                                        adds[1].listed, adds[6].listed}));

    // What list does not show is in the file too.
    CReport doc;
    ASSERT_TRUE(LoadReportFile(doc, path("r.rpb")).ok());
    EXPECT_EQ(doc.title, "Ticket");
    EXPECT_EQ(doc.endWithFormFeed, 0);
    // adds[6] is last both in the order added and in layout order, so the last item is the one
    // carrying the reference fields.
    const ReportItem* last = doc.items().back().get();
    // The reference was given in decimal but is stored as the same register number, 0x060D0200.
    EXPECT_EQ(last->referenceId, 0x060D0200u);
    EXPECT_EQ(last->printCondition, 6);
    EXPECT_EQ(last->offsetFromReference, 1);

    // A display item carries its font and attribute, listed after the text.
    ok({"display", "new", "d.dpb"});
    // A display listing adds two fields after the preview. The text item given --font 2 and
    // --reverse lists 2 and 48, while the value item given --font 0 without --reverse lists 0 and
    // 3.
    EXPECT_EQ(ok({"display", "add", "d.dpb", "8", "21", "--text", "X", "--font", "2", "--reverse"}),
              "8\t21\t2\t0\t%s\tX\t2\t48\n");
    EXPECT_EQ(ok({"display", "add", "d.dpb", "4", "1", "--value", kProductFlowRate1, "--font", "0"}),
              "4\t1\t0\t68091905\t%7.1f\t    0.0\t0\t3\n");
}

TEST_F(CliReports, AddRefusesWithTheItemDialogsMessagesAndLeavesTheFile)
{
    ok({"report", "new", "r.rpb"});
    ok({"report", "add", "r.rpb", "1", "1", "--text", "Here"});
    // The file's bytes are kept so that each refusal below can be shown to leave the layout
    // untouched.
    const std::string before = bytes("r.rpb");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"1", "1", "--text", "Again"}, "Already an item at that line/column -  choose another line or column"},
        {{"61", "1", "--text", "x"}, "Enter an integer between 1 and 60."},
        {{"0", "1", "--text", "x"}, "Enter an integer between 1 and 60."},
        {{"1", "81", "--text", "x"}, "Enter an integer between 1 and 80."},
        {{"2", "1", "--value", kIndicatedVolume, "--format", "%d"},
         "Invalid Format String - Type specifier does not match item data type"},
        {{"2", "1", "--value", kEventSequence, "--format", "%5d"},
         "Invalid Format String - Missing required modifier.(ld for Long Integer?)."},
        {{"2", "1", "--value", kIndicatedVolume, "--format", "%1234567.1234f"},
         "Invalid Format String - Format string exceeds maximum length."},
        {{"2", "1", "--description", kIndicatedVolume, "--format", "%.2s"},
         "Invalid Format String - Illegal flag character - must be <SPACE>,+, or -"},
        {{"2", "1", "--value", kProductFlowRate1, "--offset-from-reference"},
         "Must select a valid reference parameter (or clear Use refererence Register's value... checkbox)"},
        {{"2", "1", "--value", kProductFlowRate1, "--reference", kIndicatedVolume, "--offset-from-reference"},
         "reference Parameter must be an integral type to use the value as an offset"},
        {{"2", "1", "--value", kIndicatedVolume, "--reference", kBatchStatus, "--offset-from-reference"},
         "Cannot use an offset for this report item"},
        {{"2", "1", "--text", "form\ffeed"},
         "The item text holds the control character 0x0C, which the controller cannot take; the text was not "
         "stored."},
        {{"2", "1", "--text", "x", "--condition", "3"}, "Function selected only valid for database data type items"},
        {{"2", "1", "--value", kIndicatedVolume, "--condition", "4"},
         "Function selected requires a valid reference register "},
        // Registers the browser could not have given.
        {{"2", "1", "--value", "0x050D0001"},
         "Register 0x050D0001: Indicated Volume (IV) has a single instance; its offset (the low byte) must be 0."},
        {{"2", "1", "--value", "0x040F0003"},
         "Register 0x040F0003: Current Product Flow Rate has 2 instances; its offset (the low byte) must be 1 to 2."},
        {{"2", "1", "--description", "0x040F0000"},
         "Register 0x040F0000: Current Product Flow Rate has 2 instances; its offset (the low byte) must be 1 to 2."},
        {{"2", "1", "--value", "0x00FF0000"}, "Register 16711680 (0x00FF0000) names no data dictionary entry."},
        {{"2", "1", "--text", "x", "--reference", "0x00FF0000"},
         "Reference Register 16711680 (0x00FF0000) names no data dictionary entry."},
    };
    // Every refusal exits 1, prints its message alone on stderr and nothing on stdout, and leaves
    // r.rpb byte for byte as before.
    for (const Case& c : cases) {
        std::vector<std::string> args{"report", "add", "r.rpb"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.message);
        const CliRun r = run(args);
        EXPECT_EQ(r.exit, 1);
        EXPECT_EQ(r.err, std::string(c.message) + "\n");
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(bytes("r.rpb"), before);
    }
    // The display's screen is 21 by 8.
    ok({"display", "new", "d.dpb"});
    const CliRun off = run({"display", "add", "d.dpb", "9", "1", "--text", "x"});
    EXPECT_EQ(off.exit, 1);
    EXPECT_EQ(off.err, "Enter an integer between 1 and 8.\n");
}

TEST_F(CliReports, UsageErrorsExitTwoAndHelpExitsZero)
{
    ok({"report", "new", "a.rpb"});
    ok({"display", "new", "a.dpb"});
    const std::string report = bytes("a.rpb");
    const std::string display = bytes("a.dpb");
    // Each case must exit 2 with a usage text for its group. They include bad numbers,
    // out-of-range page settings, clashing item kinds, malformed registers, over-long texts,
    // options that belong to the other group, and read or dump calls without their required
    // arguments.
    const std::vector<std::vector<std::string>> usage{
        {"report"},
        {"report", "bogus"},
        {"report", "new"},
        {"report", "new", "b.rpb", "--columns", "0"},
        {"report", "new", "b.rpb", "--lines", "-5"},
        {"report", "new", "b.rpb", "--pages", "2x"},
        {"report", "new", "b.rpb", "--columns", "1000"},
        {"report", "new", "b.rpb", "--form-feed", "yes"},
        {"report", "new", "b.rpb", "--charset", "2"},
        {"report", "new", "b.rpb", "--title", std::string(43, 'T')},
        {"report", "add", "a.rpb", "1", "1"},
        {"report", "add", "a.rpb", "1x", "1", "--text", "t"},
        {"report", "add", "a.rpb", "1", "1 1", "--text", "t"}, // " 1" and "+1" are numbers
        {"report", "add", "a.rpb", "1", "1", "--text", "t", "--value", "1"},
        {"report", "add", "a.rpb", "1", "1", "--value", "0x"},
        {"report", "add", "a.rpb", "1", "1", "--value", "12abc"},
        {"report", "add", "a.rpb", "1", "1", "--value", "4294967296"},
        {"report", "add", "a.rpb", "1", "1", "--text", "t", "--condition", "7"},
        {"report", "add", "a.rpb", "1", "1", "--text", std::string(24, 't')},
        {"report", "add", "a.rpb", "1", "1", "--text", "t", "--font", "1"},
        {"report", "list", "a.rpb", "b.rpb"},
        {"report", "build", "a.rpb", "--frobnicate"},
        {"report", "decode", "a.cfg"},
        {"report", "preview", "a.rpb"},
        {"report", "read", "site.mlb", "-o", "x.rpb"},
        {"report", "read", "site.mlb", "--type", "daily", "-o", "x.rpb"},
        {"report", "read", "site.mlb", "--type", "prove"},
        {"report", "dump", "site.mlb", "a.rpb"},
        {"display"},
        {"display", "new", "b.dpb", "--pages", "2"},
        {"display", "add", "a.dpb", "1", "1", "--text", "t", "--font", "3"},
        {"display", "add", "a.dpb", "1", "1", "--text", "t", "--reference", "1"},
        {"display", "read", "site.mlb"},
        {"display", "read", "site.mlb", "--type", "prove", "-o", "x.dpb"},
        {"display", "dump", "site.mlb"},
    };
    for (const auto& args : usage) {
        const CliRun r = run(args);
        // Several cases share a subcommand, so the trace adds the argument count to tell them
        // apart.
        SCOPED_TRACE(args.size() > 1 ? args[1] + " " + std::to_string(args.size()) : args[0]);
        EXPECT_EQ(r.exit, 2) << r.err;
        EXPECT_TRUE(Has(r.err, "Usage: corvane-cli " + args[0])) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    // No usage error touches an existing layout or creates any of the files it names.
    EXPECT_EQ(bytes("a.rpb"), report);
    EXPECT_EQ(bytes("a.dpb"), display);
    EXPECT_FALSE(exists("b.rpb") || exists("b.dpb") || exists("x.rpb"));

    // Each subcommand of both groups answers --help with exit 0 and a usage line naming the group
    // and the subcommand.
    for (const char* group : {"report", "display"}) {
        for (const char* sub : {"new", "add", "list", "build", "decode", "read", "dump", "preview"}) {
            const CliRun r = run({group, sub, "--help"});
            EXPECT_EQ(r.exit, 0) << sub;
            EXPECT_TRUE(r.out.starts_with(std::string("Usage: corvane-cli ") + group + " " + sub)) << r.out;
        }
        // dump's help mentions --access-code-file, and add's help mentions that registers may be
        // written in 0x-hexadecimal.
        EXPECT_TRUE(Has(run({group, "dump", "--help"}).out, "--access-code-file"));
        EXPECT_TRUE(Has(run({group, "add", "--help"}).out, "0x-hexadecimal"));
        EXPECT_EQ(run({group, "--help"}).exit, 0);
    }
    EXPECT_TRUE(Has(run({"--help"}).out, "display SUBCOMMAND"));
}

// The option lines of a help: a shared help line joins its options, a long
// label keeps its help beside it within 80 columns (else the help goes below),
// and add's fields and --wait follow in their own paragraphs.
TEST_F(CliReports, EditHelpLaysOutItsOptionLines)
{
    // The excerpt is matched as one contiguous block, so both order and wrapping count.
    // "--no-offset-from-reference" leaves no room for its help within 80 columns, so the help
    // continues on the next line, indented to column 25.
    EXPECT_TRUE(Has(run({"report", "edit", "--help"}).out,
                    "untouched.\n"
                    "  --line L, --column C   move the item (from 1)\n"
                    "  --reference none       no reference register\n"
                    "  --no-offset-from-reference  the reference register's value no longer selects\n"
                    "                         the offset\n"
                    "The other options are add's.\n"
                    "  --wait SECONDS  while another program changes the file or writes to the\n"))
        << run({"report", "edit", "--help"}).out;
    EXPECT_TRUE(Has(run({"display", "edit", "--help"}).out,
                    "  --normal               display in normal video\nThe other options are add's.\n"));
    // Fields that edit's help leaves to add's are options of edit all the same.
    EXPECT_EQ(run({"display", "edit", "--font", "2", "--reverse", "--help"}).exit, 0);
    EXPECT_EQ(run({"report", "edit", "--condition", "1", "--offset-from-reference", "--help"}).exit, 0);
    // The label "--on-error abort|retry|ignore" is too long for its help to fit beside it, so the
    // help starts on the next line.
    EXPECT_TRUE(Has(run({"contact", "--help"}).out,
                    "  --on-error abort|retry|ignore\n"
                    "                        the answer to every abort/retry/ignore question (default\n"));
}

TEST_F(CliReports, BuildWritesTheDumpImageAndDecodeReadsItBack)
{
    ok({"report", "new", "one.rpb", "--form-feed", "off"});
    ok({"report", "add", "one.rpb", "1", "1", "--text", "Hello"});
    // Without -o, build writes TRANSRPT.CFG in the working directory, which the comparison below
    // reads.
    ok({"report", "build", "one.rpb"});
    // The same image as the core builds for that report (whose bytes the core's tests pin down).
    CReport expected;
    expected.onNewDocument();
    expected.endWithFormFeed = 0;
    expected.addItem(expected.makeItem(0, 0, "Hello"));
    NullProgress progress;
    const auto image = BuildReportImage(expected, progress);
    ASSERT_TRUE(image.completed());
    // One text item without a form feed gives an image of 161 bytes.
    ASSERT_EQ(image.value.size(), 161u);
    EXPECT_EQ(bytes("TRANSRPT.CFG"), std::string(image.value.begin(), image.value.end()));

    // With the form feed and other items, through the image and back.
    ok({"report", "new", "r.rpb", "--columns", "132", "--lines", "40", "--pages", "2"});
    ok({"report", "add", "r.rpb", "1", "1", "--text", "Ticket"});
    ok({"report", "add", "r.rpb", "44", "100", "--value", kIndicatedVolume, "--format", "%+12.3f"});
    ok({"report", "add", "r.rpb", "3", "1", "--value", kBatchStatus});
    ok({"report", "add", "r.rpb", "3", "30", "--value", kProductFlowRate1});
    ok({"report", "build", "r.rpb", "-o", "r.cfg"});
    ok({"report", "decode", "r.cfg", "-o", "back.rpb"});
    // Build then decode must give back every listed field unchanged, so the two listings match
    // line for line.
    EXPECT_EQ(ok({"report", "list", "back.rpb"}), ok({"report", "list", "r.rpb"}));
    CReport back;
    ASSERT_TRUE(LoadReportFile(back, path("back.rpb")).ok());
    // The report was made without --form-feed, so the flag decodes as 1, unlike the "off" report
    // above.
    EXPECT_EQ(back.endWithFormFeed, 1);
    EXPECT_EQ(back.columns(), 132);
    EXPECT_EQ(back.linesPerPage(), 40);

    ok({"display", "new", "d.dpb"});
    ok({"display", "add", "d.dpb", "1", "1", "--text", "REV", "--reverse"});
    ok({"display", "add", "d.dpb", "8", "21", "--value", kBatchStatus, "--font", "0"});
    ok({"display", "build", "d.dpb"});
    // Without -o, display build writes USERDISP.CFG, which is decoded here.
    ok({"display", "decode", "USERDISP.CFG", "-o", "d2.dpb"});
    EXPECT_EQ(ok({"display", "list", "d2.dpb"}), ok({"display", "list", "d.dpb"}));

    // Refusals write nothing: an empty layout, a damaged image.
    ok({"report", "new", "empty.rpb"});
    write("kept.cfg", "old");
    // An empty layout is refused before anything is written, so the existing kept.cfg still holds
    // "old".
    const CliRun empty = run({"report", "build", "empty.rpb", "-o", "kept.cfg"});
    EXPECT_EQ(empty.exit, 1);
    EXPECT_EQ(empty.err, "No Entries Defined. Nothing to download.\n");
    EXPECT_EQ(bytes("kept.cfg"), "old");
    const std::pair<const char*, const char*> damaged[] = {
        {"report", "CRC of returned report does not match expected value."},
        {"display", "CRC of returned display does not match expected value."},
    };
    for (const auto& [group, message] : damaged) {
        std::string damagedImage = bytes(std::string(group) == "report" ? "r.cfg" : "USERDISP.CFG");
        // Flipping one bit of byte 60 in an image that was built correctly must make the decode's
        // CRC check fail.
        damagedImage[60] = static_cast<char>(damagedImage[60] ^ 1);
        write("damaged.cfg", damagedImage);
        const CliRun r = run({group, "decode", "damaged.cfg", "-o", "bad.rpb"});
        EXPECT_EQ(r.exit, 1);
        EXPECT_EQ(r.err, std::string(message) + "\n");
        // A failed CRC check leaves no output layout behind.
        EXPECT_FALSE(exists("bad.rpb"));
    }
}

TEST_F(CliReports, PreviewWritesAPdfOfTheLaidOutPage)
{
    ok({"report", "new", "ticket.rpb"});
    ok({"report", "add", "ticket.rpb", "2", "3", "--text", "Total (net)"});
    ok({"report", "preview", "ticket.rpb", "-o", "ticket.pdf"});
    const std::string pdf = bytes("ticket.pdf");
    EXPECT_TRUE(pdf.starts_with("%PDF-"));
    EXPECT_TRUE(pdf.ends_with("%%EOF\n"));
    EXPECT_TRUE(Has(pdf, "(ticket.rpb Sample - Printed ")) << pdf;
    // The item text appears as a PDF string whose parentheses are escaped with a backslash. The
    // page heading carries the layout's file name.
    EXPECT_TRUE(Has(pdf, "(Total \\(net\\)) Tj"));

    ok({"display", "new", "screen.dpb"});
    ok({"display", "add", "screen.dpb", "1", "1", "--text", "REV", "--reverse"});
    ok({"display", "preview", "screen.dpb", "-o", "screen.pdf"});
    EXPECT_TRUE(bytes("screen.pdf").starts_with("%PDF-"));

    const CliRun missing = run({"report", "preview", "none.rpb", "-o", "none.pdf"});
    EXPECT_EQ(missing.exit, 1);
    // A layout that does not exist gives exit 1 and no PDF.
    EXPECT_FALSE(exists("none.pdf"));
}

// Against pellion-sim's FTP side.
using CliReportsFtp = CliSimFixture;

TEST_F(CliReportsFtp, ReadsTheSimulatorsSamples)
{
    const std::pair<std::vector<std::string>, const char*> reads[] = {
        {{"report", "read", "unit.mlb", "--type", "transaction", "-o", "t.rpb"},
         "1\t1\t2\t0\t%s\tPellion-sim Transaction"},
        {{"report", "read", "unit.mlb", "--type", "prove", "-o", "p.rpb"}, "1\t1\t2\t0\t%s\tPellion-sim Meter Prove"},
        {{"display", "read", "unit.mlb", "-o", "d.dpb"}, "1\t1\t2\t0\t%s\t PELLION-SIM \t1\t48"},
    };
    for (const auto& [args, first] : reads) {
        const CliRun r = remote(args);
        ASSERT_EQ(r.exit, 0) << r.err;
        const auto listed = Lines(ok({args[0], "list", args.back()}));
        ASSERT_GE(listed.size(), 4u);
        EXPECT_EQ(listed[0], first);
    }
}

TEST_F(CliReportsFtp, DumpThenReadBackGivesTheSameLayout)
{
    // The transaction image is kept so the test can show that a prove dump, and later a refused
    // dump, leave it alone.
    const std::string transaction = served("TRANSRPT.CFG");
    ok({"report", "new", "p.rpb"});
    ok({"report", "add", "p.rpb", "1", "1", "--text", "Prove ticket"});
    ok({"report", "add", "p.rpb", "3", "1", "--value", kBatchStatus});
    ok({"report", "add", "p.rpb", "3", "30", "--value", kProductFlowRate1, "--format", "%9.2f"});
    // Instance 2 of the flow rate, placed with its offset taken from the batch status register.
    ok({"report", "add", "p.rpb", "4", "30", "--value", "0x040F0002", "--reference", kBatchStatus,
        "--offset-from-reference"});
    const CliRun dump = remote({"report", "dump", "unit.mlb", "p.rpb", "--type", "prove"});
    ASSERT_EQ(dump.exit, 0) << dump.err;
    EXPECT_TRUE(Has(dump.err, "Report transfer to Pellion.net complete.")) << dump.err;
    ok({"report", "build", "p.rpb", "-o", "expected.cfg"});
    // The simulator ends up holding exactly the bytes that a local build of the same layout
    // writes.
    EXPECT_EQ(served("PROVERPT.CFG"), bytes("expected.cfg"));
    EXPECT_EQ(served("TRANSRPT.CFG"), transaction);
    EXPECT_FALSE(exists("PROVERPT.CFG")); // the image is built out of the way
    // Reading the prove report back from the simulator must list the same items as the layout that
    // was sent.
    ASSERT_EQ(remote({"report", "read", "unit.mlb", "--type", "prove", "-o", "back.rpb"}).exit, 0);
    EXPECT_EQ(ok({"report", "list", "back.rpb"}), ok({"report", "list", "p.rpb"}));

    ok({"display", "new", "d.dpb"});
    ok({"display", "add", "d.dpb", "1", "1", "--text", "Flow", "--reverse", "--font", "2"});
    ok({"display", "add", "d.dpb", "4", "1", "--value", kProductFlowRate1, "--font", "0"});
    ok({"display", "add", "d.dpb", "8", "10", "--value", kBatchStatus});
    const CliRun shown = remote({"display", "dump", "unit.mlb", "d.dpb"});
    ASSERT_EQ(shown.exit, 0) << shown.err;
    EXPECT_TRUE(Has(shown.err, "Display transfer to Pellion.net complete.")) << shown.err;
    ASSERT_EQ(remote({"display", "read", "unit.mlb", "-o", "back.dpb"}).exit, 0);
    EXPECT_EQ(ok({"display", "list", "back.dpb"}), ok({"display", "list", "d.dpb"}));

    ok({"report", "new", "empty.rpb"});
    // An empty layout is refused before any transfer, so the served transaction image stays as it
    // was.
    const CliRun empty = remote({"report", "dump", "unit.mlb", "empty.rpb", "--type", "transaction"});
    EXPECT_EQ(empty.exit, 1);
    EXPECT_TRUE(Has(empty.err, "No Entries Defined. Nothing to download.")) << empty.err;
    EXPECT_EQ(served("TRANSRPT.CFG"), transaction);
}

} // namespace
} // namespace corvane::testing
