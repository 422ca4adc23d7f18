// The translation: its .LGB file and the conversion of older ones, the
// LANGUAGE.CFG image and its reading back, code pages, the exchange forms and
// the editor's search.

#include "common/atomicfile.h"
#include "common/crc32.h"
#include "common/progress.h"
#include "configdoc/archive.h"
#include "configdoc/fileheader.h"
#include "device/devicefixture.h"
#include "dictionary/literals.h"
#include "common/codepage.h"
#include "translation/translation.h"
#include "translation/translationsearch.h"
#include "translation/translationtext.h"
#include "translation/translationtransfer.h"
#include "transfer/controllerfile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

// Builds the image with a progress that never cancels; a failed build is reported here but its
// value is still returned.
std::vector<std::uint8_t> Image(const CTranslation& doc)
{
    NullProgress progress;
    auto image = BuildTranslationImage(doc, progress);
    EXPECT_TRUE(image.completed()) << image.outcome.message;
    return image.value;
}

// A file of another revision: the encoded file with its header revision replaced.
std::vector<std::uint8_t> FileOfRevision(const CTranslation& doc, float revision)
{
    // Overwrites header bytes 4 to 7 with the float's bit pattern, low byte first; the rest of the
    // file stays as encoded.
    auto bytes = EncodeTranslationFile(doc);
    const auto raw = std::bit_cast<std::uint32_t>(revision);
    for (int i = 0; i < 4; ++i)
        bytes[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(raw >> (8 * i));
    return bytes;
}

std::string Text(int i) { return "text " + std::to_string(i); }

// Every text i holds "text i".
CTranslation Numbered()
{
    CTranslation doc;
    // Fills every translatable index, 0 up to kTranslatableTexts - 1, leaving the end marker
    // empty.
    for (int i = 0; i < kTranslatableTexts; ++i)
        EXPECT_TRUE(doc.setText(i, Text(i)).completed());
    // Cleared so that later checks on isModified see only what loading or converting did.
    doc.setModified(false);
    return doc;
}

TEST(TranslationImage, OneShortTextGivesThe1612ByteImage)
{
    CTranslation doc;
    ASSERT_TRUE(doc.setText(5, "X").completed());
    const auto image = Image(doc);
    // 1612 = 30 name bytes + 2 character-set bytes + 1574 text terminators + the single "X" + the
    // final zero byte + 4 CRC bytes.
    ASSERT_EQ(image.size(), 1612u);
    EXPECT_EQ(image.size(), TranslationImageLength(doc));
    // The name field is 30 bytes: the default name followed by zero padding.
    std::vector<std::uint8_t> name(30, 0);
    std::memcpy(name.data(), "New Translation", 15);
    EXPECT_EQ(std::vector<std::uint8_t>(image.begin(), image.begin() + 30), name);
    EXPECT_EQ(image[30], 0);
    EXPECT_EQ(image[31], 0);
    // Texts 0-4 empty, text 5 "X", the rest empty, then the zero byte.
    const std::vector<std::uint8_t> texts(image.begin() + 32, image.begin() + 32 + 7);
    EXPECT_EQ(texts, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 'X', 0}));
    EXPECT_TRUE(verifyCrcTrailer(image));

    // The character set is big-endian and covered by the CRC.
    doc.setCharacterSet(0x0102);
    const auto other = Image(doc);
    EXPECT_EQ(other[30], 1);
    EXPECT_EQ(other[31], 2);
    EXPECT_TRUE(verifyCrcTrailer(other));
    // Changing the character-set byte alone must break the CRC, which shows the CRC covers those
    // two bytes.
    auto flipped = other;
    flipped[31] = 3;
    EXPECT_FALSE(verifyCrcTrailer(flipped));
}

TEST(TranslationImage, NameIsCutTo29CharactersAndTheFileKeeps42)
{
    CTranslation doc;
    const std::string name35 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789";
    // The stored name keeps at most 42 characters; the input here has 48.
    doc.setName(name35 + "0123456789xyz");
    EXPECT_EQ(doc.name(), (name35 + "0123456789xyz").substr(0, 42));
    doc.setName(name35);
    ASSERT_TRUE(doc.setText(0, "a").completed());
    const auto image = Image(doc);
    // The image takes 29 characters followed by a NUL, which fills the 30-byte field.
    EXPECT_EQ(std::string(image.begin(), image.begin() + 29), name35.substr(0, 29));
    EXPECT_EQ(image[29], 0);

    CTranslation back;
    FakeInteraction ui;
    NullProgress progress;
    // Reading the image back yields the cut name and marks the document modified, since it now
    // differs from what was on disk.
    ASSERT_TRUE(ProcessReturnedImage(image, back, ui, progress).completed());
    EXPECT_EQ(back.name(), name35.substr(0, 29));
    EXPECT_TRUE(back.isModified());
}

TEST(TranslationImage, NothingToSendAndTextsTheControllerCannotTake)
{
    NullProgress progress;
    CTranslation empty;
    // A document with no translated text is refused and no image is built.
    auto refused = BuildTranslationImage(empty, progress);
    EXPECT_TRUE(refused.outcome.refused());
    EXPECT_EQ(refused.outcome.message, "No entries defined... nothing to download");

    // A text too long or holding a zero byte comes only from a file made elsewhere.
    CTranslation doc;
    EXPECT_TRUE(doc.setText(3, std::string(kMaxTranslationText + 1, 'a')).refused());
    EXPECT_TRUE(doc.setText(3, std::string("a\0b", 3)).refused());
    // The index kTranslatableTexts is the end marker and cannot be edited.
    EXPECT_TRUE(doc.setText(kTranslatableTexts, "end marker").refused());
    // Refused edits leave the document unmodified.
    EXPECT_FALSE(doc.isModified());
    std::vector<std::string> texts(kTranslationTexts);
    texts[7] = std::string("a\0b", 3);
    // assignTexts skips setText's checks, which is how a text holding a zero byte can get in, so
    // the builder must check again.
    doc.assignTexts(texts);
    refused = BuildTranslationImage(doc, progress);
    EXPECT_TRUE(refused.outcome.refused());
    // The refusal names the index of the bad text.
    EXPECT_TRUE(refused.outcome.message.starts_with("Text 7 cannot be sent")) << refused.outcome.message;
}

TEST(TranslationImage, TheLongestImageADumpProducesIsReadBack)
{
    CTranslation doc;
    doc.setCharacterSet(4);
    for (int i = 0; i < kTranslatableTexts; ++i)
        ASSERT_TRUE(doc.setText(i, std::string(kMaxTranslationText, static_cast<char>('A' + i % 26))).completed());
    const auto image = Image(doc);
    EXPECT_EQ(image.size(), kMaxTranslationImage);
    // That largest image is bigger than kReadBackLimit, so the translation file's own readLimit
    // must cover it.
    EXPECT_GT(image.size(), kReadBackLimit);
    EXPECT_GE(TranslationFile().readLimit, image.size());

    CTranslation back;
    FakeInteraction ui;
    FakeProgress progress;
    ASSERT_TRUE(ProcessReturnedImage(image, back, ui, progress).completed());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(back.texts(), doc.texts());
    EXPECT_EQ(back.characterSet(), 4);
    // One progress step per translatable text.
    EXPECT_EQ(progress.steps, kTranslatableTexts);
}

TEST(TranslationImage, DamagedImagesAreRejectedWithTheirMessageAndChangeNothing)
{
    CTranslation doc;
    ASSERT_TRUE(doc.setText(0, "first").completed());
    ASSERT_TRUE(doc.setText(1573, "last").completed());
    const auto good = Image(doc);
    // Position of the zero byte that sits just before the 4 CRC bytes.
    const std::size_t zeroAt = good.size() - 5;

    const auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(good.begin(), good.begin() + n); };
    auto badCrc = good;
    badCrc.back() ^= 1;
    auto badName = good;
    // Flips the case bit of one name byte; only the CRC can notice this change.
    badName[3] ^= 0x20;
    // Texts past the room of the longest image: one NUL-less run.
    std::vector<std::uint8_t> overlong(32 + kMaxTranslationImage, 'a');
    overlong.back() = 0;
    const struct {
        const char* what;
        std::vector<std::uint8_t> image;
        const char* message;
    } cases[] = {
        {"empty", {}, "Error processing returned translation... data appears corrupt (1)"},
        {"name only", cut(20), "Error processing returned translation... data appears corrupt (1)"},
        {"inside the texts", cut(zeroAt - 3), "Error processing returned translation... data appears corrupt (1)"},
        {"texts too long", overlong, "Error processing returned translation... data appears corrupt (1)"},
        {"no zero byte", cut(zeroAt), "Error processing returned translation... data appears corrupt (2)"},
        {"no CRC", cut(zeroAt + 1), "Error processing returned translation... data appears corrupt (3)"},
        {"three CRC bytes", cut(good.size() - 1), "Error processing returned translation... data appears corrupt (3)"},
        {"CRC changed", badCrc, "CRC of returned translation does not match expected value."},
        {"name changed", badName, "CRC of returned translation does not match expected value."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTranslation into;
        FakeInteraction ui;
        NullProgress progress;
        const Outcome outcome = ProcessReturnedImage(c.image, into, ui, progress);
        EXPECT_TRUE(outcome.failed());
        EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message});
        // A rejected image leaves the target exactly as it was newly made: default texts, default
        // name, unmodified.
        EXPECT_EQ(into.texts(), CTranslation().texts());
        EXPECT_EQ(into.name(), "New Translation");
        EXPECT_FALSE(into.isModified());
    }

    // Cancel while the texts are taken: nothing kept, nothing shown.
    CTranslation into;
    FakeInteraction ui;
    FakeProgress progress;
    // Cancelling after 10 of the 1574 text steps aborts the read; text 0 stays empty, so nothing
    // read so far is kept.
    progress.cancelAfter = 10;
    EXPECT_TRUE(ProcessReturnedImage(good, into, ui, progress).cancelled());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(into.text(0), "");
}

TEST(TranslationFile, RoundTripAndResizingTo1575Texts)
{
    CTranslation doc = Numbered();
    doc.setName("Deutsch");
    doc.setCharacterSet(3);
    FakeInteraction ui;
    CTranslation back;
    ASSERT_TRUE(DecodeTranslationFile(EncodeTranslationFile(doc), back, ui).ok());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(back.texts(), doc.texts());
    EXPECT_EQ(back.name(), "Deutsch");
    EXPECT_EQ(back.characterSet(), 3);
    // A freshly decoded current-revision file is neither modified nor marked converted.
    EXPECT_FALSE(back.isModified());
    EXPECT_FALSE(back.converted);

    // Fewer texts are filled up, more are dropped, and the end marker stays empty.
    for (const std::size_t count : {std::size_t{3}, std::size_t{1600}}) {
        ArchiveWriter out;
        CFileHeader header;
        header.fileTypeId = kTranslationFileTypeId;
        header.write(out);
        out.writeInt32(1);
        std::vector<char> name(43, 'N'); // no NUL: byte 43 is forced to one
        out.writeBlock(name.data(), name.size());
        out.writeStringArray(std::vector<std::string>(count, "t"));
        CTranslation read;
        ASSERT_TRUE(DecodeTranslationFile(out.bytes(), read, ui).ok());
        EXPECT_EQ(read.texts().size(), 1575u);
        EXPECT_EQ(read.name(), std::string(42, 'N'));
        // For 3 texts the count is 3; for 1600 it is capped at kTranslatableTexts, and the end
        // marker stays empty.
        EXPECT_EQ(read.translatedCount(), std::min<int>(static_cast<int>(count), kTranslatableTexts));
        EXPECT_EQ(read.text(kLastLiteral), "");
    }
}

TEST(TranslationFile, DamagedOrForeignFilesAreUnexpectedFormat)
{
    const auto good = EncodeTranslationFile(Numbered());
    auto otherType = good;
    // Changing the first byte alters the file type, so the decoder sees a file that is not a
    // translation.
    otherType[0] ^= 1;
    const std::vector<std::vector<std::uint8_t>> bad = {
        {},
        std::vector<std::uint8_t>(good.begin(), good.begin() + 60),
        std::vector<std::uint8_t>(good.begin(), good.begin() + 94 + 4 + 20),
        std::vector<std::uint8_t>(good.begin(), good.end() - 1),
        otherType,
    };
    // Cases: empty, two truncated prefixes, one byte short, and the wrong type; all must give
    // BadFormat.
    for (const auto& bytes : bad) {
        CTranslation doc;
        ASSERT_TRUE(doc.setText(1, "kept?").completed());
        FakeInteraction ui;
        const FileResult result = DecodeTranslationFile(bytes, doc, ui);
        EXPECT_EQ(result.status, FileStatus::BadFormat) << bytes.size();
        EXPECT_EQ(result.message, "Unexpected file format.");
        // A failed decode resets the target document, so the text set before is gone.
        EXPECT_EQ(doc.text(1), ""); // the document is new again
    }
}

TEST(TranslationConversion, Revision000MovesTextsAsItsEditListSays)
{
    CTranslation old = Numbered();
    FakeInteraction ui;
    CTranslation doc;
    ASSERT_TRUE(DecodeTranslationFile(FileOfRevision(old, 0.00f), doc, ui).ok());
    // Exactly one message is shown for a conversion that succeeds.
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"This file is from a previous revision. It will be updated now."});
    EXPECT_TRUE(doc.converted);
    EXPECT_FALSE(doc.isModified());

    // Old 340, 344, 345 dropped; old 341-343 at 340-342; 343-345 empty; old 346 in place.
    EXPECT_EQ(doc.text(339), Text(339));
    EXPECT_EQ(doc.text(340), Text(341));
    EXPECT_EQ(doc.text(342), Text(343));
    for (int i : {343, 344, 345, 404, 405})
        EXPECT_EQ(doc.text(i), "") << i;
    EXPECT_EQ(doc.text(346), Text(346));
    EXPECT_EQ(doc.text(403), Text(403));
    // Indices shift by +2 once 404 and 405 are inserted; old 404 now sits at 406.
    EXPECT_EQ(doc.text(406), Text(404));
    // Two texts more by now: one empty text before old 1263 (at 1265); old 1504,
    // 1507, 1509 and 1515 dropped.
    EXPECT_EQ(doc.text(1264), Text(1262));
    EXPECT_EQ(doc.text(1265), "");
    EXPECT_EQ(doc.text(1266), Text(1263));
    std::vector<std::string> texts = doc.texts();
    // The dropped old texts must appear nowhere in the result, whatever index they might have
    // moved to.
    for (const char* gone : {"text 1504", "text 1507", "text 1509", "text 1515"})
        EXPECT_EQ(std::count(texts.begin(), texts.end(), gone), 0) << gone;
    EXPECT_EQ(texts.size(), 1575u);
    EXPECT_EQ(doc.text(1573), Text(1573));
}

TEST(TranslationConversion, OlderFilesAreBackedUpAndSavedUnknownOnesLeftAlone)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("german.lgb").toStdString();
    const CTranslation old = Numbered();
    // Revisions 0.01 and 0.02 convert with all texts in place.
    for (const float revision : {0.01f, 0.02f}) {
        SCOPED_TRACE(revision);
        const auto bytes = FileOfRevision(old, revision);
        ASSERT_TRUE(WriteFileAtomic(path, bytes).ok());
        // Clears the .LXB left by the previous pass, so that this pass's backup can be created.
        QFile::remove(dir.filePath("german.LXB"));
        FakeInteraction ui;
        CTranslation doc;
        ASSERT_TRUE(LoadTranslationFile(doc, path, ui).ok());
        EXPECT_TRUE(doc.converted);
        EXPECT_EQ(doc.texts(), old.texts());

        // Moves the original to .LXB, then saves the converted document under the original path.
        const Outcome backed = BackUpConvertedTranslation(doc, path, ui);
        EXPECT_TRUE(backed.completed()) << backed.message;
        EXPECT_EQ(ui.texts(), (std::vector<std::string>{"This file is from a previous revision. It will be updated now.",
                                                             "Original file backed up with extension .LXB"}));
        EXPECT_FALSE(doc.converted);
        EXPECT_FALSE(doc.isModified()); // saved
        std::vector<std::uint8_t> backup;
        ASSERT_TRUE(ReadWholeFile(dir.filePath("german.LXB").toStdString(), backup).ok());
        // The backup holds the original bytes unchanged; the saved file is the current encoding.
        EXPECT_EQ(backup, bytes);
        std::vector<std::uint8_t> saved;
        ASSERT_TRUE(ReadWholeFile(path, saved).ok());
        EXPECT_EQ(saved, EncodeTranslationFile(old));

        // Opened again: current, nothing to convert.
        FakeInteraction again;
        ASSERT_TRUE(LoadTranslationFile(doc, path, again).ok());
        EXPECT_FALSE(doc.converted);
        EXPECT_TRUE(again.messages.empty());
    }

    // A backup already there is not replaced: the move fails and says so.
    const auto bytes = FileOfRevision(old, 0.02f);
    ASSERT_TRUE(WriteFileAtomic(path, bytes).ok());
    FakeInteraction ui;
    CTranslation doc;
    ASSERT_TRUE(LoadTranslationFile(doc, path, ui).ok());
    // Drops the conversion message so that only the backup failure is compared.
    ui.messages.clear();
    EXPECT_TRUE(BackUpConvertedTranslation(doc, path, ui).refused());
    EXPECT_EQ(ui.texts(),
              std::vector<std::string>{"Unable to create backup copy.. Select Save As.. to preserve original"});
    // The document stays modified and the original file keeps its old bytes, so Save As can still
    // preserve both.
    EXPECT_TRUE(doc.isModified());
    std::vector<std::uint8_t> still;
    ASSERT_TRUE(ReadWholeFile(path, still).ok());
    EXPECT_EQ(still, bytes);

    // A revision the table does not know: both messages, texts as read, no conversion.
    FakeInteraction unknown;
    CTranslation future;
    ASSERT_TRUE(DecodeTranslationFile(FileOfRevision(old, 0.05f), future, unknown).ok());
    EXPECT_EQ(unknown.texts(), (std::vector<std::string>{"This file is from a previous revision. It will be updated now.",
                                                              "Unable to determine source revision... aborting upgrade"}));
    EXPECT_FALSE(future.converted);
    EXPECT_EQ(future.texts(), old.texts());

    // The extension is replaced only in the final path component, in any case; a name without one
    // gets .LXB appended.
    EXPECT_EQ(BackupPath("/a.b/name.lgb"), "/a.b/name.LXB");
    EXPECT_EQ(BackupPath("/a.b/name"), "/a.b/name.LXB");
    EXPECT_EQ(BackupPath("x.y.LGB"), "x.y.LXB");
}

TEST(TranslationDocument, ResetToOriginalsAndTheCounts)
{
    CTranslation doc;
    // This text is longer than its original, so it counts as too long; "SET" is not.
    ASSERT_TRUE(doc.setText(2, "pellion Bereit, etwas langer").completed());
    ASSERT_TRUE(doc.setText(3, "SET").completed());
    EXPECT_EQ(doc.translatedCount(), 2);
    EXPECT_EQ(doc.tooLongCount(), 1);
    EXPECT_TRUE(doc.isTooLong(2));
    EXPECT_FALSE(doc.isTooLong(3));

    doc.setModified(false);
    // Restores every original text without setting modified; the end marker stays empty.
    doc.ResetToOriginals();
    EXPECT_FALSE(doc.isModified());
    EXPECT_EQ(doc.text(2), "PELLION READY");
    EXPECT_EQ(doc.text(998), "#$%&*()-_+=,.?/;:'\"");
    EXPECT_EQ(doc.text(kLastLiteral), "");
    EXPECT_EQ(doc.translatedCount(), kTranslatableTexts);
    EXPECT_EQ(doc.tooLongCount(), 0);
}

TEST(TranslationCodePage, CharacterSets0And1RoundTripAndRefuseWhatTheyCannotHold)
{
    const CodePage& dos = CodePage::ForCharacterSet(0);
    const CodePage& cyrillic = CodePage::ForCharacterSet(1);
    EXPECT_EQ(dos.number(), 852);
    EXPECT_EQ(cyrillic.number(), 866);
    EXPECT_EQ(CodePage::ForCharacterSet(2).number(), 1251);
    EXPECT_EQ(CodePage::ForCharacterSet(3).number(), 1250);
    EXPECT_EQ(CodePage::ForCharacterSet(4).number(), 1253);
    // Character set 9 is not listed and gives the same page as set 0.
    EXPECT_EQ(CodePage::ForCharacterSet(9).number(), 852);

    EXPECT_EQ(dos.fromUtf8("čšž Ř").value, "\x9F\xE7\xA7 \xFC");
    EXPECT_EQ(cyrillic.fromUtf8("ПРИВЕТ мир").value, "\x8F\x90\x88\x82\x85\x92 \xAC\xA8\xE0");
    EXPECT_EQ(cyrillic.toUtf8("\x8F\x90\x88\x82\x85\x92"), "ПРИВЕТ");
    EXPECT_EQ(CodePage::ForCharacterSet(4).fromUtf8("Ωμέγα").value, "\xD9\xEC\xDD\xE3\xE1");

    // Every byte from 1 to 255 must survive the trip to UTF-8 and back on both pages; byte 0 is
    // left out.
    for (const CodePage* page : {&dos, &cyrillic}) {
        for (int b = 1; b < 256; ++b) {
            const std::string byte(1, static_cast<char>(b));
            const auto back = page->fromUtf8(page->toUtf8(byte));
            ASSERT_TRUE(back.completed()) << page->number() << " byte " << b;
            EXPECT_EQ(back.value, byte) << page->number() << " byte " << b;
        }
    }

    const auto refused = dos.fromUtf8("Привет");
    EXPECT_TRUE(refused.outcome.refused());
    // The refusal names the character, its code point and the page number.
    EXPECT_TRUE(refused.outcome.message.find("\"П\" (U+041F)") != std::string::npos) << refused.outcome.message;
    EXPECT_TRUE(refused.outcome.message.find("852") != std::string::npos);
    EXPECT_TRUE(cyrillic.fromUtf8("€").outcome.refused());
    // A lone UTF-8 lead byte is invalid input and is refused.
    EXPECT_TRUE(dos.fromUtf8("\xC3").outcome.refused()); // broken UTF-8
}

TEST(TranslationExchange, CsvAndPoRoundTripEveryByteOfTheFile)
{
    CTranslation doc;
    doc.setCharacterSet(1);
    doc.setName("\x90\xe3\xe1\xe1\xaa\xa8\xa9"); // "Русский"
    ASSERT_TRUE(doc.setText(0, "\x8F\xA5\xAB\xAB\xA8\xAE\xAD").completed());
    ASSERT_TRUE(doc.setText(9, "quote \" comma , backslash \\ tab\tnew\nline").completed());
    ASSERT_TRUE(doc.setText(10, "\x01\x7F\xFF").completed());
    ASSERT_TRUE(doc.setText(1573, "last").completed());
    const auto file = EncodeTranslationFile(doc);

    for (const auto format : {TranslationTextFormat::Csv, TranslationTextFormat::Po}) {
        const std::string text = ExportTranslationText(doc, format);
        FakeInteraction ui;
        CTranslation back;
        ASSERT_TRUE(DecodeTranslationFile(file, back, ui).ok());
        // Every 7th text is set to "x" first, so the import has to restore them to match the file.
        for (int i = 0; i < kTranslatableTexts; i += 7) // other texts first, so the import changes them back
            ASSERT_TRUE(back.setText(i, "x").completed());
        const auto result = ImportTranslationText(text, format, back);
        ASSERT_TRUE(result.ok()) << result.line << ": " << result.message;
        EXPECT_EQ(result.value.entries, kTranslatableTexts);
        // After import the encoded file is byte for byte the original, which covers the name and
        // character set as well as the texts.
        EXPECT_EQ(EncodeTranslationFile(back), file);
    }

    const std::string po = ExportTranslationText(doc, TranslationTextFormat::Po);
    // A PO entry carries a max-length flag, the index as msgctxt, the original as msgid and the
    // translation in UTF-8.
    EXPECT_NE(po.find("#, max-length:7\nmsgctxt \"0\"\nmsgid \"pellion\"\nmsgstr \"Пеллион\"\n"), std::string::npos);
    const std::string csv = ExportTranslationText(doc, TranslationTextFormat::Csv);
    // CSV begins with a header row and uses CRLF line ends.
    EXPECT_TRUE(csv.starts_with("index,original,translation\r\n0,\"pellion\",\"Пеллион\"\r\n")) << csv.substr(0, 80);
}

TEST(TranslationExchange, ImportChecksEveryEntryFirstAndNamesTheOneRefused)
{
    using enum TranslationTextFormat;
    const struct {
        TranslationTextFormat format;
        std::string text;
        int line;
        int index;
        const char* reason; // the start of it
    } cases[] = {
        {Csv, "0,\"pellion\",\"ok\"\n1574,\"LAST LITERAL\",\"x\"\n", 2, -1, "\"1574\" is no text number"},
        {Csv, "0,\"pellion\",\"a\"\n0,\"pellion\",\"b\"\n", 2, 0, "the text appears a second time (first on line 1)"},
        {Csv, "0,\"pellion\",\"ok\"\n3,\"Press RESET key\",\"x\"\n", 2, 3, "the original is not the controller's text 3"},
        {Csv, "0,\"pellion\",\"ok\"\n4,\"Printing\",\"Печать\"\n", 2, 4, "The character \"П\" (U+041F)"},
        {Csv, "4,\"Printing\",\"" + std::string(256, 'x') + "\"\n", 1, 4, "The text is 256 bytes long"},
        {Csv, "0,\"pellion\",\"ok\"\n\n4,\"Printing\n", 3, -1, "a quoted field is not closed"},
        {Csv, "0,\"pellion\"\n", 1, -1, "2 fields"},
        {Csv, "0,pel\"lion,x\n", 1, -1, "a double quote inside a field"},
        {Po, "msgctxt \"0\"\nmsgid \"pellion\"\nmsgstr \"ok\"\n\nmsgctxt \"4\"\nmsgid \"Printing\"\nmsgid_plural \"x\"\nmsgstr[0] \"y\"\n",
         5, -1, "plural forms"},
        {Po, "msgid \"pellion\"\nmsgstr \"ok\"\n", 1, -1, "an entry without msgctxt"},
        {Po, "msgctxt \"4\"\nmsgid \"Printing\"\nmsgstr \"a\\q\"\n", 3, -1, "unknown escape \\q"},
        {Po, "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ISO-8859-2\\n\"\n", 1, -1,
         "the file is in charset ISO-8859-2"},
        {Po, "msgctxt \"x4\"\nmsgid \"Printing\"\nmsgstr \"a\"\n", 1, -1, "\"x4\" is no text number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CTranslation doc;
        ASSERT_TRUE(doc.setText(0, "before").completed());
        doc.setModified(false);
        const auto result = ImportTranslationText(c.text, c.format, doc);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.line, c.line);
        EXPECT_EQ(result.code, c.index);
        EXPECT_TRUE(result.message.starts_with(c.reason)) << result.message;
        // Every entry is checked before anything is changed, so a refused import leaves the
        // document as it was, unmodified.
        EXPECT_EQ(doc.text(0), "before");
        EXPECT_FALSE(doc.isModified());
    }

    // Continued strings, comments, obsolete and fuzzy entries as PO editors write them.
    CTranslation doc;
    // A header, continued strings, a fuzzy entry and an obsolete #~ entry, as PO editors write
    // them.
    const std::string po = "# translator's note\nmsgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                           "#, max-length:7\nmsgctxt \"0\"\nmsgid \"pell\"\n\"ion\"\nmsgstr \"\"\n\"Pel\" \n\"lion\"\n\n"
                           "#, fuzzy, max-length:8\nmsgctxt \"4\"\nmsgid \"Printing\"\nmsgstr \"Druck?\"\n\n"
                           "#~ msgctxt \"5\"\n#~ msgid \"old\"\n#~ msgstr \"alt\"\n";
    const auto result = ImportTranslationText(po, TranslationTextFormat::Po, doc);
    ASSERT_TRUE(result.ok()) << result.message;
    // Only text 0 changes; the fuzzy entry is counted but not taken, so text 4 stays empty, and
    // the obsolete entry is ignored.
    EXPECT_EQ(result.value.changed, 1);
    EXPECT_EQ(result.value.fuzzy, 1);
    EXPECT_EQ(doc.text(0), "Pellion");
    EXPECT_EQ(doc.text(4), "");
    EXPECT_TRUE(doc.isModified());
}

class TranslationSearch : public ::testing::Test {
protected:
    CTranslation doc;
    // Persists across calls so that FindNext continues from the last match.
    RowSearch state;

    TranslationSearchResult search(const std::string& text, SearchMode mode, bool ignoreCase = false,
                                   SearchDirection direction = SearchDirection::Forward,
                                   std::optional<int> current = std::nullopt)
    {
        // The third argument is true only in FindFromCursor mode.
        return RunTranslationSearch(doc, SearchRequest(text, ignoreCase, mode == SearchMode::FindFromCursor, direction),
                                    mode, current, state);
    }
};

TEST_F(TranslationSearch, DirectionsFromCursorAndFindNextPastTheEnd)
{
    ASSERT_TRUE(doc.setText(0, "qzx at the top").completed());
    ASSERT_TRUE(doc.setText(1573, "qzx at the bottom").completed());
    ASSERT_TRUE(doc.setText(700, "qzx in the middle").completed());

    // Backward from the start looks at 1573 first and 0 last.
    EXPECT_EQ(search("qzx", SearchMode::Find, false, SearchDirection::Backward).found, 1573);
    EXPECT_EQ(search("qzx", SearchMode::FindNext, false, SearchDirection::Backward).found, 700);
    EXPECT_EQ(search("qzx", SearchMode::FindNext, false, SearchDirection::Backward).found, 0);
    EXPECT_EQ(search("qzx", SearchMode::FindNext, false, SearchDirection::Backward).found, std::nullopt);

    EXPECT_EQ(search("qzx", SearchMode::Find).found, 0);
    // From the cursor, the cursor row itself counts: 700 finds 700, and 701 skips ahead to 1573.
    EXPECT_EQ(search("qzx", SearchMode::FindFromCursor, false, SearchDirection::Forward, 700).found, 700);
    EXPECT_EQ(search("qzx", SearchMode::FindFromCursor, false, SearchDirection::Forward, 701).found, 1573);
    EXPECT_EQ(search("qzx", SearchMode::FindNext).found, std::nullopt); // past the last row
    // Originals are searched too, case as typed unless Ignore Case.
    EXPECT_EQ(search("Press SET key", SearchMode::Find).found, 3);
    EXPECT_EQ(search("press set KEY", SearchMode::Find).found, std::nullopt);
    EXPECT_EQ(search("press set KEY", SearchMode::Find, true).found, 3);
    // Created mode yields no match.
    EXPECT_EQ(search("anything", SearchMode::Created).found, std::nullopt);
}

TEST_F(TranslationSearch, TheResetTextResetsInsteadOfSearching)
{
    ASSERT_TRUE(doc.setText(2, "bereit").completed());
    doc.setModified(false);
    // The lower-case form neither resets nor changes text 2.
    const auto lower = search("wwvsbfpjzhbmqbw", SearchMode::Find);
    EXPECT_FALSE(lower.reset);
    EXPECT_EQ(doc.text(2), "bereit");

    // The capital form, even with other letters around it, resets every text to its original and
    // finds nothing.
    const auto capitals = search("xWWVSBFPJZHBMQBWx", SearchMode::Find);
    EXPECT_TRUE(capitals.reset);
    EXPECT_EQ(capitals.found, std::nullopt);
    EXPECT_EQ(doc.text(2), "PELLION READY");

    ASSERT_TRUE(doc.setText(2, "bereit").completed());
    // With Ignore Case the lower-case form triggers the reset too, in FindNext mode as well.
    EXPECT_TRUE(search("wwvsbfpjzhbmqbw", SearchMode::FindNext, true).reset);
    EXPECT_EQ(doc.text(2), "PELLION READY");
}

} // namespace
} // namespace corvane::testing
