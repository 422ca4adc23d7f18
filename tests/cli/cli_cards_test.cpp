// corvane-cli cards: card databases edited with the editor's checks,
// imported from CSV, built and decoded, and moved to and from pellion-sim.

#include "carddb/carddatabase.h"
#include "carddb/cardimport.h"
#include "carddb/cardtransfer.h"
#include "common/cformat.h"

#include "support/clifixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::testing {
namespace {

class CliCards : public CliFixture {
protected:
    // CliFixture is given the group name "cards"; the argument lists below start at the subcommand
    // and the file names are taken relative to the fixture's working directory.
    CliCards() : CliFixture("cards") {}
};

TEST_F(CliCards, AddChecksAsTheEditorInItsOrderAndListShowsTheColumns)
{
    ok({"new", "cards"});
    // The ID is trimmed and upper-cased, and the record is written as ID,FIELD1,FIELD2,FIELD3,PIN
    // with the PIN padded to four digits: " 0af3" with PIN 42 becomes 0AF3,Gate 1,,x,0042.
    EXPECT_EQ(ok({"add", "cards", " 0af3", "--pin", "42", "--field1", "Gate 1", "--field3", "x"}),
              "0AF3,Gate 1,,x,0042\n");
    // A facility and card pair becomes the ID, whose last six hex digits are the facility then the
    // card: facility 7 with card 0 ends in 070000, and facility 1 with card 4096 ends in 011000.
    EXPECT_EQ(ok({"add", "cards", "--facility", "7", "--card", "0", "--pin", "1234"}), "003070000,,,,1234\n");
    EXPECT_EQ(ok({"add", "cards", "--facility", "1", "--card", "4096"}), "002011000,,,,0000\n");

    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Every case except the empty-key and facility/card cases uses the valid ID "1", so the option
    // under test is what gets refused, each with its editor message.
    const std::vector<Case> refused{
        {{"12G4"}, "Must be a valid hexadecimal string (characters 0-9, a-f only)"},
        {{"   "}, "Key field cannot be empty"},
        {{"1", "--pin", "10000"}, "Enter an integer between 0 and 9999."},
        {{"1", "--field2", "a,b"}, "Field 2 cannot contain a comma: it separates the fields of the record"},
        {{"1", "--field1", std::string(118, 'f')},
         "Record Too Long - Total length (ID + PIN + FIELDS 1 - 3) exceeds max record size."},
        {{"--facility", "256", "--card", "1"}, "Enter an integer between 0 and 255."},
        {{"--facility", "1", "--card", "65536"}, "Enter an integer between 0 and 65535."},
    };
    const std::string before = bytes("cards");
    // Every refused add must exit 1, print exactly the editor's message, and leave the card file
    // byte for byte as it was.
    for (const Case& c : refused) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args{"add", "cards"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun r = run(args);
        EXPECT_EQ(r.exit, 1);
        EXPECT_EQ(r.err, c.message + "\n");
        EXPECT_EQ(bytes("cards"), before);
    }
    // Only the three accepted adds are stored, sorted by ID rather than in the order they were
    // added, each ending in CRLF.
    EXPECT_EQ(bytes("cards"), "002011000,,,,0000\r\n003070000,,,,1234\r\n0AF3,Gate 1,,x,0042\r\n");
    // The summary is a message: the table alone is the result.
    const CliRun listed = run({"list", "cards"});
    // list prints, tab-separated, the ID, the card number, the PIN and the three fields; 0AF3,
    // typed as a plain ID, shows card 0.
    EXPECT_EQ(listed.out, "002011000\t4096\t0000\t\t\t\n"
                          "003070000\t0\t1234\t\t\t\n"
                          "0AF3\t0\t0042\tGate 1\t\tx\n");
    // The byte count is the record lengths 17, 17 and 19 plus one per card: 53 + 3 = 56.
    EXPECT_EQ(listed.err, "3 cards, 56 bytes\n");
    // The largest facility and card, 255 and 65535, give FF and FFFF as the last six digits.
    EXPECT_EQ(ok({"hid", "255", "65535"}), "002FFFFFF\n");
    EXPECT_EQ(run({"hid", "7", "x"}).err, "Enter an integer between 0 and 65535.\n");
    // Blanks around a number and a plus sign are taken; a minus is not, even for 0.
    EXPECT_EQ(ok({"hid", " +255", "65535 "}), "002FFFFFF\n");
    EXPECT_EQ(run({"hid", " -0", "1"}).err, "Enter an integer between 0 and 255.\n");
}

TEST_F(CliCards, TheThousandAndFirstCardIsRefused)
{
    std::string file;
    CDatabase db;
    // Fills a database to kMaxCards records with IDs 0000 upward, and writes them in the order the
    // database keeps them, so the file is one the tool reads as full.
    for (int i = 0; i < kMaxCards; ++i)
        db.InsertRecord(CFormat("%04X,,,,0000", i));
    for (const std::string& record : db.records())
        file += record + "\r\n";
    write("full", file);
    // One more add must fail with kCardCountMessage and leave the full file untouched.
    const CliRun r = run({"add", "full", "FFFFF"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, std::string(kCardCountMessage) + "\n");
    EXPECT_EQ(bytes("full"), file);
}

TEST_F(CliCards, EditMovesTheCardAndRemoveTakesItsRow)
{
    ok({"new", "cards"});
    for (const char* id : {"10", "20", "30"})
        ok({"add", "cards", id, "--field1", id});
    // Editing row 1 (ID 10) to ID 25 re-sorts it between 20 and 30, so edit prints its new row
    // number 2; FIELD1 keeps "10" and the PIN becomes 0009.
    EXPECT_EQ(ok({"edit", "cards", "1", "--id", "25", "--pin", "9"}), "2\t25,10,,,0009\n");
    EXPECT_EQ(bytes("cards"), "20,20,,,0000\r\n25,10,,,0009\r\n30,30,,,0000\r\n");
    // A negative PIN gets the same range message as one that is too large.
    const CliRun bad = run({"edit", "cards", "2", "--pin", "-1"});
    EXPECT_EQ(bad.exit, 1);
    EXPECT_EQ(bad.err, "Enter an integer between 0 and 9999.\n");
    ok({"remove", "cards", "3"});
    EXPECT_EQ(bytes("cards"), "20,20,,,0000\r\n25,10,,,0009\r\n");
    // Rows are 1-based; once two cards remain, row 3 is out of range and the message gives the
    // valid span.
    const CliRun past = run({"remove", "cards", "3"});
    EXPECT_EQ(past.exit, 1);
    EXPECT_EQ(past.err, "ROW 3: the database has 2 card(s); give 1 to 2.\n");
}

TEST_F(CliCards, ImportAddsAllOrNone)
{
    ok({"new", "cards"});
    ok({"add", "cards", "FF"});
    const std::string before = bytes("cards");
    // Rows count the header as row 1, so 12G4 is row 3 and the comma in "a,b" is row 4; row 2 is
    // valid, but nothing is added because other rows are refused.
    write("bad.csv", "ID,PIN,FIELD1\n0af3,1,ok\n12G4,2,x\n0b,3,\"a,b\"\n");
    const CliRun refused = run({"import", "cards", "bad.csv"});
    EXPECT_EQ(refused.exit, 1);
    EXPECT_EQ(Lines(refused.err),
              (std::vector<std::string>{
                  "bad.csv row 3: Must be a valid hexadecimal string (characters 0-9, a-f only)",
                  "bad.csv row 4: Field 1 cannot contain a comma: it separates the fields of the record",
                  "No cards added: 2 row(s) refused."}));
    EXPECT_EQ(bytes("cards"), before);

    // A long list of refusals shows the first twenty and a count.
    std::string many = "ID\n";
    for (int i = 0; i < 30; ++i)
        many += "zz\n";
    write("many.csv", many);
    const CliRun flood = run({"import", "cards", "many.csv"});
    const auto lines = Lines(flood.err);
    // Twenty listed refusals, the "... and 10 more" line and the summary make 22 lines; 30 rows
    // minus the 20 shown leaves 10.
    ASSERT_EQ(lines.size(), 22u) << flood.err;
    EXPECT_EQ(lines[20], "... and 10 more");
    EXPECT_EQ(lines[21], "No cards added: 30 row(s) refused.");

    // A list past the largest a database could take is refused before it is read.
    write("huge.csv", std::string(kLargestCardImport + 1, '\n'));
    // One byte over kLargestCardImport is refused on size alone, and the message names the limit.
    const CliRun huge = run({"import", "cards", "huge.csv"});
    EXPECT_EQ(huge.exit, 1);
    EXPECT_TRUE(Has(huge.err, "larger than 4194304 bytes")) << huge.err;

    // A list may give Facility and Card columns instead of ID, use CRLF line ends, and leave the
    // PIN blank, which stores 0000; facility 12 with card 40000 ends the ID in 0C9C40.
    write("good.csv", "Facility,Card,PIN,Field1\r\n7,0,1234,Gate\r\n12,40000,,\r\n");
    EXPECT_EQ(said({"import", "cards", "good.csv"}), "2 card(s) added; 3 cards, 51 bytes.\n");
    EXPECT_EQ(bytes("cards"), "0020C9C40,,,,0000\r\n003070000,Gate,,,1234\r\nFF,,,,0000\r\n");
}

TEST_F(CliCards, BuildAndDecodeAndDamagedFiles)
{
    ok({"new", "cards"});
    // An empty database builds nothing and exits 1.
    const CliRun empty = run({"build", "cards"});
    EXPECT_EQ(empty.exit, 1);
    EXPECT_EQ(empty.err, "No entries defined... nothing to download\n");
    ok({"add", "cards", "002070000", "--pin", "1234"});
    ok({"build", "cards"});
    CDatabase db;
    db.InsertRecord("002070000,,,,1234");
    // The image built in process for the same single record must equal what build wrote to
    // CARDDATA.CFG, and decoding that image must give back the card file byte for byte.
    const std::vector<std::uint8_t> image = BuildCardImage(db);
    ASSERT_EQ(image.size(), 23u);
    EXPECT_EQ(bytes("CARDDATA.CFG"), std::string(image.begin(), image.end()));
    ok({"decode", "CARDDATA.CFG", "-o", "back"});
    EXPECT_EQ(bytes("back"), bytes("cards"));

    // A record text without the image's end is refused, and decode writes no output file.
    write("cut.cfg", "002070000,,,,1234");
    const CliRun cut = run({"decode", "cut.cfg", "-o", "none"});
    EXPECT_EQ(cut.exit, 1);
    EXPECT_EQ(cut.err, std::string(kCardImageNoEndMessage) + "\n");
    EXPECT_FALSE(exists("none"));

    write("long", "A,,,,1\r\n" + std::string(260, 'B') + "\r\n");
    const CliRun longLine = run({"list", "long"});
    EXPECT_EQ(longLine.exit, 1);
    EXPECT_TRUE(Has(longLine.err, "Line 2 of the card file is longer than 259 characters.")) << longLine.err;
}

TEST_F(CliCards, UsageErrorsExitTwoAndHelpExitsZero)
{
    ok({"new", "a"});
    const std::vector<std::vector<std::string>> usage{
        {},
        {"bogus"},
        {"new"},
        {"add", "a"},
        {"add", "a", "1", "--facility", "1", "--card", "2"},
        {"add", "a", "--facility", "1"},
        {"add", "a", "1", "--colour", "red"},
        {"edit", "a"},
        {"remove", "a", "1", "2"},
        {"hid", "1"},
        {"decode", "x.cfg"},
        {"import", "a"},
        {"read", "site.mlb"},
        {"dump", "site.mlb"},
    };
    for (const auto& args : usage) {
        // Each malformed command line exits 2 with the cards usage text; the trace names the
        // subcommand and the number of arguments, since several entries share a subcommand.
        SCOPED_TRACE(args.empty() ? "(none)" : args[0] + " " + std::to_string(args.size()));
        const CliRun r = run(args);
        EXPECT_EQ(r.exit, 2) << r.err;
        EXPECT_TRUE(Has(r.err, "Usage: corvane-cli cards")) << r.err;
    }
    expectHelp({"new", "add", "edit", "remove", "hid", "list", "build", "decode", "import", "read", "dump"});
    EXPECT_TRUE(Has(run({"dump", "--help"}).out, "--access-code-file"));
    EXPECT_TRUE(Has(run({"--help"}).out, "corvane-cli cards import FILE LIST.csv"));
}

// Against pellion-sim's FTP side.
class CliCardsFtp : public CliSimFixture {
protected:
    CliCardsFtp() : CliSimFixture("cards") {}
};

TEST_F(CliCardsFtp, ReadsTheSimulatorsSampleThenDumpsAFullDatabaseAndReadsItBackWhole)
{
    // remote runs the command against the simulator; its sample database must list these four
    // cards.
    const CliRun sample = remote({"read", "unit.mlb", "-o", "sample"});
    ASSERT_EQ(sample.exit, 0) << sample.err;
    EXPECT_EQ(ok({"list", "sample"}), "0020C9C40\t40000\t4321\tSupervisor\t\tAll bays\n"
                                      "0030703E9\t1001\t1234\tDriver A. Lindqvist\tCarrier North\tBay 1\n"
                                      "0030703EA\t1002\t0000\tDriver B. Okafor\tCarrier North\t\n"
                                      "0AF3\t0\t0007\tService card\t\t\n");

    // A database at the size limit: 65536 bytes, a 65541-byte image.
    std::string file;
    CDatabase db;
    for (int i = 0; i < 585; ++i)
        db.InsertRecord(CFormat("%06X,", i) + std::string(97, 'x') + ",,,0000");
    db.InsertRecord("ABCDEF1,,,,0000");
    ASSERT_EQ(db.TotalBytes(), kLargestTotalBytes);
    for (const std::string& record : db.records())
        file += record + "\r\n";
    write("full", file);
    const CliRun dump = remote({"dump", "unit.mlb", "full"});
    ASSERT_EQ(dump.exit, 0) << dump.err;
    EXPECT_TRUE(Has(dump.err, "Database transfer to Pellion.net complete.")) << dump.err;
    // The image served after the dump is 65541 bytes, five more than the database total.
    EXPECT_EQ(served("CARDDATA.CFG").size(), 65541u);

    // Reading the full database back must give the same card file, so nothing at the limit is
    // lost.
    const CliRun back = remote({"read", "unit.mlb", "-o", "back"});
    ASSERT_EQ(back.exit, 0) << back.err;
    EXPECT_EQ(bytes("back"), file);

    // A refused access code: nothing read, nothing sent; an empty database is not sent.
    const CliRun refusedRead = remote({"read", "unit.mlb", "-o", "none"}, "wrong.txt");
    EXPECT_EQ(refusedRead.exit, 1);
    EXPECT_FALSE(exists("none"));
    ok({"new", "empty"});
    const CliRun empty = remote({"dump", "unit.mlb", "empty"});
    EXPECT_EQ(empty.exit, 1);
    EXPECT_TRUE(Has(empty.err, "No entries defined... nothing to download")) << empty.err;
    // One card is added so the next dump is refused for its access code rather than for being
    // empty; the served image keeps its 65541 bytes, so nothing was sent.
    ok({"add", "empty", "1"});
    const CliRun refusedDump = remote({"dump", "unit.mlb", "empty"}, "wrong.txt");
    EXPECT_EQ(refusedDump.exit, 1);
    EXPECT_EQ(served("CARDDATA.CFG").size(), 65541u);
}

} // namespace
} // namespace corvane::testing
