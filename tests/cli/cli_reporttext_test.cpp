// corvane-cli report and display export/import: the text form of a layout
// gives back the same file byte for byte, and a malformed text is refused at
// its line.

#include "support/clifixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::testing {
namespace {

using CliReportText = CliFixture;

// Every item kind and every field, values no item dialog makes included: two
// items at one cell, a text item with a register, unknown registers, print
// conditions and offset flags outside their lists, escapes for control bytes,
// and texts in the Cyrillic code page.
constexpr const char* kEveryFieldReport =
    "corvane-report 1\n"
    "charset 1\n"
    "title \"Отчёт \\\"A\\\" \\\\ \\x01\"\n"
    "columns 132\n"
    "lines 66\n"
    "pages 3\n"
    "form-feed no\n"
    "item 1 1 text format=\"%s\" text=\"Итого:\"\n"
    "item 1 1 text register=0x00000007 format=\"%-5s\" text=\"~\"\n"
    "item 2 1 description register=0x050D0000 format=\"%s\" text=\"Indicated Volume (IV)\"\n"
    "item 2 30 value register=0x050D0000 format=\"%11.2f\" text=\"       0.00\" reference=0x060D0200 condition=6 "
    "offset-from-reference=-3\n"
    "item 3 1 option-text register=0x060D0200 format=\"%s\" text=\"Batch Complete\" condition=1 "
    "offset-from-reference\n"
    "item 198 132 value register=0x00FF0000 format=\"%d\" text=\"??\" reference=0x12345678 condition=-7\n";

// A display in the Greek code page, whose undefined bytes stand as escapes.
constexpr const char* kEveryFieldDisplay = "corvane-display 1\n"
                                           "charset 4\n"
                                           "title \"\\xFF\\xD2 αβγ\"\n"
                                           "columns 21\n"
                                           "lines 8\n"
                                           "pages 1\n"
                                           "form-feed yes\n"
                                           "item 1 1 text format=\"%s\" text=\"Ωμέγα\" font=1 reverse\n"
                                           "item 1 1 text format=\"%s\" text=\"\" font=2 attribute=7\n"
                                           "item 4 1 value register=0x040F0001 format=\"%7.1f\" text=\"    0.0\" "
                                           "font=0\n";

// Each layout text goes text to binary to text and back to binary. The stdout export, the file
// export and the second binary must all equal what came before, so neither import nor export may
// reorder, requote, re-escape or fill in any value.
TEST_F(CliReportText, ExportImportKeepsEveryFieldByteForByte)
{
    // Only the first element names std::pair, so the braced list deduces pairs of const char*;
    // group is both the command group and the extension of the binary file.
    for (const auto& [group, text] : {std::pair{"report", kEveryFieldReport}, {"display", kEveryFieldDisplay}}) {
        SCOPED_TRACE(group);
        const std::string file = std::string("odd.") + group;
        write("odd.txt", text);
        ok({group, "import", "odd.txt", "-o", file});
        // The stdout of export is compared whole with the input, so line order, quoting and
        // escapes all count, including the two items at one cell and the out-of-list conditions.
        EXPECT_EQ(ok({group, "export", file}), text);
        // And to a file, which imports to the same bytes.
        ok({group, "export", file, "-o", "again.txt"});
        // Export with -o must write exactly what it prints without it.
        EXPECT_EQ(bytes("again.txt"), text);
        ok({group, "import", "again.txt", "-o", "again." + std::string(group)});
        // Two imports of the same text must give the same binary bytes.
        EXPECT_EQ(bytes("again." + std::string(group)), bytes(file));
    }

    // A layout made with add, every kind of item the dialog makes.
    ok({"report", "new", "r.rpb", "--title", "Ticket", "--columns", "132", "--pages", "2", "--form-feed", "off"});
    // Each entry is the argument tail of one "report add" call: line, column, then the kind of
    // item and its options. Register ids are given both in hex and in decimal.
    const std::vector<std::vector<std::string>> adds{
        {"1", "1", "--text", "Total \"net\":"},
        {"2", "1", "--description", "0x050D0000"},
        {"2", "30", "--value", "0x050D0000", "--format", "%-9.3f"},
        {"3", "30", "--value", "101515776"},
        {"120", "132", "--value", "0x040F0001", "--reference", "101515776", "--condition", "6",
         "--offset-from-reference"},
    };
    for (const auto& add : adds) {
        std::vector<std::string> args{"report", "add", "r.rpb"};
        // The add arguments are appended after the fixed "report add r.rpb" head.
        args.insert(args.end(), add.begin(), add.end());
        ok(args);
    }
    // Exporting a layout built by add and importing it again must give r.rpb's bytes, so the text
    // carries every field add set, defaults included.
    write("r.txt", ok({"report", "export", "r.rpb"}));
    ok({"report", "import", "r.txt", "-o", "copy.rpb"});
    EXPECT_EQ(bytes("copy.rpb"), bytes("r.rpb"));
}

// Each case writes a malformed text and imports it over "kept", which holds "old". Every case must
// exit 1, name the file and the line in its error, and leave "kept" unchanged.
TEST_F(CliReportText, ImportRefusesAMalformedTextAtItsLineAndWritesNothing)
{
    struct Case {
        const char* group;
        std::string text;
        const char* error;
    };
    const std::string head = "corvane-report 1\n";
    const Case cases[] = {
        {"report", "", "line 1: not a report layout text: the first line is \"corvane-report 1\""},
        {"report", kEveryFieldDisplay, "line 1: not a report layout text"},
        {"display", kEveryFieldReport, "line 1: not a user display text: the first line is \"corvane-display 1\""},
        {"report", "corvane-report 2\n", "line 1: text form 2 is not known"},
        {"report", head + "columns 0\n", "line 2: columns takes 1 to 999"},
        {"report", head + "pages 61\n", "line 2: pages takes 1 to 60"},
        {"report", head + "lines\n", "line 2: lines takes one value"},
        {"report", head + "title \"x\"\ntitle \"y\"\n", "line 3: a second title"},
        {"report", head + "title \"1234567890123456789012345678901234567890123\"\n",
         "line 2: the title is longer than 42 bytes"},
        {"report", head + "title \"x\"\ncharset 1\n", "line 3: charset must come before the title and the items"},
        {"report", head + "form-feed maybe\n", "line 2: form-feed takes yes or no"},
        {"report", head + "bogus 1\n", "line 2: unknown setting \"bogus\""},
        {"report", head + "\n# a note\nitem 1 1\n", "line 4: an item needs LINE COLUMN TYPE"},
        {"report", head + "item 0 1 text\n", "line 2: LINE takes 1 to 59940, not \"0\""},
        {"report", head + "item 1 1000 text\n", "line 2: COLUMN takes 1 to 999, not \"1000\""},
        {"report", head + "item 1 1 picture\n", "line 2: unknown item type \"picture\""},
        {"report", head + "item 1 1 text text=\"123456789012345678901234\"\n",
         "line 2: text is longer than 23 bytes"},
        {"report", head + "item 1 1 text format=\"%s\\x00\"\n", "line 2: format holds a NUL byte"},
        {"report", head + "item 1 1 text text=\"Net\\x0AGross\"\n",
         "line 2: text: The item text holds the control character LF (0x0A), which the controller cannot take"},
        {"report", head + "item 1 1 text format=\"a\\qb\"\n", "line 2: format: unknown escape \\q"},
        {"report", head + "item 1 1 text text=\"open\n", "line 2: a text in double quotes is not closed"},
        {"report", head + "item 1 1 text text=bare\n", "line 2: text: a text in double quotes is expected"},
        {"report", head + "item 1 1 text text=\"€\"\n", "line 2: text: "},
        {"report", head + "item 1 1 value register=0xZZ\n", "line 2: register takes a register id"},
        {"report", head + "item 1 1 text condition=1 condition=2\n", "line 2: a second condition"},
        {"report", head + "item 1 1 text condition=1.5\n", "line 2: condition takes a whole number"},
        {"report", head + "item 1 1 text font=1\n", "line 2: font is for display items only"},
        {"report", head + "item 1 1 text size=3\n", "line 2: unknown field \"size\""},
        {"display", "corvane-display 1\nitem 1 1 text font=3\n", "line 2: font takes 0, 1 or 2, not \"3\""},
    };
    // "kept" exists before any import, so any write to it by a failing import would show.
    write("kept", "old");
    for (const Case& c : cases) {
        // The trace shows the text of the case that failed.
        SCOPED_TRACE(c.text);
        write("bad.txt", c.text);
        // run returns the exit code and stderr in a CliRun, so a refused import can be checked
        // rather than failing the helper.
        const CliRun r = run({c.group, "import", "bad.txt", "-o", "kept"});
        EXPECT_EQ(r.exit, 1);
        // The message must appear in stderr right after the file name and a space.
        EXPECT_TRUE(Has(r.err, std::string("bad.txt ") + c.error)) << r.err;
        EXPECT_EQ(bytes("kept"), "old");
    }
}

using CliReportTextFtp = CliSimFixture;

// The simulator's own sample layouts, decoded to a binary, must survive export to text and import
// with the binary unchanged.
TEST_F(CliReportTextFtp, TheSimulatorsSamplesComeBackByteForByte)
{
    for (const auto& [group, image] : {std::pair{"report", "TRANSRPT.CFG"}, {"report", "PROVERPT.CFG"},
                                       {"display", "USERDISP.CFG"}}) {
        SCOPED_TRACE(image);
        // The image is stored locally exactly as the simulator serves it, then decoded.
        write(image, served(image));
        ok({group, "decode", image, "-o", "sample"});
        write("sample.txt", ok({group, "export", "sample"}));
        ok({group, "import", "sample.txt", "-o", "copy"});
        EXPECT_EQ(bytes("copy"), bytes("sample"));
        // A lower bound only: an export that dropped the items would fail here even if the import
        // of it matched.
        EXPECT_GE(Lines(bytes("sample.txt")).size(), 11u); // the settings and the items
    }
}

} // namespace
} // namespace corvane::testing
