// corvane-cli equations: equation sets edited, compiled, decoded, kept as
// text, and moved to and from pellion-sim's FTP side.

#include "common/cformat.h"
#include "common/progress.h"
#include "equations/equationdoc.h"

#include "support/clifixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::testing {
namespace {

// The equations group, on its own or against the simulator.
template <class Fixture>
class EquationCommands : public Fixture {
protected:
    // The group name is passed to either fixture, so the same helpers serve local runs and runs
    // against the simulator.
    EquationCommands() : Fixture("equations") {}

    // A set made by import from the text form's lines (after the header).
    void importSet(const std::string& name, const std::vector<std::string>& lines) const
    {
        std::string text = "corvane-equations 1\n";
        for (const std::string& line : lines)
            text += line + "\n";
        // this-> is required because write and ok belong to the dependent base Fixture and would
        // not be found by unqualified lookup in a template.
        this->write(name + ".txt", text);
        // import builds the binary set NAME from NAME.txt and must succeed.
        this->ok({"import", name + ".txt", "-o", name});
    }
};

using CliEquations = EquationCommands<CliFixture>;

TEST_F(CliEquations, AddValidatesAsTheLineEditorAndRefusesBadLinesUntouched)
{
    ok({"new", "set.eqb", "--name", "Blend A"});
    struct Case {
        const char* target;
        const char* expression;
        const char* label; // what add prints, or the refusal
        bool valid;
    };
    // The order matters: TIMER3 reads TEMPFLOAT1 and DIGOUT6 reads TEMPBOOL1, both defined by
    // earlier valid cases, while TEMPBOOL9 is never defined. Labels show names upper-cased, one
    // space around each operator, ALARM as "Set User Alarm N", and a COMMENT kept exactly as typed
    // after ";  ".
    const Case cases[] = {
        {"TEMPBOOL1", "usERbool1>=5", "TEMPBOOL1 = USERBOOL1 >= 5", true},
        {"TEMPFLOAT1", "3-1", "TEMPFLOAT1 = 3 - 1", true},
        {"TIMER3", "TEMPFLOAT1 * 10", "TIMER3 = TEMPFLOAT1 * 10", true},
        {"DIGOUT6", "TEMPBOOL1 AND NOT USERBOOL2", "DIGOUT6 = TEMPBOOL1 AND NOT USERBOOL2", true},
        {"ALARM", "2", "Set User Alarm 2", true},
        {"COMMENT", "a+b  ", ";  a+b  ", true}, // a comment is taken as typed
        {"NOTUSED", "PI*E", "<NOT USED> = PI * E", true},
        {"DIGOUT2", "1 +", "Error 6 - MISSING OPERAND", false},
        {"TEMPBOOL51", "1", "Error 4 - INDEX OUT OF RANGE (Max range for TEMPBOOL is 50)", false},
        {"USERBOOL1", "TEMPBOOL9", "Error 9 - TEMP USED BEFORE DEFINITION", false},
        {"ALARM", "6", "Error 4 - INDEX OUT OF RANGE (User Alarms 1-5 only)", false},
        {"USERFLOAT1", "1 + 2 + 3 + 4 + 5", "Error 8 - MAXIMUM ALLOWED OPERATIONS (4) EXCEEDED", false},
        {"TEMPFLOAT2", "sqrt 4", "Error 2 - UNRECOGNIZED ENTRY", false},
        {"TEMPBOOL2", "IF USERFLOAT1 > 5", "Error 6 - MISSING OPERAND", false},
    };
    std::vector<std::string> listed;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " " + c.expression);
        const std::string before = bytes("set.eqb");
        // A refused line exits 1 and leaves the file byte-identical; an accepted one is appended,
        // so listed follows the order of the adds.
        const CliRun r = run({"add", "set.eqb", c.target, c.expression});
        if (c.valid) {
            EXPECT_EQ(r.exit, 0) << r.err;
            EXPECT_EQ(r.out, std::string(c.label) + "\n");
            listed.push_back(c.label);
        } else {
            EXPECT_EQ(r.exit, 1);
            EXPECT_EQ(r.err, std::string(c.label) + "\n");
            EXPECT_EQ(bytes("set.eqb"), before);
        }
    }
    CliRun list = run({"list", "set.eqb"});
    EXPECT_EQ(list.exit, 0) << list.err;
    // list shows only the seven accepted lines, in the order they were added.
    EXPECT_EQ(Lines(list.out), listed);

    // --at N inserts as line N; past the end + 1 is refused.
    ok({"add", "set.eqb", "USERBOOL3", "TRUE", "--at", "1"});
    ok({"add", "set.eqb", "TIMER8", "1", "--at", "3", "--disabled"});
    listed.insert(listed.begin(), "USERBOOL3 = TRUE");
    listed.insert(listed.begin() + 2, "TIMER8 = 1");
    // size()+1 is one past the last line, so this appends.
    ok({"add", "set.eqb", "USERFLOAT50", "2", "--at", std::to_string(listed.size() + 1)});
    listed.push_back("USERFLOAT50 = 2");
    list = run({"list", "set.eqb"});
    EXPECT_EQ(Lines(list.out), listed);
    // size()+2 is two past the end, which counts as a usage error, not a refused line.
    const CliRun past = run({"add", "set.eqb", "TIMER1", "1", "--at", std::to_string(listed.size() + 2)});
    EXPECT_EQ(past.exit, 2); // a usage error, as --at 99 is
    EXPECT_TRUE(Has(past.err, "--at")) << past.err;
    // The disabled flag shows in the text form only.
    EXPECT_TRUE(Has(ok({"export", "set.eqb"}), "\nTIMER8 disabled = 1\n"));
}

TEST_F(CliEquations, ASecondDefinitionOfATemporaryIsKeptWithAWarning)
{
    ok({"new", "set.eqb"});
    ok({"add", "set.eqb", "TEMPBOOL1", "TRUE"});
    ok({"add", "set.eqb", "USERFLOAT1", "2"});
    struct Case {
        std::vector<std::string> args;
        const char* out;
        const char* err;
    };
    const Case cases[] = {
        {{"add", "set.eqb", "TEMPBOOL1", "FALSE"}, "TEMPBOOL1 = FALSE\n",
         "Warning - TEMP ALREADY DEFINED (TEMPBOOL1 in line 1)\n"},
        {{"add", "set.eqb", "USERFLOAT1", "3", "--at", "1"}, "USERFLOAT1 = 3\n", ""}, // a register takes both
        {{"edit", "set.eqb", "4", "TEMPBOOL2"}, "TEMPBOOL2 = FALSE\n", ""},
        {{"edit", "set.eqb", "4", "TEMPBOOL1", "TRUE AND FALSE"}, "TEMPBOOL1 = TRUE AND FALSE\n",
         "Warning - TEMP ALREADY DEFINED (TEMPBOOL1 in line 2)\n"},
        {{"edit", "set.eqb", "2", "--disabled"}, "TEMPBOOL1 = TRUE\n",
         "Warning - TEMP ALREADY DEFINED (TEMPBOOL1 in line 4)\n"},
    };
    for (const Case& c : cases) {
        const CliRun r = run(c.args);
        SCOPED_TRACE(c.out);
        // Every case exits 0 and prints the stored line; the warning goes to stderr while the line
        // is kept.
        EXPECT_EQ(r.exit, 0);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(Lines(ok({"list", "set.eqb"})),
              (std::vector<std::string>{"USERFLOAT1 = 3", "TEMPBOOL1 = TRUE", "USERFLOAT1 = 2", "TEMPBOOL1 = TRUE AND FALSE"}));
}

TEST_F(CliEquations, NewRefusesToReplaceAFileWithoutForce)
{
    ok({"new", "set.eqb"});
    ok({"add", "set.eqb", "TIMER1", "30"});
    const std::string before = bytes("set.eqb");
    // Without --force, new exits 1, points at --force, and leaves the set with its TIMER1 line.
    const CliRun again = run({"new", "set.eqb", "--name", "other"});
    EXPECT_EQ(again.exit, 1);
    EXPECT_TRUE(Has(again.err, "--force")) << again.err;
    EXPECT_EQ(bytes("set.eqb"), before);
    // With --force the set is replaced: it has no lines, and export shows the new name and
    // disable-all.
    ok({"new", "set.eqb", "--force", "--name", "Fresh", "--disable-all"});
    EXPECT_EQ(ok({"list", "set.eqb"}), "");
    EXPECT_EQ(ok({"export", "set.eqb"}), "corvane-equations 1\nname \"Fresh\"\ndisable-all yes\n");
}

TEST_F(CliEquations, FiftyLinesAreTheLimit)
{
    std::vector<std::string> lines(50, "TIMER1 = 1");
    // Fifty identical lines fill the set, so a register may be assigned many times.
    importSet("full.eqb", lines);
    const std::string before = bytes("full.eqb");
    for (const char* at : {"", "1"}) {
        std::vector<std::string> args{"add", "full.eqb", "TIMER2", "2"};
        if (*at)
            args.insert(args.end(), {"--at", at});
        const CliRun r = run(args);
        EXPECT_EQ(r.exit, 1);
        EXPECT_EQ(r.err, "Cannot add any more equation lines... maximum reached\n");
        EXPECT_EQ(bytes("full.eqb"), before);
    }
    // A 51st line in a text is refused at its line.
    lines.push_back("TIMER2 = 2");
    std::string text = "corvane-equations 1\n";
    for (const std::string& line : lines)
        text += line + "\n";
    write("over.txt", text);
    const CliRun over = run({"import", "over.txt", "-o", "over.eqb"});
    EXPECT_EQ(over.exit, 1);
    EXPECT_EQ(over.err, "over.txt line 52: Cannot add any more equation lines... maximum reached\n");
    EXPECT_FALSE(exists("over.eqb"));
}

TEST_F(CliEquations, ListShowsQuestionMarksForLinesThatDoNotValidate)
{
    // A register that resolves nowhere and a temporary no line defines, as a loaded file may hold them.
    importSet("odd.eqb", {"TIMER1 = 30", "TEMPBOOL1 = @100 > 5", "COMMENT \"note\"", "DIGOUT1 = TEMPBOOL9 AND TRUE"});
    // list still prints every line, with "?" for each one that fails to validate, and exits 1; the
    // comment line is shown as usual.
    const CliRun r = run({"list", "odd.eqb"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(Lines(r.out), (std::vector<std::string>{"TIMER1 = 30", "?", ";  note", "?"}));

    // A missing file is named in the error; a file of the wrong content is refused as an unknown
    // format.
    const CliRun missing = run({"list", "none.eqb"});
    EXPECT_EQ(missing.exit, 1);
    EXPECT_TRUE(Has(missing.err, "none.eqb")) << missing.err;
    write("junk.eqb", "not an equation set");
    const CliRun junk = run({"list", "junk.eqb"});
    EXPECT_EQ(junk.exit, 1);
    EXPECT_TRUE(Has(junk.err, "Unexpected file format.")) << junk.err;
}

TEST_F(CliEquations, BuildWritesTheDumpImageOrRefusesWithTheDumpMessages)
{
    ok({"new", "one.eqb"});
    ok({"add", "one.eqb", "TEMPBOOL1", "1"});
    // Without -o, build writes EQUATION.CFG.
    ok({"build", "one.eqb"});
    // The same image as the core builds for the set (whose bytes the core's tests pin down).
    CEquationDoc oneLine;
    // Builds the same one-line set in process so the CLI's image can be compared with the core's.
    CEquation line;
    line.kinds[0] = 2;
    line.values[0] = 1; // TEMPBOOL1 = 1
    ASSERT_TRUE(oneLine.append(line));
    NullProgress progress;
    const auto expected = BuildEquationImage(oneLine, progress);
    // completed() must hold before value is read; the one-line image is 145 bytes.
    ASSERT_TRUE(expected.completed());
    ASSERT_EQ(expected.value.size(), 145u);
    EXPECT_EQ(bytes("EQUATION.CFG"), std::string(expected.value.begin(), expected.value.end()));
    ok({"build", "one.eqb", "-o", "copy.cfg"});
    EXPECT_EQ(bytes("copy.cfg"), bytes("EQUATION.CFG"));

    ok({"new", "empty.eqb"});
    importSet("comments.eqb", {"COMMENT \"a\"", "COMMENT \"b\""});
    std::vector<std::string> floats;
    for (int i = 1; i <= 50; ++i)
        floats.push_back(CFormat("TEMPFLOAT%d = float:1.5 + float:2.5 + float:3.5 + float:4.5 + float:5.5", i));
    importSet("floats.eqb", floats);
    // A set with no lines, a set of comments only, and 50 lines of five float constants each (250
    // constants) are each refused with the dump message.
    const std::pair<const char*, const char*> refusals[] = {
        {"empty.eqb", "No Entries Defined. Nothing to download."},
        {"comments.eqb", "All lines contain comments. Nothing to download."},
        {"floats.eqb", "Constant data exceeds allowable size... reduce number of constants"},
    };
    // kept.cfg holds "old" so each refused build can be seen to leave the -o file untouched.
    write("kept.cfg", "old");
    for (const auto& [set, message] : refusals) {
        SCOPED_TRACE(set);
        const CliRun r = run({"build", set, "-o", "kept.cfg"});
        EXPECT_EQ(r.exit, 1);
        EXPECT_EQ(r.err, std::string(message) + "\n");
        EXPECT_EQ(bytes("kept.cfg"), "old");
    }
}

TEST_F(CliEquations, DecodeReadsAnImageBackAsAReadDoes)
{
    ok({"new", "set.eqb", "--name", "lost in the image"});
    ok({"add", "set.eqb", "COMMENT", "lost too"});
    ok({"add", "set.eqb", "TEMPBOOL4", "USERBOOL1 >= 5"});
    ok({"add", "set.eqb", "DIGOUT1", "TEMPBOOL4 AND NOT USERBOOL2"});
    ok({"add", "set.eqb", "TEMPFLOAT2", "1.5 + 7"});
    ok({"add", "set.eqb", "USERFLOAT1", "TEMPFLOAT2 IF USERBOOL3"});
    // A built image decoded again goes through the same reading path as a read from the
    // controller.
    ok({"build", "set.eqb", "-o", "set.cfg"});
    ok({"decode", "set.cfg", "-o", "back.eqb"});
    // Comments and the name stay behind; temporaries are numbered from 1 again.
    EXPECT_EQ(Lines(ok({"list", "back.eqb"})),
              (std::vector<std::string>{"TEMPBOOL1 = USERBOOL1 >= 5", "DIGOUT1 = TEMPBOOL1 AND NOT USERBOOL2",
                                        "TEMPFLOAT1 = 1.5 + 7", "USERFLOAT1 = TEMPFLOAT1 IF USERBOOL3"}));
    // The decoded set has an empty name.
    EXPECT_TRUE(Has(ok({"export", "back.eqb"}), "name \"\"\n"));

    std::string damaged = bytes("set.cfg");
    // Flipping the low bit of byte 40 must fail the CRC check, and decode must write no set.
    damaged[40] = static_cast<char>(damaged[40] ^ 1);
    write("damaged.cfg", damaged);
    const CliRun r = run({"decode", "damaged.cfg", "-o", "bad.eqb"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "CRC of returned equation set does not match expected value.\n");
    EXPECT_FALSE(exists("bad.eqb"));
}

TEST_F(CliEquations, ExportImportKeepsEveryFieldByteForByte)
{
    // The name holds quotes and a backslash so their escaping in the text form is checked.
    ok({"new", "set.eqb", "--name", "Blend \"A\" \\ 2", "--disable-all"});
    const std::vector<std::vector<std::string>> adds{
        {"TEMPBOOL1", "@68091905 > 5"},
        {"USERBOOL2", "NOT TEMPBOOL1"},
        {"TEMPFLOAT1", "-2.5 * PI + 255 - 256"},
        {"USERFLOAT50", "TEMPFLOAT1 IF USERBOOL1 AND NOT FALSE"},
        {"DIGOUT3", "TEMPBOOL1 XOR TIMER2", "--disabled"},
        {"ALARM", "5"},
        {"TIMER8", "0.1 POW 3"},
        {"COMMENT", std::string("tab\there \"quoted\" back\\slash \x01\x7f end  ")},
        {"NOTUSED", "USERFLOAT1 != 1000000"},
    };
    for (const auto& add : adds) {
        std::vector<std::string> args{"add", "set.eqb"};
        args.insert(args.end(), add.begin(), add.end());
        ok(args);
    }
    const std::string text = ok({"export", "set.eqb"});
    // Here -2.5, 256, 0.1 and 1000000 (written 1e+06) carry float: while 255, 5 and 3 stay plain;
    // DIGOUT3's flag shows as "disabled"; the comment's tab and control bytes become \x escapes,
    // and its trailing blanks are kept.
    EXPECT_EQ(text, "corvane-equations 1\n"
                    "name \"Blend \\\"A\\\" \\\\ 2\"\n"
                    "disable-all yes\n"
                    "TEMPBOOL1 = @68091905 > 5\n"
                    "USERBOOL2 = NOT TEMPBOOL1\n"
                    "TEMPFLOAT1 = float:-2.5 * PI + 255 - float:256\n"
                    "USERFLOAT50 = TEMPFLOAT1 IF USERBOOL1 AND NOT FALSE\n"
                    "DIGOUT3 disabled = TEMPBOOL1 XOR TIMER2\n"
                    "ALARM = 5\n"
                    "TIMER8 = float:0.1 POW 3\n"
                    "COMMENT \"tab\\x09here \\\"quoted\\\" back\\\\slash \\x01\\x7F end  \"\n"
                    "NOTUSED = USERFLOAT1 != float:1e+06\n");
    write("set.txt", text);
    ok({"import", "set.txt", "-o", "copy.eqb"});
    // Importing the exported text must rebuild the same set byte for byte.
    EXPECT_EQ(bytes("copy.eqb"), bytes("set.eqb"));

    // Fields no editor makes come back as they were: raw operator words and
    // kinds, flags and indexes of other values, values of every kind.
    const std::string odd = "corvane-equations 1\n"
                            "name \"\"\n"
                            "disable-all no\n"
                            "DIGOUT2 index=-7 disabled=9 = empty op:700 int:300 NULL op:2 float:-0 op:-1 "
                            "kind42:nan(0x7FF800000000BEEF) reg:0.5\n"
                            "ALARM index=3 = 1 AND NOT op:258 TRUE + const:6\n"
                            "NOTUSED index=0 = float:1.7976931348623157e+308 > float:-inf IF float:5e-324\n"
                            "TEMPFLOAT-3 = user:5120 tbool:-1 tfloat:2.5 TIMER255 USERBOOL0\n"
                            "TEMPBOOL1 =\n";
    write("odd.txt", odd);
    ok({"import", "odd.txt", "-o", "odd.eqb"});
    // Every field of this text returns unchanged through import and export, while list exits 1
    // because the lines do not validate.
    EXPECT_EQ(ok({"export", "odd.eqb"}), odd);
    EXPECT_EQ(run({"list", "odd.eqb"}).exit, 1);

    // Raw bytes in a text are taken as they are, and written back escaped.
    write("raw.txt", "corvane-equations 1\nCOMMENT \"raw \xe9\xff\x01 \\x00 bytes\"\n");
    ok({"import", "raw.txt", "-o", "raw.eqb"});
    const std::string escaped = ok({"export", "raw.eqb"});
    // Export writes those bytes as upper-case \x escapes, and importing that escaped text gives
    // the same set.
    EXPECT_TRUE(Has(escaped, "\nCOMMENT \"raw \\xE9\\xFF\\x01 \\x00 bytes\"\n")) << escaped;
    write("escaped.txt", escaped);
    ok({"import", "escaped.txt", "-o", "escaped.eqb"});
    EXPECT_EQ(bytes("escaped.eqb"), bytes("raw.eqb"));
    // list shows the comment with its raw bytes; the explicit length 18 keeps the embedded NUL in
    // the std::string.
    EXPECT_EQ(Lines(ok({"list", "raw.eqb"})), std::vector<std::string>{std::string(";  raw \xe9\xff\x01 \0 bytes", 18)});
}

TEST_F(CliEquations, ImportRefusesAMalformedTextAtItsLine)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"", "line 1: not an equation set text"},
        {"name \"x\"\n", "line 1: not an equation set text"},
        {"corvane-equations 2\n", "line 1: text form 2 is not known"},
        {"corvane-equations 1\n\n# a note\nTIMER9 = 1\n", "line 4: unknown target \"TIMER9\""},
        {"corvane-equations 1\nTIMER1\n", "line 2: no \"=\" after the target"},
        {"corvane-equations 1\nTIMER1 later = 30\n", "line 2: \"later\" where \"=\" was expected"},
        {"corvane-equations 1\nTEMPBOOL1 index=2 = 1\n", "line 2: \"index=2\" where \"=\" was expected"},
        {"corvane-equations 1\nTIMER1 = 30 apples\n", "line 2: unknown operand or operator \"apples\""},
        {"corvane-equations 1\nTIMER1 = 1 2 3 4 5 6\n", "line 2: more than five operands"},
        {"corvane-equations 1\nTIMER1 = + + + + + +\n", "line 2: more than five operators"},
        {"corvane-equations 1\nTIMER1 = float:1,5\n", "line 2: unknown operand or operator \"float:1,5\""},
        {"corvane-equations 1\nTIMER1 = 007\n", "line 2: unknown operand or operator \"007\""},
        {"corvane-equations 1\nCOMMENT unquoted\n", "line 2: a text in double quotes is expected after COMMENT"},
        {"corvane-equations 1\nCOMMENT \"a\\qb\"\n", "line 2: unknown escape \\q"},
        {"corvane-equations 1\nCOMMENT \"a\"b\"\n", "line 2: a \" inside a text must be written \\\""},
        {"corvane-equations 1\nname \"1234567890123456789012345678901234567890123\"\n",
         "line 2: the name is longer than 42 characters"},
        {"corvane-equations 1\nname \"a\"\nname \"b\"\n", "line 3: a second name"},
        {"corvane-equations 1\ndisable-all maybe\n", "line 2: disable-all takes yes or no"},
    };
    write("kept.eqb", "old");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        write("bad.txt", c.text);
        // Each refusal exits 1 with "bad.txt line N:" and the reason, and kept.eqb must still hold
        // "old".
        const CliRun r = run({"import", "bad.txt", "-o", "kept.eqb"});
        EXPECT_EQ(r.exit, 1);
        EXPECT_TRUE(Has(r.err, std::string("bad.txt ") + c.error)) << r.err;
        EXPECT_EQ(bytes("kept.eqb"), "old");
    }
}

TEST_F(CliEquations, UsageErrorsExitTwoAndHelpExitsZero)
{
    // Among these are a missing --name value, a name one character too long, unknown targets, a
    // TEMPBOOL without a number, --at 0 (lines start at 1) and a non-numeric --at.
    const std::vector<std::vector<std::string>> usage{
        {},
        {"bogus"},
        {"new"},
        {"new", "a.eqb", "--name"},
        {"new", "a.eqb", "--name", "1234567890123456789012345678901234567890123"},
        {"add", "a.eqb", "TIMER1"},
        {"add", "a.eqb", "DIGOUT7", "1"},
        {"add", "a.eqb", "TEMPBOOL", "1"},
        {"add", "a.eqb", "TIMER1", "1", "--at", "0"},
        {"add", "a.eqb", "TIMER1", "1", "--at", "x"},
        {"list", "a.eqb", "b.eqb"},
        {"build", "a.eqb", "--frobnicate"},
        {"decode", "a.cfg"},
        {"export"},
        {"import", "a.txt"},
        {"read", "site.mlb"},
        {"dump", "site.mlb"},
    };
    ok({"new", "a.eqb"});
    // a.eqb must be byte-identical after every usage error run against it.
    const std::string before = bytes("a.eqb");
    expectUsageErrors(usage);
    EXPECT_EQ(bytes("a.eqb"), before);

    // Each subcommand's help is checked; import's help shows the text header and read's names
    // --access-code-file.
    expectHelp({"new", "add", "list", "build", "decode", "export", "import", "read", "dump"});
    EXPECT_TRUE(Has(run({"import", "--help"}).out, "corvane-equations 1"));
    EXPECT_TRUE(Has(run({"read", "--help"}).out, "--access-code-file"));
    const CliRun group = run({"--help"});
    EXPECT_EQ(group.exit, 0);
    EXPECT_TRUE(Has(group.out, "corvane-cli equations dump SITE.mlb FILE.EQB")) << group.out;
}

// Against pellion-sim's FTP side.
using CliEquationsFtp = EquationCommands<CliSimFixture>;

TEST_F(CliEquationsFtp, ReadsTheSimulatorsSampleSet)
{
    // The simulator's sample set must list these four lines; the first names its operand by its
    // long description.
    const CliRun r = remote({"read", "unit.mlb", "-o", "sample.eqb"});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(Lines(ok({"list", "sample.eqb"})),
              (std::vector<std::string>{"TEMPBOOL1 = Product Run Data(1) Current Product Flow Rate > 5",
                                        "TIMER1 = 30", "DIGOUT1 = TEMPBOOL1 AND USERBOOL1",
                                        "USERFLOAT2 = USERFLOAT1 * 1.5"}));
}

TEST_F(CliEquationsFtp, DumpThenReadBack)
{
    // The set holds a comment, a disabled line and TEMPBOOL3 so the round trip shows what the
    // controller keeps.
    importSet("set.eqb", {"COMMENT \"sent without me\"", "TEMPBOOL3 = USERBOOL1 >= 5", "TIMER2 disabled = 30",
                          "DIGOUT4 = TEMPBOOL3 AND NOT USERBOOL2", "USERFLOAT7 = float:2.5 * USERFLOAT1"});
    const CliRun dump = remote({"dump", "unit.mlb", "set.eqb"});
    ASSERT_EQ(dump.exit, 0) << dump.err;
    EXPECT_TRUE(Has(dump.err, "Equation set transfer to Pellion.net complete.")) << dump.err;
    ok({"build", "set.eqb", "-o", "expected.cfg"});
    // The served image must equal what build writes locally, and the dump leaves no EQUATION.CFG
    // in the working directory.
    EXPECT_EQ(served("EQUATION.CFG"), bytes("expected.cfg"));
    EXPECT_FALSE(exists("EQUATION.CFG")); // the image is built out of the way

    ASSERT_EQ(remote({"read", "unit.mlb", "-o", "back.eqb"}).exit, 0);
    // Read back, the comment and name are gone and TEMPBOOL3 is renumbered TEMPBOOL1, while the
    // disabled flag and the float constant remain.
    EXPECT_EQ(ok({"export", "back.eqb"}), "corvane-equations 1\n"
                                          "name \"\"\n"
                                          "disable-all no\n"
                                          "TEMPBOOL1 = USERBOOL1 >= 5\n"
                                          "TIMER2 disabled = 30\n"
                                          "DIGOUT4 = TEMPBOOL1 AND NOT USERBOOL2\n"
                                          "USERFLOAT7 = float:2.5 * USERFLOAT1\n");

    // A refused access code: nothing read, nothing sent.
    const std::string onServer = served("EQUATION.CFG");
    const CliRun refusedRead = remote({"read", "unit.mlb", "-o", "none.eqb"}, "wrong.txt");
    EXPECT_EQ(refusedRead.exit, 1);
    EXPECT_FALSE(exists("none.eqb"));
    ok({"new", "empty.eqb"});
    const CliRun empty = remote({"dump", "unit.mlb", "empty.eqb"});
    EXPECT_EQ(empty.exit, 1);
    EXPECT_TRUE(Has(empty.err, "No Entries Defined. Nothing to download.")) << empty.err;
    const CliRun refusedDump = remote({"dump", "unit.mlb", "set.eqb"}, "wrong.txt");
    EXPECT_EQ(refusedDump.exit, 1);
    EXPECT_EQ(served("EQUATION.CFG"), onServer);
}

TEST_F(CliEquationsFtp, DumpThatBreaksOffPutsThePreviousSetBack)
{
    importSet("set.eqb", {"TEMPBOOL3 = USERBOOL1 >= 5", "TIMER2 disabled = 30", "DIGOUT4 = TEMPBOOL3 AND NOT USERBOOL2"});
    ok({"build", "set.eqb", "-o", "image.cfg"});
    // The image must be over 40 bytes so that cutting the upload after 40 stops it part-way.
    ASSERT_GT(bytes("image.cfg").size(), 40u);
    sim.stop();
    // The simulator is restarted with the upload cut off after 40 bytes.
    startSim({"--ftp-drop-upload-after", "40"}); // the controller goes away part-way through the set
    write("previous.cfg", "previous set");
    // A known previous file is put on the server so its return can be checked.
    WriteBytes(ftpRoot.filePath("CONFIG/EQUATION.CFG"), bytes("previous.cfg"));
    const CliRun dump = remote({"dump", "unit.mlb", "set.eqb"});
    EXPECT_EQ(dump.exit, 1);
    EXPECT_FALSE(Has(dump.err, "complete.")) << dump.err;
    // The failed dump exits 1 without the completion message, reports error 12030, says the
    // previous file was put back, and the server again holds "previous set".
    EXPECT_TRUE(Has(dump.err, "Internet Exception Error 12030: ")) << dump.err;
    EXPECT_TRUE(Has(dump.err, "The upload of EQUATION.CFG failed; the controller's previous EQUATION.CFG was put back."))
        << dump.err;
    EXPECT_EQ(served("EQUATION.CFG"), "previous set");
}

} // namespace
} // namespace corvane::testing
