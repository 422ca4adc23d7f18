// The card database: record order and limits, the key and entry checks, HID
// encoding, the card file, the CARDDATA.CFG image and bulk import.

#include "carddb/carddatabase.h"
#include "carddb/cardimport.h"
#include "carddb/cardtransfer.h"
#include "transfer/controllerfile.h"
#include "common/atomicfile.h"
#include "common/cformat.h"
#include "common/crc32.h"
#include "device/devicefixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::testing {
namespace {

// Views the string's bytes as unsigned bytes without copying, so the span is valid only while the
// string it came from lives.
std::span<const std::uint8_t> Bytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Fields go in the order raw data, PIN, field 1, field 2, field 3, matching the CardEntry members
// read back later as rawData, pin and field3. The PIN defaults to "0", which the built record pads
// to "0000".
CardEntry Entry(std::string raw, std::string pin = "0", std::string f1 = {}, std::string f2 = {}, std::string f3 = {})
{
    return {std::move(raw), std::move(pin), std::move(f1), std::move(f2), std::move(f3)};
}

// A database of `n` distinct cards of the same length.
CDatabase Cards(int n, int fieldLength = 0)
{
    CDatabase db;
    // Each key is six upper-case hex digits, so byte order equals numeric order. A record is 14 +
    // fieldLength characters, for example 111 for fieldLength 97. InsertRecord enforces neither
    // the card count nor the size limit: 586 such records, 65632 bytes, go in below, which lets
    // tests build databases at or past the limits.
    for (int i = 0; i < n; ++i)
        db.InsertRecord(CFormat("%06X,", i) + std::string(static_cast<std::size_t>(fieldLength), 'x') + ",,,0000");
    return db;
}

TEST(CardDatabase, RecordsKeepByteOrderAndEqualOnesStayInArrivalOrder)
{
    CDatabase db;
    // InsertRecord returns the number of records after the insertion, not the new index: "A2"
    // sorts first yet returns 2.
    EXPECT_EQ(db.InsertRecord("B1,,,,0001"), 1);
    EXPECT_EQ(db.InsertRecord("A2,,,,0002"), 2);
    EXPECT_EQ(db.Record(0), "A2,,,,0002");
    // Byte order: digits before letters, upper case before lower, high bytes last.
    db.InsertRecord("\xe9,,,,0000");
    // The high byte 0xE9 must sort after 'a', so records compare as unsigned bytes.
    db.InsertRecord("a,,,,0000");
    db.InsertRecord("9,,,,0000");
    EXPECT_EQ(db.records(), (std::vector<std::string>{"9,,,,0000", "A2,,,,0002", "B1,,,,0001", "a,,,,0000",
                                                      "\xe9,,,,0000"}));
    // Each record costs its length plus one byte: two 10-character records give 22 and three
    // 9-character ones give 30, 52 in all.
    EXPECT_EQ(db.TotalBytes(), 2 * (10 + 1) + 3 * (9 + 1));

    // Two equal records both stay; the one inserted later comes after.
    CDatabase same;
    std::string first = "C,x,,,0001";
    same.InsertRecord(first);
    same.InsertRecord("C,w,,,0001");
    same.InsertRecord(first);
    EXPECT_EQ(same.records(), (std::vector<std::string>{"C,w,,,0001", first, first}));
    // RemoveRecord likewise returns the count left, and TotalBytes drops by 11 to 22.
    EXPECT_EQ(same.RemoveRecord(1), 2);
    EXPECT_EQ(same.TotalBytes(), 22);
}

TEST(CardDatabase, FieldsAndPin)
{
    const std::string record = "0AF3,  first , second,,0042";
    // Fields are split at commas and numbered from 0, the key being field 0 and the PIN field 4.
    EXPECT_EQ(Field(record, 0), "0AF3");
    EXPECT_EQ(Field(record, 1), "first "); // leading white space only
    EXPECT_EQ(Field(record, 2), "second");
    EXPECT_EQ(Field(record, 3), "");
    EXPECT_EQ(Field(record, 4), "0042");
    EXPECT_EQ(RecordPin(record), 42);
    // A field past the last comma reads as empty rather than failing, and RecordPin gives 0 when
    // field 4 is missing or not a number.
    EXPECT_EQ(Field("ABC,one", 3), "");
    EXPECT_EQ(RecordPin("ABC,,,,x1"), 0);
    EXPECT_EQ(RecordPin("ABC,one"), 0);
    // The key is read as HID data: "002011000" is facility 1, card 4096 (0x1000). The columns are
    // key, card number, PIN, then the three fields.
    EXPECT_EQ(CardColumns("002011000,a,b,c,1234"),
              (std::vector<std::string>{"002011000", "4096", "1234", "a", "b", "c"}));
}

TEST(CardDatabase, EditorChecksInOrderAndTheRecordBuilt)
{
    struct Case {
        const char* name;
        CardEntry entry;
        std::string refusal; // empty: accepted
        std::string record = {};
    };
    // One message serves every refused PIN, whether out of range, signed, not a number or empty.
    const std::string range = "Enter an integer between 0 and 9999.";
    // Accepted keys lose leading blanks and are upper-cased, the PIN is padded to four digits, and
    // the record is key, field 1, field 2, field 3 and PIN joined by commas.
    const Case cases[] = {
        {"leading blank, lower case", Entry(" 0af3", "1234"), "", "0AF3,,,,1234"},
        {"PIN padded", Entry("12AB", "7", "a b", "", "z"), "", "12AB,a b,,z,0007"},
        {"hex refused", Entry("12G4", "1"), kKeyNotHexMessage},
        {"trailing blank refused", Entry("12AB ", "1"), kKeyNotHexMessage},
        {"all blank", Entry("   ", "1"), kKeyEmptyMessage},
        {"empty", Entry("", "1"), kKeyEmptyMessage},
        {"PIN 10000", Entry("1", "10000"), range},
        {"PIN -1", Entry("1", "-1"), range},
        {"PIN not a number", Entry("1", "12a"), range},
        {"PIN empty", Entry("1", ""), range},
        // Length first: 119 characters pass, 120 are too long, even with a bad key.
        {"119 characters", Entry("1", "0", std::string(117, 'f')), "", "1," + std::string(117, 'f') + ",,,0000"},
        {"120 characters", Entry("G", "0", std::string(118, 'f')), kRecordTooLongMessage},
        {"comma in field 2", Entry("1", "0", "a", "b,c"),
         "Field 2 cannot contain a comma: it separates the fields of the record"},
        {"line break in field 3", Entry("1", "0", "", "", "x\ny"), "Field 3 cannot contain a line break"},
        {"NUL in field 2", Entry("1", "0", "", std::string("x\0y", 3), ""), "Field 2 cannot contain a NUL byte"},
        {"key before PIN", Entry("x", "99999"), kKeyNotHexMessage},
        {"PIN before comma", Entry("1", "x", "a,b"), range},
    };
    // The last two cases fix the order of the checks: the key is checked before the PIN, and the
    // PIN before the field contents.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Checked checked = CheckCardEntry(c.entry);
        EXPECT_EQ(checked.message, c.refusal);
        // BuildRecord is only compared for accepted entries; refused cases leave `record` empty.
        if (checked.ok()) {
            EXPECT_EQ(BuildRecord(c.entry), c.record);
        }
    }
    // The dialog shows a record's PIN as a number.
    const CardEntry back = EntryFromRecord("0AF3,a,b,c,0042");
    EXPECT_EQ(back.pin, "42");
    EXPECT_EQ(back.rawData, "0AF3");
    EXPECT_EQ(back.field3, "c");
}

TEST(CardDatabase, AddingStopsAtTheThousandthCardAndTheSizeLimit)
{
    // A record of 9 characters of raw data and PIN 1234 is 17 long and adds 18.
    CDatabase db;
    const CardChange added = AddCard(db, Entry("002070000", "1234"));
    ASSERT_TRUE(added.ok());
    EXPECT_EQ(db.Record(0), "002070000,,,,1234");
    EXPECT_EQ(db.TotalBytes(), 18);
    EXPECT_TRUE(db.isModified());

    CDatabase full = Cards(kMaxCards);
    const std::string before = full.Record(999);
    // With kMaxCards records present the add is refused, and the count and the last record stay as
    // they were.
    EXPECT_EQ(AddCard(full, Entry("ABC")).message, kCardCountMessage);
    EXPECT_EQ(full.Count(), kMaxCards);
    EXPECT_EQ(full.Record(999), before);

    // Records of 111 characters: 112 bytes each. 585 of them take 65520 bytes;
    // a card bringing totalBytes + its length to exactly 65535 goes in, one more byte does not.
    CDatabase big = Cards(585, 97);
    // 585 records of 112 bytes each: 585 × 112 = 65520.
    ASSERT_EQ(big.TotalBytes(), 65520);
    const CardEntry fits = Entry("ABCDEF1"); // "ABCDEF1,,,,0000": 15
    const CardEntry over = Entry("ABCDEF12");
    // "ABCDEF12,,,,0000" is 16 characters: 65520 + 16 = 65536 exceeds 65535, so it is refused and
    // the count stays 585.
    EXPECT_EQ(AddCard(big, over).message, kCardAddSizeMessage);
    EXPECT_EQ(big.Count(), 585);
    // "ABCDEF1,,,,0000" gives 65520 + 15 = 65535, which is allowed. The stored total then also
    // counts its extra byte, 65520 + 16 = 65536, which is kLargestTotalBytes.
    ASSERT_TRUE(AddCard(big, fits).ok());
    EXPECT_EQ(big.TotalBytes(), kLargestTotalBytes);

    // Changing checks totalBytes + the new length - the old one: at 65536 bytes
    // only a shorter record passes.
    CardEntry same = EntryFromRecord(big.Record(0));
    same.field1 = std::string(97, 'z');
    // 65536 + 111 - 111 = 65536 > 65535, so the change is refused even though the record does not
    // grow.
    EXPECT_EQ(ChangeCard(big, 0, same).message, kCardChangeSizeMessage);
    same.field1 = std::string(96, 'z');
    // 65536 + 110 - 111 = 65535 passes, leaving TotalBytes one below kLargestTotalBytes.
    EXPECT_TRUE(ChangeCard(big, 0, same).ok());
    EXPECT_EQ(big.TotalBytes(), kLargestTotalBytes - 1);
}

TEST(CardDatabase, AnEditThatMovesACardLeavesOneCopyInItsNewPlace)
{
    CDatabase db;
    for (const char* raw : {"10", "20", "30"})
        ASSERT_TRUE(AddCard(db, Entry(raw)).ok());
    // Clearing the flag first lets the check below see that ChangeCard itself set it.
    db.setModified(false);
    CardEntry moved = EntryFromRecord(db.Record(0));
    moved.rawData = "25";
    // ChangeCard replaces the record and re-sorts it, returning its new index in value: "25" lands
    // between "20" and "30" at index 1, with no copy left at index 0.
    const CardChange change = ChangeCard(db, 0, moved);
    ASSERT_TRUE(change.ok());
    EXPECT_EQ(change.value, 1);
    EXPECT_EQ(db.records(), (std::vector<std::string>{"20,,,,0000", "25,,,,0000", "30,,,,0000"}));
    EXPECT_TRUE(db.isModified());
    // A refused change leaves the record where it was.
    moved.rawData = "zz";
    // "zz" fails the hex check, so the record at index 1 is left as it was.
    EXPECT_FALSE(ChangeCard(db, 1, moved).ok());
    EXPECT_EQ(db.Record(1), "25,,,,0000");
}

TEST(CardDatabase, HidEncodingAndDecoding)
{
    struct Case {
        int facility;
        int card;
        const char* raw;
    };
    // Raw HID data is a three-character parity prefix, two hex digits of facility and four of
    // card. The prefix is "003" when the facility bits plus card bits 12-15 hold an odd number of
    // set bits, else "002". For example, 1 and 4096 have one bit each, two in all, giving "002".
    const Case cases[] = {
        {7, 0, "003070000"},      // 3 set bits: odd
        {1, 4096, "002011000"},   // 2 set bits: even
        {255, 65535, "002FFFFFF"}, // 12 set bits
        {0, 0, "002000000"},
        {128, 0x8FFF, "002808FFF"}, // bits 0-11 of the card do not count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        // Encoding then decoding each case must give back the facility, the card and the parity.
        EXPECT_EQ(EncodeHid(c.facility, c.card), c.raw);
        const HidCard hid = DecodeHid(c.raw);
        EXPECT_EQ(hid.facility, c.facility);
        EXPECT_EQ(hid.card, static_cast<std::uint32_t>(c.card));
        EXPECT_EQ(hid.parity, std::string_view(c.raw).substr(0, 3) == "003" ? 3 : 2);
    }
    // The first three characters are not read; short data decodes to zeros.
    EXPECT_EQ(DecodeHid("FFF070000").parity, 3);
    // Data too short to hold the facility digits gives all zeros, while "00207" has a facility but
    // no card digits, so its card is 0.
    const HidCard shortData = DecodeHid("1234");
    EXPECT_EQ(shortData.facility + shortData.parity + static_cast<int>(shortData.card), 0);
    EXPECT_EQ(DecodeHid("00207").facility, 7);
    EXPECT_EQ(DecodeHid("00207").card, 0u);
    // A card value too large for 32 bits saturates at 0xFFFFFFFF rather than wrapping.
    EXPECT_EQ(DecodeHid("002FF123456789ABCDEF").card, 0xFFFFFFFFu); // saturates
}

TEST(CardFile, SavedAsCrLfLinesAndReadBackInOrder)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("cards").toStdString();
    CDatabase db;
    db.InsertRecord("B1,b,,,0001");
    db.InsertRecord("A2,,,c,0002");
    // Marking the database modified shows that a successful save clears the flag.
    db.setModified();
    ASSERT_TRUE(SaveCardFile(db, path).ok());
    EXPECT_FALSE(db.isModified());
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Records go out in sorted order, each ended by CR LF, with nothing after the last one.
    EXPECT_EQ(f.readAll().toStdString(), "A2,,,c,0002\r\nB1,b,,,0001\r\n");

    CDatabase back;
    ASSERT_TRUE(LoadCardFile(back, path).ok());
    EXPECT_EQ(back.records(), db.records());
    EXPECT_EQ(back.TotalBytes(), db.TotalBytes());
    // A freshly loaded file counts as unmodified.
    EXPECT_FALSE(back.isModified());
}

TEST(CardFile, ReadingRules)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> records; // with `message` empty
        std::string message = {};
    };
    // 259 characters is the longest line accepted; one more is refused.
    const std::string line259(259, 'A');
    // A successful decode replaces the database's records, so "OLD" must be gone, even for empty
    // text. Lines may end in CR LF, LF or CR alone, and unsorted lines are sorted. An unterminated
    // last line is dropped, yet the length check still reaches it.
    const std::vector<Case> cases{
        {"blank lines skipped, unsorted lines sorted", "\r\n\r\nB,,,,0001\r\n\r\nA,,,,0002\r\n",
         {"A,,,,0002", "B,,,,0001"}},
        {"last line without line end ignored", "A,,,,0001\r\nB,,,,0002", {"A,,,,0001"}},
        {"lone LF and CR end lines too", "A,,,,1\nB,,,,2\rC,,,,3\r\n", {"A,,,,1", "B,,,,2", "C,,,,3"}},
        {"259 characters", line259 + "\r\n", {line259}},
        {"260 characters refused", "A,,,,1\r\n" + line259 + "B\r\n", {},
         "Line 2 of the card file is longer than 259 characters."},
        {"260 characters refused without line end", line259 + "B", {},
         "Line 1 of the card file is longer than 259 characters."},
        {"NUL refused", std::string("A,,,,1\r\nB\0,,,,2\r\n", 17), {}, "Line 2 of the card file holds a NUL byte: not a card file."},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDatabase db;
        db.InsertRecord("OLD,,,,0000");
        const FileResult r = DecodeCardFile(Bytes(c.text), db);
        if (c.message.empty()) {
            ASSERT_TRUE(r.ok()) << r.message;
            EXPECT_EQ(db.records(), c.records);
        } else {
            // A refused file reports BadFormat with a message naming the offending line.
            EXPECT_EQ(r.status, FileStatus::BadFormat);
            EXPECT_EQ(r.message, c.message);
            EXPECT_EQ(db.records(), std::vector<std::string>{"OLD,,,,0000"}); // untouched
        }
    }
}

TEST(CardFile, RecognisedByContent)
{
    // Each non-blank line must have exactly five fields: a hex key in either case, leading blanks
    // allowed, three fields, and a PIN of one to four digits. Empty text counts as a card file,
    // and an unterminated last line is accepted.
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"0AF3,a,b,c,1234\r\n\r\n002070000,,,,0000\r\n", true},
        {" 0af3,a,b,c,1\r\n", true},
        {"0AF3,a,b,c,1234", true},
        {"0AF3,a,b,c,1234\r\nnot a card\r\n", false},
        {"0AF3,a,b,c\r\n", false},
        {"0AF3,a,b,c,d,1234\r\n", false},
        {"0AG3,a,b,c,1234\r\n", false},
        {"0AF3,a,b,c,12345\r\n", false},
        {"0AF3,a,b,c,\r\n", false},
        {std::string("\x7F" "ELF\x02\x01", 6), false},
    };
    for (const auto& [text, card] : cases)
        EXPECT_EQ(LooksLikeCardFile(Bytes(text)), card) << text;

    QTemporaryDir dir;
    // A folder and a missing path both answer false rather than failing.
    EXPECT_FALSE(IsCardFile(dir.path().toStdString())); // a folder
    EXPECT_FALSE(IsCardFile(dir.filePath("none").toStdString()));
}

// ---- Image

TEST(CardImage, OneCardMakesTwentyThreeBytes)
{
    CDatabase db;
    ASSERT_TRUE(AddCard(db, Entry("002070000", "1234")).ok());
    const std::vector<std::uint8_t> image = BuildCardImage(db);
    // The image is 17 record bytes, a NUL ending the record, a second NUL ending the image and a
    // 4-byte CRC trailer: 17 + 2 + 4 = 23.
    ASSERT_EQ(image.size(), 23u);
    const std::string body = "002070000,,,,1234";
    std::vector<std::uint8_t> expected(body.begin(), body.end());
    expected.push_back(0);
    expected.push_back(0);
    appendCrcTrailer(expected);
    EXPECT_EQ(image, expected);

    // Building with progress gives the same bytes; with one card the bar's upper bound and its
    // step count are both 1.
    FakeProgress progress;
    const auto built = BuildCardImage(db, progress);
    ASSERT_TRUE(built.completed());
    EXPECT_EQ(built.value, image);
    EXPECT_EQ(progress.title, "Downloading Database...");
    EXPECT_EQ(progress.texts, std::vector<std::string>{"Sending..."});
    EXPECT_EQ(progress.upper, 1);
    EXPECT_EQ(progress.steps, 1);
}

TEST(CardImage, CancelStopsTheBuild)
{
    FakeProgress progress;
    // Cancelling from the progress turns the whole build into a cancelled outcome.
    progress.cancelAfter = 2;
    EXPECT_TRUE(BuildCardImage(Cards(5), progress).outcome.cancelled());
}

TEST(CardImage, AFullDatabaseReadsBackWithEveryCard)
{
    CDatabase db = Cards(585, 97);
    ASSERT_TRUE(AddCard(db, Entry("ABCDEF1")).ok());
    ASSERT_EQ(db.TotalBytes(), kLargestTotalBytes);
    // This is the largest database the dump accepts.
    EXPECT_TRUE(CheckCardDump(db).ok());
    const std::vector<std::uint8_t> image = BuildCardImage(db);
    // 65536 bytes of records and their NULs, one end byte and a 4-byte CRC make 65541.
    ASSERT_EQ(image.size(), kLargestCardImage);
    EXPECT_EQ(kLargestCardImage, 65541u);

    // Through the file a read leaves behind.
    QTemporaryDir dir;
    const std::string path = dir.filePath("read.tmp").toStdString();
    ASSERT_TRUE(WriteFileAtomic(path, image).ok());
    RecordingInteraction ui;
    FakeProgress progress;
    CDatabase back;
    const auto read = ReadImageFile(CardFile(), path, ui);
    ASSERT_TRUE(read.completed());
    // Decoding a read image marks the database modified, unlike loading a card file, and shows the
    // user nothing.
    ASSERT_TRUE(DecodeImage(CardFile(), read.value, back, ui, progress).completed());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(back.records(), db.records());
    EXPECT_EQ(back.TotalBytes(), db.TotalBytes());
    EXPECT_TRUE(back.isModified());
    EXPECT_EQ(progress.title, "Reading Database...");
}

TEST(CardImage, DumpRefusesWhatTheControllerCannotHold)
{
    // An empty database, one card too many and one byte too many are each refused with their own
    // message.
    EXPECT_EQ(CheckCardDump(CDatabase{}).message, kNoCardsMessage);
    CDatabase many = Cards(kMaxCards);
    EXPECT_TRUE(CheckCardDump(many).ok());
    many.InsertRecord("FFFFFFF,,,,0000");
    EXPECT_EQ(CheckCardDump(many).message, "The database holds 1001 cards... the controller takes at most 1000");
    // 586 × 112 = 65632 bytes, 97 over the limit.
    CDatabase big = Cards(586, 97);
    EXPECT_EQ(CheckCardDump(big).message,
              "The database holds 65632 bytes... maximum database size allowed (65535 bytes) is exceeded");
}

TEST(CardImage, DamagedImages)
{
    // Builds an image from raw bytes, with or without a CRC trailer. CardFile's check is
    // ImageCheck::None, so a missing or wrong trailer goes unnoticed.
    auto image = [](std::string body, bool crc) {
        std::vector<std::uint8_t> bytes(body.begin(), body.end());
        if (crc)
            appendCrcTrailer(bytes);
        return bytes;
    };
    // Two NUL-terminated records, then an empty one that ends the image.
    const std::string good = std::string("B,,,,0001\0A,,,,0002\0\0", 22);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::vector<std::string> records; // with `message` empty
        std::string message = {};
    };
    // One byte over the largest image, with an end marker early on, so only the size can make it
    // fail: the size is checked whatever the contents.
    std::vector<std::uint8_t> tooLong(kLargestCardImage + 1, 'A');
    tooLong[100] = 0;
    tooLong[101] = 0;
    // The largest size passes, and its first byte already ends the image.
    std::vector<std::uint8_t> longest(kLargestCardImage, 0);
    const std::vector<Case> cases{
        {"good, sorted on reading", image(good, true), {"A,,,,0002", "B,,,,0001"}},
        {"a wrong CRC is not checked", image(good, false), {"A,,,,0002", "B,,,,0001"}},
        {"bytes after the end byte", image(good + "junk", false), {"A,,,,0002", "B,,,,0001"}},
        {"only the end byte", image(std::string(1, '\0'), true), {}},
        {"65541 bytes of end bytes", longest, {}},
        {"empty", {}, {}, kCardImageNoEndMessage},
        {"cut inside a record", image("B,,,,0001", false), {}, kCardImageNoEndMessage},
        {"no end byte", image(std::string("B,,,,0001\0", 10), false), {}, kCardImageNoEndMessage},
        {"one byte too many", tooLong, {}, kCardImageTooLargeMessage},
        {"line break in a record", image(std::string("A\r\n,,,,1\0\0", 11), false), {},
         "Database image damaged... record 1 cannot be kept in a card file (a line break, or more than 259 "
         "characters)"},
        {"260-character record", image(std::string(260, 'A') + std::string(2, '\0'), true), {},
         "Database image damaged... record 1 cannot be kept in a card file (a line break, or more than 259 "
         "characters)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingInteraction ui;
        FakeProgress progress;
        CDatabase db;
        db.InsertRecord("OLD,,,,0000");
        // Whether parsing succeeds or fails, the old record is gone: on success only the image's
        // records remain, and on failure the database is empty. DecodeCardFile instead keeps old
        // records when it refuses a file.
        const Outcome parsed = ParseImageBytes(c.bytes, db, ui, progress);
        if (c.message.empty()) {
            ASSERT_TRUE(parsed.completed()) << parsed.message;
            EXPECT_EQ(db.records(), c.records);
            EXPECT_TRUE(ui.messages.empty());
        } else {
            EXPECT_TRUE(parsed.failed());
            // Each failure shows exactly one message through the interaction.
            EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message});
            EXPECT_EQ(db.Count(), 0);
        }
    }

    // A missing temporary file, and Cancel.
    RecordingInteraction ui;
    FakeProgress progress;
    CDatabase db;
    // A temporary file that cannot be opened fails with a message to the user rather than yielding
    // an empty image.
    EXPECT_TRUE(ReadImageFile(CardFile(), "/nonexistent/cards.tmp", ui).outcome.failed());
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Unable to open temporary database file"});
    // Cancelling at the first progress call makes even a good image come back cancelled.
    progress.cancelAfter = 0;
    EXPECT_TRUE(ParseImageBytes(image(good, true), db, ui, progress).cancelled());
}

TEST(CardImage, Words)
{
    const ControllerFile<CDatabase>& file = CardFile();
    EXPECT_EQ(file.remotePath(), "CONFIG/CARDDATA.CFG");
    // The read limit equals kLargestCardImage, so a full database still downloads whole.
    EXPECT_EQ(file.readLimit, 65541u);
    EXPECT_EQ(file.check, ImageCheck::None);
    EXPECT_EQ(TransferStatusText(file, "Connecting"), "database file transfer status: Connecting");
}

// ---- Bulk import

TEST(CardImport, AddsEveryRowOrNoneAndNamesEachRefusedRow)
{
    CDatabase db;
    db.InsertRecord("FF,,,,0000");
    db.setModified(false);
    // The header has a UTF-8 byte-order mark, mixed case and blanks around names, all accepted.
    // Quotes allow commas and doubled quotes inside a cell, an all-empty row is skipped, and row
    // numbers count the header as row 1.
    const std::string good = "\xEF\xBB\xBFid,Pin,FIELD1, field2 ,Field3\r\n"
                             " 0af3,42,Gate 1,\"Smith, J\",x\r\n"
                             ",,,,\r\n"
                             "12ab,,,,\n"
                             "\"00\"\"1\",1,,,";
    // The import is all or nothing: rows 2 and 5 are refused, so the valid row 4 is not added
    // either and the database stays unmodified.
    CardImport refused = ImportCards(db, good);
    // "Smith, J" holds a comma; 00"1 is not hexadecimal.
    ASSERT_EQ(refused.problems.size(), 2u);
    EXPECT_EQ(CardImportProblemText(refused.problems[0]),
              "row 2: Field 2 cannot contain a comma: it separates the fields of the record");
    EXPECT_EQ(CardImportProblemText(refused.problems[1]), "row 5: " + std::string(kKeyNotHexMessage));
    EXPECT_EQ(db.records(), std::vector<std::string>{"FF,,,,0000"});
    EXPECT_FALSE(db.isModified());

    // Semicolons work as separators too, and FACILITY and CARD are HID-encoded: 7 and 0 give
    // "003070000", and 255 and 65535 give "002FFFFFF". An empty PIN becomes 0000.
    const std::string fixed = "FACILITY;CARD;PIN;FIELD3\n"
                              "7;0;1234;lobby\n"
                              "255;65535;;\n";
    const CardImport done = ImportCards(db, fixed);
    ASSERT_TRUE(done.ok()) << CardImportProblemText(done.problems.front());
    // Imported rows are merged in byte order with the existing "FF" record.
    EXPECT_EQ(db.records(), (std::vector<std::string>{"002FFFFFF,,,,0000", "003070000,,,lobby,1234", "FF,,,,0000"}));
    EXPECT_TRUE(db.isModified());
}

TEST(CardImport, HeaderAndRowProblems)
{
    struct Case {
        const char* name;
        std::string csv;
        std::vector<std::string> problems;
    };
    const std::string longField(118, 'f');
    // FACILITY takes 0 to 255 and CARD 0 to 65535, and a non-number fails with CARD's range
    // message. A quoted cell may span lines and then fails the line-break check. An open quote is
    // reported on the row where it starts. Empty cells beyond the header's columns are allowed,
    // while a filled one is not.
    const std::vector<Case> cases{
        {"empty", "", {"row 1: no header row (ID or FACILITY and CARD, PIN, FIELD1, FIELD2, FIELD3)"}},
        {"unknown column", "ID,NAME\n1,x\n", {"row 1: unknown column \"NAME\""}},
        {"twice", "ID,PIN,pin\n", {"row 1: column PIN appears twice"}},
        {"both", "ID,FACILITY,CARD\n", {"row 1: give the ID column or FACILITY and CARD, not both"}},
        {"card without facility", "CARD,PIN\n", {"row 1: the ID column, or the FACILITY and CARD columns, are missing"}},
        {"open quote", "ID\n1\n\"2\n3\n", {"row 3: a quoted cell has no closing quote"}},
        {"ranges",
         "FACILITY,CARD,PIN\n256,1,1\n1,65536,1\n1,x,1\n1,1,10000\n",
         {"row 2: FACILITY: Enter an integer between 0 and 255.", "row 3: CARD: Enter an integer between 0 and 65535.",
          "row 4: CARD: Enter an integer between 0 and 65535.", "row 5: Enter an integer between 0 and 9999."}},
        {"too long, extra cells, line break", "ID,FIELD1\n1," + longField + "\n2,a,b\n3,\"a\nb\"\n4,ok,,\n",
         {"row 2: " + std::string(kRecordTooLongMessage), "row 3: more cells than the header row names",
          "row 4: Field 1 cannot contain a line break"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDatabase db;
        const CardImport r = ImportCards(db, c.csv);
        std::vector<std::string> texts;
        for (const Checked& p : r.problems)
            texts.push_back(CardImportProblemText(p));
        EXPECT_EQ(texts, c.problems);
        // No case, however many problems it reports, adds a record.
        EXPECT_EQ(db.Count(), 0);
    }
}

TEST(CardImport, NumberCellsAreWholeNumbersWithBlanksAndAPlusAllowed)
{
    struct Case {
        std::string facility;
        bool taken;
    };
    // Blanks around the number, a plus sign, quotes and leading zeros are taken. Any minus sign,
    // even on zero, a fraction, hex, inner blanks, an empty cell or a blank after the plus are
    // refused.
    const Case cases[] = {{"7", true},     {" 7\t", true}, {"+7", true},  {"\"+7 \"", true}, {"007", true},
                          {"-0", false},   {"-7", false},  {"7x", false}, {"7.0", false},   {"0x7", false},
                          {"7 7", false},  {"", false},    {"+ 7", false}};
    for (const Case& c : cases) {
        CDatabase db;
        // CheckCardImport reports the records it would add; facility 7 and card 8 give
        // "003070008".
        const CardImport r = CheckCardImport(db, "FACILITY,CARD\n" + c.facility + ",8\n");
        EXPECT_EQ(r.ok(), c.taken) << c.facility;
        if (c.taken) {
            EXPECT_EQ(r.records, std::vector<std::string>{"003070008,,,,0000"}) << c.facility;
        }
    }
}

TEST(CardImport, LimitsCountTheRowsBefore)
{
    // 998 cards leave room for two: rows 2 and 3 are taken and rows 4 and 5 are refused, so each
    // row's limit check counts the rows accepted before it.
    CDatabase db = Cards(998);
    std::string csv = "ID\n";
    for (int i = 0; i < 4; ++i)
        csv += CFormat("A%d\n", i);
    const CardImport r = CheckCardImport(db, csv);
    ASSERT_EQ(r.problems.size(), 2u);
    EXPECT_EQ(CardImportProblemText(r.problems[0]), "row 4: " + std::string(kCardCountMessage));
    EXPECT_EQ(r.problems[1].line, 5);
    EXPECT_EQ(r.records.size(), 2u);

    // 65520 + 15 = 65535 fits alone, but row 2's "B,,,,0000" first adds 10 bytes. Row 3 then
    // reaches 65530 + 15 = 65545 and is refused.
    CDatabase big = Cards(585, 97); // 15 bytes left
    const std::string fits(7, 'A'); // a 15-character record
    EXPECT_TRUE(CheckCardImport(big, "ID\n" + fits + "\n").ok());
    const CardImport over = CheckCardImport(big, "ID\nB\n" + fits + "\n");
    ASSERT_EQ(over.problems.size(), 1u);
    EXPECT_EQ(CardImportProblemText(over.problems[0]), "row 3: " + std::string(kCardAddSizeMessage));
}

} // namespace
} // namespace corvane::testing
