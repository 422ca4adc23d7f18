// The equation set: its .EQB file, the EQUATION.CFG image and its reading back.

#include "common/crc32.h"
#include "configdoc/archive.h"
#include "configdoc/fileheader.h"
#include "device/devicefixture.h"
#include "equations/equationdoc.h"
#include "equations/equationtransfer.h"
#include "transfer/controllerfile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::testing {
namespace {

using namespace equations;

// The "@" form of the "Time Set - Year" data register id, written the way the parser tests write
// it.
const std::string kTimeSetYear = "@" + std::to_string(0x07190800);

// A line as the editor makes it: typed, normalised, validated against the set.
CEquation Typed(const std::vector<CEquation>& set, int target, int index, const std::string& text)
{
    CEquation line;
    line.target = target;
    line.index = static_cast<std::int16_t>(index);
    // Comment text is validated as typed and other text is normalized first, as the editor stores
    // it. A failed validation is reported, but the line is still returned.
    const Validation v = Validate(line, line.isComment() ? text : Normalize(text), set);
    EXPECT_TRUE(v.ok()) << text << ": " << v.message;
    return line;
}

// Each line is validated against the lines before it, so a temporary that is read must be defined
// earlier in the list. Every append must be accepted.
CEquationDoc Doc(const std::vector<std::tuple<int, int, std::string>>& lines)
{
    CEquationDoc doc;
    std::vector<CEquation> set;
    for (const auto& [target, index, text] : lines) {
        set.push_back(Typed(set, target, index, text));
        EXPECT_TRUE(doc.append(set.back()));
    }
    return doc;
}

std::vector<std::uint8_t> Image(const CEquationDoc& doc)
{
    // NullProgress neither reports nor cancels, so an incomplete build can only come from the
    // document itself.
    NullProgress progress;
    auto image = BuildEquationImage(doc, progress);
    EXPECT_TRUE(image.completed()) << image.outcome.message;
    // The returned bytes include the four-byte CRC trailer, which several tests strip with end() -
    // 4.
    return image.value;
}

std::vector<std::string> Texts(const CEquationDoc& doc)
{
    std::vector<std::string> out;
    for (const CEquation& line : doc.lines())
        out.push_back(line.text);
    return out;
}

// Traces the whole image of one line. It has a 20-byte name field and ten header bytes, with the
// body size 141 at bytes 22–23 and line count 1 at 24–25. Then come the 50-byte record, a 50-byte
// zero record ending the list, and an 11-byte constant section: 30 + 50 + 50 + 11 = 141. The CRC
// trailer follows and is not counted in the size.
TEST(EquationImage, OneLineFixture)
{
    const CEquationDoc doc = Doc({{kTempBool, 1, "1"}});
    const std::vector<std::uint8_t> image = Image(doc);
    std::vector<std::uint8_t> expected{'E', 'Q', 'U', 'A', 'T', 'I', 'O', 'N', 'S', 0};
    expected.resize(20, 0);
    const std::vector<std::uint8_t> rest{
        1, 5, 0, 141, 0, 1, 0x01, 0xF4, 0, 0,
        // record 1: TEMPBOOL1 = 1 runs as "1 IF"
        0, 1, 0, 1, 1, 25, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 1, 0x0C, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0,
        0, 0, 0, 0};
    expected.insert(expected.end(), rest.begin(), rest.end());
    expected.resize(expected.size() + 50, 0); // terminating record
    const std::vector<std::uint8_t> constants{0, 25, 0, 2, 1, 0, 0, 0, 0, 0, 0};
    expected.insert(expected.end(), constants.begin(), constants.end());
    ASSERT_EQ(expected.size(), 141u);
    // The expected bytes are signed with appendCrcTrailer, so the comparison covers the trailer as
    // well.
    appendCrcTrailer(expected);
    EXPECT_EQ(image, expected);
}

TEST(EquationImage, HeaderAndConstantSections)
{
    // Comments count in the header's line count; four byte constants need no float section.
    CEquationDoc doc = Doc({{kComment, 0, "first"}, {kTempFloat, 1, "1 + 2 + 3 + 4"}, {kComment, 0, "last"}});
    doc.setDisableAll(true);
    std::vector<std::uint8_t> image = Image(doc);
    // Comments produce no record, so the body is the header, one record and the zero record (30 +
    // 100), plus a 13-byte constant block, then the CRC.
    ASSERT_EQ(image.size(), 30u + 100 + 4 + 4 + 4 + 1 + 4);
    // Byte 20 is 0 here, with every line disabled, against 1 in the one-line fixture.
    EXPECT_EQ(image[20], 0);
    // Bytes 22–23 hold the image size without the CRC.
    EXPECT_EQ(image[22] << 8 | image[23], static_cast<int>(image.size() - 4));
    EXPECT_EQ(image[25], 3);
    // The block is a four-byte section header, the values 1 to 4 at one byte each, then five
    // closing zero bytes.
    const std::vector<std::uint8_t> block(image.begin() + 130, image.end() - 4);
    EXPECT_EQ(block, (std::vector<std::uint8_t>{0, 25, 0, 4, 1, 2, 3, 4, 0, 0, 0, 0, 0}));

    // Floats first, big-endian single precision; an odd byte total gets a filler.
    image = Image(Doc({{kTempFloat, 1, "1.5 + 7"}}));
    const std::vector<std::uint8_t> mixed(image.begin() + 130, image.end() - 4);
    // 1.5 is 3F C0 00 00 as a big-endian float. The lone byte 7 gets a 0 filler, so its section
    // count reads 2.
    EXPECT_EQ(mixed, (std::vector<std::uint8_t>{0, 20, 0, 1, 0x3F, 0xC0, 0, 0, 0, 25, 0, 2, 7, 0, 0, 0, 0, 0, 0}));
}

TEST(EquationImage, SizeChecksInOrder)
{
    // Fifty lines of five floats give 50 × 5 × 4 = 1000 float bytes, which with the section
    // headers makes the 1008-byte block. The fitting variant keeps one float on the last line and
    // swaps four for byte constants: 246 floats × 4 + 4 = 988, then 8 for the byte section and 4
    // more.
    std::vector<std::tuple<int, int, std::string>> floats;
    for (int i = 1; i <= 50; ++i)
        floats.emplace_back(kTempFloat, i, "1.5 + 2.5 + 3.5 + 4.5 + 5.5"); // 1000 bytes of floats
    std::vector<std::tuple<int, int, std::string>> fits = floats;
    std::get<2>(fits.back()) = "1.5 + 1 + 2 + 3 + 4"; // 988 + 8 + 4

    struct Case {
        const char* name;
        CEquationDoc doc;
        std::string refusal;
    };
    // The cases follow the order of the builder's checks: no lines, only comments, then the
    // constant size, where exactly 1000 bytes is still allowed.
    const Case cases[] = {
        {"no lines", CEquationDoc{}, kNoEntriesMessage},
        {"only comments", Doc({{kComment, 0, "a"}, {kComment, 0, "b"}}), kAllCommentsMessage},
        {"1008-byte constant block", Doc(floats), kConstantsTooLargeMessage},
        {"1000-byte constant block", Doc(fits), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeProgress progress;
        const auto image = BuildEquationImage(c.doc, progress);
        if (c.refusal.empty()) {
            ASSERT_TRUE(image.completed());
            // The progress bound equals the image size without the CRC, every step up to it is
            // reported, and the title is fixed.
            EXPECT_EQ(progress.upper, static_cast<int>(image.value.size() - 4));
            EXPECT_EQ(progress.steps, progress.upper);
            EXPECT_EQ(progress.title, "Downloading Equation...");
        } else {
            EXPECT_TRUE(image.outcome.refused());
            EXPECT_EQ(image.outcome.message, c.refusal);
            // A refused build reports no progress, so these checks come before progress starts.
            EXPECT_EQ(progress.steps, 0);
        }
    }
}

TEST(EquationImage, CancelStopsTheBuild)
{
    // Three lines give 30 + 4 × 50 header and record bytes before the constants, so each cancel
    // point from 1 to 180 falls inside the build.
    const CEquationDoc doc = Doc({{kTempBool, 1, "1"}, {kTempBool, 2, "2"}, {kTempBool, 3, "3"}});
    for (int after : {1, 30, 80, 180}) {
        FakeProgress progress;
        progress.cancelAfter = after;
        // Cancelling at any of these points ends in a cancelled outcome rather than a completed
        // image.
        EXPECT_TRUE(BuildEquationImage(doc, progress).outcome.cancelled()) << after;
    }
}

// Compiling a set into an image and reading it back gives the same lines,
// apart from comments and with constants as numbers.
TEST(EquationImage, ReadBackRoundTrip)
{
    struct Row {
        int target;
        int index;
        std::string typed;
        std::string readBack; // the label after reading back
    };
    // In the readBack column, comments are dropped, and PI, E and TRUE come back as numbers.
    // TEMPBOOL3, which no later line reads, comes back as <NOT USED>.
    const std::vector<Row> rows{
        {kComment, 0, "dropped", ""},
        {kTempBool, 1, "USERBOOL1 AND NOT USERBOOL2", "TEMPBOOL1 = USERBOOL1 AND NOT USERBOOL2"},
        {kTempFloat, 1, "USERFLOAT1 * 2.5", "TEMPFLOAT1 = USERFLOAT1 * 2.5"},
        {kUserFloat, 2, "TEMPFLOAT1 + 300", "USERFLOAT2 = TEMPFLOAT1 + 300"},
        {kDigOut1 + 1, 2, "NOT TEMPBOOL1", "DIGOUT2 = NOT TEMPBOOL1"},
        {kUserAlarm, 0, "3", "Set User Alarm 3"},
        {kTimer1 + 1, 2, "10", "TIMER2 = 10"},
        {kUserFloat, 4, "ABS USERFLOAT5", "USERFLOAT4 = ABS USERFLOAT5"},
        {kUserBool, 5, "USERFLOAT1 > ABS USERFLOAT2", "USERBOOL5 = USERFLOAT1 > ABS USERFLOAT2"},
        {kUserFloat, 6, kTimeSetYear + " + 1", "USERFLOAT6 = System Commands Time Set - Year + 1"},
        {kUserFloat, 7, "PI * E", "USERFLOAT7 = 3.14159 * 2.71828"},
        {kUserBool, 6, "TIMER3 > TRUE", "USERBOOL6 = TIMER3 > 1"},
        {kTempBool, 2, "5 IF USERBOOL1", "TEMPBOOL2 = 5 IF USERBOOL1"},
        {kUserBool, 7, "TEMPBOOL2", "USERBOOL7 = TEMPBOOL2"},
        {kUserBool, 8, "1 IF NOT USERBOOL2", "USERBOOL8 = 1 IF NOT USERBOOL2"},
        {kUserBool, 9, "USERBOOL3 IF USERBOOL1 AND USERBOOL2", "USERBOOL9 = USERBOOL3 IF USERBOOL1 AND USERBOOL2"},
        {kTempFloat, 2, "2 IF NOT USERBOOL1", "TEMPFLOAT2 = 2 IF NOT USERBOOL1"},
        {kUserFloat, 8, "TEMPFLOAT2 - 1", "USERFLOAT8 = TEMPFLOAT2 - 1"},
        {kDigOut6, 6, "USERBOOL1 XOR NOT TEMPBOOL2", "DIGOUT6 = USERBOOL1 XOR NOT TEMPBOOL2"},
        {kNotUsed, 0, "USERFLOAT1 >= 2", "<NOT USED> = USERFLOAT1 >= 2"},
        {kTempBool, 3, "TRUE", "<NOT USED> = 1"}, // defines a temporary nothing reads
    };
    CEquationDoc doc;
    std::vector<CEquation> set;
    for (const Row& row : rows) {
        set.push_back(Typed(set, row.target, row.index, row.typed));
        ASSERT_TRUE(doc.append(set.back()));
    }
    // refreshTexts rebuilds each label from its form, and none may fall back to "?".
    doc.refreshTexts();
    const std::vector<std::string> typed = Texts(doc);
    EXPECT_EQ(std::count(typed.begin(), typed.end(), "?"), 0);
    auto disabled = doc.lines()[5];
    disabled.disabled = 1;
    ASSERT_TRUE(doc.replace(5, disabled));

    RecordingInteraction ui;
    FakeProgress progress;
    CEquationDoc back;
    ASSERT_TRUE(ProcessReturnedImage(Image(doc), back, ui, progress).completed());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(back.isModified());
    EXPECT_EQ(progress.title, "Reading Equations...");
    // The progress bound is the header's line count, which includes the comment. So it equals
    // rows.size(), while the document read back has one line fewer.
    EXPECT_EQ(progress.upper, static_cast<int>(rows.size()));
    std::vector<std::string> expected;
    for (const Row& row : rows)
        if (!row.readBack.empty())
            expected.push_back(row.readBack);
    EXPECT_EQ(Texts(back), expected);
    EXPECT_EQ(back.lines()[4].disabled, 1);
    EXPECT_EQ(back.lines()[3].disabled, 0);
    // The document read back has no name and disable-all off.
    EXPECT_EQ(back.name(), "");
    EXPECT_FALSE(back.disableAll());

    // What was read back builds the same image again, apart from the header's
    // line count and the last line, which now assigns nothing.
    const std::vector<std::uint8_t> first = Image(doc);
    const std::vector<std::uint8_t> again = Image(back);
    ASSERT_EQ(first.size(), again.size());
    // The comparison starts after the header and stops before the CRC, skipping only the last
    // record's 50 bytes.
    const std::size_t lastRecord = 30 + 50 * (back.lines().size() - 1);
    for (std::size_t i = 30; i + 4 < first.size(); ++i)
        if (i < lastRecord || i >= lastRecord + 50) {
            ASSERT_EQ(first[i], again[i]) << "byte " << i;
        }
}

// Images nobody checked: every damage gives a message or "?" lines, never a
// read outside the bytes.
TEST(EquationImage, DamagedImages)
{
    const CEquationDoc doc = Doc({{kTempBool, 1, "7"}, {kUserBool, 1, "TEMPBOOL1 AND 2.5"}, {kUserBool, 2, "4"}});
    const std::vector<std::uint8_t> good = Image(doc);
    // The second record starts at 80. Patches address a field as record offset plus field offset:
    // +5 is slot 0's operand code, and +13 and +17 are the low bytes of operand slots 0 and 1.
    // record2 + 50 + 13 is slot 0 of the third record.
    const std::size_t record2 = 30 + 50;
    auto withCrc = [](std::vector<std::uint8_t> body) {
        appendCrcTrailer(body);
        return body;
    };
    // The body without its trailer. Each damaged image is signed again with a fresh CRC, so it
    // passes the check and reaches the record reader.
    const std::vector<std::uint8_t> bodyBytes(good.begin(), good.end() - 4);
    auto body = [&] { return bodyBytes; };
    auto prefix = [&](std::size_t n) { return withCrc({bodyBytes.begin(), bodyBytes.begin() + static_cast<std::ptrdiff_t>(n)}); };
    auto patched = [&](std::size_t at, std::uint8_t value) {
        auto b = body();
        b[at] = value;
        return withCrc(b);
    };

    struct Case {
        const char* name;
        std::vector<std::uint8_t> image;
        std::vector<std::string> texts; // empty with `crc`: refused
        bool crc = false;
    };
    std::vector<std::uint8_t> flipped = good;
    flipped[40] ^= 1;
    // Without a valid CRC, the read fails with one message and no lines. With one, reading
    // completes and the damage shows as "?" lines. When the temporary reference breaks, no line
    // reads TEMPBOOL1 any more, so its defining line reads back as <NOT USED>.
    const std::vector<Case> cases{
        {"bad CRC", flipped, {}, true},
        {"three bytes", {1, 2, 3}, {}, true},
        {"empty", {}, {}, true},
        {"no records", withCrc({}), {}},
        {"header only", prefix(30), {}},
        {"cut inside the second record",
         prefix(record2 + 20),
         {"?"}}, // its byte table never came
        {"cut in the byte section's header", prefix(bodyBytes.size() - 8),
         {"?", "USERBOOL1 = TEMPBOOL1 AND 2.5", "?"}},
        {"byte index past the table", patched(record2 + 50 + 13, 9), {"TEMPBOOL1 = 7", "USERBOOL1 = TEMPBOOL1 AND 2.5", "?"}},
        {"float index past the table", patched(record2 + 17, 1), {"TEMPBOOL1 = 7", "?", "USERBOOL2 = 4"}},
        {"temporary position past the set", patched(record2 + 13, 3), {"<NOT USED> = 7", "?", "USERBOOL2 = 4"}},
        {"temporary defined by a register line", patched(record2 + 13, 2), {"<NOT USED> = 7", "?", "USERBOOL2 = 4"}},
        {"unknown operand code", patched(record2 + 5, 77), {"<NOT USED> = 7", "?", "USERBOOL2 = 4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingInteraction ui;
        FakeProgress progress;
        CEquationDoc back;
        const Outcome read = ProcessReturnedImage(c.image, back, ui, progress);
        if (c.crc) {
            EXPECT_TRUE(read.failed());
            EXPECT_EQ(ui.texts(), (std::vector<std::string>{kEquationCrcMessage}));
            EXPECT_EQ(back.lineCount(), 0);
            continue;
        }
        EXPECT_TRUE(read.completed());
        EXPECT_EQ(Texts(back), c.texts);
    }
}

// Each operand whose register type has no table is reported on its own, giving two messages for
// the two patched operands, while the line itself becomes one "?".
TEST(EquationImage, UnknownRegistersAreReportedPerOperand)
{
    const CEquationDoc doc = Doc({{kUserFloat, 1, "USERFLOAT2 + USERFLOAT3"}});
    std::vector<std::uint8_t> body = Image(doc);
    body.resize(body.size() - 4);
    // Offset 30 + 10 is the top byte of operand slot 0's word, and 30 + 14 is the top byte of slot
    // 1's.
    body[30 + 10] = 0x55; // operand 0's type has no table
    body[30 + 14] = 0x55;
    appendCrcTrailer(body);
    RecordingInteraction ui;
    FakeProgress progress;
    CEquationDoc back;
    ASSERT_TRUE(ProcessReturnedImage(body, back, ui, progress).completed());
    EXPECT_EQ(ui.texts(), std::vector<std::string>(2, kRegisterNotFound));
    EXPECT_EQ(Texts(back), std::vector<std::string>{"?"});
}

// ---- .EQB file

TEST(EquationFile, SaveLoadRoundTrip)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("set.EQB").toStdString();
    CEquationDoc doc = Doc({{kComment, 0, "a comment"},
                            {kUserFloat, 3, "USERFLOAT1 IF USERBOOL1 AND NOT USERBOOL2"},
                            {kTempBool, 4, "TRUE"},
                            {kTimer1 + 7, 8, "1.25 -3"}});
    auto last = doc.lines()[3];
    last.disabled = 1;
    ASSERT_TRUE(doc.replace(3, last));
    doc.setName(std::string(50, 'N'));
    // setName keeps at most 42 characters of the 50 given.
    EXPECT_EQ(doc.name(), std::string(42, 'N'));
    doc.setDisableAll(true);
    // Saving clears the modified flag, and loading leaves it clear.
    ASSERT_TRUE(SaveEquationFile(doc, path).ok());
    EXPECT_FALSE(doc.isModified());

    CEquationDoc back;
    ASSERT_TRUE(LoadEquationFile(back, path).ok());
    EXPECT_EQ(back.name(), std::string(42, 'N'));
    EXPECT_TRUE(back.disableAll());
    EXPECT_FALSE(back.isModified());
    ASSERT_EQ(back.lineCount(), doc.lineCount());
    for (int i = 0; i < doc.lineCount(); ++i) {
        const CEquation& a = doc.lines()[static_cast<std::size_t>(i)];
        const CEquation& b = back.lines()[static_cast<std::size_t>(i)];
        EXPECT_EQ(b.target, a.target) << i;
        if (!a.isComment()) {
            // Comments are compared by target and text only, since they carry no form.
            EXPECT_TRUE(b.sameForm(a)) << i;
        }
        EXPECT_EQ(b.text, a.text) << i;
    }
    // The comment is stored with the ";  " prefix that validation adds.
    EXPECT_EQ(back.lines()[0].text, ";  a comment");
}

TEST(EquationFile, FiftyCharacterNameInTheFileReadsBackAs42)
{
    CEquationDoc doc = Doc({{kTempBool, 1, "1"}});
    std::vector<std::uint8_t> bytes = EncodeEquationFile(doc);
    // The name field holds 43 bytes; fill all of them, as another writer might.
    std::fill_n(bytes.begin() + kFileHeaderSize, kEquationNameField, 'x');
    CEquationDoc back;
    ASSERT_TRUE(DecodeEquationFile(bytes, back).ok());
    // Reading stops at 42 characters even when all 43 bytes of the field are filled.
    EXPECT_EQ(back.name(), std::string(42, 'x'));
}

TEST(EquationFile, DamagedFilesAreRefused)
{
    const CEquationDoc doc = Doc({{kComment, 0, "c"}, {kUserBool, 1, "USERBOOL2 OR 1"}, {kTempFloat, 1, "2.5"}});
    const std::vector<std::uint8_t> good = EncodeEquationFile(doc);
    // A refusal must give BadFormat, that exact message and an empty document, so a failed decode
    // leaves no partial lines behind.
    auto refused = [](std::span<const std::uint8_t> bytes) {
        CEquationDoc back;
        const FileResult r = DecodeEquationFile(bytes, back);
        return r.status == FileStatus::BadFormat && r.message == "Unexpected file format." && back.lineCount() == 0;
    };
    // Every cut short of the whole file.
    for (std::size_t n = 0; n < good.size(); ++n)
        ASSERT_TRUE(refused(std::span(good).first(n))) << n;

    auto changed = [&](std::size_t at, std::uint8_t value) {
        auto b = good;
        b[at] = value;
        return b;
    };
    // The line list starts after the file header, the name field and four more bytes. The offsets
    // below step through the first line's object in the order given by the trailing notes.
    const std::size_t list = kFileHeaderSize + kEquationNameField + 4;
    const std::size_t className = list + 2 + 2 + 2 + 2; // count, new-class tag, schema, name length
    const std::size_t secondTarget = className + 9 + 4 + 1 + 4 + 2; // name, target, ";  c", tag
    const std::pair<const char*, std::vector<std::uint8_t>> damaged[] = {
        {"another file type", changed(0, 0x4F)},
        {"schema 1", changed(list + 4, 1)},
        {"another class", changed(className, 'D')},
        {"a target outside the table", changed(secondTarget, 99)},
        {"a none reference", [&] {
             auto b = good;
             b[list] = 1; // one line, then a none reference
             b.resize(list + 2);
             b.push_back(0);
             b.push_back(0);
             return b;
         }()},
    };
    for (const auto& [name, bytes] : damaged)
        EXPECT_TRUE(refused(bytes)) << name;

    // A 51st line: the last object once more, and the count raised.
    CEquationDoc fifty;
    // Exactly kMaxEquationLines appends succeed and the next one fails, and the encoded fifty-line
    // file still decodes.
    for (int i = 0; i < kMaxEquationLines; ++i)
        ASSERT_TRUE(fifty.append(doc.lines()[1]));
    EXPECT_FALSE(fifty.append(doc.lines()[1]));
    std::vector<std::uint8_t> many = EncodeEquationFile(fifty);
    ASSERT_FALSE(refused(many));
    const std::size_t object = 2 + 90; // class reference and the fields of a line
    // Repeats the last 92 bytes, the last line's class reference and fields, and raises the count
    // byte to 51, which must be refused.
    many.insert(many.end(), many.end() - static_cast<std::ptrdiff_t>(object), many.end());
    many[list] = 51;
    EXPECT_TRUE(refused(many));
}

TEST(EquationDocument, LineOperationsMarkModified)
{
    // insertAfter(i) places the new line right after row i, with -1 meaning the front. On an empty
    // document only -1 works, and a failed call leaves the modified flag unset.
    CEquationDoc doc;
    auto line = [](int index) {
        CEquation l;
        l.index = static_cast<std::int16_t>(index);
        return l;
    };
    auto indexes = [&] {
        std::vector<int> out;
        for (const CEquation& l : doc.lines())
            out.push_back(l.index);
        return out;
    };
    EXPECT_FALSE(doc.insertAfter(0, line(1))); // nothing to insert after
    EXPECT_FALSE(doc.isModified());
    EXPECT_TRUE(doc.insertAfter(-1, line(1)));
    EXPECT_TRUE(doc.isModified());
    EXPECT_TRUE(doc.insertAfter(0, line(3)));
    // Both 3 and 2 go directly after row 0, so inserting 3 first and then 2 gives 1, 2, 3.
    EXPECT_TRUE(doc.insertAfter(0, line(2)));
    EXPECT_EQ(indexes(), (std::vector<int>{1, 2, 3}));

    struct Step {
        const char* name;
        std::function<bool()> op;
        bool changes;
        std::vector<int> after;
    };
    const Step steps[] = {
        {"move the first up", [&] { return doc.moveUp(0); }, false, {1, 2, 3}},
        {"move the last down", [&] { return doc.moveDown(2); }, false, {1, 2, 3}},
        {"move down", [&] { return doc.moveDown(0); }, true, {2, 1, 3}},
        {"move up", [&] { return doc.moveUp(2); }, true, {2, 3, 1}},
        {"replace", [&] { return doc.replace(1, line(9)); }, true, {2, 9, 1}},
        {"replace outside", [&] { return doc.replace(3, line(8)); }, false, {2, 9, 1}},
        {"remove", [&] { return doc.remove(0); }, true, {9, 1}},
        {"remove outside", [&] { return doc.remove(-1); }, false, {9, 1}},
    };
    // The flag is cleared before each step, so the modified state afterwards reflects that step
    // alone; moves past either end fail and change nothing.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        doc.setModified(false);
        EXPECT_EQ(s.op(), s.changes);
        EXPECT_EQ(doc.isModified(), s.changes);
        EXPECT_EQ(indexes(), s.after);
    }
    // Fills the document to kMaxEquationLines, after which insertAfter refuses.
    while (doc.lineCount() < kMaxEquationLines)
        ASSERT_TRUE(doc.insertAfter(doc.lineCount() - 1, line(1)));
    EXPECT_FALSE(doc.insertAfter(0, line(1)));

    doc.setModified(false);
    // Setting the name also marks the document modified.
    doc.setName("same");
    EXPECT_TRUE(doc.isModified());
}

TEST(EquationDocument, Words)
{
    // EquationFile describes the controller file: its remote path, CRC message, trailer-CRC check
    // and the prefix used in status text.
    const ControllerFile<CEquationDoc>& file = EquationFile();
    EXPECT_EQ(file.remotePath(), "CONFIG/EQUATION.CFG");
    EXPECT_STREQ(file.words.crcMessage, kEquationCrcMessage);
    EXPECT_EQ(file.check, ImageCheck::TrailerCrc);
    EXPECT_EQ(TransferStatusText(file, "Connecting"), "equation file transfer status: Connecting");
}

} // namespace
} // namespace corvane::testing
