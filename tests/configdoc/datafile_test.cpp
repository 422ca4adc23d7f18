/*
 * Checks reading and writing of the data file. EncodeDataFile and DecodeDataFile turn a
 * CCorvaneDoc into bytes and back: a file header, four int32 settings words, one record per stored
 * code, and the end marker 53713. LoadDataFile and SaveDataFile add the disk and the document's
 * DocumentLink hooks around them. Decoding warns through the interaction object about files of
 * other revisions and fills a LoadReport with counts of stored, skipped, converted, dropped and
 * out-of-range records. HandWrittenFile builds files that the encoder itself would not write.
 */
#include "configdoc/datafile.h"

#include "common/atomicfile.h"
#include "common/bytes.h"
#include "configdoc/corvanedoc.h"
#include "configdoc/fileheader.h"
#include "configdoc/valueedit.h"
#include "configdoc/archive.h"
#include "support/fakeinteraction.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cmath>
#include <cstring>
#include <limits>
#include <sys/resource.h>

namespace corvane {
namespace {

using testing::FakeInteraction;

// A failed read is recorded as a test failure, and whatever bytes were read, possibly none, are
// returned.
std::vector<std::uint8_t> Fixture(const char* name)
{
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(ReadWholeFile(std::string(CORVANE_FIXTURES) + "/datafile/" + name, bytes).ok()) << name;
    return bytes;
}

// The little-endian int32 starting at byte offset at.
std::int32_t Int32At(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return LoadLE<std::int32_t>(std::span<const std::uint8_t>(bytes).subspan(at, 4));
}

// Gives every program code a value and a level, varied by position.
void FillEveryCode(CCorvaneDoc& doc)
{
    // n counts from 1 in chain order and varies each code's value and level.
    int n = 0;
    for (DBParam& p : doc.chain().all()) {
        ++n;
        const DBEntry& e = p.entry();
        std::string text;
        // Text fills the code to its maximum length with one letter. An option code gets n %
        // (maximum + 1), which is always a valid option. Any other number gets minimum plus
        // (maximum - minimum) times (n % 7) / 7, e.g. n = 10 on 0..100 gives 42.857.
        if (e.type == ValueType::Text)
            text = std::string(static_cast<std::size_t>(e.maximum), static_cast<char>('A' + n % 26));
        else if (e.hasOptions())
            text = std::to_string(n % (static_cast<int>(e.maximum) + 1));
        else
            text = std::to_string(e.minimum + (e.maximum - e.minimum) * ((n % 7) / 7.0));
        // The level is 1 + n % 3, so it is always 1, 2 or 3.
        doc.setValue(p, text, 1 + n % 3);
    }
}

// A link that records what the document asks of it.
class RecordingLink : public DocumentLink {
public:
    explicit RecordingLink(std::vector<std::string>& calls) : calls_(calls) {}
    // The test sets linkState to steer what a save does; state() reports it.
    ConnectionState linkState = ConnectionState::Offline;

    ConnectionState state() const override { return linkState; }
    ComProtocol* protocol() const override { return nullptr; }
    // Records the COM port at the moment of contact, so the log shows which port the document
    // held.
    void contact(CCorvaneDoc& doc) override { calls_.push_back("contact " + std::to_string(doc.commPort)); }
    void logOffAfterSave(CCorvaneDoc&) override { calls_.push_back("LO"); }
    void releaseProtocol() override { calls_.push_back("release"); }

private:
    std::vector<std::string>& calls_;
};

TEST(DataFile, NewDocumentSavesHeaderSettingsAndEndMarkerOnly)
{
    CCorvaneDoc doc;
    doc.OnNewDocument();
    const auto bytes = EncodeDataFile(doc);
    // 114 bytes: 94 bytes of header, four int32 settings words from 94 to 109, and the end marker
    // at 110.
    ASSERT_EQ(bytes.size(), 114u);
    EXPECT_EQ(Int32At(bytes, 0), 31034);
    EXPECT_EQ(LoadLE<float>(std::span<const std::uint8_t>(bytes).subspan(4, 4)), 0.03f);
    EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[8]), "Corvane for Pellion.net");
    EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[51]), "Pellion.net Configuration File");
    // From offset 94: COM port 1, controller address 1, two zero words and the end marker, in the
    // order HandWrittenFile writes them.
    const std::int32_t tail[] = {1, 1, 0, 0, 53713};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(Int32At(bytes, 94 + 4 * i), tail[i]) << i;
}

TEST(DataFile, TextValueTakesATwentyFiveByteBlock)
{
    CCorvaneDoc doc;
    DBParam* name = doc.chain().find(12, 2); // Recipe 1, 002 Recipe Name
    ASSERT_NE(name, nullptr);
    // The level given with the value is stored in the record's level byte.
    doc.setValue(*name, "ABC", 2);
    const auto bytes = EncodeDataFile(doc);
    // One text record adds four int32 fields (16 bytes), a type byte, a level byte and a 25-byte
    // value block.
    ASSERT_EQ(bytes.size(), 114u + 16u + 2u + 25u);
    // Records start at 110, where an empty file's end marker would be.
    EXPECT_EQ(Int32At(bytes, 110), 12); // directory
    EXPECT_EQ(Int32At(bytes, 114), 2);  // code
    EXPECT_EQ(Int32At(bytes, 118), 0);  // instance
    EXPECT_EQ(Int32At(bytes, 122), 4);  // codes in the directory
    EXPECT_EQ(bytes[126], 0);           // type: text
    EXPECT_EQ(bytes[127], 2);           // level
    const std::vector<std::uint8_t> value(bytes.begin() + 128, bytes.begin() + 153);
    std::vector<std::uint8_t> expected(25, 0);
    expected[0] = 'A', expected[1] = 'B', expected[2] = 'C';
    // Text shorter than the block is padded with zeros to 25 bytes.
    EXPECT_EQ(value, expected);
    EXPECT_EQ(Int32At(bytes, 153), 53713);
}

TEST(DataFile, EveryCodeRoundTripsWithItsLevel)
{
    CCorvaneDoc original;
    FillEveryCode(original);
    // These differ from a new document's values, so any settings word that is not stored would
    // show.
    original.commPort = 0;
    original.controllerAddress = 0xC0A80001;
    original.reservedWord = -42;
    const auto bytes = EncodeDataFile(original);

    CCorvaneDoc loaded;
    FakeInteraction interaction;
    LoadReport report;
    ASSERT_TRUE(DecodeDataFile(bytes, loaded, interaction, &report).ok());
    EXPECT_TRUE(interaction.messages.empty());
    EXPECT_EQ(report.recordsStored, 319);
    EXPECT_EQ(loaded.commPort, 0);
    EXPECT_EQ(loaded.controllerAddress, 0xC0A80001u);
    EXPECT_EQ(loaded.reservedWord, -42);
    EXPECT_EQ(loaded.images().configuration, original.images().configuration);
    EXPECT_EQ(loaded.images().runData, original.images().runData);
    EXPECT_EQ(loaded.valueCount(), 319);
    // Encoding the loaded document gives the same bytes, so decoding drops nothing that the
    // encoder writes.
    EXPECT_EQ(EncodeDataFile(loaded), bytes);
}

TEST(DataFile, SecondMeterRecordLeavesTheFirstMeterAlone)
{
    CCorvaneDoc doc;
    FakeInteraction interaction;
    ASSERT_TRUE(DecodeDataFile(Fixture("revision-0.02.mlb"), doc, interaction).ok());
    // Directories 7 and 8 both have a code 301, and the file's record must land only in directory
    // 8.
    const DBParam* wild = doc.chain().find(8, 301);
    const DBParam* blend = doc.chain().find(7, 301);
    EXPECT_TRUE(wild->hasValue());
    EXPECT_FALSE(blend->hasValue());
    EXPECT_EQ(doc.valueText(*wild), "1234.500");
    // A code without a value still shows zero in its own format.
    EXPECT_EQ(doc.valueText(*blend), "0000.000");
    EXPECT_EQ(doc.securityLevel(*wild), 2);
    EXPECT_EQ(doc.commPort, 2);
    EXPECT_EQ(doc.controllerAddress, 7u);
}

TEST(DataFile, RevisionMessagesThenANormalLoad)
{
    {
        CCorvaneDoc doc;
        FakeInteraction interaction;
        ASSERT_TRUE(DecodeDataFile(Fixture("revision-0.02.mlb"), doc, interaction).ok());
        ASSERT_EQ(interaction.messages.size(), 1u);
        EXPECT_EQ(interaction.messages[0].text,
                  "This file was last saved with Corvane Revision 0.02\nProgram codes added after Revision 0.02 "
                  "will not yet have values programmed.");
        // The 0.02 fixture holds two values; codes added later stay without values.
        EXPECT_EQ(doc.valueCount(), 2);
    }
    {
        CCorvaneDoc doc;
        FakeInteraction interaction;
        LoadReport report;
        ASSERT_TRUE(DecodeDataFile(Fixture("revision-0.04.mlb"), doc, interaction, &report).ok());
        ASSERT_EQ(interaction.messages.size(), 1u);
        EXPECT_EQ(interaction.messages[0].text,
                  "This file was created with a newer revision Corvane (Rev0.04). Not all data will be "
                  "loaded.\nWarning: Saving the file from this Corvane (rev 0.03) may result in data loss.");
        // The unknown code, the code of a later directory and directory 30 are skipped.
        EXPECT_EQ(report.recordsSkipped, 3);
        EXPECT_EQ(doc.valueCount(), 1);
        EXPECT_FALSE(doc.chain().find(2, 201)->hasValue());
        EXPECT_EQ(doc.valueText(*doc.chain().find(10, 705)), "030");
        EXPECT_EQ(doc.reservedWord, 99);
        // The COM port of 0 comes from the file.
        EXPECT_EQ(doc.commPort, 0);
    }
}

TEST(DataFile, RecordsOfAnotherTypeAreConvertedOrDropped)
{
    CCorvaneDoc doc;
    FakeInteraction interaction;
    LoadReport report;
    ASSERT_TRUE(DecodeDataFile(Fixture("mixed-types.mlb"), doc, interaction, &report).ok());
    // Two numeric records of another type are converted: 30.7 for a uint16 code shows "030", so
    // the fraction is dropped, not rounded to 31. Two records mixing text and numbers are dropped.
    EXPECT_EQ(report.recordsConverted, 2);
    EXPECT_EQ(report.recordsDropped, 2);
    EXPECT_EQ(doc.valueText(*doc.chain().find(10, 705)), "030"); // float 30.7 into uint16
    EXPECT_EQ(doc.securityLevel(*doc.chain().find(10, 705)), 2);
    EXPECT_EQ(doc.valueText(*doc.chain().find(4, 402)), "05.00"); // uint8 5 into float
    EXPECT_FALSE(doc.chain().find(10, 711)->hasValue());          // text for a number: dropped
    // A dropped record leaves the level at 0 as well as leaving no value.
    EXPECT_EQ(doc.securityLevel(*doc.chain().find(10, 711)), 0);
    EXPECT_FALSE(doc.chain().find(5, 112)->hasValue()); // number for a text: dropped
}

// The first code of the chain that `match` accepts.
template <class Match> DBParam& FirstCode(CCorvaneDoc& doc, Match match)
{
    for (DBParam& p : doc.chain().all())
        if (match(p))
            return p;
    // On no match, the failure is recorded and the chain's first code is returned, so the caller
    // still gets a reference.
    ADD_FAILURE() << "no such code";
    return doc.chain().all().front();
}

// A data file written by hand: a header of `revision`, COM `commPort`, and
// one record per (code, type, level, value bytes).
struct HandRecord {
    const DBParam* code;
    ValueType type;
    std::uint8_t level;
    std::vector<std::uint8_t> value;
};
// Writes the settings words, the records and the end marker in the layout the encoder uses, but
// lets each record claim any type, level and value bytes. The directory word is rangeRow() plus
// instance(). Value bytes go in with no length, so their size has to match the claimed type for
// the reader to step over them.
std::vector<std::uint8_t> HandWrittenFile(float revision, std::int32_t commPort, const std::vector<HandRecord>& records)
{
    ArchiveWriter out;
    CFileHeader header;
    header.fileTypeId = kDataFileTypeId;
    header.revision = revision;
    header.product = kDataFileProduct;
    header.notice = kDataFileNotice;
    header.write(out);
    out.writeInt32(commPort);
    // Controller address 1 and two zero words, as in a new document's file.
    out.writeUInt32(1);
    out.writeInt32(0);
    out.writeInt32(0);
    for (const HandRecord& r : records) {
        out.writeInt32(r.code->rangeRow() + r.code->instance());
        out.writeInt32(r.code->codeNumber());
        out.writeInt32(r.code->instance());
        out.writeInt32(r.code->count());
        out.writeUInt8(static_cast<std::uint8_t>(r.type));
        out.writeUInt8(r.level);
        out.writeBlock(r.value.data(), r.value.size());
    }
    out.writeInt32(kDataFileEndMarker);
    return out.take();
}

// value's bytes in little-endian order, sizeof value of them.
template <class T> std::vector<std::uint8_t> LE(T value)
{
    std::vector<std::uint8_t> bytes(sizeof value);
    StoreLE(std::span<std::uint8_t>(bytes), value);
    return bytes;
}

TEST(DataFile, ValuesNoEditorAcceptsAreKeptAndCounted)
{
    CCorvaneDoc doc;
    // A plain uint16 code with a level, to carry level 255.
    DBParam& leveled = FirstCode(doc, [](const DBParam& p) {
        return p.hasSecurityLevel() && p.entry().type == ValueType::UInt16 && !p.entry().hasOptions();
    });
    // A second float code with a level, which is given a NaN.
    DBParam& real = FirstCode(doc, [&](const DBParam& p) {
        return p.entry().type == ValueType::Float32 && p.hasSecurityLevel() && &p != &leveled;
    });
    DBParam& other = FirstCode(doc, [&](const DBParam& p) {
        // A float code of another entry, which is given minus infinity.
        return p.entry().type == ValueType::Float32 && &p.entry() != &real.entry();
    });
    // A one-byte list code with a maximum below 100, so 1e300 converted into it exceeds the
    // maximum.
    DBParam& list = FirstCode(doc, [](const DBParam& p) {
        return ChooseEditor(p.entry()) == EditorKind::List && ScalarWidth(p.entry().type) == 1 &&
               p.entry().maximum < 100;
    });
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The revision itself is NaN and the COM port is -5.
    const auto bytes = HandWrittenFile(nan, -5,
                                       {{&leveled, ValueType::UInt16, 255, LE<std::uint16_t>(1)},
                                        {&real, ValueType::Float32, 1, LE(nan)},
                                        {&other, ValueType::Float32, 0, LE(-std::numeric_limits<float>::infinity())},
                                        {&list, ValueType::Float64, 0, LE(1e300)}});
    FakeInteraction interaction;
    LoadReport report;
    ASSERT_TRUE(DecodeDataFile(bytes, doc, interaction, &report).ok());
    // An unknown revision, NaN included, gets the revision message.
    ASSERT_EQ(interaction.messages.size(), 1u);
    EXPECT_EQ(interaction.messages[0].text.rfind("This file was created with a newer revision Corvane (Rev", 0), 0u);
    // Level 255, NaN, -inf, 1e300 in a one-byte list code, COM -5.
    EXPECT_EQ(report.valuesOutOfRange, 5);
    // The counted values are kept as stored and reported together in one message.
    EXPECT_EQ(OutOfRangeMessage(report),
              "5 values in this file are out of range. They are kept as stored; check them before dumping.");
    EXPECT_EQ(doc.securityLevel(leveled), 255);
    EXPECT_TRUE(std::isnan(LoadLE<float>(real.ValueAddress(doc.images()))));
    EXPECT_EQ(LoadLE<float>(other.ValueAddress(doc.images())), -std::numeric_limits<float>::infinity());
    // The byte stored for the list code exceeds its maximum.
    EXPECT_GT(list.ValueAddress(doc.images())[0], list.entry().maximum);
    EXPECT_EQ(doc.commPort, -5);

    // A file an editor could have written counts nothing.
    CCorvaneDoc filled;
    FillEveryCode(filled);
    CCorvaneDoc loaded;
    FakeInteraction quiet;
    LoadReport clean;
    // Round-trips FillEveryCode output, whose values all lie in range.
    ASSERT_TRUE(DecodeDataFile(EncodeDataFile(filled), loaded, quiet, &clean).ok());
    EXPECT_EQ(clean.valuesOutOfRange, 0);
    EXPECT_EQ(OutOfRangeMessage(clean), "");
}

TEST(DataFile, DamagedFilesAreUnexpectedFormatAndLeaveNoValues)
{
    const char* damaged[] = {"truncated.mlb", "wrong-type-id.mlb"};
    for (const char* name : damaged) {
        CCorvaneDoc doc;
        FakeInteraction interaction;
        FileResult result = DecodeDataFile(Fixture(name), doc, interaction);
        EXPECT_EQ(result.status, FileStatus::BadFormat) << name;
        EXPECT_EQ(result.message, "Unexpected file format.");
        EXPECT_EQ(doc.valueCount(), 0) << name;
    }
    // Every cut of a good file short of its end marker is refused.
    CCorvaneDoc full;
    FillEveryCode(full);
    const auto bytes = EncodeDataFile(full);
    // Cuts in steps of 7 from an empty file upward, each one short of the end marker.
    for (std::size_t size = 0; size < bytes.size(); size += 7) {
        CCorvaneDoc doc;
        FakeInteraction interaction;
        std::span<const std::uint8_t> cut(bytes.data(), size);
        EXPECT_EQ(DecodeDataFile(cut, doc, interaction).status, FileStatus::BadFormat) << size;
    }
    // A record with a type code of no known width cannot be stepped over.
    auto unknownType = Fixture("revision-0.02.mlb");
    // Offset 126 is the first record's type byte: 94 header bytes, 16 bytes of settings, then the
    // record's 16 bytes of int32 fields.
    unknownType[94 + 16 + 16] = 12;
    CCorvaneDoc doc;
    FakeInteraction interaction;
    EXPECT_EQ(DecodeDataFile(unknownType, doc, interaction).status, FileStatus::BadFormat);
}

TEST(DataFile, UnreadableFileFailsToOpen)
{
    CCorvaneDoc doc;
    FakeInteraction interaction;
    // A path inside a directory that does not exist cannot be opened.
    FileResult result = LoadDataFile(doc, "/nonexistent/dir/file.mlb", interaction);
    EXPECT_EQ(result.status, FileStatus::CannotOpen);
    EXPECT_EQ(result.message, "Failed to open document.");
}

TEST(DataFile, LoadAndSaveRunTheLinkHooks)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("link.mlb").toStdString();
    std::vector<std::string> calls;
    CCorvaneDoc doc;
    auto owned = std::make_unique<RecordingLink>(calls);
    RecordingLink& link = *owned;
    doc.setLink(std::move(owned));
    // OnNewDocument contacts the controller with the new default port 1.
    doc.OnNewDocument();
    EXPECT_EQ(calls, (std::vector<std::string>{"contact 1"}));

    doc.commPort = 3;
    ASSERT_TRUE(SaveDataFile(doc, path).ok());
    // While Offline, saving calls no hook.
    EXPECT_EQ(calls.size(), 1u); // not in program mode: no log-off
    link.linkState = ConnectionState::ProgramAccess;
    // In ProgramAccess state, a save ends with the log-off hook, recorded as LO.
    ASSERT_TRUE(SaveDataFile(doc, path).ok());
    EXPECT_EQ(calls.back(), "LO");

    CCorvaneDoc loaded;
    // The second link shares the same calls log, so the order across both documents shows.
    loaded.setLink(std::make_unique<RecordingLink>(calls));
    FakeInteraction interaction;
    ASSERT_TRUE(LoadDataFile(loaded, path, interaction).ok());
    // Loading releases the protocol first, then makes contact on COM 3, which was read from the
    // file.
    EXPECT_EQ(calls, (std::vector<std::string>{"contact 1", "LO", "release", "contact 3"}));
    // The title is the file name without its directory.
    EXPECT_EQ(loaded.title(), "link.mlb");
    EXPECT_FALSE(loaded.isModified());
}

TEST(DataFile, FailedSaveLeavesTheOldFileIntact)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("keep.mlb").toStdString();
    CCorvaneDoc small;
    // A new document's 114-byte file fits under the 200-byte limit set below; its bytes are kept
    // for comparison.
    ASSERT_TRUE(SaveDataFile(small, path).ok());
    std::vector<std::uint8_t> before;
    ASSERT_TRUE(ReadWholeFile(path, before).ok());

    CCorvaneDoc big;
    FillEveryCode(big);
    // Let no file grow past 200 bytes while saving (works for root too).
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit tight = saved;
    tight.rlim_cur = 200;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    // The file for every filled code is far over 200 bytes, so the save fails partway through.
    FileResult result = SaveDataFile(big, path);
    // The limit is restored at once so that later writes in the process are not limited.
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_EQ(result.status, FileStatus::CannotSave);
    EXPECT_EQ(result.message, "Failed to save document.");
    std::vector<std::uint8_t> after;
    ASSERT_TRUE(ReadWholeFile(path, after).ok());
    EXPECT_EQ(after, before);
    // Only keep.mlb remains, so nothing the failed save wrote is left in the directory.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1); // no temporary file left
}

TEST(CCorvaneDoc, ConstructionAndNewDocumentDefaults)
{
    CCorvaneDoc doc;
    // A constructed document has 319 codes, no current directory, no link, NoComm, and revision
    // -1.
    EXPECT_EQ(doc.programCodeCount(), 319);
    EXPECT_EQ(doc.currentDirectory(), -1);
    EXPECT_EQ(doc.link(), nullptr);
    EXPECT_EQ(doc.connectionState(), ConnectionState::NoComm);
    EXPECT_EQ(doc.controllerRevision, -1.0f);
    EXPECT_EQ(doc.reservedWord, 0);
    doc.commPort = 4;
    // Sets a port and a value that OnNewDocument must reset.
    doc.setValue(*doc.chain().find(9, 611), "5", 1);
    int refreshes = 0;
    doc.onViewsChanged = [&] { ++refreshes; };
    // OnNewDocument calls onViewsChanged once, resets the port and address to 1, and clears every
    // value, so 9/611 then shows "000".
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(doc.commPort, 1);
    EXPECT_EQ(doc.controllerAddress, 1u);
    EXPECT_EQ(doc.valueCount(), 0);
    EXPECT_EQ(doc.valueText(*doc.chain().find(9, 611)), "000");
    EXPECT_EQ(doc.title(), "Untitled");
}

} // namespace
} // namespace corvane
