// corvane-cli cards export and import --replace: a card list that imports
// back to the same cards, and an import that changes cards in place so that
// running it again changes nothing.

#include "support/clifixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::testing {
namespace {

class CliCardList : public CliFixture {
protected:
    CliCardList() : CliFixture("cards") {}
};

TEST_F(CliCardList, ExportThenImportIntoAnEmptyDatabaseGivesTheSameCards)
{
    ok({"new", "cards"});
    ok({"add", "cards", " 1a2b", "--pin", "42", "--field1", " lead", "--field2", "say \"hi\"", "--field3", "a;b"});
    ok({"add", "cards", "--facility", "7", "--card", "1001", "--field3", "trail "});
    // A record as long as the editor allows, with a PIN typed without zeros.
    ok({"add", "cards", "ABCDEF", "--pin", "7", "--field1", std::string(111, 'x')});
    const std::string csv = ok({"export", "cards"});
    EXPECT_EQ(csv, "ID,PIN,FIELD1,FIELD2,FIELD3\r\n"
                   "0030703E9,0,,,\"trail \"\r\n"
                   "1A2B,42,\" lead\",\"say \"\"hi\"\"\",a;b\r\n"
                   "ABCDEF,7," + std::string(111, 'x') + ",,\r\n");
    ok({"export", "cards", "-o", "list.csv"});
    EXPECT_EQ(bytes("list.csv"), csv);
    ok({"new", "copy"});
    EXPECT_EQ(said({"import", "copy", "list.csv"}), "3 card(s) added; 3 cards, 179 bytes.\n");
    EXPECT_EQ(bytes("copy"), bytes("cards"));
}

TEST_F(CliCardList, ImportReplaceChangesCardsInPlaceAndASecondRunChangesNothing)
{
    ok({"new", "cards"});
    ok({"add", "cards", "1A2B", "--pin", "1", "--field1", "old", "--field2", "kept"});
    ok({"add", "cards", "FF"});
    // Columns left out keep the card's values; IDs match whatever their case.
    write("list.csv", "ID,PIN,FIELD1\n1a2b,7,new\nFF,0,\nC0DE,5,added\n");
    struct Run {
        std::vector<std::string> args;
        const char* printed;
    };
    const Run runs[] = {
        {{"import", "cards", "list.csv", "--replace"}, "1 card(s) added, 1 updated, 1 unchanged; 3 cards, 49 bytes.\n"},
        {{"import", "cards", "list.csv", "--replace"}, "0 card(s) added, 0 updated, 3 unchanged; 3 cards, 49 bytes.\n"},
    };
    std::string after;
    for (const Run& r : runs) {
        EXPECT_EQ(said(r.args), r.printed);
        if (after.empty())
            after = bytes("cards");
        EXPECT_EQ(bytes("cards"), after);
    }
    EXPECT_EQ(after, "1A2B,new,kept,,0007\r\nC0DE,added,,,0005\r\nFF,,,,0000\r\n");

    // A refused row changes nothing; without --replace the same list adds.
    write("bad.csv", "ID,FIELD1\nFF,\"a,b\"\n");
    const CliRun refused = run({"import", "cards", "bad.csv", "--replace"});
    EXPECT_EQ(refused.exit, 1);
    EXPECT_EQ(Lines(refused.err),
              (std::vector<std::string>{
                  "bad.csv row 2: Field 1 cannot contain a comma: it separates the fields of the record",
                  "No cards changed: 1 row(s) refused."}));
    EXPECT_EQ(bytes("cards"), after);
    EXPECT_EQ(said({"import", "cards", "list.csv"}), "3 card(s) added; 6 cards, 94 bytes.\n");
}

} // namespace
} // namespace corvane::testing
