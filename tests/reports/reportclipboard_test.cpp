// The designers' clipboard entry and their small edit rules: every saved
// field survives the trip, damaged bytes give no item, pasted text becomes
// one line of at most 23 characters.

#include "reports/reportclipboard.h"
#include "reports/reportsfixture.h"

namespace corvane {
namespace {

using testing::FloatEntry;
using testing::InstancedFloat;
using testing::OptionEntry;

// Encodes an item with the clipboard encoder so that each test can feed the result straight to
// DecodeReportEntry.
std::vector<std::uint8_t> Bytes(const ReportItem& item)
{
    return EncodeReportEntry(item);
}

// Sets every field a report item saves, then checks a display item with each of the three fonts,
// so that a field or a font lost on either side of the trip fails here.
TEST(ReportEntry, EverySavedFieldOfAReportOrDisplayItemSurvivesTheClipboard)
{
    ReportItem value(4, 17, "");
    value.itemType = ItemType::DataValue;
    value.registerId = MakeRegisterId(InstancedFloat(), 3);
    value.format = "%7.1f";
    value.referenceId = MakeRegisterId(FloatEntry(), 0);
    value.printCondition = 2;
    value.offsetFromReference = 1;
    // Fills text with the register's sample, so the decoded text must equal that sample and not an
    // empty string.
    value.refreshSample(false);
    const auto back = DecodeReportEntry(Bytes(value));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->isDisplayItem());
    EXPECT_EQ(back->line, 4);
    EXPECT_EQ(back->column, 17);
    EXPECT_EQ(back->itemType, ItemType::DataValue);
    EXPECT_EQ(back->registerId, value.registerId);
    EXPECT_EQ(back->format, "%7.1f");
    EXPECT_EQ(back->text, value.text);
    EXPECT_EQ(back->referenceId, value.referenceId);
    EXPECT_EQ(back->printCondition, 2);
    EXPECT_EQ(back->offsetFromReference, 1);

    // Big digits (font 0) is the font the file format exchanges with 1.
    for (int font : {0, 1, 2}) {
        // A decoded font equal to the one set shows that the exchange of fonts 0 and 1 in the
        // stored bytes is undone on reading.
        DisplayItem shown(1, 2, "RATE");
        shown.font = font;
        shown.attribute = kReverseAttribute;
        const auto copy = DecodeReportEntry(Bytes(shown));
        ASSERT_TRUE(copy && copy->isDisplayItem()) << font;
        EXPECT_EQ(static_cast<const DisplayItem&>(*copy).font, font);
        EXPECT_EQ(static_cast<const DisplayItem&>(*copy).attribute, kReverseAttribute);
        EXPECT_EQ(copy->text, "RATE");
    }
}

// Starts from a display entry that decodes, then spoils it in seven ways; each one must give no
// item, so the decoder accepts neither a short entry, a long entry nor a mismatched entry.
TEST(ReportEntry, BytesThatAreNotOneWholeEntryGiveNoItem)
{
    const std::vector<std::uint8_t> good = Bytes(DisplayItem(0, 0, "X"));
    ASSERT_TRUE(DecodeReportEntry(good));
    std::vector<std::uint8_t> wrongTag = good;
    // Only the first byte differs, so the decoder must check it as a tag.
    wrongTag[0] = 'X';
    std::vector<std::uint8_t> wrongKind = good;
    wrongKind[3] = 7;
    std::vector<std::uint8_t> longer = good;
    // A single trailing byte is enough to refuse the entry: the bytes must be exactly one entry.
    longer.push_back(0);
    // A display entry read as a report entry leaves its two fields over.
    std::vector<std::uint8_t> asReport = good;
    asReport[3] = 0;
    // Each way of damaging the entry: empty, one byte short, only its first four bytes, a wrong
    // tag, an unknown kind, one byte too many, and a kind that leaves bytes unread.
    const std::vector<std::vector<std::uint8_t>> damaged = {
        {},
        std::vector<std::uint8_t>(good.begin(), good.end() - 1),
        std::vector<std::uint8_t>(good.begin(), good.begin() + 4),
        wrongTag,
        wrongKind,
        longer,
        asReport,
    };
    for (std::size_t i = 0; i < damaged.size(); ++i)
        EXPECT_FALSE(DecodeReportEntry(damaged[i])) << i;
}

// Each control character becomes one space rather than being dropped or merged. "\r\n" gives two
// spaces, and tab, escape and DEL give three. Twenty-six letters keep only A to W.
TEST(ReportEntry, PastedTextIsOneLineOfAtMost23Characters)
{
    struct Case {
        const char* text;
        const char* item;
    };
    const Case cases[] = {
        {"Line one\r\nTwo", "Line one  Two"},
        {"\n", " "},
        {"a\tb\x1B\x7F", "a b  "},
        {"", ""},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRSTUVW"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlainTextItemText(c.text), c.item) << c.text;
}

// Only a data value whose register has options is stored as DataValueText; a float register keeps
// DataValue, and a description stays a description even on an option register.
TEST(ReportEntry, AValueOnARegisterWithOptionsIsStoredAsOptionText)
{
    ReportItem item(0, 0, "");
    item.itemType = ItemType::DataValue;
    item.registerId = MakeRegisterId(OptionEntry(), 0);
    EXPECT_EQ(StoredItemType(item), ItemType::DataValueText);
    item.registerId = MakeRegisterId(FloatEntry(), 0);
    EXPECT_EQ(StoredItemType(item), ItemType::DataValue);
    item.itemType = ItemType::DataDescription;
    item.registerId = MakeRegisterId(OptionEntry(), 0);
    EXPECT_EQ(StoredItemType(item), ItemType::DataDescription);

    item.referenceId = 0;
    EXPECT_EQ(ReferenceRegisterName(item), "<none>");
    item.referenceId = MakeRegisterId(InstancedFloat(), 2);
    EXPECT_EQ(ReferenceRegisterName(item), "004 Blend Percent(2)");
    EXPECT_EQ(ItemPositionText(0, 79), "Line: 001  Col: 080");
    EXPECT_EQ(PageCellText(4, 6), "{Line 5, Col 7}");
}

} // namespace
} // namespace corvane
