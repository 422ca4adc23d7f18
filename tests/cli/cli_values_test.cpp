// Values as a person types them into corvane-cli: a number is the whole
// argument or it is refused; text is UTF-8 on the command line and in the
// output, and bytes of the character set's code page in the files.

#include "common/interaction.h"
#include "common/settings.h"
#include "configdoc/corvanedoc.h"
#include "configdoc/datafile.h"
#include "configdoc/valueedit.h"
#include "reports/report.h"
#include "reports/reportfile.h"

#include "support/clifixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

constexpr const char* kUnrepresentable =
    "The character \"\u00f1\" (U+00F1) is not in code page 852, the code page of the character set for text "
    "program codes; the text was not stored.\n";

class CliValues : public CliFixture {
protected:
    // A new data file in the test's folder.
    std::string newFile(const std::string& name)
    {
        ok({"new", path(name)});
        return path(name);
    }

    // The stored bytes of a text code, up to its terminating zero.
    std::string storedText(const std::string& file, int directory, int code) const
    {
        CCorvaneDoc doc;
        SilentInteraction silent;
        EXPECT_TRUE(LoadDataFile(doc, file, silent).ok()) << file;
        const auto bytes = doc.chain().find(directory, code)->ValueAddress(doc.images());
        return std::string(bytes.begin(), std::find(bytes.begin(), bytes.end(), std::uint8_t{0}));
    }

    // The "TextCharSet" setting the desktop app and corvane-cli share.
    void useTextCharSet(int charSet) const
    {
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Halvard Meter")));
        Settings store(path("Halvard Meter/Corvane.conf"));
        store.setValue(settings::ViewTextCharSet, charSet);
    }
};

TEST_F(CliValues, SetRefusesANumberThatIsNotTheWholeArgument)
{
    const std::string file = newFile("f.mlb");
    ok({"set", file, "8", "301", "1.0025"});
    const std::string before = bytes("f.mlb");
    CCorvaneDoc doc;
    const DBEntry& factor = doc.chain().find(8, 301)->entry();
    for (const char* typed : {"abc", "12O5.5", "1,234.5", "1.0025x", ""}) {
        SCOPED_TRACE(typed);
        const CliRun r = run({"set", file, "8", "301", typed});
        EXPECT_EQ(r.exit, 1);
        EXPECT_EQ(r.err, RangeMessage(factor.minimum, factor.maximum) + "\n");
        EXPECT_EQ(bytes("f.mlb"), before);
    }
    // Blanks around the number and a "+" are still a number.
    ok({"set", file, "5", "131", " +12 "});
    EXPECT_EQ(ok({"get", file, "5", "131"}), "12\n");
}

TEST_F(CliValues, TextIsUtf8OnTheCommandLineAndInEveryOutput)
{
    const std::string a = newFile("a.mlb");
    ok({"set", a, "5", "121", "Z\u00fcrich"});
    EXPECT_EQ(storedText(a, 5, 121), "Z\x81rich"); // code page 852
    EXPECT_EQ(ok({"get", a, "5", "121"}), "Z\u00fcrich\n"); // as stored, not padded to its 21 characters
    // The listing's columns count characters too.
    const std::string listed = ok({"list", a, "--dir", "5"});
    EXPECT_TRUE(Has(listed, "121 Position ID" + std::string(26, ' ') + "Z\u00fcrich" + std::string(26, ' ') + "\n"))
        << listed;
    const std::string json = ok({"export", a});
    EXPECT_TRUE(Has(json, "\"value\":\"Z\u00fcrich\"")) << json;
    EXPECT_TRUE(Has(ok({"export", a, "--format", "csv"}), ",121 Position ID,Z\u00fcrich,")) << json;

    const std::string b = newFile("b.mlb");
    ok({"set", b, "5", "121", "Zurich"});
    const CliRun diff = run({"diff", a, b});
    EXPECT_EQ(diff.out, "5 General Purpose | 121 Position ID | A: \"Z\u00fcrich\", level N/A | B: \"Zurich\", "
                        "level N/A\n");

    // Export, then import into a new file: the same file, byte for byte.
    for (const char* format : {"json", "csv"}) {
        SCOPED_TRACE(format);
        write("values.txt", ok({"export", a, "--format", format}));
        const std::string c = newFile(std::string("c-") + format + ".mlb");
        EXPECT_EQ(said({"import", c, path("values.txt")}), "1 record(s) read, 1 code(s) changed.\n");
        EXPECT_EQ(bytes(std::string("c-") + format + ".mlb"), bytes("a.mlb"));
        EXPECT_EQ(said({"import", a, path("values.txt")}), "1 record(s) read, 0 code(s) changed.\n");
    }
}

TEST_F(CliValues, TextLimitsCountCharactersAndACharacterOutsideTheCodePageIsRefused)
{
    const std::string file = newFile("a.mlb");
    const std::string full = "Z\u00fcrich-Z\u00fcrich-Z\u00fcrich1"; // 21 characters, 24 bytes of UTF-8
    ok({"set", file, "5", "121", full});
    EXPECT_EQ(ok({"get", file, "5", "121"}), full + "\n");
    const std::string before = bytes("a.mlb");
    const struct {
        std::string typed;
        std::string error;
    } refusals[] = {
        {full + "2", "Enter no more than 21 characters.\n"},
        {"Espa\u00f1a", kUnrepresentable},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.typed);
        const CliRun r = run({"set", file, "5", "121", refusal.typed});
        EXPECT_EQ(r.exit, 1);
        EXPECT_EQ(r.err, refusal.error);
        EXPECT_EQ(bytes("a.mlb"), before);
    }
    // An import names the character with the record's line.
    write("values.json", "[\n{\"directory\": 5, \"code\": 122, \"value\": \"Espa\\u00f1a\"}\n]\n");
    const CliRun r = run({"import", file, path("values.json")});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, std::string("line 2: ") + kUnrepresentable);
    EXPECT_EQ(bytes("a.mlb"), before);
}

// A control character in a text value would end the command frame that
// carries it and smuggle a command of its own onto the line: set and import
// refuse it by name, with the code, and leave the file as it was.
TEST_F(CliValues, ControlCharactersInTextValuesAreRefusedAndTheFileKept)
{
    const std::string file = newFile("a.mlb");
    ok({"set", file, "5", "122", "Ready"});
    const std::string before = bytes("a.mlb");
    const auto refusal = [](const char* character) {
        return std::string("The value of 122 Ready Message holds the control character ") + character +
               ", which the controller cannot take; the text was not stored.\n";
    };

    const struct {
        const char* typed;
        const char* character;
    } typed[] = {
        {"OK\n*01XC SY 111 3", "LF (0x0A)"},
        {"\x02" "PC SY 111 3\x03", "STX (0x02)"},
        {"Go\x1F", "0x1F"},
    };
    for (const auto& c : typed) {
        SCOPED_TRACE(c.typed);
        const CliRun r = run({"set", file, "5", "122", c.typed});
        EXPECT_EQ(r.exit, 1);
        EXPECT_EQ(r.err, refusal(c.character));
        EXPECT_EQ(bytes("a.mlb"), before);
    }

    // Import is all or nothing: the good record before the bad one is not kept
    // either, and a value in export's "stored" form is no way round the check.
    const struct {
        const char* name;
        std::string text;
        std::string error;
    } imports[] = {
        {"json", "[\n{\"directory\": 5, \"code\": 121, \"value\": \"Plant 7\"},\n"
                 "{\"directory\": 5, \"code\": 122, \"value\": \"OK\\n*01XC SY 111 3\"}\n]\n",
         "line 3: " + refusal("LF (0x0A)")},
        {"stored.json", "[{\"directory\": 5, \"code\": 122, \"value\": \"stored OK\\u001b\"}]\n",
         "line 1: " + refusal("ESC (0x1B)")},
        {"csv", "directory,code,value\n5,121,Plant 7\n5,122,\"OK\r\n*01XC SY 111 3\"\n",
         "line 3: " + refusal("CR (0x0D)")},
    };
    for (const auto& c : imports) {
        SCOPED_TRACE(c.name);
        write("values.txt", c.text);
        const CliRun r = run({"import", file, path("values.txt")});
        EXPECT_EQ(r.exit, 1);
        EXPECT_EQ(r.err, c.error);
        EXPECT_EQ(bytes("a.mlb"), before);
    }
}

// Report and display texts go into controller files: edit and a display's
// add refuse a control character by name, as a report's add does, and leave
// the layout as it was.
TEST_F(CliValues, ControlCharactersInItemTextsAreRefusedAndTheLayoutKept)
{
    ok({"report", "new", "r.rpb"});
    ok({"report", "add", "r.rpb", "1", "1", "--text", "Total"});
    ok({"display", "new", "d.dpb"});
    const auto refusal = [](const char* character) {
        return std::string("The item text holds the control character ") + character +
               ", which the controller cannot take; the text was not stored.\n";
    };
    const struct {
        std::vector<std::string> args;
        const char* file;
        const char* character;
    } cases[] = {
        {{"report", "edit", "r.rpb", "1", "--text", "Net\nGross"}, "r.rpb", "LF (0x0A)"},
        {{"display", "add", "d.dpb", "1", "1", "--text", "\x1B[7mFlow"}, "d.dpb", "ESC (0x1B)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.file);
        const std::string before = bytes(c.file);
        const CliRun r = run(c.args);
        EXPECT_EQ(r.exit, 1);
        EXPECT_EQ(r.err, refusal(c.character));
        EXPECT_EQ(bytes(c.file), before);
    }
}

TEST_F(CliValues, ACyrillicCharacterSetStoresCodePage866)
{
    useTextCharSet(1);
    const std::string file = newFile("a.mlb");
    ok({"set", file, "5", "112", "\u041c\u0438\u0440"}); // three characters in a three-character code
    EXPECT_EQ(storedText(file, 5, 112), "\x8C\xA8\xE0");
    EXPECT_EQ(ok({"get", file, "5", "112"}), "\u041c\u0438\u0440\n");
    EXPECT_TRUE(Has(ok({"export", file}), "\"value\":\"\u041c\u0438\u0440\""));
    const CliRun r = run({"set", file, "5", "112", "Z\u00fc"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "The character \"\u00fc\" (U+00FC) is not in code page 866, the code page of the character set "
                     "for text program codes; the text was not stored.\n");
}

TEST_F(CliValues, ItemTextsAreUtf8InTheCodePageOfTheLayoutsCharacterSet)
{
    ok({"report", "new", "r.rpb"});
    EXPECT_EQ(ok({"report", "add", "r.rpb", "1", "1", "--text", "Z\u00fcrich"}), "1\t1\t2\t0\t%s\tZ\u00fcrich\n");
    // 23 characters is the limit, however many bytes of UTF-8 they take.
    std::string full;
    for (int i = 0; i < 23; ++i)
        full += "\u00e4";
    ok({"report", "add", "r.rpb", "2", "1", "--text", full});
    EXPECT_EQ(Lines(ok({"report", "list", "r.rpb"})),
              (std::vector<std::string>{"1\t1\t2\t0\t%s\tZ\u00fcrich", "2\t1\t2\t0\t%s\t" + full}));
    CReport report;
    ASSERT_TRUE(LoadReportFile(report, path("r.rpb")).ok());
    EXPECT_EQ(report.items()[0]->text, "Z\x81rich");
    EXPECT_EQ(report.items()[1]->text, std::string(23, '\x84'));

    ok({"display", "new", "d.dpb", "--charset", "1"});
    EXPECT_EQ(ok({"display", "add", "d.dpb", "1", "1", "--text", "\u041c\u0438\u0440"}),
              "1\t1\t2\t0\t%s\t\u041c\u0438\u0440\t1\t3\n");
    CDisplay display;
    ASSERT_TRUE(LoadReportFile(display, path("d.dpb")).ok());
    EXPECT_EQ(display.items()[0]->text, "\x8C\xA8\xE0");

    const std::string before = bytes("d.dpb");
    const CliRun r = run({"display", "add", "d.dpb", "2", "1", "--text", "Z\u00fcrich"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "The character \"\u00fc\" (U+00FC) is not in code page 866, the code page of the display's "
                     "character set; the text was not stored.\n");
    EXPECT_EQ(bytes("d.dpb"), before);
}

} // namespace
} // namespace corvane::testing
