// Runs the real corvane-cli in a temporary directory.

#include "common/interaction.h"
#include "configdoc/corvanedoc.h"
#include "configdoc/datafile.h"
#include "common/bytes.h"
#include "configdoc/valueedit.h"

#include "support/cliprocess.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <memory>

namespace corvane {
namespace {

using testing::CliRun;
using testing::Lines;

// Fixture that runs the CLI with the temporary folder as both working directory and settings
// store, so no user settings affect a run.
class Cli : public ::testing::Test {
protected:
    QTemporaryDir dir;

    std::string path(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }

    CliRun run(const std::vector<std::string>& args) const
    {
        // The folder is the settings store too: the text codes' character set is the default.
        return testing::RunCli(args, {.workingDirectory = dir.path(), .configHome = dir.path()});
    }

    // Runs a command that must succeed.
    std::string ok(const std::vector<std::string>& args) const
    {
        CliRun r = run(args);
        EXPECT_EQ(r.exit, 0) << args[0] << ": " << r.err;
        return r.out;
    }

    // Runs a command that must succeed and print nothing on stdout; what it said on stderr.
    std::string said(const std::vector<std::string>& args) const
    {
        CliRun r = run(args);
        EXPECT_EQ(r.exit, 0) << args[0] << ": " << r.err;
        EXPECT_EQ(r.out, "");
        return r.err;
    }

    // Creates the document through the CLI and returns its absolute path; a failing "new" fails
    // the test through ok.
    std::string newFile(const std::string& name) const
    {
        ok({"new", path(name)});
        return path(name);
    }

    // Reads in binary so byte comparisons see the exact stored contents.
    static std::string read(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Writes in binary so test texts reach the file without newline translation.
    void write(const std::string& file, const std::string& text) const
    {
        std::ofstream out(file, std::ios::binary);
        out << text;
    }
};

TEST_F(Cli, UsageListsCommandsAndEveryCommandHasHelp)
{
    const char* commands[] = {"new", "info", "list", "get", "set", "export", "import", "diff", "registers"};
    const std::string usage = ok({"--help"});
    // Each command must appear in the usage text on its own line, indented two blanks and followed
    // by a blank.
    for (const char* c : commands)
        EXPECT_NE(usage.find(std::string("\n  ") + c + " "), std::string::npos) << c;
    // No command is a usage error, said on stderr.
    const CliRun none = run({});
    // Exit 2 marks a usage error, told in one stderr line with nothing on stdout.
    EXPECT_EQ(none.exit, 2);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(Lines(none.err).size(), 1u);
    EXPECT_EQ(ok({"--version"}), "corvane-cli 0.03\n");
    // Each command's --help must start with "Usage: corvane-cli" and the command name.
    for (const char* c : commands)
        EXPECT_EQ(ok({c, "--help"}).rfind(std::string("Usage: corvane-cli ") + c, 0), 0u) << c;

    CliRun unknown = run({"frobnicate"});
    // An unknown command is also a usage error, not a failure of the command.
    EXPECT_EQ(unknown.exit, 2);
    EXPECT_EQ(Lines(unknown.err).size(), 1u);
}

TEST_F(Cli, BadArgumentsAreUsageErrors)
{
    const std::string file = newFile("a.mlb");
    // An unknown export format, a malformed or zero port for --server and an empty name for file
    // get all count as wrong command lines.
    const std::vector<std::vector<std::string>> cases = {
        {"export", file, "--format", "xml"},
        {"check-update", "--server", "bad host:xx"},
        {"check-update", "--server", "host:0"},
        {"file", "get", file, "", "out.bin"},
    };
    for (const auto& args : cases) {
        // The command and its last argument name the case in failure output.
        SCOPED_TRACE(args[0] + " " + args[args.size() - 1]);
        const CliRun r = run(args);
        EXPECT_EQ(r.exit, 2) << r.err;
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(Cli, NewThenInfo)
{
    const std::string file = newFile("a.mlb");
    EXPECT_EQ(ok({"info", file}), "File type id: 31034\n"
                                  "Revision: 0.03\n"
                                  "Product: Corvane for Pellion.net\n"
                                  "Notice: Pellion.net Configuration File\n"
                                  "Comm port: COM1\n"
                                  "Address: 1\n"
                                  "Codes with a value: 0\n");
    // A value is set so that the refused "new" can be shown to leave a non-empty file untouched.
    ok({"set", file, "5", "131", "12"});
    const std::string before = read(file);

    // new never replaces a file unless told to.
    CliRun again = run({"new", file});
    // Exit 1 with one stderr line: the command was well formed but refused.
    EXPECT_EQ(again.exit, 1);
    EXPECT_EQ(Lines(again.err).size(), 1u);
    EXPECT_EQ(read(file), before);
    EXPECT_NE(ok({"info", file}).find("Codes with a value: 1\n"), std::string::npos);
    // --force replaces the file, so the count drops back to 0.
    ok({"new", file, "--force"});
    EXPECT_NE(ok({"info", file}).find("Codes with a value: 0\n"), std::string::npos);
}

TEST_F(Cli, SetThenGet)
{
    const std::string file = newFile("a.mlb");
    struct Case {
        const char* dir;
        const char* code;
        const char* value;
        const char* level; // nullptr: no --level
        const char* shown;
        const char* shownLevel;
    } cases[] = {
        {"5", "131", "12.7", nullptr, "12", "N/A"},
        {"Alarms", "611", "bits:0,2", "2", "005", "2"},
        {"digital inputs", "201", "Remote Start", nullptr, "06 Remote Start", "N/A"},
        {"2", "202", "3", "1", "03 Recipe Sel 1", "1"},
        {"Wild Stream Meter", "301", "2.5", nullptr, "0002.500", "N/A"},
        {"Recipe 5", "002", "Diesel", nullptr, "Diesel", "N/A"},
        {"10", "721", "192.168.1.5", nullptr, "3232235781", "N/A"},
        {"10", "737", "06:30p", "3", "06:30P", "3"},
        {"4", "402", "-1.5", nullptr, "-1.50", "N/A"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"set", file, c.dir, c.code, c.value};
        // Without --level the code keeps no level and get --level prints N/A.
        if (c.level) {
            args.push_back("--level");
            args.push_back(c.level);
        }
        ok(args);
        // get prints the shown value on its own line; with --level it prints the level instead.
        EXPECT_EQ(ok({"get", file, c.dir, c.code}), std::string(c.shown) + "\n") << c.code;
        EXPECT_EQ(ok({"get", file, c.dir, c.code, "--level"}), std::string(c.shownLevel) + "\n") << c.code;
    }
    // The other meter and the other recipes keep their own values.
    EXPECT_EQ(ok({"get", file, "Blend Stream Meter", "301"}), "\n");
    // Code 2 matches the stored code 002, and an empty line means no value.
    EXPECT_EQ(ok({"get", file, "Recipe 4", "2"}), "\n");
    // Each of the nine rows sets a different code.
    EXPECT_NE(ok({"info", file}).find("Codes with a value: 9\n"), std::string::npos);
}

TEST_F(Cli, RefusalsPrintOneLineAndLeaveTheFileUnchanged)
{
    const std::string file = newFile("a.mlb");
    // A level is stored too, so the byte snapshot also covers levels.
    ok({"set", file, "5", "131", "12", "--level", "2"});
    const std::string before = read(file);
    // exit defaults to 1 for a refused value; rows that need 2 name it.
    struct Case {
        std::vector<std::string> args; // after "set FILE"
        const char* message;
        int exit = 1; // 2 when the command line itself is wrong
    } cases[] = {
        {{"5", "131", "100"}, "Enter a number between 0 and 99."},
        {{"5", "101", "01/01/26"},
         "You can only read this program code. Use the SD command in Terminal Emulator to set time/date."},
        {{"10", "737", "13:30P"},
         "Must be valid time string of form HH:MMT where T=A (AM), P (PM) or M (Military)"},
        {{"5", "112", "ABCD"}, "Enter no more than 3 characters."},
        {{"2", "201", "10"}, "Enter a number between 0 and 9."},
        {{"5", "131", "13", "--level", "4"}, "Enter a security level of 1, 2 or 3."},
        {{"5", "194", "1", "--level", "1"}, "This program code has no security level."},
        {{"5", "999", "1"}, "There is no program code 999 in the General Purpose directory."},
        {{"Nowhere", "131", "1"},
         "corvane-cli set: Unknown directory \"Nowhere\": give a number 0-23 or a directory name. Usage: corvane-cli "
         "set FILE.mlb DIR CODE VALUE [--level L]",
         2},
        {{"5", "131", "1", "--level", "high"},
         "corvane-cli set: Enter a security level of 1, 2 or 3. Usage: corvane-cli set FILE.mlb DIR CODE VALUE "
         "[--level L]",
         2},
        {{"5", "131"}, "corvane-cli set: missing arguments. Usage: corvane-cli set FILE.mlb DIR CODE VALUE [--level L]",
         2},
        {{"5", "131", "1", "--bogus"},
         "corvane-cli set: unknown option --bogus. Usage: corvane-cli set FILE.mlb DIR CODE VALUE [--level L]", 2},
    };
    // Every refusal must print exactly its one message on stderr, nothing on stdout, and leave the
    // file's bytes unchanged.
    for (const Case& c : cases) {
        std::vector<std::string> args{"set", file};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CliRun r = run(args);
        EXPECT_EQ(r.exit, c.exit) << c.message;
        EXPECT_EQ(r.err, std::string(c.message) + "\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(read(file), before) << c.message;
    }
}

TEST_F(Cli, FilesThatDoNotLoad)
{
    const std::string good = newFile("good.mlb");
    const std::string missing = path("missing.mlb");
    const std::string garbage = path("garbage.mlb");
    write(garbage, "not a data file");

    CliRun r = run({"get", missing, "5", "131"});
    EXPECT_EQ(r.exit, 1);
    // The message starts with its reason, then the file name.
    EXPECT_EQ(r.err.rfind("Failed to open document. " + missing, 0), 0u) << r.err;
    EXPECT_EQ(Lines(r.err).size(), 1u);

    r = run({"set", garbage, "5", "131", "1"});
    EXPECT_EQ(r.exit, 1);
    // A file that is not a data file is reported and never rewritten.
    EXPECT_EQ(r.err, "Unexpected file format. " + garbage + "\n");
    EXPECT_EQ(read(garbage), "not a data file");

    // diff uses 1 for differences, so an unloadable or missing file, or a missing second name,
    // must give 2.
    EXPECT_EQ(run({"diff", good, garbage}).exit, 2);
    EXPECT_EQ(run({"diff", missing, good}).exit, 2);
    EXPECT_EQ(run({"diff", good}).exit, 2);
}

TEST_F(Cli, ExportThenImportIntoANewFileGivesTheSameValues)
{
    const std::string a = newFile("a.mlb");
    // Nine edits on nine different codes, so import must report nine records and nine changes.
    const std::vector<std::vector<std::string>> edits = {
        {"5", "131", "12", "--level", "2"},
        {"5", "121", " Say \"hi\", ok"},     // blanks, quotes and a comma in a text
        {"4", "402", "1.234"},               // shows as 01.23; the stored number is kept
        {"2", "201", "Remote Start", "--level", "3"},
        {"9", "611", "bits:0,3"},
        {"10", "721", "10.1.2.3"},
        {"10", "737", "11:15a"},
        {"Wild Stream Meter", "301", "1.0025"},
        {"Recipe 12", "2", "Unleaded"},
    };
    for (const auto& e : edits) {
        std::vector<std::string> args{"set", a};
        args.insert(args.end(), e.begin(), e.end());
        ok(args);
    }
    for (const char* format : {"json", "csv"}) {
        SCOPED_TRACE(format);
        const std::string text = ok({"export", a, "--format", format});
        // One record per line: JSON adds a line of link settings and the brackets,
        // CSV three link lines and its header row.
        EXPECT_EQ(Lines(text).size(), edits.size() + (std::string(format) == "json" ? 3 : 4));
        // The exported text holds the stored number, not the shown 01.23.
        EXPECT_NE(text.find("1.234"), std::string::npos);
        const std::string textFile = path(std::string("values.") + format);
        write(textFile, text);

        const std::string b = newFile(std::string("b-") + format + ".mlb");
        EXPECT_EQ(said({"import", b, textFile}), "9 record(s) read, 9 code(s) changed.\n");
        // diff with exit 0 and no output means every code and level came back.
        CliRun diff = run({"diff", a, b});
        EXPECT_EQ(diff.exit, 0) << diff.out << diff.err;
        EXPECT_EQ(diff.out, "");
        // Exporting the imported file gives the same text, so the format is stable.
        EXPECT_EQ(ok({"export", b, "--format", format}), text);
    }
    // CSV quoting keeps the leading blank, the quotes and the comma.
    EXPECT_EQ(ok({"get", path("b-csv.mlb"), "5", "121"}), " Say \"hi\", ok\n");
}

// The characters of a text code as stored, up to the terminating zero.
std::string StoredText(const std::string& file, int directory, int code)
{
    // Loads without prompts and returns the bytes up to the first zero, or the whole buffer if
    // none.
    auto doc = std::make_unique<CCorvaneDoc>();
    SilentInteraction silent;
    EXPECT_TRUE(LoadDataFile(*doc, file, silent).ok()) << file;
    auto bytes = doc->chain().find(directory, code)->ValueAddress(doc->images());
    return std::string(bytes.begin(), std::find(bytes.begin(), bytes.end(), std::uint8_t{0}));
}

TEST_F(Cli, ExportThenImportRestoresAFileAsReadFromAController)
{
    // Read-only codes, codes in the cleared state a controller holds for codes
    // never set (0 below a range, an empty time), and texts with every byte
    // from 0x80 to 0xFF next to quotes and backslashes.
    const std::string a = path("device.mlb");
    {
        // Built through the document rather than the CLI, because the CLI refuses read-only codes,
        // as checked at the end.
        auto doc = std::make_unique<CCorvaneDoc>();
        auto set = [&](int directory, int code, const std::string& text, int level = 0) {
            ASSERT_TRUE(doc->setValue(*doc->chain().find(directory, code), text, level)) << code;
        };
        set(5, 101, "12/11/26");
        set(5, 102, "21:48:38");
        set(5, 103, "00:1B:7A:00:00:01");
        set(5, 195, "0");
        set(7, 512, "0");
        set(10, 737, "");
        set(5, 131, "7", 2);
        std::string high;
        // high holds the 128 bytes 0x80 to 0xFF in order.
        for (int b = 0x80; b <= 0xFF; ++b)
            high += static_cast<char>(b);
        set(5, 121, "\"q\\~,;" + high.substr(0, 16));
        set(5, 122, high.substr(16, 21));
        // Code 691 takes bytes from offset 37, each next code 18 further on: code 695 starts at
        // 37+4·18 = 109.
        for (int code = 691; code <= 695; ++code)
            set(9, code, high.substr(37 + static_cast<std::size_t>(code - 691) * 18, 18));
        ASSERT_TRUE(SaveDataFile(*doc, a).ok());
    }
    const std::string before = read(a);
    for (const char* format : {"json", "csv"}) {
        SCOPED_TRACE(format);
        const std::string text = ok({"export", a, "--format", format});
        const std::string textFile = path(std::string("values.") + format);
        write(textFile, text);

        const std::string b = newFile(std::string("b-") + format + ".mlb");
        // Fourteen codes were set: 101, 102, 103, 195, 512, 737, 131, 121, 122 and 691 to 695.
        EXPECT_EQ(said({"import", b, textFile}), "14 record(s) read, 14 code(s) changed.\n");
        CliRun diff = run({"diff", a, b});
        EXPECT_EQ(diff.exit, 0) << diff.out << diff.err;
        EXPECT_EQ(diff.out, "");
        EXPECT_EQ(ok({"export", b, "--format", format}), text);

        // Into the file it came from, nothing changes and nothing is written.
        EXPECT_EQ(said({"import", a, textFile}), "14 record(s) read, 0 code(s) changed.\n");
        EXPECT_EQ(read(a), before);
    }
    // A person's edit of a read-only code is still refused.
    CliRun r = run({"set", path("b-json.mlb"), "5", "101", "01/01/27"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "You can only read this program code. Use the SD command in Terminal Emulator to set time/date.\n");
    // The refused set left the imported value in place.
    EXPECT_EQ(StoredText(path("b-json.mlb"), 5, 101), "12/11/26");
}

// Values no editor accepts (a damaged file, a controller's odd reply) are the
// user's: info counts them, and export then import gives them back exactly.
TEST_F(Cli, ValuesOutOfRangeAreCountedAndComeBackThroughExportAndImport)
{
    const std::string a = path("damaged.mlb");
    // The codes of this document name the damaged ones below: it lives as long as they are used.
    auto doc = std::make_unique<CCorvaneDoc>();
    std::vector<const DBParam*> damaged;
    {
        ValueImages& images = doc->images();
        // Returns the first code that matches and is not already picked, so the two float lookups
        // give two different codes; with no match it records a failure and returns the first code
        // so a reference can still be returned.
        auto first = [&](auto match) -> DBParam& {
            for (DBParam& p : doc->chain().all())
                if (match(p) && std::find(damaged.begin(), damaged.end(), &p) == damaged.end()) {
                    damaged.push_back(&p);
                    return p;
                }
            ADD_FAILURE();
            return doc->chain().all().front();
        };
        auto floatCode = [](const DBParam& p) { return p.entry().type == ValueType::Float32; };
        DBParam& nan = first(floatCode);
        DBParam& inf = first(floatCode);
        // A one-byte list code with fewer than 100 options and a level, so 200 lies past every
        // option and 255 is past every level.
        DBParam& list = first([](const DBParam& p) {
            return ChooseEditor(p.entry()) == EditorKind::List && ScalarWidth(p.entry().type) == 1 &&
                   p.entry().maximum < 100 && p.hasSecurityLevel();
        });
        // The values are written little-endian straight into the stored bytes, past the editor's
        // checks.
        StoreLE(nan.ValueAddress(images), std::numeric_limits<float>::quiet_NaN());
        StoreLE(inf.ValueAddress(images), -std::numeric_limits<float>::infinity());
        list.ValueAddress(images)[0] = 200;
        list.SetSecurityLevel(images, 255);
        // Marking each code as having a value makes info count it and export write it.
        for (const DBParam* p : damaged)
            const_cast<DBParam*>(p)->setHasValue();
        doc->commPort = -5;
        ASSERT_TRUE(SaveDataFile(*doc, a).ok());
    }
    const std::string info = ok({"info", a});
    EXPECT_NE(info.find("Comm port: COM-5\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Values out of range (kept as stored): 5\n"), std::string::npos) << info;

    SilentInteraction silent;
    CCorvaneDoc original;
    ASSERT_TRUE(LoadDataFile(original, a, silent).ok());
    for (const char* format : {"json", "csv"}) {
        SCOPED_TRACE(format);
        const std::string textFile = path(std::string("damaged.") + format);
        write(textFile, ok({"export", a, "--format", format}));
        const std::string b = newFile(std::string("b-") + format + ".mlb");
        // Three damaged codes give three records; the link settings change because comm port -5
        // differs from a new file's.
        EXPECT_EQ(said({"import", b, textFile}), "3 record(s) read, 3 code(s) changed; link settings changed.\n");
        CCorvaneDoc restored;
        ASSERT_TRUE(LoadDataFile(restored, b, silent).ok());
        EXPECT_EQ(restored.commPort, -5);
        for (const DBParam* p : damaged) {
            const DBParam& back = *restored.chain().find(p->directory(), p->codeNumber());
            const auto want = p->ValueAddress(original.images());
            const auto got = back.ValueAddress(restored.images());
            EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin(), got.end())) << p->codeNumber();
            if (original.securityLevel(*p) != 0) { // 0 in a record leaves the level as it is
                EXPECT_EQ(restored.securityLevel(back), original.securityLevel(*p)) << p->codeNumber();
            }
        }
    }
}

// Every code holds a value as a file can hold it: texts of any bytes but NUL
// up to each code's limit, numbers from a sequence of bits (past their limits,
// NaNs with payloads, list numbers past their options), every seventh number
// in the cleared state, security levels 0 to 3 and 200, and a time of day the
// editor refuses.
void FillWithStoredValues(CCorvaneDoc& doc)
{
    // A fixed seed makes the sequence, and so the file, the same on every run; each step keeps
    // bits 16 to 23 of the state.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::uint8_t>(seed >> 16);
    };
    ValueImages& images = doc.images();
    int i = 0;
    for (DBParam& p : doc.chain().all()) {
        auto bytes = p.ValueAddress(images);
        // Codes without stored bytes are skipped and do not advance i.
        if (bytes.empty())
            continue;
        ++i;
        // Zeroing first leaves a text's unused tail as zeros and every seventh non-text code all
        // zeros, the cleared state.
        std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
        if (p.entry().type == ValueType::Text) {
            // At most the code's limit, and one less than the buffer so the terminating zero
            // stays.
            const auto n = std::min(static_cast<std::size_t>(p.entry().maximum), bytes.size() - 1);
            // Any byte a text can carry: control characters are refused on import.
            for (std::size_t k = 0; k < n; ++k) {
                // 0x20 plus a value below 0xE0 covers 0x20 to 0xFF; 0x7F becomes 0x7E, so no
                // control byte is written.
                const auto b = static_cast<std::uint8_t>(0x20 + next() % 0xE0);
                bytes[k] = b == 0x7F ? std::uint8_t{0x7E} : b;
            }
        } else if (i % 7 != 0) {
            for (std::uint8_t& b : bytes)
                b = next();
        }
        if (p.hasSecurityLevel())
            p.SetSecurityLevel(images, i % 11 == 0 ? 200 : i % 4);
        p.setHasValue();
    }
    // The document's setValue stores 25:00M here, though import refuses that text as a plain
    // value.
    ASSERT_TRUE(doc.setValue(*doc.chain().find(10, 737), "25:00M"));
}

TEST_F(Cli, ExportThenImportIntoANewFileGivesTheSameFileByteForByte)
{
    struct Link {
        std::int32_t port;
        std::uint32_t address;
        std::int32_t reserved;
    };
    // Two sets of link settings: port 0 with address 0x0A010203 and reserved -7, then port 3 with
    // address 7.
    for (const Link link : {Link{0, 0x0A010203, -7}, Link{3, 7, 0}}) {
        SCOPED_TRACE(link.port);
        const std::string a = path("site.mlb");
        {
            auto doc = std::make_unique<CCorvaneDoc>();
            FillWithStoredValues(*doc);
            doc->commPort = link.port;
            doc->controllerAddress = link.address;
            doc->reservedWord = link.reserved;
            ASSERT_TRUE(SaveDataFile(*doc, a).ok());
        }
        const std::string original = read(a);
        for (const char* format : {"json", "csv"}) {
            SCOPED_TRACE(format);
            const std::string textFile = path(std::string("site.") + format);
            const std::string text = ok({"export", a, "--format", format});
            // Values stored beyond the editor's checks must appear with a "stored" mark: the time,
            // level 200 and raw bytes in hex.
            EXPECT_NE(text.find("stored 25:00M"), std::string::npos);
            EXPECT_NE(text.find("stored 200"), std::string::npos);
            EXPECT_NE(text.find("stored 0x"), std::string::npos) << text;
            write(textFile, text);
            const std::string b = path(std::string("copy-") + format + ".mlb");
            // --force is needed because the copy from the previous link setting already exists.
            ok({"new", b, "--force"});
            const CliRun imported = run({"import", b, textFile});
            EXPECT_EQ(imported.exit, 0) << imported.err;
            EXPECT_TRUE(imported.err.ends_with(" code(s) changed; link settings changed.\n")) << imported.err;
            // The whole file, header and link settings included, must match the original byte for
            // byte.
            EXPECT_TRUE(read(b) == original) << "the imported file differs from the exported one";
            const CliRun diff = run({"diff", a, b});
            EXPECT_EQ(diff.exit, 0) << diff.out;
            // Into the file it came from: nothing changes.
            EXPECT_TRUE(said({"import", a, textFile}).ends_with(" 0 code(s) changed.\n"));
            EXPECT_TRUE(read(a) == original);
        }
    }
}

TEST_F(Cli, DiffReportsTheLinkSettings)
{
    const std::string a = newFile("a.mlb");
    const std::string b = path("b.mlb");
    {
        auto doc = std::make_unique<CCorvaneDoc>();
        // Starts from a new document's defaults, so only the fields changed below differ from a.
        doc->OnNewDocument();
        doc->commPort = 0;
        doc->controllerAddress = 0x0A010203;
        ASSERT_TRUE(SaveDataFile(*doc, b).ok());
    }
    CliRun r = run({"diff", a, b});
    EXPECT_EQ(r.exit, 1);
    // Port 0 shows as TCP/IP, and B's address then shows as 10.1.2.3.
    EXPECT_EQ(r.out, "link | port | A: COM1 | B: TCP/IP\n"
                     "link | address | A: 1 | B: 10.1.2.3\n");
    const std::string c = path("c.mlb");
    {
        auto doc = std::make_unique<CCorvaneDoc>();
        doc->OnNewDocument();
        doc->controllerAddress = 7;
        doc->reservedWord = 2;
        ASSERT_TRUE(SaveDataFile(*doc, c).ok());
    }
    // A code difference is added to show that link lines come before code lines.
    ok({"set", c, "5", "131", "12"});
    r = run({"diff", a, c});
    EXPECT_EQ(r.exit, 1);
    // With the same port as A, address 7 shows as a plain number.
    EXPECT_EQ(r.out, "link | address | A: 1 | B: 7\n"
                     "link | reserved | A: 0 | B: 2\n"
                     "5 General Purpose | 131 Dynamic Display Timeout | A: (no value), level N/A | B: 12, level N/A\n");
}

TEST_F(Cli, ImportReadsJsonEscapesAsUnicodeCharacters)
{
    // \u00e9 is "é", byte 0x82 of code page 852, whichever way it is written.
    const std::string textFile = path("escaped.json");
    write(textFile, "[\n{\"directory\": 5, \"directoryName\": \"General Purpose\", \"code\": 121, \"description\": "
                    "\"121 Position ID\", \"value\": \"\\u00e9\u00e9\\u0041\\\"\\\\\", \"level\": null}\n]\n");
    const std::string file = newFile("a.mlb");
    EXPECT_EQ(said({"import", file, textFile}), "1 record(s) read, 1 code(s) changed.\n");
    EXPECT_EQ(StoredText(file, 5, 121), "\x82\x82" "A\"\\");
}

TEST_F(Cli, ImportAppliesAllOrNothingAndNamesTheFirstBadLine)
{
    const std::string file = newFile("a.mlb");
    // The file already holds a value, so an import that stops partway would show as a changed
    // file.
    ok({"set", file, "5", "131", "5"});
    const std::string before = read(file);
    const std::string header = "directory,directoryName,code,description,value,level\n";
    struct Case {
        const char* name;
        std::string text;
        const char* error;
    } cases[] = {
        {"csv", header + "5,General Purpose,131,x,12,\n5,General Purpose,131,x,100,\n",
         "line 3: Enter a number between 0 and 99."},
        {"csv with a field over two lines",
         header + "5,General Purpose,112,x,\"A\nB\",1\n9,Alarms,611,x,5,\n2,,201,x,11,\n",
         "line 2: The value of 112 Flow Rate Descriptor holds the control character LF (0x0A), which the "
         "controller cannot take; the text was not stored."},
        {"csv without header", "5,General Purpose,131,x,12,\n10,,737,x,25:00M,\n",
         "line 2: Must be valid time string of form HH:MMT where T=A (AM), P (PM) or M (Military)"},
        {"json", "[\n{\"directory\": 5, \"code\": 131, \"value\": \"12\"},\n{\"directory\": 5, \"code\": 131, \"value\": "
                 "\"100\"}\n]\n",
         "line 3: Enter a number between 0 and 99."},
        {"json by directory name", "[\n{\"directoryName\": \"Alarms\", \"code\": 611, \"value\": \"bits:16\"}\n]\n",
         "line 2: Alarm bits run from 0 to 15."},
        {"json level", "[\n{\"directory\": 5, \"code\": 131, \"value\": \"12\", \"level\": 7}\n]\n",
         "line 2: Enter a security level of 1, 2 or 3."},
        {"json unknown code", "[\n{\"directory\": 5, \"code\": 131, \"value\": \"12\"},\n\n{\"directory\": 9, "
                              "\"code\": 999, \"value\": \"1\"}\n]\n",
         "line 4: There is no program code 999 in the Alarms directory."},
        {"json broken", "[\n{\"directory\": 5, \"code\": 131, \"value\": \"12\"}\n{\"directory\": 5}\n]\n",
         "line 3: missing value separator"},
        {"json record not an object", "[\n{\"directory\": 5, \"code\": 131, \"value\": \"12\"},\n\n  7\n]\n",
         "line 4: expected \"{\" to open a record"},
        {"json value not a scalar", "[\n{\"directory\": 5, \"code\": 131, \"value\": [12]}\n]\n",
         "line 2: the field \"value\": expected a text in quotes, a number or null"},
        {"json character outside the code page", "[\n{\"directory\": 5, \"code\": 121, \"value\": \"\\u20ac\"}\n]\n",
         "line 2: The character \"\u20ac\" (U+20AC) is not in code page 852, the code page of the character set for "
         "text program codes; the text was not stored."},
        // Only the cleared state itself passes outside the editor's checks.
        {"csv near the cleared state", header + "7,,512,x,1,\n", "line 2: Enter a number between 50 and 90."},
        {"csv time not in its form", header + "10,,737,x,0,\n",
         "line 2: Must be valid time string of form HH:MMT where T=A (AM), P (PM) or M (Military)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string textFile = path("values.txt");
        write(textFile, c.text);
        CliRun r = run({"import", file, textFile});
        EXPECT_EQ(r.exit, 1);
        // The whole stderr must be the single error naming the first bad line.
        EXPECT_EQ(r.err, std::string(c.error) + "\n");
        // Earlier valid records in the same text are not applied either.
        EXPECT_EQ(read(file), before);
    }
}

TEST_F(Cli, DiffPrintsOneLinePerDifferingCode)
{
    const std::string a = newFile("a.mlb");
    const std::string b = newFile("b.mlb");
    // Both files get the same recipe value at level 2, so only the later change of level tells
    // them apart.
    for (const std::string& f : {a, b})
        ok({"set", f, "Recipe 3", "1", "1", "--level", "2"});
    ok({"set", a, "5", "131", "12"});
    ok({"set", b, "5", "131", "13"});
    ok({"set", b, "9", "611", "5", "--level", "1"});
    ok({"set", b, "Recipe 3", "1", "1", "--level", "3"}); // level only
    ok({"set", a, "5", "112", "AB"});
    ok({"set", b, "5", "112", "AB "}); // differs only in a trailing blank

    // A file compared with itself gives exit 0.
    EXPECT_EQ(run({"diff", a, a}).exit, 0);
    CliRun r = run({"diff", a, b});
    EXPECT_EQ(r.exit, 1);
    // Lines follow directory then code order; texts are quoted so the trailing blank is visible;
    // exit 1 marks differences.
    EXPECT_EQ(r.out, "5 General Purpose | 112 Flow Rate Descriptor | A: \"AB\", level N/A | B: \"AB \", level N/A\n"
                     "5 General Purpose | 131 Dynamic Display Timeout | A: 12, level N/A | B: 13, level N/A\n"
                     "9 Alarms | 611 Communications Alarm | A: (no value), level N/A | B: 005, level 1\n"
                     "14 Recipe 3 | 001 Recipe Used | A: 1 Yes, level 2 | B: 1 Yes, level 3\n");
}

TEST_F(Cli, ListPrintsTheListingLines)
{
    const std::string file = newFile("a.mlb");
    ok({"set", file, "9", "611", "5", "--level", "3"});
    ok({"set", file, "9", "612", "6", "--level", "1"});
    // Code and name padded to a column, value " 005", then blanks up to the level column.
    const std::string line611 = "611 Communications Alarm" + std::string(16, ' ') + " 005" + std::string(29, ' ');
    // Only 611 is listed: 612's level 1 is below --min-level 2; "alarms" matches the directory
    // regardless of case.
    EXPECT_EQ(ok({"list", file, "--dir", "alarms", "--levels", "--min-level", "2"}),
              "Alarms Directory\n\n" + line611 + "    3\n\n\n");

    std::vector<std::string> titles;
    // "Configuration" selects a group of four directories, each with its own title line.
    for (const std::string& line : Lines(ok({"list", file, "--dir", "Configuration"})))
        if (line.find(" Directory") != std::string::npos)
            titles.push_back(line);
    EXPECT_EQ(titles, (std::vector<std::string>{"Pulse Outputs Directory", "Digital Inputs Directory",
                                                "Digital Outputs Directory", "Analog Inputs Directory"}));
    // --levels adds a column, not lines.
    EXPECT_EQ(Lines(ok({"list", file})).size(), Lines(ok({"list", file, "--levels"})).size());

    // Here --min-level is given without --levels and the run is a usage error.
    CliRun bad = run({"list", file, "--min-level", "3"});
    EXPECT_EQ(bad.exit, 2);
    EXPECT_EQ(Lines(bad.err).size(), 1u);
}

} // namespace
} // namespace corvane
