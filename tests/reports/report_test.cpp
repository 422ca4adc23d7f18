// The report and display documents: items in order, placement checks, the
// .RPB / .DPB files, the controller images and the start of reads and dumps.

#include "reports/reportfile.h"
#include "reports/reportimage.h"
#include "reportsfixture.h"

#include "common/crc32.h"
#include "common/settings.h"
#include "configdoc/corvanedoc.h"
#include "device/devicefixture.h"
#include "reports/report.h"
#include "reports/reporttransfer.h"
#include "transfer/controllerfile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace corvane::testing {
namespace {

// Collects each item's (line, column) pair in the document's own item order, so a test can compare
// the whole ordering against one vector.
std::vector<std::pair<int, int>> Cells(const CReport& doc)
{
    std::vector<std::pair<int, int>> cells;
    for (const auto& item : doc.items())
        cells.emplace_back(item->line, item->column);
    return cells;
}

// Checks the defaults of a new report and a new display, then shows that each setter returns the
// value in force after the call and leaves that value unchanged when the argument is zero,
// negative or over its maximum.
TEST(ReportDocument, NewDocumentsAndSetters)
{
    CReport report;
    EXPECT_EQ(report.title, "New Report");
    EXPECT_EQ(report.columns(), 80);
    EXPECT_EQ(report.linesPerPage(), 60);
    EXPECT_EQ(report.pages(), 1);
    EXPECT_EQ(report.endWithFormFeed, 1);
    EXPECT_EQ(report.charSet, 0);
    CDisplay display;
    EXPECT_EQ(display.title, "New Display");
    EXPECT_EQ(display.columns(), 21);
    EXPECT_EQ(display.linesPerPage(), 8);
    EXPECT_EQ(display.extentLines(), 8);

    // A lines argument of 0 leaves 60 lines per page, and the call returns the columns now in
    // force.
    EXPECT_EQ(report.setPageSize(132, 0), 132); // a 0 keeps the lines
    EXPECT_EQ(report.linesPerPage(), 60);
    // Here the -1 columns argument is ignored and 132 stays, while the 66 lines are taken.
    EXPECT_EQ(report.setPageSize(-1, 66), 132);
    EXPECT_EQ(report.linesPerPage(), 66);
    EXPECT_EQ(report.setPages(3), 3);
    // Zero pages is refused, so the earlier 3 pages remain.
    EXPECT_EQ(report.setPages(0), 3);
    // The extent is pages times lines per page: 3 x 66 = 198.
    EXPECT_EQ(report.extentLines(), 198);
    EXPECT_EQ(report.setCharSet(0), 0);
    // A negative character set is refused and the current set, 0, is returned.
    EXPECT_EQ(report.setCharSet(-2), 0);
    EXPECT_EQ(report.setCharSet(1), 1);
    // Both values over their maxima are refused together, so the columns stay at 132.
    EXPECT_EQ(report.setPageSize(kMaxPageColumns + 1, kMaxPageLines + 1), 132);
    EXPECT_EQ(report.setPages(kMaxReportPages + 1), 3);
    report.setTitle(std::string(50, 't'));
    // setTitle keeps only the first 42 characters of the 50 given.
    EXPECT_EQ(report.title, std::string(42, 't'));
    EXPECT_EQ(CharSetName(1), "PC-866 (Cyrillic)");
    ASSERT_EQ(PageSizePresets().size(), 2u);
    EXPECT_STREQ(PageSizePresets()[1].text, "Wide (132 columns x ~60 lines per page)");
}

// addItem inserts each item at its place in line-then-column order. findItem returns the first
// item at a cell, and indexOf gives an item's position in that order.
TEST(ReportDocument, ItemsStayInLineThenColumnOrder)
{
    CReport doc;
    doc.addItem(Text(2, 5, "a"));
    doc.addItem(Text(0, 9, "b"));
    ReportItem* first = doc.addItem(Text(2, 1, "c"));
    doc.addItem(Text(2, 5, "d")); // the same cell goes after the one there
    doc.addItem(Text(1, 0, "e"));
    // Both items at (2, 5) are kept. "a" came first, so it stays ahead of "d".
    EXPECT_EQ(Cells(doc), (std::vector<std::pair<int, int>>{{0, 9}, {1, 0}, {2, 1}, {2, 5}, {2, 5}}));
    EXPECT_EQ(doc.items()[3]->text, "a");
    // With two items in one cell, findItem returns the earlier one, "a".
    EXPECT_EQ(doc.findItem(2, 5)->text, "a");
    EXPECT_EQ(doc.findItem(2, 1), first);
    EXPECT_EQ(doc.findItem(1, 9), nullptr);
    EXPECT_EQ(doc.indexOf(first), 2);

    // Changing an item's cell by hand does not move it in the list; reorder must be called to put
    // it back in line-then-column order.
    first->line = 0;
    first->column = 0;
    doc.reorder(first);
    EXPECT_EQ(doc.indexOf(first), 0);
    // removeItem hands ownership of the item back to the caller. The same pointer is returned, and
    // the count drops from 5 to 4.
    auto taken = doc.removeItem(first);
    EXPECT_EQ(taken.get(), first);
    EXPECT_EQ(doc.itemCount(), 4);
    // Removing an item that is no longer in the document returns nullptr.
    EXPECT_EQ(doc.removeItem(first), nullptr);
    // The removed item can be added again, and addItem returns the pointer it now owns.
    EXPECT_EQ(doc.addItem(std::move(taken)), first);
    EXPECT_EQ(doc.itemCount(), 5);

    // A display keeps display items: a report item comes in with font 1, normal.
    CDisplay display;
    // Adding a plain text item to a display converts it into a display item with font 1 and the
    // normal attribute.
    ReportItem* added = display.addItem(Text(1, 1, "x"));
    ASSERT_TRUE(added->isDisplayItem());
    EXPECT_EQ(static_cast<DisplayItem*>(added)->font, 1);
    EXPECT_EQ(static_cast<DisplayItem*>(added)->attribute, kNormalAttribute);
    EXPECT_TRUE(display.makeItem(0, 0, "y")->isDisplayItem());
    // adoptItem turns a display item into a plain report item when the target document is a
    // report.
    EXPECT_FALSE(doc.adoptItem(*added)->isDisplayItem());
}

// CheckItemPlacement takes 1-based line and column and runs its checks in a fixed order: line
// range, column range, occupied cell, format, then print condition. Each case fails only the first
// check it breaks, and the message comes from that check.
TEST(ReportDocument, PlacementChecksInOrder)
{
    CReport doc;
    // Two pages of the default 60 lines give the "1 to 120" line range in the messages.
    doc.setPages(2);
    // The held item sits at 0-based (4, 9), which is the 1-based cell (5, 10) used by the
    // "occupied" case.
    ReportItem* held = doc.addItem(Text(4, 9, "held"));
    auto edited = Item(ItemType::DataValue, FloatEntry(), 0);
    struct Case {
        const char* name;
        int line;
        int column;
        std::string format;
        int condition;
        std::string expected;
    };
    // "line past the pages" also has a bad column, but the line check comes first and its message
    // wins. "occupied" has a bad format, but occupancy is checked before format.
    const Case cases[] = {
        {"line 0", 0, 1, "%8.2f", 0, "Enter an integer between 1 and 120."},
        {"line past the pages", 121, 200, "%8.2f", 0, "Enter an integer between 1 and 120."},
        {"column past the page", 120, 81, "%8.2f", 0, "Enter an integer between 1 and 80."},
        {"occupied", 5, 10, "%.2f", 2, kOccupiedCellMessage},
        {"format", 5, 11, "%.2f", 2, InvalidFormatMessage(FormatCheck::IllegalFlag)},
        {"condition", 5, 11, "%8.2f", 2, kConditionNeedsReferenceMessage},
        {"fine", 120, 80, "%8.2f", 1, ""},
    };
    // One item is reused for every case; only its format and print condition change between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edited->format = c.format;
        edited->printCondition = c.condition;
        EXPECT_EQ(CheckItemPlacement(doc, *edited, c.line, c.column).message, c.expected);
    }
    // The item edited may stay where it is.
    EXPECT_TRUE(CheckItemPlacement(doc, *held, 5, 10).ok());
    EXPECT_EQ(std::string(kOccupiedCellMessage), "Already an item at that line/column -  choose another line or column");
}

// ColumnsPastEdge counts how far the text overruns the right edge, in 21 screen columns for a
// display and in the page's columns for a report. PastEdgeWarning is empty exactly when that count
// is zero.
TEST(ReportDocument, TextPastTheRightEdgeIsCountedInColumnsOfTheScreenOrPage)
{
    CDisplay display;
    display.onNewDocument();
    CReport report;
    struct Case {
        const CReport* doc;
        int font; // a display item's
        int column; // 0-based
        std::size_t length;
        int past;
    };
    // On the display, a column is 6 pixels wide, so 21 columns make 126 pixels. Font 2 characters
    // are 8 pixels wide, so the overrun is the pixel total divided by 6 and rounded up, minus 21.
    // Report cases count one column per character: 79 + 23 = 102, which is 22 past 80.
    const Case cases[] = {
        {&display, 1, 0, 21, 0},  // the whole screen
        {&display, 1, 20, 1, 0},  // the last column
        {&display, 1, 15, 7, 1},
        {&display, 1, 0, 23, 2},  // the longest text
        {&display, 2, 0, 15, 0},  // 8-pixel characters: 120 of 126 pixels
        {&display, 2, 0, 16, 1},  // 128 pixels
        {&display, 2, 10, 10, 3}, // 60 + 80 pixels: 140 / 6 rounded up is 24
        {&display, 0, 15, 7, 1},  // no stated width: a column a character
        {&report, 1, 70, 10, 0},
        {&report, 1, 70, 11, 1},
        {&report, 1, 79, 23, 22},
    };
    // A fresh item is made for each case through the case's own document, so a display case gets a
    // display item.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.font) + " at " + std::to_string(c.column) + " x" + std::to_string(c.length));
        std::unique_ptr<ReportItem> item = c.doc->makeItem(0, c.column, std::string(c.length, 'X'));
        // Only a display item has a font to set; report items keep one column per character.
        if (item->isDisplayItem())
            static_cast<DisplayItem&>(*item).font = c.font;
        // The check takes the column as an argument separately from the item's own column.
        EXPECT_EQ(ColumnsPastEdge(*c.doc, *item, c.column), c.past);
        EXPECT_EQ(PastEdgeWarning(*c.doc, *item, c.column).empty(), c.past == 0);
    }
    // The warning names the edge of what the item lies on.
    EXPECT_EQ(PastEdgeWarning(display, *display.makeItem(0, 15, "RUNS PAST"), 15),
              "The text runs 3 columns past the screen's edge (21 columns).");
    // "AB" at column 79 ends at 81, so the count is 1 and the wording uses the singular "column".
    EXPECT_EQ(PastEdgeWarning(report, *report.makeItem(0, 79, "AB"), 79),
              "The text runs 1 column past the page's edge (80 columns).");
}

// ---- Files.

std::unique_ptr<CReport> Mixed(bool display)
{
    std::unique_ptr<CReport> doc = display ? std::unique_ptr<CReport>(new CDisplay) : std::make_unique<CReport>();
    // Every item goes through adoptItem, so a display receives display items and the casts below
    // are valid.
    doc->addItem(doc->adoptItem(*Text(0, 0, "Ticket")));
    doc->addItem(doc->adoptItem(*Item(ItemType::DataValue, InstancedFloat(), 2, 1, 3)));
    doc->addItem(doc->adoptItem(*Item(ItemType::DataDescription, FloatEntry(), 0, 2, 0)));
    doc->addItem(doc->adoptItem(*Item(ItemType::DataValueText, InstancedOptions(), 12, 3, 1)));
    auto offset = Item(ItemType::DataValue, BatchFloat(), 4, 4, 2);
    // This item refers to register 3 of the options entry, with a reference offset of 1 and print
    // condition 6.
    offset->referenceId = MakeRegisterId(InstancedOptions(), 3);
    offset->offsetFromReference = 1;
    offset->printCondition = 6;
    doc->addItem(doc->adoptItem(*offset));
    doc->addItem(doc->adoptItem(*Item(ItemType::DataValue, LongEntry(), 0, 5, 4)));
    if (display) {
        auto* big = static_cast<DisplayItem*>(doc->items()[0].get());
        big->font = 0;
        auto* medium = static_cast<DisplayItem*>(doc->items()[1].get());
        medium->font = 2;
        medium->attribute = kReverseAttribute;
    }
    return doc;
}

// Compares two documents item by item and field by field, in list order. The font and attribute
// are compared only when both items are display items.
void ExpectSameItems(const CReport& a, const CReport& b)
{
    ASSERT_EQ(a.itemCount(), b.itemCount());
    for (int i = 0; i < a.itemCount(); ++i) {
        SCOPED_TRACE(i);
        const ReportItem& x = *a.items()[static_cast<std::size_t>(i)];
        const ReportItem& y = *b.items()[static_cast<std::size_t>(i)];
        EXPECT_EQ(x.line, y.line);
        EXPECT_EQ(x.column, y.column);
        EXPECT_EQ(x.itemType, y.itemType);
        EXPECT_EQ(x.registerId, y.registerId);
        EXPECT_EQ(x.format, y.format);
        EXPECT_EQ(x.text, y.text);
        EXPECT_EQ(x.referenceId, y.referenceId);
        EXPECT_EQ(x.printCondition, y.printCondition);
        EXPECT_EQ(x.offsetFromReference, y.offsetFromReference);
        ASSERT_EQ(x.isDisplayItem(), y.isDisplayItem());
        if (x.isDisplayItem()) {
            EXPECT_EQ(static_cast<const DisplayItem&>(x).font, static_cast<const DisplayItem&>(y).font);
            EXPECT_EQ(static_cast<const DisplayItem&>(x).attribute, static_cast<const DisplayItem&>(y).attribute);
        }
    }
}

// Saves, encodes, loads and re-encodes a report and a display, and checks that every setting and
// item survives the trip.
TEST(ReportFile, RoundTripsOfReportsAndDisplays)
{
    QTemporaryDir dir;
    for (bool display : {false, true}) {
        SCOPED_TRACE(display ? "display" : "report");
        auto doc = Mixed(display);
        // Each kind gets a non-default page size: 132 x 66 for the report and 21 x 8 for the
        // display.
        doc->setPageSize(display ? 21 : 132, display ? 8 : 66);
        doc->setPages(display ? 1 : 2);
        doc->charSet = 1;
        doc->endWithFormFeed = 0;
        // The title is set directly, bypassing setTitle's cut, so the 42-character limit is shown
        // to come from the file itself.
        doc->title = std::string(50, 'T');
        doc->setModified();
        const std::string path = dir.filePath(display ? "a.DPB" : "a.RPB").toStdString();
        ASSERT_TRUE(SaveReportFile(*doc, path).ok());
        EXPECT_FALSE(doc->isModified());

        const auto bytes = EncodeReportFile(*doc);
        std::int32_t magic;
        // The first four bytes of an encoded file are a native-order int32 naming the file type,
        // one value for reports and another for displays.
        std::memcpy(&magic, bytes.data(), 4);
        EXPECT_EQ(magic, display ? kDisplayFileTypeId : kReportFileTypeId);

        std::unique_ptr<CReport> back = display ? std::unique_ptr<CReport>(new CDisplay) : std::make_unique<CReport>();
        ASSERT_TRUE(LoadReportFile(*back, path).ok());
        EXPECT_EQ(back->columns(), doc->columns());
        EXPECT_EQ(back->linesPerPage(), doc->linesPerPage());
        EXPECT_EQ(back->pages(), doc->pages());
        EXPECT_EQ(back->charSet, 1);
        EXPECT_EQ(back->endWithFormFeed, 0);
        // Only 42 characters of the 50 come back from the file.
        EXPECT_EQ(back->title, std::string(42, 'T'));
        EXPECT_FALSE(back->isModified());
        ExpectSameItems(*doc, *back);
        // The re-encoding of the loaded document equals the bytes of the 50-character original, so
        // the encoder writes only 42 title characters.
        EXPECT_EQ(EncodeReportFile(*back), bytes);

        // A report is no display and the reverse.
        std::unique_ptr<CReport> other = display ? std::make_unique<CReport>() : std::unique_ptr<CReport>(new CDisplay);
        // Decoding report bytes into a display, or display bytes into a report, is refused as a
        // bad format.
        const FileResult wrongKind = DecodeReportFile(bytes, *other);
        EXPECT_EQ(wrongKind.status, FileStatus::BadFormat);
        EXPECT_EQ(wrongKind.message, kUnexpectedFileFormat);
    }
}

// Overwrites the first occurrence of from with to, and fails the test if from is not found. The
// two strings must be the same length, or the copy writes past the match.
void Patch(std::vector<std::uint8_t>& bytes, const std::string& from, const std::string& to)
{
    const auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    ASSERT_NE(at, bytes.end()) << from;
    std::copy(to.begin(), to.end(), at);
}

// Writes a native-order int32 at a byte offset; the offset must leave room for four bytes.
void PutInt(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

// Each damaged variant of one good file must be refused with the same message. The document it was
// decoded into must also be reset to a new document, whatever it held before.
TEST(ReportFile, DamagedFilesAreRefusedAndLeaveANewDocument)
{
    auto doc = Mixed(false);
    doc->title = "Mine";
    // The offsets below are fixed positions in the encoding of this exact document, the report
    // from Mixed(false) titled "Mine".
    const auto good = EncodeReportFile(*doc);
    // The ints at kGeometry + 0, 4, 8 and 12 are the columns, lines per page, pages and character
    // set, as the cases below patch them.
    constexpr std::size_t kGeometry = 94; // after the file header
    constexpr std::int32_t kEquationLikeTypeId = 31054;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> cases;
    auto add = [&](const std::string& name, auto change) {
        auto bytes = good;
        change(bytes);
        cases.emplace_back(name, bytes);
    };
    add("class", [](auto& b) { Patch(b, "ReportItem", "ReportItex"); });
    // 94 + 20 + 43 = 157 is where the item list's data starts in this encoding.
    constexpr std::size_t kList = kGeometry + 20 + 43; // count, new class tag, schema, name
    add("schema", [&](auto& b) { b[kList + 4] = 1; });
    add("negative line", [&](auto& b) { PutInt(b, kList + 8 + 10, -1); });
    add("item type", [&](auto& b) { PutInt(b, kList + 8 + 10 + 8, 4); });
    add("no columns", [](auto& b) { PutInt(b, kGeometry, 0); });
    add("a million lines", [](auto& b) { PutInt(b, kGeometry + 4, 1000000); });
    add("negative pages", [](auto& b) { PutInt(b, kGeometry + 8, -1); });
    add("negative character set", [](auto& b) { PutInt(b, kGeometry + 12, -1); });
    add("file type", [](auto& b) { PutInt(b, 0, kEquationLikeTypeId); });
    // The truncations cover an empty file, a cut inside the type id, a cut inside the geometry,
    // and a file missing only its last byte.
    for (std::size_t cut : {std::size_t{0}, std::size_t{3}, kGeometry + 10, good.size() - 1})
        cases.emplace_back("cut at " + std::to_string(cut), std::vector<std::uint8_t>(good.begin(), good.begin() + cut));

    // Only the type id changes here, so a display file appears to hold plain report items, and a
    // display refuses them.
    add("report items in a display file", [](auto& b) { PutInt(b, 0, kDisplayFileTypeId); });

    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const bool display = name == "report items in a display file";
        std::unique_ptr<CReport> loaded = display ? std::unique_ptr<CReport>(new CDisplay) : std::make_unique<CReport>();
        // The target is dirtied first, so the check after the decode shows that a refused file
        // leaves a new document rather than the old contents.
        loaded->addItem(Text(0, 0, "old"));
        loaded->title = "old";
        loaded->setPageSize(40, 40);
        const FileResult result = DecodeReportFile(bytes, *loaded);
        EXPECT_EQ(result.status, FileStatus::BadFormat);
        EXPECT_EQ(result.message, "Unexpected file format.");
        // After every refusal the items are cleared and the default title and column count are
        // back.
        EXPECT_EQ(loaded->itemCount(), 0);
        EXPECT_EQ(loaded->title, display ? "New Display" : "New Report");
        EXPECT_EQ(loaded->columns(), display ? 21 : 80);
    }
}

// ---- Images.

std::vector<std::uint8_t> Build(const CReport& doc)
{
    // Builds a controller image without progress. It checks that the build completed and that its
    // length matches ReportImageLength computed in advance.
    NullProgress progress;
    auto image = BuildReportImage(doc, progress);
    EXPECT_TRUE(image.completed()) << image.outcome.message;
    EXPECT_EQ(image.value.size(), ReportImageLength(doc));
    return image.value;
}

// Makes one 50-byte image record of zeros, with the given bytes set at their offsets.
std::vector<std::uint8_t> Record(std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes)
{
    std::vector<std::uint8_t> record(50, 0);
    for (const auto& [at, value] : bytes)
        record[at] = value;
    return record;
}

// The records are 50 bytes each, and the strings and a 4-byte CRC trailer follow them. The header
// record holds lines per page at byte 5 and columns at byte 6. An item's column is 1-based in
// bytes 2-3, so column 0 is stored as 1.
TEST(ReportImage, OneTextItemWithAndWithoutFormFeed)
{
    CReport doc;
    doc.endWithFormFeed = 0;
    doc.addItem(Text(0, 0, "Hello"));
    // The header record for a default page: 60 lines, 80 columns.
    std::vector<std::uint8_t> expected = Record({{1, 1}, {5, 60}, {6, 80}});
    const auto item = Record({{1, 1}, {3, 1}, {5, 3}, {6, '%'}, {7, 's'}, {32, 0xFF}, {33, 0xF8}});
    expected.insert(expected.end(), item.begin(), item.end());
    // The third record stays all zeros as the end record, and the string area starts at 150.
    expected.resize(150, 0);
    for (char c : std::string("Hello"))
        expected.push_back(static_cast<std::uint8_t>(c));
    expected.push_back(0);
    expected.push_back(0);
    auto withCrc = expected;
    appendCrcTrailer(withCrc);
    // 150 bytes of records, "Hello", its zero byte and one more zero, and 4 CRC bytes: 150 + 7 + 4
    // = 161.
    ASSERT_EQ(withCrc.size(), 161u);
    EXPECT_EQ(Build(doc), withCrc);

    doc.endWithFormFeed = 1;
    // With a form feed, the header and text records are unchanged. A form-feed record in the
    // page's last column, 80, goes before the end record.
    std::vector<std::uint8_t> fed(expected.begin(), expected.begin() + 100);
    const auto feed = Record({{1, 1}, {3, 80}, {5, 3}, {6, '%'}, {7, 's'}, {32, 0xFF}, {33, 0xF8}, {37, 1}});
    fed.insert(fed.end(), feed.begin(), feed.end());
    fed.resize(200, 0);
    for (char c : std::string("Hello\0\f\0\0", 9))
        fed.push_back(static_cast<std::uint8_t>(c));
    appendCrcTrailer(fed);
    // Four records make 200 bytes, the strings make 9 and the CRC makes 4, for a total of 213.
    ASSERT_EQ(fed.size(), 213u);
    const auto image = Build(doc);
    EXPECT_EQ(image, fed);
    // Only the image gains a form-feed record; building it leaves the document's item list
    // unchanged.
    EXPECT_EQ(doc.itemCount(), 1); // the form feed is the image's only

    CReport back;
    FakeInteraction ui;
    NullProgress progress;
    // Reading the form-feed record sets endWithFormFeed instead of adding an item, and the parsed
    // document is marked modified.
    ASSERT_TRUE(ParseImage(image, back, ui, progress).completed());
    ASSERT_EQ(back.itemCount(), 1);
    EXPECT_EQ(back.items()[0]->text, "Hello");
    EXPECT_EQ(back.endWithFormFeed, 1);
    EXPECT_TRUE(back.isModified());
    // Parsing into the same document replaces its items rather than adding to them. An image with
    // no form-feed record clears the flag.
    ASSERT_TRUE(ParseImage(withCrc, back, ui, progress).completed());
    EXPECT_EQ(back.itemCount(), 1);
    EXPECT_EQ(back.endWithFormFeed, 0);
    EXPECT_TRUE(ui.messages.empty());
}

TEST(ReportImage, PageSizeInTheHeader)
{
    // The header's byte 6 holds only the low byte of the column count: 300 - 256 = 44. The full
    // count appears in the form-feed record.
    for (const auto& [columns, lines, byte6] : {std::tuple{132, 60, 132}, std::tuple{300, 66, 44}}) {
        CReport doc;
        doc.setPageSize(columns, lines);
        doc.addItem(Text(0, 0, "x"));
        const auto image = Build(doc);
        // The form-feed record is the third record, at byte 100, because the document holds one
        // item.
        EXPECT_EQ(image[5], lines);
        EXPECT_EQ(image[6], byte6);
        // The form feed sits in the last column.
        EXPECT_EQ(image[100 + 2] << 8 | image[100 + 3], columns);
    }
}

// A display never gets a form-feed record, even with endWithFormFeed set. A display item's font
// and attribute survive the trip through the image.
TEST(ReportImage, DisplaysNeverEndWithAFormFeed)
{
    auto doc = Mixed(true);
    doc->endWithFormFeed = 1;
    const auto image = Build(*doc);
    // The header carries the display's 8 lines and 21 columns.
    EXPECT_EQ(image[5], 8);
    EXPECT_EQ(image[6], 21);
    // Header, six items, end record.
    EXPECT_EQ(image[50 * 7 + 33], 0);
    // Record 6 is the last item record. Record 7, checked above, is the end record, so no
    // form-feed record was added.
    EXPECT_EQ(image[50 * 6 + 33], 0xFC);

    CDisplay back;
    FakeInteraction ui;
    NullProgress progress;
    ASSERT_TRUE(ParseImage(image, back, ui, progress).completed());
    EXPECT_EQ(back.endWithFormFeed, 0);
    // The description comes back as the text it travelled as.
    ASSERT_EQ(back.itemCount(), doc->itemCount());
    // The description item travels as its resolved text and is read back as a user text item.
    EXPECT_EQ(back.items()[2]->itemType, ItemType::UserText);
    EXPECT_EQ(back.items()[2]->text, "102 Pulse Out 1 Pulses/Amount");
    EXPECT_EQ(static_cast<const DisplayItem&>(*back.items()[0]).font, 0);
    EXPECT_EQ(static_cast<const DisplayItem&>(*back.items()[1]).attribute, kReverseAttribute);
}

// Every item of the mixed report comes back from its image with the same cell, type, register,
// format and reference fields, except the description.
TEST(ReportImage, MixedReportReadsBack)
{
    auto doc = Mixed(false);
    doc->setPageSize(132, 66);
    const auto image = Build(*doc);
    CReport back;
    FakeInteraction ui;
    FakeProgress progress;
    ASSERT_TRUE(ParseImage(image, back, ui, progress).completed());
    EXPECT_EQ(progress.title, "Reading Report...");
    EXPECT_EQ(progress.texts, std::vector<std::string>{"Processing report ..."});
    EXPECT_EQ(back.columns(), 132);
    EXPECT_EQ(back.linesPerPage(), 66);
    EXPECT_EQ(back.endWithFormFeed, 1);
    // Descriptions come back as their texts; everything else as it was.
    doc->items()[2]->itemType = ItemType::UserText;
    doc->items()[2]->registerId = 0;
    ExpectSameItems(*doc, back);
}

// Checks the progress a build reports, cancellation part way through, and the three refusals: no
// items, an image over the read limit, and an item with an unknown register.
TEST(ReportImage, BuildProgressCancelAndRefusals)
{
    auto doc = Mixed(false);
    FakeProgress progress;
    auto built = BuildReportImage(*doc, progress);
    ASSERT_TRUE(built.completed());
    EXPECT_EQ(progress.title, "Downloading Report...");
    EXPECT_EQ(progress.texts, std::vector<std::string>{"Processing..."});
    // The progress range is the image size in bytes, and one step is taken per byte.
    EXPECT_EQ(progress.upper, static_cast<int>(built.value.size()));
    EXPECT_EQ(progress.steps, progress.upper);

    FakeProgress cancelling;
    // A cancel at step 120 falls inside the third record, bytes 100 to 149, and is acted on at
    // that record's end.
    cancelling.cancelAfter = 120;
    EXPECT_TRUE(BuildReportImage(*doc, cancelling).outcome.cancelled());
    EXPECT_EQ(cancelling.steps, 150); // noticed after the record it happened in

    CDisplay display;
    FakeProgress displayProgress;
    display.addItem(Text(0, 0, "x"));
    ASSERT_TRUE(BuildReportImage(display, displayProgress).completed());
    EXPECT_EQ(displayProgress.title, "Downloading Display...");

    // The same progress object is reused here; nothing below checks its counters.
    CReport empty;
    const auto refused = BuildReportImage(empty, progress);
    EXPECT_TRUE(refused.outcome.refused());
    EXPECT_EQ(refused.outcome.message, "No Entries Defined. Nothing to download.");

    // Nothing is dumped that a read could not take back whole.
    CReport huge;
    // 4100 distinct cells, filling 80 columns per line, each with 1000 characters of text, push
    // the string area alone past 4 MB.
    for (int i = 0; i < 4100; ++i)
        huge.addItem(Text(i / 80, i % 80, std::string(1000, 'x')));
    // ReportImageLength can be computed without building, and it already exceeds the limit a read
    // would accept.
    ASSERT_GT(ReportImageLength(huge), kMaxReportImage);
    const auto tooLarge = BuildReportImage(huge, progress);
    EXPECT_TRUE(tooLarge.outcome.refused());
    EXPECT_EQ(tooLarge.outcome.message, kReportTooLargeMessage);

    doc->items()[3]->registerId = 0x02000101;
    const auto unknown = BuildReportImage(*doc, progress);
    EXPECT_TRUE(unknown.outcome.refused());
    EXPECT_EQ(unknown.outcome.message, "The item at line 4, column 2 refers to a register this program does not "
                                       "know; change or remove it before dumping.");
}

// A CRC mismatch or empty input makes ParseImage fail. Any truncated body still decodes to what it
// holds, with a usable page size.
TEST(ReportImage, DamagedImagesNeverFailTheRead)
{
    auto doc = Mixed(false);
    const auto image = Build(*doc);
    // The body is the image without its 4-byte CRC trailer, as DecodeReportImage takes it.
    const std::vector<std::uint8_t> body(image.begin(), image.end() - 4);

    // A wrong CRC is refused with its message.
    auto bad = image;
    // Flipping one bit inside the first item record leaves the layout readable, but the CRC no
    // longer matches.
    bad[60] ^= 1;
    CReport refused;
    FakeInteraction ui;
    NullProgress progress;
    const Outcome crc = ParseImage(bad, refused, ui, progress);
    EXPECT_TRUE(crc.failed());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, kReportCrcMessage);
    EXPECT_EQ(refused.itemCount(), 0);
    CDisplay display;
    EXPECT_EQ(ParseImage(bad, display, ui, progress).message, kDisplayCrcMessage);
    // Empty input fails the parse as well.
    EXPECT_TRUE(ParseImage({}, display, ui, progress).failed());

    // Every prefix decodes what it holds.
    for (std::size_t size = 0; size <= body.size(); ++size) {
        // For each prefix length from zero to the whole body, a fresh report is decoded.
        CReport part;
        ASSERT_TRUE(DecodeReportImage(std::span(body).first(size), part, progress).completed());
        // The limit allows one record more than the document's items, because the body also holds
        // the form-feed record.
        EXPECT_LE(part.itemCount(), doc->itemCount() + 1);
        EXPECT_GT(part.columns(), 0);
        EXPECT_GT(part.linesPerPage(), 0);
    }
    // Records without their string area: the texts are marked unknown.
    CReport noStrings;
    // 400 bytes are eight records: the header, six items and the form feed, with no string area
    // after them.
    ASSERT_TRUE(DecodeReportImage(std::span(body).first(50 * 8), noStrings, progress).completed());
    EXPECT_EQ(noStrings.items()[0]->text, "???");

    // An unknown record shown as "???" takes no string from the texts that follow.
    CReport texts;
    texts.endWithFormFeed = 0;
    // The value item needs no string, the description and the two texts do. The test checks that a
    // record read as unknown does not take the next item's string.
    texts.addItem(Item(ItemType::DataValue, FloatEntry(), 0, 0, 0));
    texts.addItem(Text(0, 9, "first"));
    texts.addItem(Item(ItemType::DataDescription, FloatEntry(), 0, 1, 0));
    texts.addItem(Text(2, 0, "second"));
    auto unknown = Build(texts);
    // Byte 33 of the first item record, the value record, is overwritten with 0x34, so the reader
    // no longer recognises that record.
    unknown[50 + 33] = 0x34; // the value record's code
    // The old CRC is dropped and a new one appended, so the change passes the CRC check and
    // reaches the record decoding.
    unknown.resize(unknown.size() - 4);
    appendCrcTrailer(unknown);
    CReport shifted;
    ASSERT_TRUE(ParseImage(unknown, shifted, ui, progress).completed());
    std::vector<std::string> shown;
    for (const auto& item : shifted.items())
        shown.push_back(item->text);
    EXPECT_EQ(shown, (std::vector<std::string>{"???", "first", "102 Pulse Out 1 Pulses/Amount", "second"}));

    // A header with no size keeps the page the document had.
    auto sizeless = body;
    // Zeroing the header's lines and columns bytes leaves the image with no page size.
    sizeless[5] = 0;
    sizeless[6] = 0;
    CReport kept;
    ASSERT_TRUE(DecodeReportImage(sizeless, kept, progress).completed());
    // The new document's 80 x 60 page is kept, and every item is still read.
    EXPECT_EQ(kept.columns(), 80);
    EXPECT_EQ(kept.linesPerPage(), 60);
    EXPECT_EQ(kept.itemCount(), doc->itemCount());
}

// ---- Reads and dumps.

TEST(ReportTransfer, Words)
{
    // One row per destination, giving the controller file name and every caption and message its
    // reads and dumps use.
    struct Case {
        ReportDestination destination;
        const char* remote;
        const char* readTitle;
        const char* readError;
        const char* crc;
        const char* dumpTitle;
        const char* sendError;
        const char* done;
        const char* kind;
    };
    const Case cases[] = {
        {ReportDestination::Transaction, "TRANSRPT.CFG", "Reading Report...", "Error Retrieving Report",
         kReportCrcMessage, "Downloading Report...", "Error Sending Report",
         "Report transfer to Pellion.net complete.", "report file"},
        {ReportDestination::Prove, "PROVERPT.CFG", "Reading Report...", "Error Retrieving Report", kReportCrcMessage,
         "Downloading Report...", "Error Sending Report", "Report transfer to Pellion.net complete.", "report file"},
        {ReportDestination::Display, "USERDISP.CFG", "Reading Display...", "Error retrieving display",
         kDisplayCrcMessage, "Downloading Display...", "Error sending display",
         "Display transfer to Pellion.net complete.", "display file"},
    };
    // Every destination shares the empty-document message, the dump progress text and the read
    // limit of kMaxReportImage.
    for (const Case& c : cases) {
        const ControllerFile<CReport>& file = ReportFile(c.destination);
        const ControllerFileWords& words = file.words;
        EXPECT_STREQ(file.remoteName, c.remote);
        // ReportImageName returns the same remote name as the destination's file.
        EXPECT_EQ(ReportImageName(c.destination), c.remote);
        EXPECT_STREQ(words.readTitle, c.readTitle);
        EXPECT_STREQ(words.readErrorCaption, c.readError);
        EXPECT_STREQ(words.crcMessage, c.crc);
        EXPECT_STREQ(words.emptyMessage, kReportNoEntriesMessage);
        EXPECT_STREQ(words.dumpTitle, c.dumpTitle);
        EXPECT_STREQ(words.dumpText, "Processing...");
        EXPECT_STREQ(words.sendErrorCaption, c.sendError);
        EXPECT_STREQ(words.sendDoneMessage, c.done);
        EXPECT_STREQ(words.statusName, c.kind);
        EXPECT_EQ(file.readLimit, kMaxReportImage);
        EXPECT_EQ(file.make()->isDisplay(), c.destination == ReportDestination::Display);
    }
}

// The report type is asked as a choice between the two reports, with the first, Transaction,
// preselected. The chosen index maps to a destination.
TEST(ReportTransfer, ChoosingTheReportType)
{
    ChoosingInteraction ui;
    // The scripted answers are index 1 for the first request, then no answer for the second.
    ui.choices = {1, std::nullopt};
    EXPECT_EQ(ChooseReportDestination(ui), ReportDestination::Prove);
    // No answer cancels the choice.
    EXPECT_EQ(ChooseReportDestination(ui), std::nullopt);
    ASSERT_EQ(ui.requests.size(), 2u);
    EXPECT_EQ(ui.requests[0].title, "Select Report Type");
    EXPECT_EQ(ui.requests[0].preselect, 0);
    EXPECT_EQ(ui.requests[0].choices,
              (std::vector<std::string>{
                  "Transaction Report - printed at the end of a transaction (or a reprint is requested)",
                  "Prove Report (used only when proving - includes old/new meter factors)"}));
}

// Each way a read or dump can stop before any transfer: an empty document, no target, a serial
// target, or a cancelled type or access-code step.
TEST(ReportTransfer, EarlyStops)
{
    QTemporaryDir dir;
    Settings store(dir.filePath("s.ini").toStdString());
    FakeProgress progress;
    CCorvaneDoc serial;
    // A nonzero comm port stands for a serial connection.
    serial.commPort = 1;
    CCorvaneDoc network;
    network.commPort = 0;
    // Port 0 with the loopback address makes the network target.
    network.controllerAddress = kLoopback;

    {
        // The emptiness check runs first, before the network target is used or any choice is
        // requested.
        SCOPED_TRACE("empty dump: nothing contacted, nothing asked");
        ChoosingInteraction ui;
        CReport empty;
        FileChoice<CReport> destination = ReportFileChoice(empty);
        // The empty dump is refused and shows one information message.
        const auto dump = StartDump(destination, empty, &network, nullptr, ui, progress, store);
        EXPECT_TRUE(dump.outcome.refused());
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, kReportNoEntriesMessage);
        EXPECT_EQ(ui.messages[0].caption, "Corvane");
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::Information);
        EXPECT_TRUE(ui.requests.empty());
    }
    CReport doc;
    doc.addItem(Text(0, 0, "x"));
    {
        SCOPED_TRACE("no target, serial target");
        ChoosingInteraction ui;
        FileChoice<CReport> destination = ReportFileChoice(doc);
        // Without a target, both a read and a dump are refused without any message or request.
        EXPECT_TRUE(StartRead(destination, doc, nullptr, nullptr, ui, progress, store).outcome.refused());
        EXPECT_TRUE(StartDump(destination, doc, nullptr, nullptr, ui, progress, store).outcome.refused());
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_TRUE(ui.requests.empty());
        // A serial target is refused for a dump with one message, before any type is asked.
        EXPECT_TRUE(StartDump(destination, doc, &serial, nullptr, ui, progress, store).outcome.refused());
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].caption, "Cannot perform requested operation");
        EXPECT_TRUE(ui.requests.empty()); // the type is asked after the network check
    }
    {
        SCOPED_TRACE("type or access code cancelled");
        ChoosingInteraction ui;
        FileChoice<CReport> destination = ReportFileChoice(doc);
        // With no scripted answer the read is cancelled, and the file is left at the Transaction
        // destination.
        EXPECT_TRUE(StartRead(destination, doc, &network, nullptr, ui, progress, store).outcome.cancelled());
        EXPECT_EQ(destination.file, &ReportFile(ReportDestination::Transaction));
        // Choice 1 selects Prove, and the dump then stops as cancelled with the chosen file stored
        // in the destination.
        ui.choices = {1};
        EXPECT_TRUE(StartDump(destination, doc, &network, nullptr, ui, progress, store).outcome.cancelled());
        EXPECT_EQ(destination.file, &ReportFile(ReportDestination::Prove)); // filled in for the Finish call
        EXPECT_EQ(ui.requests.size(), 2u);
        // A display asks no report type.
        CDisplay display;
        display.addItem(Text(0, 0, "x"));
        FileChoice<CReport> none = ReportFileChoice(display);
        // A display goes straight to the Display file without a type request, yet the dump still
        // ends cancelled.
        EXPECT_TRUE(StartDump(none, display, &network, nullptr, ui, progress, store).outcome.cancelled());
        EXPECT_EQ(none.file, &ReportFile(ReportDestination::Display));
        // The two requests are the read's and the report dump's; the display dump added none and
        // showed no message.
        EXPECT_EQ(ui.requests.size(), 2u);
        EXPECT_TRUE(ui.messages.empty());
    }
}

} // namespace
} // namespace corvane::testing
