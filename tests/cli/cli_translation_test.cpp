// corvane-cli translation: translations edited as UTF-8, exchanged as CSV and
// PO, built and decoded, converted from older revisions, and moved to and from
// pellion-sim's FTP side.

#include "common/interaction.h"
#include "translation/translation.h"

#include "support/clifixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

class CliTranslation : public CliFixture {
protected:
    // Fixture bound to the translation group, so the tests name only the subcommand, such as
    // {"new", ...}.
    CliTranslation() : CliFixture("translation") {}
};

TEST_F(CliTranslation, TextsTravelAsUtf8AndAreStoredInTheCodePage)
{
    // Text and name are given as UTF-8, and get prints UTF-8 back. Index 4 was never set, so it
    // reads as an empty line.
    ok({"new", "ru.lgb", "--charset", "1", "--name", "Русский"});
    ok({"set", "ru.lgb", "3", "Нажмите SET"});
    EXPECT_EQ(ok({"get", "ru.lgb", "3"}), "Нажмите SET\n");
    EXPECT_EQ(ok({"get", "ru.lgb", "4"}), "\n");

    // The file holds code page 866 bytes.
    CTranslation doc;
    SilentInteraction quiet;
    ASSERT_TRUE(LoadTranslationFile(doc, path("ru.lgb"), quiet).ok());
    // Here the document is loaded directly: the stored text is single-byte code page data, with
    // the ASCII " SET" kept as is.
    EXPECT_EQ(doc.text(3), "\x8D\xA0\xA6\xAC\xA8\xE2\xA5 SET");
    EXPECT_EQ(doc.name(), "\x90\xe3\xe1\xe1\xaa\xa8\xa9");
    EXPECT_EQ(doc.characterSet(), 1);

    // Code page 852 has no Cyrillic: refused by name, the file unchanged.
    ok({"new", "de.lgb"});
    const std::string before = bytes("de.lgb");
    // A character the code page cannot hold fails the whole set with exit 1. The message names the
    // character and its code point, and the file bytes stay as they were.
    const CliRun refused = run({"set", "de.lgb", "3", "Über Ж"});
    EXPECT_EQ(refused.exit, 1);
    EXPECT_TRUE(Has(refused.err, "\"Ж\" (U+0416)")) << refused.err;
    EXPECT_EQ(bytes("de.lgb"), before);
    ok({"set", "de.lgb", "3", "SET-Taste drücken"});
    EXPECT_EQ(ok({"get", "de.lgb", "3"}), "SET-Taste drücken\n");
    // Going past the original's 8 characters only warns, with exit 0. The 256-character text that
    // follows is refused outright.
    const CliRun longer = run({"set", "de.lgb", "4", "Wird jetzt gedruckt"});
    EXPECT_EQ(longer.exit, 0);
    EXPECT_TRUE(Has(longer.err, "longer than its original (8 characters)")) << longer.err;
    EXPECT_EQ(run({"set", "de.lgb", "5", std::string(256, 'x')}).exit, 1);
}

TEST_F(CliTranslation, ExportThenImportKeepsEveryByteAndARefusedImportChangesNothing)
{
    ok({"new", "ru.lgb", "--charset", "1", "--name", "Тест"});
    ok({"set", "ru.lgb", "0", "пеллион"});
    // A quote, a comma and a backslash test the escaping of both CSV and PO on the round trip.
    ok({"set", "ru.lgb", "9", "quote \" comma, \\ and more"});
    // 1573 is the last index: import reports 1574 entries, and set with 1574 is a usage error
    // further down.
    ok({"set", "ru.lgb", "1573", "последний"});
    const std::string original = bytes("ru.lgb");
    for (const char* format : {"csv", "po"}) {
        SCOPED_TRACE(format);
        const std::string exported = ok({"export", "ru.lgb", "--format", format});
        const std::string name = std::string("texts.") + format;
        ok({"export", "ru.lgb", "-o", name}); // the format from the extension
        EXPECT_EQ(bytes(name), exported);
        // Two texts are changed before the import, so it must report exactly "2 texts changed" and
        // restore the original bytes.
        ok({"set", "ru.lgb", "0", "другое"});
        ok({"set", "ru.lgb", "9", ""});
        const CliRun imported = run({"import", "ru.lgb", name});
        EXPECT_EQ(imported.exit, 0) << imported.err;
        EXPECT_TRUE(Has(imported.err, "1574 entries read, 2 texts changed")) << imported.err;
        EXPECT_EQ(bytes("ru.lgb"), original);
    }
    // The PO entry uses the index as msgctxt and carries the original's length, 7 for "pellion",
    // as a max-length flag.
    EXPECT_TRUE(Has(bytes("texts.po"), "#, max-length:7\nmsgctxt \"0\"\nmsgid \"pellion\"\nmsgstr \"пеллион\"\n"));

    write("bad.csv", "index,original,translation\n2,\"pellion Ready\",\"готов\"\n4,\"Printing\",\"Drücken\"\n");
    const CliRun refused = run({"import", "ru.lgb", "bad.csv"});
    EXPECT_EQ(refused.exit, 1);
    EXPECT_TRUE(Has(refused.err, "bad.csv line 3, text 4: The character \"ü\" (U+00FC)")) << refused.err;
    EXPECT_TRUE(Has(refused.err, "Nothing was imported.")) << refused.err;
    EXPECT_EQ(bytes("ru.lgb"), original);
}

TEST_F(CliTranslation, BuildAndDecodeWithTheImageChecks)
{
    ok({"new", "empty.lgb"});
    // A document with no texts is refused before anything is written, so none.cfg must not exist.
    const CliRun empty = run({"build", "empty.lgb", "-o", "none.cfg"});
    EXPECT_EQ(empty.exit, 1);
    EXPECT_EQ(empty.err, "No entries defined... nothing to download\n");
    EXPECT_FALSE(exists("none.cfg"));

    ok({"new", "one.lgb"});
    ok({"set", "one.lgb", "5", "X"});
    ok({"build", "one.lgb"});
    const std::string image = bytes("LANGUAGE.CFG");
    // The image size for a single text is pinned exactly, and decode must turn the image back into
    // the same text.
    EXPECT_EQ(image.size(), 1612u);
    ok({"decode", "LANGUAGE.CFG", "-o", "back.lgb"});
    EXPECT_EQ(ok({"get", "back.lgb", "5"}), "X\n");

    // Cutting the image at three points gives three distinct corrupt codes. Replacing only its
    // last byte passes the size checks and fails on the CRC.
    const struct {
        std::string image;
        const char* message;
    } damaged[] = {
        {image.substr(0, 100), "Error processing returned translation... data appears corrupt (1)\n"},
        {image.substr(0, image.size() - 5), "Error processing returned translation... data appears corrupt (2)\n"},
        {image.substr(0, image.size() - 2), "Error processing returned translation... data appears corrupt (3)\n"},
        {image.substr(0, image.size() - 1) + "?", "CRC of returned translation does not match expected value.\n"},
    };
    for (const auto& d : damaged) {
        write("bad.cfg", d.image);
        const CliRun r = run({"decode", "bad.cfg", "-o", "bad.lgb"});
        EXPECT_EQ(r.exit, 1);
        EXPECT_EQ(r.err, d.message);
        EXPECT_FALSE(exists("bad.lgb"));
    }
}

TEST_F(CliTranslation, ConvertBacksUpAnOlderFileOnce)
{
    ok({"new", "old.lgb"});
    ok({"set", "old.lgb", "341", "moved"});
    // Mark it as written by revision 0.00.
    std::string file = bytes("old.lgb");
    // The float 0.00 is written as four little-endian bytes at offset 4, where the revision is
    // stored.
    const auto raw = std::bit_cast<std::uint32_t>(0.00f);
    for (int i = 0; i < 4; ++i)
        file[4 + static_cast<std::size_t>(i)] = static_cast<char>(raw >> (8 * i));
    write("old.lgb", file);

    const CliRun r = run({"convert", "old.lgb"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.err, "This file is from a previous revision. It will be updated now.\n"
                     "Original file backed up with extension .LXB\n");
    // The .LXB backup holds the file exactly as it was before conversion. The text set at 341 is
    // found at 340 afterwards.
    EXPECT_EQ(bytes("old.LXB"), file);
    EXPECT_EQ(ok({"get", "old.lgb", "340"}), "moved\n");

    // A second convert finds the file current and still exits 0, so the backup is made only once.
    const CliRun again = run({"convert", "old.lgb"});
    EXPECT_EQ(again.exit, 0);
    EXPECT_TRUE(Has(again.err, "already at the current revision")) << again.err;
}

TEST_F(CliTranslation, UsageErrorsAndHelp)
{
    ok({"new", "a.lgb"});
    const std::string before = bytes("a.lgb");
    // The list covers a missing subcommand, an unknown one, a charset of 2, the indexes 1574 and
    // -1, a missing text and an unknown format. After it, a.lgb must be unchanged and b.lgb must
    // not exist.
    const std::vector<std::vector<std::string>> usage = {
        {},
        {"frobnicate"},
        {"new"},
        {"new", "b.lgb", "--charset", "2"},
        {"set", "a.lgb", "1574", "x"},
        {"set", "a.lgb", "-1", "x"},
        {"set", "a.lgb", "2"},
        {"get", "a.lgb", "x"},
        {"export", "a.lgb"},
        {"export", "a.lgb", "--format", "xlsx"},
        {"import", "a.lgb", "texts.txt"},
        {"build", "a.lgb", "--frobnicate"},
        {"decode", "a.cfg"},
        {"convert"},
        {"read", "site.mlb"},
        {"dump", "site.mlb"},
    };
    expectUsageErrors(usage);
    EXPECT_EQ(bytes("a.lgb"), before);
    EXPECT_FALSE(exists("b.lgb"));

    expectHelp({"new", "set", "get", "export", "import", "build", "decode", "convert", "read", "dump"});
    EXPECT_TRUE(Has(run({"export", "--help"}).out, "max-length"));
    EXPECT_TRUE(Has(run({"dump", "--help"}).out, "--access-code-file"));
    // Group help, with no subcommand, exits 0 and lists each form, dump among them.
    const CliRun group = run({"--help"});
    EXPECT_EQ(group.exit, 0);
    EXPECT_TRUE(Has(group.out, "corvane-cli translation dump SITE.mlb FILE.LGB")) << group.out;

    const CliRun notOne = run({"get", "missing.lgb", "1"});
    EXPECT_EQ(notOne.exit, 1);
    EXPECT_TRUE(Has(notOne.err, "missing.lgb")) << notOne.err;
}

// Against pellion-sim's FTP side.
class CliTranslationFtp : public CliSimFixture {
protected:
    CliTranslationFtp() : CliSimFixture("translation") {}

    // Each test starts the simulator with options of its own.
    void SetUp() override { writeSiteFiles(); }

    // The bytes the simulator serves as LANGUAGE.CFG, compared with locally built images.
    std::string onServer() const { return served("LANGUAGE.CFG"); }
};

TEST_F(CliTranslationFtp, ReadsTheSampleDumpsAndReadsBack)
{
    startSim();
    const CliRun read = remote({"read", "unit.mlb", "-o", "sample.lgb"});
    ASSERT_EQ(read.exit, 0) << read.err;
    // The simulator's sample translation holds this text at index 3.
    EXPECT_EQ(ok({"get", "sample.lgb", "3"}), "SET-Taste drücken\n");

    ok({"new", "mine.lgb", "--name", "Mine"});
    ok({"set", "mine.lgb", "0", "Pellion Zwei"});
    ok({"set", "mine.lgb", "1573", "Ende"});
    const CliRun dump = remote({"dump", "unit.mlb", "mine.lgb"});
    ASSERT_EQ(dump.exit, 0) << dump.err;
    EXPECT_TRUE(Has(dump.err, "Translation transfer to Pellion.net complete.")) << dump.err;
    ok({"build", "mine.lgb", "-o", "expected.cfg"});
    // The dump must upload exactly what a local build of the same document produces.
    EXPECT_EQ(onServer(), bytes("expected.cfg"));
    EXPECT_FALSE(exists("LANGUAGE.CFG")); // built out of the way

    ASSERT_EQ(remote({"read", "unit.mlb", "-o", "back.lgb"}).exit, 0);
    // The read-back document is compared with the one sent through their CSV exports.
    EXPECT_EQ(ok({"export", "back.lgb", "--format", "csv"}), ok({"export", "mine.lgb", "--format", "csv"}));

    ok({"new", "empty.lgb"});
    const CliRun empty = remote({"dump", "unit.mlb", "empty.lgb"});
    EXPECT_EQ(empty.exit, 1);
    EXPECT_TRUE(Has(empty.err, "No entries defined... nothing to download")) << empty.err;
}

TEST_F(CliTranslationFtp, TheLongestTranslationADumpSendsIsReadBack)
{
    startSim();
    CTranslation doc;
    // Every text is filled to the maximum length, cycling A to Z so that neighbouring entries
    // differ. A shift on the way would show in the byte comparison at the end.
    for (int i = 0; i < kTranslatableTexts; ++i)
        ASSERT_TRUE(doc.setText(i, std::string(kMaxTranslationText, static_cast<char>('A' + i % 26))).completed());
    ASSERT_TRUE(SaveTranslationFile(doc, path("long.lgb")).ok());
    const CliRun dump = remote({"dump", "unit.mlb", "long.lgb"});
    ASSERT_EQ(dump.exit, 0) << dump.err;
    EXPECT_EQ(onServer().size(), kMaxTranslationImage); // far more than 65000 bytes
    const CliRun read = remote({"read", "unit.mlb", "-o", "back.lgb"});
    ASSERT_EQ(read.exit, 0) << read.err;
    EXPECT_EQ(bytes("back.lgb"), bytes("long.lgb"));
}

TEST_F(CliTranslationFtp, AControllerOfAnotherRevisionRefusesTheDump)
{
    startSim({"--crc", "BB1C1A88"}); // firmware revision 0.01
    const std::string sample = onServer();
    ok({"new", "mine.lgb"});
    ok({"set", "mine.lgb", "0", "Pellion"});
    const CliRun dump = remote({"dump", "unit.mlb", "mine.lgb"});
    EXPECT_EQ(dump.exit, 1);
    EXPECT_TRUE(Has(dump.err, "Translation read/dump requires Corvane and Pellion.net be the same type/revision."))
        << dump.err;
    // A refused dump leaves the served file as it was before.
    EXPECT_EQ(onServer(), sample);
    // A read does not ask.
    EXPECT_EQ(remote({"read", "unit.mlb", "-o", "sample.lgb"}).exit, 0);
}

} // namespace
} // namespace corvane::testing
