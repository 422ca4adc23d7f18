// corvane-cli textconv: every kind of file as text, a document and its image
// alike, and git's diff driver set up as the help says.

#include "support/clifixture.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::testing {
namespace {

std::string Golden(const std::string& file)
{
    // Fixtures live under the build-time CORVANE_FIXTURES directory, in controllerfiles/GROUP/,
    // and are read as raw bytes.
    return ReadBytes(QStringLiteral(CORVANE_FIXTURES "/controllerfiles/") + QString::fromStdString(file));
}

class CliTextconv : public CliFixture {};

// Each case writes a golden fixture under its own name and runs textconv on it. The first output
// line must name the kind, and the listed line must appear somewhere in the output. The names vary
// the case and the prefix: set.EQB and equation.cfg, the git-style a1B2c3_EQUATION.CFG, and
// site-cards with no extension at all, which is still read as cards.
TEST_F(CliTextconv, EveryKindIsToldByItsNameAndPrintedAsItsEditorShowsIt)
{
    const struct {
        const char* golden;
        const char* name; // as the file is called here
        const char* kind;
        const char* line; // one line of the output
    } cases[] = {
        {"EQUATION/document.eqb", "set.EQB", "equations", "comment 0.1: \"Tank 2 \\x9Aberlauf\""},
        {"EQUATION/image.cfg", "EQUATION.CFG", "equations", "line 7: Set User Alarm 3 (disabled)"},
        {"EQUATION/image.cfg", "equation.cfg", "equations", "line 2: TEMPFLOAT1 = USERFLOAT1 * 3.14159 (constants 3.1415927)"},
        // Older git hands its diff driver a copy named "XXXXXX_NAME".
        {"EQUATION/image.cfg", "a1B2c3_EQUATION.CFG", "equations", "disable all: no"},
        {"TRANSRPT/document.rpb", "layout.rpb", "report", "item 40,5: text \"Page two\""},
        {"TRANSRPT/image.cfg", "TRANSRPT.CFG", "report", "form feed: yes"},
        {"PROVERPT/image.cfg", "PROVERPT.CFG", "report", "page size: 132 columns x 20 lines"},
        {"USERDISP/document.dpb", "screen.dpb", "display", "item 2,1: text \"Durchflu\xC3\x9F 1\" font 2"},
        {"USERDISP/image.cfg", "USERDISP.CFG", "display", "item 1,1: text \" GOLDEN \" font 1 reverse"},
        {"LANGUAGE/document.lgb", "russian.lgb", "translation", "text 2: \"\xD0\x93\xD0\xBE\xD1\x82\xD0\xBE\xD0\xB2\""},
        {"LANGUAGE/image.cfg", "LANGUAGE.CFG", "translation", "character set: 1 (code page 866)"},
        {"CARDDATA/document.crd", "cards.txt", "cards", "card 0AF3: pin \"9999\" field1 \"\" field2 \"\" field3 \"All bays\""},
        {"CARDDATA/document.crd", "site-cards", "cards", "card 002FFFFFF: pin \"0000\" field1 \"\" field2 \"\" field3 \"\""},
        {"CARDDATA/image.cfg", "CARDDATA.CFG", "cards", "card 1234567890ABCDEF: pin \"0000\" field1 \"Supervisor\" "
                                                        "field2 \"\" field3 \"\""},
    };
    for (const auto& c : cases) {
        // A failing case is reported with the name it was written under, since several cases share
        // one golden file.
        SCOPED_TRACE(c.name);
        write(c.name, Golden(c.golden));
        // ok's output is split into lines so that the header and the expected line can be found by
        // exact match.
        const std::vector<std::string> lines = Lines(ok({"textconv", c.name}));
        ASSERT_FALSE(lines.empty());
        // Every kind opens with a "# " header line, such as "# equations" or "# cards".
        EXPECT_EQ(lines[0], std::string("# ") + c.kind);
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << c.line;
    }
}

// Each document is built into its controller image with its own group's command, and textconv must
// then print the two identically. That is what lets a diff compare a document with an image.
TEST_F(CliTextconv, ADocumentAndItsImagePrintTheSame)
{
    const struct {
        const char* document;
        const char* documentName;
        const char* imageName;
    } cases[] = {
        {"LANGUAGE/document.lgb", "translation.lgb", "LANGUAGE.CFG"},
        {"CARDDATA/document.crd", "cards.txt", "CARDDATA.CFG"},
        {"EQUATION/controller.eqb", "equations.eqb", "EQUATION.CFG"},
        {"USERDISP/controller.dpb", "display.dpb", "USERDISP.CFG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.documentName);
        write(c.documentName, Golden(c.document));
        // The fixture's directory picks the group: for "LANGUAGE/document.lgb" the path is
        // "LANGUAGE", giving the translation command. Any group not named falls through to
        // display.
        const std::string group = QFileInfo(QString::fromStdString(c.document)).path().toStdString();
        const char* command = group == "LANGUAGE" ? "translation"
                              : group == "CARDDATA" ? "cards"
                              : group == "EQUATION" ? "equations"
                                                    : "display";
        ok({command, "build", c.documentName, "-o", c.imageName});
        // The whole output is compared, not just some lines, so any field the image drops or adds
        // shows up here.
        EXPECT_EQ(ok({"textconv", c.documentName}), ok({"textconv", c.imageName}));
    }
}

TEST_F(CliTextconv, ADataFileShowsItsLinkAndEveryCodeHoldingAValue)
{
    // A new data file holds no codes, so after setting code 131 only that one code line follows
    // the port, address and reserved header lines.
    ok({"new", "unit.mlb"});
    ok({"set", "unit.mlb", "5", "131", "12", "--level", "2"});
    EXPECT_EQ(ok({"textconv", "unit.mlb"}), "# data file\n"
                                            "port: COM1\n"
                                            "address: 1\n"
                                            "reserved: 0\n"
                                            "5 General Purpose 131: 131 Dynamic Display Timeout = 12, level 2\n");
}

TEST_F(CliTextconv, UnknownMissingAndDamagedFilesExit1)
{
    // Three of the failures are prepared here. One has an extension textconv does not recognize,
    // one is an image with a flipped bit, and one is an .rpb holding plain text. missing.eqb and
    // CARDDATA.CFG are never written.
    write("notes.xyz", "not a card\n");
    std::string image = Golden("EQUATION/image.cfg");
    // Toggling the low bit of byte 40 leaves the image's length intact but breaks its CRC. The
    // case list expects the CRC message for it rather than a format error.
    image[40] ^= 1;
    write("EQUATION.CFG", image);
    write("broken.rpb", "no report");
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"notes.xyz", "notes.xyz: not a file textconv knows."},
        {"missing.eqb", "Failed to open document. missing.eqb"},
        {"CARDDATA.CFG", "Failed to open document. CARDDATA.CFG"},
        {"EQUATION.CFG", "CRC of returned equation set does not match expected value."},
        {"broken.rpb", "Unexpected file format. broken.rpb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // run is used, not ok, because these runs must fail. Each one must exit 1, name its
        // problem on stderr and print nothing on stdout.
        const CliRun r = run({"textconv", c.file});
        EXPECT_EQ(r.exit, 1);
        EXPECT_TRUE(Has(r.err, c.message)) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// Usage errors exit 2, apart from the exit 1 of file errors. The text line for parts gets the same
// check.
TEST_F(CliTextconv, BadUsageExits2)
{
    const struct {
        std::vector<std::string> args;
        const char* usage;
    } cases[] = {
        {{"textconv"}, "Usage: corvane-cli textconv FILE"},
        {{"textconv", "a.eqb", "b.eqb"}, "Usage: corvane-cli textconv FILE"},
        {{"textconv", "--x", "a.eqb"}, "Usage: corvane-cli textconv FILE"},
        {{"parts", "equations"}, "Usage: corvane-cli parts [--json]"},
        {{"parts", "--only"}, "Usage: corvane-cli parts [--json]"},
    };
    for (const auto& c : cases) {
        const CliRun r = run(c.args);
        EXPECT_EQ(r.exit, 2) << r.err;
        EXPECT_TRUE(Has(r.err, c.usage)) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// ---- parts: what scripts take in place of a list of their own.

TEST_F(CliTextconv, PartsListsEachPartWithItsFilesInSnapshotOrder)
{
    const struct {
        const char* name;
        const char* documentFile;
        const char* controllerFile; // "" for none
        const char* pattern;
        const char* document; // "" for none
    } expected[] = {
        {"config", "config.mlb", "", "*.mlb", ""},
        {"equations", "equations.eqb", "EQUATION.CFG", "*.eqb", "Equation Set"},
        {"transaction", "transaction.rpb", "TRANSRPT.CFG", "*.rpb", "Transaction Report"},
        {"prove", "prove.rpb", "PROVERPT.CFG", "*.rpb", "Prove Report"},
        {"display", "display.dpb", "USERDISP.CFG", "*.dpb", "User Display"},
        {"translation", "translation.lgb", "LANGUAGE.CFG", "*.lgb", "Translation"},
        {"cards", "cards.txt", "CARDDATA.CFG", "cards.txt", "Card Database"},
    };
    // The --json form is an object whose "parts" array is compared entry by entry with the table
    // above, in that order.
    const QJsonArray parts =
        QJsonDocument::fromJson(QByteArray::fromStdString(ok({"parts", "--json"}))).object().value("parts").toArray();
    // Both counts are asserted first, so the loop below can index parts and lines up to the table
    // size without running past either.
    ASSERT_EQ(parts.size(), static_cast<qsizetype>(std::size(expected)));
    const std::vector<std::string> lines = Lines(ok({"parts"}));
    ASSERT_EQ(lines.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& e = expected[i];
        SCOPED_TRACE(e.name);
        const QJsonObject part = parts[static_cast<qsizetype>(i)].toObject();
        EXPECT_EQ(part.value("name").toString().toStdString(), e.name);
        EXPECT_EQ(part.value("documentFile").toString().toStdString(), e.documentFile);
        EXPECT_EQ(part.value("controllerFile").toString().toStdString(), e.controllerFile);
        EXPECT_EQ(part.value("pattern").toString().toStdString(), e.pattern);
        EXPECT_EQ(part.value("document").toString().toStdString(), e.document);
        // In the plain listing, the first word of each line is the part name. The JSON and the
        // text must list parts in the same order.
        EXPECT_EQ(lines[i].substr(0, lines[i].find(' ')), e.name);
        // A part with no controller file (controllerFile "") must show " - " in that column
        // instead.
        EXPECT_TRUE(Has(lines[i], *e.controllerFile ? e.controllerFile : " - ")) << lines[i];
    }
}

// ---- git's diff driver, set up as the help says.

class CliTextconvGit : public CliFixture {
protected:
    // Runs git in the fixture directory and captures its exit code and output as a CliRun, like a
    // CLI run.
    CliRun git(const QStringList& args) const
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The CLI's own directory goes first on PATH, so that "corvane-cli textconv" in the diff
        // driver config resolves to the program under test.
        env.insert(QStringLiteral("PATH"),
                   QFileInfo(CliProgram()).absolutePath() + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        // HOME, XDG_CONFIG_HOME and GIT_CONFIG_NOSYSTEM keep the user's and the system's git
        // config out of the run.
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
        env.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral("git"), args);
        CliRun r;
        // A git that cannot start, or runs past 30 seconds, yields the CliRun as constructed, with
        // no output. GitDiffShowsTheChangedLines reads any non-zero exit from --version as git
        // being absent.
        if (!process.waitForStarted() || !process.waitForFinished(30000))
            return r;
        r.exit = process.exitCode();
        r.out = process.readAllStandardOutput().toStdString();
        r.err = process.readAllStandardError().toStdString();
        return r;
    }

    void gitOk(const QStringList& args) const
    {
        const CliRun r = git(args);
        ASSERT_EQ(r.exit, 0) << args.join(QLatin1Char(' ')).toStdString() << ": " << r.err;
    }
};

TEST_F(CliTextconvGit, GitDiffShowsTheChangedLines)
{
    if (git({QStringLiteral("--version")}).exit != 0)
        GTEST_SKIP() << "git is not installed";
    gitOk({QStringLiteral("init"), QStringLiteral("-q")});
    // The driver named corvane is tied to files by the .gitattributes written next. Only *.eqb and
    // *.CFG go through textconv.
    gitOk({QStringLiteral("config"), QStringLiteral("diff.corvane.textconv"), QStringLiteral("corvane-cli textconv")});
    write(".gitattributes", "*.eqb diff=corvane\n*.CFG diff=corvane\n");
    write("equations.eqb", Golden("EQUATION/controller.eqb"));
    write("EQUATION.CFG", Golden("EQUATION/controller.cfg"));
    gitOk({QStringLiteral("add"), QStringLiteral(".")});
    // The identity is given per command, because HOME points at the test directory, which has no
    // git config.
    gitOk({QStringLiteral("-c"), QStringLiteral("user.name=t"), QStringLiteral("-c"), QStringLiteral("user.email=t@t"),
           QStringLiteral("commit"), QStringLiteral("-qm"), QStringLiteral("first")});

    // One change goes through the CLI on the document and the image is swapped for another golden
    // file. The diff must then show textconv lines from both, and no "Binary files" notice.
    ok({"equations", "add", "equations.eqb", "USERBOOL5", "TRUE"});
    write("EQUATION.CFG", Golden("EQUATION/image.cfg"));
    const CliRun diff = git({QStringLiteral("diff"), QStringLiteral("--no-color")});
    ASSERT_EQ(diff.exit, 0) << diff.err;
    EXPECT_TRUE(Has(diff.out, "\n+line 5: USERBOOL5 = TRUE\n")) << diff.out;
    EXPECT_TRUE(Has(diff.out, "\n-line 2: TIMER1 = 30\n")) << diff.out;
    EXPECT_TRUE(Has(diff.out, "\n+line 7: Set User Alarm 3 (disabled)\n")) << diff.out;
    EXPECT_FALSE(Has(diff.out, "Binary files")) << diff.out;
}

} // namespace
} // namespace corvane::testing
