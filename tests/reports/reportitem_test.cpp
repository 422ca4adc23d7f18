// Report and display items: print format check, samples, checks, saved fields
// and the 50-byte image record.

#include "reportsfixture.h"

#include "configdoc/archive.h"
#include "reports/reportitem.h"

#include <gtest/gtest.h>

#include <cstring>

namespace corvane::testing {
namespace {

// Checks CheckFormat against a type code and a format string. Each case names the first failure
// the checker meets, so the order of its checks matters as much as the checks themselves.
TEST(ReportFormatCheck, Table)
{
    struct Case {
        int type;
        const char* format;
        FormatCheck expected;
    };
    // The pairs show the rules. Code 8 needs the l modifier: %5d fails, %5ld and %5lX pass, and
    // %5lf is a mismatch. A format needs exactly one conversion, so %s%s, %% and %*d are refused.
    // The whole string may be 13 characters but not 14. Width and precision may reach 80 but not
    // 81. Code 2 refuses %c while code 1 takes it, and code 9 takes %x but not %f.
    const Case cases[] = {
        {4, "%8.2f", FormatCheck::Ok},
        {4, "%.2f", FormatCheck::IllegalFlag}, // a "." right after "%" is no flag
        {4, "%!8.2f", FormatCheck::IllegalFlag},
        {4, "%08.2f", FormatCheck::Ok},
        {4, "%+8.2f", FormatCheck::Ok},
        {4, "% 8.2f", FormatCheck::Ok},
        {4, "%#8.2e", FormatCheck::Ok},
        {5, "%G", FormatCheck::Ok},
        {4, "%lf", FormatCheck::Ok},
        {4, "%d", FormatCheck::TypeMismatch},
        {8, "%5d", FormatCheck::MissingModifier},
        {3, "%5hd", FormatCheck::MissingModifier},
        {8, "%5ld", FormatCheck::Ok},
        {8, "%5lX", FormatCheck::Ok},
        {8, "%5lf", FormatCheck::TypeMismatch},
        {0, "%-10s", FormatCheck::Ok}, // width reads as -10
        {0, "%-90s", FormatCheck::Ok},
        {0, "%ls", FormatCheck::Ok},
        {0, "%d", FormatCheck::TypeMismatch},
        {0, "%l", FormatCheck::TypeMismatch}, // a modifier and no conversion
        {0, "%s%s", FormatCheck::InvalidFrame},
        {0, "%%", FormatCheck::InvalidFrame},
        {2, "%*d", FormatCheck::InvalidFrame},
        {0, "no percent", FormatCheck::InvalidFrame},
        {0, "%", FormatCheck::MissingType},
        {0, "%5", FormatCheck::MissingType},
        {4, "Vol: %8.2f  x", FormatCheck::Ok},      // 13 characters
        {4, "Vol: %8.2f  xy", FormatCheck::TooLong}, // 14
        {7, "%81d", FormatCheck::OutOfRange},
        {4, "%5.81f", FormatCheck::OutOfRange},
        {7, "%99z", FormatCheck::OutOfRange}, // the width is looked at before the conversion
        {7, "%!99d", FormatCheck::IllegalFlag},
        {7, "%80d", FormatCheck::Ok},
        {7, "%hu", FormatCheck::Ok},
        {2, "%c", FormatCheck::TypeMismatch},
        {1, "%c", FormatCheck::Ok},
        {6, "%3u", FormatCheck::Ok},
        {9, "%x", FormatCheck::Ok},
        {9, "%f", FormatCheck::TypeMismatch},
        {12, "%q", FormatCheck::Ok}, // codes above 9 take any conversion
    };
    // The type and the format go into the failure output, so a failing row can be told apart from
    // the others.
    for (const Case& c : cases)
        EXPECT_EQ(CheckFormat(c.type, c.format), c.expected) << c.type << " " << c.format;

    // These two messages are compared letter for letter, so any change to their wording must be
    // made here as well.
    EXPECT_EQ(InvalidFormatMessage(FormatCheck::MissingModifier),
              "Invalid Format String - Missing required modifier.(ld for Long Integer?).");
    EXPECT_EQ(InvalidFormatMessage(FormatCheck::IllegalFlag),
              "Invalid Format String - Illegal flag character - must be <SPACE>,+, or -");
}

// Runs numbers through FormatSampleNumber and texts through FormatSampleText the way a C formatter
// would, with limits of its own.
TEST(ReportFormatSample, NumbersAndTexts)
{
    struct NumberCase {
        const char* format;
        double value;
        const char* expected;
    };
    // Worked values: 4294967296 and -2147483649 need more than 32 bits and still print whole. A
    // value of 3.9 prints as 3. With %hd, 70000 wraps to 70000 - 65536 = 4464. With %c, 65 prints
    // A. A format that has no conversion, or an unknown one, is returned as written.
    const NumberCase numbers[] = {
        {"%8.2f", 999.99, "  999.99"},
        {"Vol %6.1f L", 12.34, "Vol   12.3 L"},
        {"%Lf", 1.5, "1.500000"},
        {"%8.2Ff", 2.5, "    2.50"}, // far and near modifiers mean nothing
        {"%5.0lu", 99999, "99999"},
        {"%10.0lu", 4294967296.0, "4294967296"}, // not cut to the host's int
        {"%d", -2147483649.0, "-2147483649"},
        {"%5d", 3.9, "    3"}, // truncated
        {"%x", 255, "ff"},
        {"%08lX", 3054, "00000BEE"},
        {"%08.0lX", 3054, "     BEE"}, // a precision turns the 0 flag off, as in C
        {"%hd", 70000, "4464"},
        {"%c", 65, "A"},
        {"%s", 12.5, "12.5"},
        // No conversion the C library would take: the text as it is.
        {"no conversion", 5, "no conversion"},
        {"%5", 1, "%5"},
        {"%n", 1, "%n"},
        {"%5.2k", 1, "%5.2k"},
    };
    for (const NumberCase& c : numbers)
        EXPECT_EQ(FormatSampleNumber(c.format, c.value), c.expected) << c.format;
    // A damaged file's width costs no more than a page.
    EXPECT_EQ(FormatSampleNumber("%99999999999d", 1).size(), 512u);

    struct TextCase {
        const char* format;
        const char* text;
        const char* expected;
    };
    // %.3s keeps three characters of "abcdef", and %-8s pads "abc" with five spaces on the right.
    // Only the first conversion is filled; the second %s stays as text.
    const TextCase texts[] = {
        {"%s", "Gross", "Gross"},
        {"%-8s|", "abc", "abc     |"},
        {"%8s", "abc", "     abc"},
        {"%.3s", "abcdef", "abc"},
        {"%ls", "wide", "wide"},
        {"%5.2f", "Gross Volume", "Gross Volume"}, // a number conversion prints the text
        {"%s%s", "x", "x%s"},                      // one conversion at most
        {"%n", "x", "%n"},
    };
    for (const TextCase& c : texts)
        EXPECT_EQ(FormatSampleText(c.format, c.text), c.expected) << c.format;
}

// DefaultFormat replaces each * in the entry's format with its width and then its precision. For
// example, "%*.*f" with 8 and 2 becomes "%8.2f". A format without stars comes back unchanged.
TEST(ReportFormatSample, DefaultFormats)
{
    // A single entry is reused, and every case sets all three fields before it is read.
    DBEntry entry;
    struct Case {
        const char* format;
        int width;
        int precision;
        const char* expected;
    };
    const Case cases[] = {
        {"%*.*f", 8, 2, "%8.2f"},
        {"%*.*lu", 10, 0, "%10.0lu"},
        {"%0*.*lX", 8, 0, "%08.0lX"},
        {"%*.*s", 21, 21, "%21.21s"},
        {"%s", 5, 1, "%s"},
    };
    for (const Case& c : cases) {
        entry.format = c.format;
        // Width and precision are stored as uint8, so any value above 255 cannot be tested this
        // way.
        entry.width = static_cast<std::uint8_t>(c.width);
        entry.precision = static_cast<std::uint8_t>(c.precision);
        EXPECT_EQ(DefaultFormat(entry), c.expected);
    }
    // The fixture entries give the formats their comments promise: "%6.2f" and "%10.0lu".
    EXPECT_EQ(DefaultFormat(FloatEntry()), "%6.2f");
    EXPECT_EQ(DefaultFormat(LongEntry()), "%10.0lu");
}

// Shows what refreshSample sets, by item type and register. Passing true resets the format to the
// default; passing false keeps a format that fits.
TEST(ReportItemSample, RulesByTypeAndRegister)
{
    // A user-text item loses its register and number format; its own text stays as it is.
    ReportItem user(1, 2, "Hello");
    user.format = "%8.2f";
    user.registerId = MakeRegisterId(FloatEntry(), 0);
    user.refreshSample(true);
    EXPECT_EQ(user.format, "%s");
    EXPECT_EQ(user.text, "Hello");
    EXPECT_EQ(user.registerId, 0u);
    EXPECT_EQ(user.registerName(), "");

    // A data value with no register shows kNoRegisterText both as its sample and as its name.
    ReportItem none;
    none.itemType = ItemType::DataValue;
    none.refreshSample(true);
    EXPECT_EQ(none.text, kNoRegisterText);
    EXPECT_EQ(none.registerName(), kNoRegisterText);
    // An id whose register cannot be resolved counts as no register, and a refresh clears it to 0.
    none.registerId = 0x02000100; // type 2 has no table here
    EXPECT_FALSE(none.hasRegister());
    none.refreshSample(false);
    EXPECT_EQ(none.registerId, 0u);

    // A description prints the entry's name without an instance. "004 Blend Percent" has 17
    // characters, so "%-20s|" adds three spaces before the bar.
    auto description = Item(ItemType::DataDescription, InstancedFloat(), 2);
    EXPECT_EQ(description->format, "%s");
    EXPECT_EQ(description->text, "004 Blend Percent");
    EXPECT_EQ(description->registerName(), "004 Blend Percent");
    description->format = "%-20s|";
    description->refreshSample(false);
    EXPECT_EQ(description->text, "004 Blend Percent   |");

    // A text register's sample fills its maximum of 21 characters with N.
    auto text = Item(ItemType::DataValue, TextEntry(), 0);
    EXPECT_EQ(text->format, "%s");
    EXPECT_EQ(text->text, std::string(21, 'N'));

    // An option register prints its first option through "%s" and gives format type code 0.
    auto options = Item(ItemType::DataValue, OptionEntry(), 0);
    EXPECT_EQ(options->format, "%s");
    EXPECT_EQ(options->text, "No");
    EXPECT_EQ(options->formatTypeCode(), 0);

    // A number's sample is its maximum: 100 through "%6.2f" gives "100.00", and "%8.1f" pads
    // "100.0" with three spaces. Because "%s" does not fit a number, the refresh restores the
    // default format.
    auto number = Item(ItemType::DataValue, InstancedFloat(), 2);
    EXPECT_EQ(number->format, "%6.2f");
    EXPECT_EQ(number->text, "100.00");
    EXPECT_EQ(number->registerName(), "004 Blend Percent(2)");
    number->format = "%8.1f"; // fits: kept
    number->refreshSample(false);
    EXPECT_EQ(number->text, "   100.0");
    number->format = "%s"; // does not fit a number: the default again
    number->refreshSample(false);
    EXPECT_EQ(number->format, "%6.2f");

    // The maximum 4294967296 needs the lu format to print in full.
    auto wide = Item(ItemType::DataValue, LongEntry(), 0);
    EXPECT_EQ(wide->format, "%10.0lu");
    EXPECT_EQ(wide->text, "4294967296");
}

// Checks validateAdvanced's message and offsetChoiceAllowed on each combination of reference,
// offset and print condition.
TEST(ReportItemChecks, AdvancedMessagesInOrder)
{
    const std::uint32_t floatRef = MakeRegisterId(FloatEntry(), 0);
    const std::uint32_t textRef = MakeRegisterId(TextEntry(), 0);
    const std::uint32_t integralRef = MakeRegisterId(OptionEntry(), 0);
    struct Case {
        const char* name;
        ItemType type;
        const DBEntry* entry;
        std::uint32_t reference;
        int condition;
        int offset;
        std::string expected;
        bool offsetAllowed;
    };
    // An offset needs a reference whose register is an option (integral) register; float and text
    // references are refused. It also needs an instanced item register. Odd conditions need a data
    // item. Even conditions other than 0 need some reference, and a float reference is enough for
    // that. Only "user text" and "offset fits" allow the offset choice.
    const Case cases[] = {
        {"offset without reference", ItemType::DataValue, &InstancedFloat(), 0, 0, 1, kNoReferenceForOffsetMessage,
         false},
        {"float reference", ItemType::DataValue, &InstancedFloat(), floatRef, 0, 1, kReferenceNotIntegralMessage,
         false},
        {"text reference", ItemType::DataValue, &InstancedFloat(), textRef, 0, 1, kReferenceNotIntegralMessage, false},
        {"single instance", ItemType::DataValue, &FloatEntry(), integralRef, 0, 1, kNoOffsetForItemMessage, false},
        {"user text", ItemType::UserText, nullptr, integralRef, 0, 1, kNoOffsetForItemMessage, true},
        {"offset fits", ItemType::DataValue, &InstancedFloat(), integralRef, 0, 1, "", true},
        {"odd condition on text", ItemType::UserText, nullptr, 0, 1, 0, kConditionNeedsDataMessage, false},
        {"odd condition on data", ItemType::DataValue, &FloatEntry(), 0, 5, 0, "", false},
        {"even condition alone", ItemType::DataValue, &FloatEntry(), 0, 2, 0, kConditionNeedsReferenceMessage, false},
        {"even condition", ItemType::UserText, nullptr, floatRef, 6, 0, "", false},
        {"always", ItemType::UserText, nullptr, 0, 0, 0, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportItem item(0, 0, "x");
        item.itemType = c.type;
        // Each data case uses instance 1 of its entry; a user-text case has no register.
        item.registerId = c.entry ? MakeRegisterId(*c.entry, 1) : 0;
        item.referenceId = c.reference;
        item.printCondition = c.condition;
        item.offsetFromReference = c.offset;
        EXPECT_EQ(item.validateAdvanced().message, c.expected);
        EXPECT_EQ(item.offsetChoiceAllowed(), c.offsetAllowed);
    }
    // The message keeps its trailing space, and this line fails if the space is trimmed.
    EXPECT_EQ(std::string(kConditionNeedsReferenceMessage).back(), ' ');
    // A condition with no text, such as 7, yields an empty string rather than an error.
    EXPECT_EQ(PrintConditionText(4), "Print if reference register's batch was delivered");
    EXPECT_EQ(PrintConditionText(7), "");
}

// ---- Saved fields.

template <class T>
std::unique_ptr<T> RoundTrip(const T& item, std::vector<std::uint8_t>* bytes = nullptr)
{
    // Saves into a writer, optionally hands back the bytes, and loads them into a fresh T. The
    // reader must end ok and fully consumed, so load reads exactly what save wrote.
    ArchiveWriter out;
    item.save(out);
    const auto saved = out.take();
    if (bytes)
        *bytes = saved;
    ArchiveReader in(saved);
    auto back = std::make_unique<T>();
    back->load(in);
    EXPECT_TRUE(in.ok());
    EXPECT_TRUE(in.atEnd());
    return back;
}

// A report item with too-long text and format, a reference and a condition, then display fonts and
// a damaged type.
TEST(ReportItemFile, FieldsTextsAndDisplayFonts)
{
    ReportItem item(4, 7, std::string(30, 'x'));
    item.format = "%-12s and more";
    item.referenceId = MakeRegisterId(OptionEntry(), 0);
    item.printCondition = 2;
    std::vector<std::uint8_t> bytes;
    auto back = RoundTrip(item, &bytes);
    // 16 + 14 + 24 + 12 = 66 bytes. The read-back shows that the 14- and 24-byte fields keep at
    // most 13 and 23 characters.
    ASSERT_EQ(bytes.size(), 4 * 4 + 14 + 24 + 3 * 4u);
    EXPECT_EQ(back->line, 4);
    EXPECT_EQ(back->column, 7);
    // The three-argument constructor makes a user-text item.
    EXPECT_EQ(back->itemType, ItemType::UserText);
    EXPECT_EQ(back->text, std::string(23, 'x'));
    EXPECT_EQ(back->format, "%-12s and mor");
    EXPECT_EQ(back->referenceId, item.referenceId);
    EXPECT_EQ(back->printCondition, 2);

    // Read back, a description and an option text come from the dictionary.
    auto description = Item(ItemType::DataDescription, FloatEntry(), 0);
    // Stale text is not trusted after loading; a description or an option text is looked up again
    // from the register.
    description->text = "stale";
    EXPECT_EQ(RoundTrip(*description)->text, "102 Pulse Out 1 Pulses/Amount");
    auto option = Item(ItemType::DataValueText, OptionEntry(), 0);
    option->text = "stale";
    EXPECT_EQ(RoundTrip(*option)->text, "No");

    // A display item stores 8 more bytes after the 66. The font sits at byte 66 in host byte
    // order, with 0 and 1 exchanged and 2 unchanged.
    for (int font : {0, 1, 2}) {
        DisplayItem shown(1, 2, "abc");
        shown.font = font;
        shown.attribute = kReverseAttribute;
        auto displayBack = RoundTrip(shown, &bytes);
        ASSERT_EQ(bytes.size(), 66u + 8);
        std::int32_t stored;
        std::memcpy(&stored, bytes.data() + 66, 4);
        EXPECT_EQ(stored, font == 0 ? 1 : font == 1 ? 0 : 2);
        EXPECT_EQ(displayBack->font, font);
        EXPECT_EQ(displayBack->attribute, kReverseAttribute);
        EXPECT_TRUE(displayBack->reverseVideo());
    }

    // An item type no program writes is a damaged file.
    ArchiveWriter out;
    // Byte 8 lies in the saved item type. Writing 9 there gives a type no item uses, so load must
    // mark the reader as failed.
    item.save(out);
    auto damaged = out.take();
    damaged[8] = 9;
    ArchiveReader in(damaged);
    ReportItem loaded;
    loaded.load(in);
    EXPECT_FALSE(in.ok());
}

// ---- Image record.

std::uint32_t Get32(const ImageRecord& r, std::size_t at)
{
    // The image record is big-endian; Get32 and Get16 read a 4- or 2-byte field at a byte offset.
    return std::uint32_t(r[at]) << 24 | std::uint32_t(r[at + 1]) << 16 | std::uint32_t(r[at + 2]) << 8 | r[at + 3];
}
std::uint32_t Get16(const ImageRecord& r, std::size_t at) { return std::uint32_t(r[at]) << 8 | r[at + 1]; }

// Encodes the item and fails the test with the outcome's message if encoding did not complete; the
// ordinal defaults to 0.
ImageRecord Encoded(const ReportItem& item, std::uint32_t ordinal = 0)
{
    ImageRecord record;
    const Outcome encoded = item.encodeImageRecord(record, ordinal);
    EXPECT_TRUE(encoded.completed()) << encoded.message;
    return record;
}

TEST(ReportImageRecord, UserTextLayout)
{
    ReportItem item(0, 0, "Hello");
    item.printCondition = 0;
    const ImageRecord record = Encoded(item, 3);
    ImageRecord expected{};
    expected[1] = 1;
    expected[3] = 1;
    expected[5] = 3;
    expected[6] = '%';
    expected[7] = 's';
    expected[30] = 0;
    expected[32] = 0xFF;
    expected[33] = 0xF8;
    expected[37] = 3;
    EXPECT_EQ(record, expected);

    // Decoding subtracts one from the line and column again, and the ordinal gives no register.
    ReportItem back;
    back.decodeImageRecord(record);
    EXPECT_EQ(back.itemType, ItemType::UserText);
    EXPECT_EQ(back.line, 0);
    EXPECT_EQ(back.column, 0);
    EXPECT_EQ(back.registerId, 0u); // the ordinal names no register
}

// Each kind of data item writes its own code and its register one instance lower: 2 gives 1, 10
// gives 9 and 12 gives 11. Decoding adds the instance back. Bytes 38-41 stay 0 without a
// reference.
TEST(ReportImageRecord, CodesAndOffsetsBothWays)
{
    struct Case {
        const char* name;
        ItemType type;
        const DBEntry* entry;
        int offset;
        std::uint32_t code;
        int writtenOffset;
        ItemType readType;
    };
    const Case cases[] = {
        {"instanced", ItemType::DataValue, &InstancedFloat(), 2, kCodeValue, 1, ItemType::DataValue},
        {"single", ItemType::DataValue, &FloatEntry(), 0, kCodeValue, 0, ItemType::DataValue},
        {"batch data", ItemType::DataValue, &BatchFloat(), 10, kCodeTransactionValue, 9, ItemType::DataValue},
        {"option text", ItemType::DataValueText, &InstancedOptions(), 12, kCodeOptionText, 11,
         ItemType::DataValueText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = Item(c.type, *c.entry, c.offset, 5, 9);
        const ImageRecord record = Encoded(*item);
        EXPECT_EQ(Get32(record, 30), c.code);
        EXPECT_EQ(Get32(record, 34), MakeRegisterId(*c.entry, c.writtenOffset));
        EXPECT_EQ(Get32(record, 38), 0u);
        ReportItem back;
        back.decodeImageRecord(record);
        EXPECT_EQ(back.itemType, c.readType);
        EXPECT_EQ(back.registerId, item->registerId);
        EXPECT_EQ(back.line, 5);
        EXPECT_EQ(back.column, 9);
        EXPECT_EQ(back.format, item->format);
        EXPECT_EQ(back.text, item->text);
    }
}

// With offsetFromReference set, the record holds the reference first, instance 5 written as 4, and
// the item's register after it, instance 3 written as 2. The condition goes in bytes 42-43, and
// decoding swaps the ids back and sets the flag.
TEST(ReportImageRecord, OffsetFromReferenceExchangesTheIds)
{
    auto item = Item(ItemType::DataValue, InstancedFloat(), 3);
    item->referenceId = MakeRegisterId(InstancedOptions(), 5);
    item->offsetFromReference = 1;
    item->printCondition = 4;
    const ImageRecord record = Encoded(*item);
    EXPECT_EQ(Get32(record, 30), kCodeOffsetValue);
    EXPECT_EQ(Get32(record, 34), MakeRegisterId(InstancedOptions(), 4)); // the reference first
    EXPECT_EQ(Get32(record, 38), MakeRegisterId(InstancedFloat(), 2));
    EXPECT_EQ(Get16(record, 42), 4u);
    ReportItem back;
    back.decodeImageRecord(record);
    EXPECT_EQ(back.itemType, ItemType::DataValue);
    EXPECT_EQ(back.offsetFromReference, 1);
    EXPECT_EQ(back.registerId, item->registerId);
    EXPECT_EQ(back.referenceId, item->referenceId);
    EXPECT_EQ(back.printCondition, 4);

    // Without the flag the reference keeps its place; one that names nothing is 0.
    item->offsetFromReference = 0;
    // Without the flag, the reference stays in bytes 38-41, still one instance lower.
    EXPECT_EQ(Get32(Encoded(*item), 38), MakeRegisterId(InstancedOptions(), 4));
    // An id that resolves to no register is written as 0 instead of as its raw value.
    item->referenceId = 0x02000101;
    EXPECT_EQ(Get32(Encoded(*item), 38), 0u);
}

// A description is written with the text code and the ordinal, and decodes as user text.
TEST(ReportImageRecord, DescriptionsTravelAsText)
{
    auto item = Item(ItemType::DataDescription, InstancedFloat(), 2);
    const ImageRecord record = Encoded(*item, 7);
    EXPECT_EQ(Get32(record, 30), kCodeText);
    EXPECT_EQ(Get32(record, 34), 7u);
    ReportItem back;
    back.decodeImageRecord(record);
    EXPECT_EQ(back.itemType, ItemType::UserText); // its text comes from the string area

    // 0xFFF9 is read as a description; its data register is not adjusted.
    ImageRecord described = record;
    // Code 0xFFF9 with a register id in bytes 34-37 decodes as a description. Its id is taken as
    // written, and its text is looked up again from the dictionary.
    described[33] = 0xF9;
    const std::uint32_t id = MakeRegisterId(InstancedFloat(), 1);
    // Writes the id big-endian, most significant byte first.
    for (int i = 0; i < 4; ++i)
        described[34 + i] = static_cast<std::uint8_t>(id >> (24 - 8 * i));
    back.decodeImageRecord(described);
    EXPECT_EQ(back.itemType, ItemType::DataDescription);
    EXPECT_EQ(back.registerId, id);
    EXPECT_EQ(back.text, "004 Blend Percent");
}

TEST(ReportImageRecord, UnknownRecordsStayInView)
{
    auto item = Item(ItemType::DataValue, FloatEntry(), 0, 3, 4);
    item->printCondition = 1;
    ImageRecord unknown = Encoded(*item);
    unknown[33] = 0x34;
    ImageRecord unresolved = Encoded(*item);
    unresolved[34] = 2; // type 2 has no table
    ImageRecord textFormat = unknown;
    // The six bytes include two zeros, which end "%-9s" over the longer "%6.2f".
    std::memcpy(textFormat.data() + 6, "%-9s\0\0", 6);
    struct Case {
        const char* name;
        const ImageRecord& record;
        const char* format;
    };
    // The "%s" format replaces a number format, while a text format such as "%-9s" is kept.
    for (const Case& c : {Case{"unknown code", unknown, "%s"}, Case{"unresolved register", unresolved, "%s"},
                          Case{"text format kept", textFormat, "%-9s"}}) {
        SCOPED_TRACE(c.name);
        ReportItem back;
        back.decodeImageRecord(c.record);
        EXPECT_EQ(back.itemType, ItemType::UserText);
        EXPECT_EQ(back.text, "???");
        EXPECT_EQ(back.line, 3);
        EXPECT_EQ(back.column, 4);
        EXPECT_EQ(back.format, c.format);
        EXPECT_EQ(back.printCondition, 0);
        EXPECT_TRUE(back.validateAdvanced().ok());
    }

    // Nothing is placed off the page.
    ImageRecord zero{};
    zero[33] = 0xF8;
    ReportItem report;
    report.decodeImageRecord(zero);
    EXPECT_EQ(report.line, 0);
    EXPECT_EQ(report.column, 0);
    DisplayItem display;
    display.decodeImageRecord(zero);
    EXPECT_EQ(display.line, 0);
    EXPECT_EQ(display.column, 0);
}

TEST(ReportImageRecord, UnresolvedRegisterIsRefused)
{
    ReportItem item(2, 4, "x");
    item.itemType = ItemType::DataValue;
    item.registerId = 0x02000101;
    ImageRecord record;
    const Outcome encoded = item.encodeImageRecord(record, 0);
    EXPECT_TRUE(encoded.refused());
    EXPECT_EQ(encoded.message, "The item at line 3, column 5 refers to a register this program does not know; "
                               "change or remove it before dumping.");
    item.itemType = ItemType::DataDescription;
    EXPECT_TRUE(item.encodeImageRecord(record, 0).refused());
}

// A display record stores (line + 1) * 8 as its row, so 0, 3 and 7 give 8, 32 and 64. It stores
// column * 6 as its pixel, so 2 and 20 give 12 and 120. The font byte is unswapped here.
TEST(ReportImageRecord, DisplayPositionsFontsAndAttributes)
{
    struct Case {
        int line;
        int column;
        int font;
        int attribute;
        std::uint32_t row;
        std::uint32_t pixel;
    };
    const Case cases[] = {
        {0, 0, 1, kNormalAttribute, 8, 0},
        {7, 20, 0, kNormalAttribute, 64, 120},
        {3, 2, 2, kReverseAttribute, 32, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        DisplayItem item(c.line, c.column, "abc");
        item.font = c.font;
        item.attribute = c.attribute;
        const ImageRecord record = Encoded(item);
        EXPECT_EQ(Get16(record, 0), c.row);
        EXPECT_EQ(Get16(record, 2), c.pixel);
        EXPECT_EQ(record[4], c.font);
        EXPECT_EQ(record[5], c.attribute);
        DisplayItem back;
        back.decodeImageRecord(record);
        EXPECT_EQ(back.line, c.line);
        EXPECT_EQ(back.column, c.column);
        EXPECT_EQ(back.font, c.font);
        EXPECT_EQ(back.attribute, c.attribute);
    }
    DisplayItem item(0, 0, "x");
    ImageRecord record = Encoded(item);
    // An unknown font byte decodes as font 1, whose name ends in a space.
    record[4] = 7;
    item.decodeImageRecord(record);
    EXPECT_EQ(item.font, 1); // no such font: the system font
    EXPECT_EQ(DisplayFontName(1), "System Font (6x8) ");
}

} // namespace
} // namespace corvane::testing
