#include "reports/reportitem.h"

#include "common/cformat.h"
#include "configdoc/archive.h"
#include "dictionary/dictionary.h"
#include "dictionary/valuetext.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>

namespace corvane {
namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIn(char c, std::string_view set) { return c != '\0' && set.find(c) != std::string_view::npos; }

constexpr std::string_view kIntegerConversions = "diouxX";
constexpr std::string_view kFloatConversions = "fFeEgGaA";

// ---- One conversion taken apart.

struct ParsedConversion {
    std::size_t start = 0; // the "%"
    std::size_t end = 0;   // one past the conversion character
    std::string flags;
    int width = -1;     // none
    int precision = -1; // none
    std::string modifier;
    char conversion = '\0';
};

// Widths beyond this make no sense on any page and only cost memory.
constexpr int kWidthLimit = 512;

int ReadNumber(std::string_view text, std::size_t& at)
{
    long long value = 0;
    while (at < text.size() && IsDigit(text[at])) {
        value = std::min<long long>(value * 10 + (text[at] - '0'), kWidthLimit);
        ++at;
    }
    return static_cast<int>(value);
}

// The first conversion of `format` in the C library's grammar; none when
// there is no "%" or what follows it is not a complete conversion.
std::optional<ParsedConversion> ParseConversion(std::string_view format)
{
    ParsedConversion c;
    c.start = format.find('%');
    if (c.start == std::string_view::npos)
        return std::nullopt;
    std::size_t at = c.start + 1;
    while (at < format.size() && IsIn(format[at], "-+ #0"))
        c.flags += format[at++];
    if (at < format.size() && IsDigit(format[at]))
        c.width = ReadNumber(format, at);
    if (at < format.size() && format[at] == '.') {
        ++at;
        c.precision = ReadNumber(format, at);
    }
    // Size modifiers; F and N (far and near pointers) mean nothing here.
    while (at < format.size() && IsIn(format[at], "hlLFNjzt") && c.modifier.size() < 2)
        c.modifier += format[at++];
    if (at >= format.size())
        return std::nullopt;
    c.conversion = format[at];
    if (!IsIn(c.conversion, "diouxXcsfFeEgGaA"))
        return std::nullopt;
    c.end = at + 1;
    return c;
}

// A clean printf conversion for one argument of a known type: the flags that
// conversion takes, width, precision, `modifier`, `conversion`.
std::string CleanConversion(const ParsedConversion& c, std::string_view allowedFlags, bool withPrecision,
                            std::string_view modifier, char conversion)
{
    std::string directive = "%";
    for (char f : c.flags)
        if (allowedFlags.find(f) != std::string_view::npos && directive.find(f) == std::string::npos)
            directive += f;
    if (c.width >= 0)
        directive += std::to_string(c.width);
    if (withPrecision && c.precision >= 0)
        directive += "." + std::to_string(c.precision);
    directive += modifier;
    directive += conversion;
    return directive;
}

std::string Around(std::string_view format, const ParsedConversion& c, const std::string& formatted)
{
    std::string out(format.substr(0, c.start));
    out += formatted;
    out += format.substr(c.end);
    return out;
}

std::string FormatText(std::string_view format, const ParsedConversion& c, std::string_view text)
{
    // A number conversion given a text prints the text in the same width.
    const bool isString = c.conversion == 's';
    const std::string directive = CleanConversion(c, "-", isString, "", 's');
    const std::string value(text.substr(0, text.find('\0')));
    return Around(format, c, CFormatDynamic(directive.c_str(), value.c_str()));
}

long TruncatedLong(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(LONG_MAX))
        return LONG_MAX;
    if (value <= static_cast<double>(LONG_MIN))
        return LONG_MIN;
    return static_cast<long>(value);
}

// ---- Image record fields (big-endian).

void Put16(ImageRecord& r, std::size_t at, std::uint32_t v)
{
    r[at] = static_cast<std::uint8_t>(v >> 8);
    r[at + 1] = static_cast<std::uint8_t>(v);
}

void Put32(ImageRecord& r, std::size_t at, std::uint32_t v)
{
    for (std::size_t i = 0; i < 4; ++i)
        r[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

std::uint32_t Get16(const ImageRecord& r, std::size_t at) { return static_cast<std::uint32_t>(r[at] << 8 | r[at + 1]); }

std::uint32_t Get32(const ImageRecord& r, std::size_t at)
{
    return static_cast<std::uint32_t>(r[at]) << 24 | static_cast<std::uint32_t>(r[at + 1]) << 16 |
           static_cast<std::uint32_t>(r[at + 2]) << 8 | static_cast<std::uint32_t>(r[at + 3]);
}

constexpr std::size_t kRecordFormat = 6;
constexpr std::size_t kRecordFormatField = 24;
constexpr std::size_t kRecordCode = 30;
constexpr std::size_t kRecordRegister = 34;
constexpr std::size_t kRecordReference = 38;
constexpr std::size_t kRecordCondition = 42;

// The controller counts instances from 0, the user from 1.
std::uint32_t WithOffset(std::uint32_t id, int offset) { return (id & ~0xFFu) | (static_cast<std::uint32_t>(offset) & 0xFF); }

std::uint32_t ToController(std::uint32_t id, const DBEntry& entry)
{
    if (entry.instanceCount > 0 && RegisterOffset(id) != 0)
        return WithOffset(id, RegisterOffset(id) - 1);
    return id;
}

std::uint32_t FromController(std::uint32_t id, const DBEntry& entry)
{
    if (entry.instanceCount > 0)
        return WithOffset(id, RegisterOffset(id) + 1);
    return id;
}

bool IsTransactionCategory(int category) { return category >= 13 && category <= 16; }

const DBEntry* Resolve(std::uint32_t id) { return id == 0 ? nullptr : FindEntry(id); }

std::string Description(const DBEntry& entry) { return std::string(entry.shownDescription()); }

std::string FirstOption(const DBEntry& entry) { return std::string(OptionText(entry, 0)); }

// A NUL-terminated text of at most `max` characters in a fixed field.
template <std::size_t N>
void PutField(std::array<char, N>& field, std::string_view text, std::size_t max)
{
    field.fill('\0');
    text = text.substr(0, std::min({text.find('\0'), max, N - 1}));
    std::memcpy(field.data(), text.data(), text.size());
}

template <std::size_t N>
std::string FieldText(std::array<char, N>& field)
{
    field.back() = '\0';
    return std::string(field.data());
}

std::string Cut(std::string_view text, std::size_t max)
{
    text = text.substr(0, std::min(text.find('\0'), max));
    return std::string(text);
}

} // namespace

// ---- Names.

std::string_view ItemTypeText(ItemType type)
{
    switch (type) {
    case ItemType::DataValue: return "Run/Program Data Value";
    case ItemType::DataDescription: return "Run/Program Data Description";
    case ItemType::UserText: return "User-defined Text";
    case ItemType::DataValueText: return "Run/Program Data Value (text)";
    }
    return {};
}

std::string_view PrintConditionText(int condition)
{
    static constexpr std::array<std::string_view, kPrintConditionCount> kTexts{
        "Always print this entry",
        "Print if value is nonzero",
        "Print if reference value is nonzero",
        "Print if indicated batch was delivered",
        "Print if reference register's batch was delivered",
        "Print if this recipe was delivered",
        "Print if reference register's recipe was delivered",
    };
    if (condition < 0 || condition >= kPrintConditionCount)
        return {};
    return kTexts[static_cast<std::size_t>(condition)];
}

std::string_view DisplayFontName(int font)
{
    switch (font) {
    case 0: return "Big Digits (18 pt)";
    case 1: return "System Font (6x8) ";
    case 2: return "Medium Font (8x10)";
    default: return {};
    }
}

// ---- Print format check.

std::string_view FormatCheckText(FormatCheck result)
{
    switch (result) {
    case FormatCheck::Ok: return "OK";
    case FormatCheck::InvalidFrame: return "Invalid frame (percent char missing or duplicated).";
    case FormatCheck::TooLong: return "Format string exceeds maximum length.";
    case FormatCheck::MissingType: return "Missing or invalid type specifier";
    case FormatCheck::MissingModifier: return "Missing required modifier.(ld for Long Integer?).";
    case FormatCheck::TypeMismatch: return "Type specifier does not match item data type";
    case FormatCheck::IllegalFlag: return "Illegal flag character - must be <SPACE>,+, or -";
    case FormatCheck::OutOfRange: return "Entered width/precision value out of range.";
    }
    return {};
}

std::string InvalidFormatMessage(FormatCheck result)
{
    return CFormat("Invalid Format String - %s", std::string(FormatCheckText(result)).c_str());
}

FormatCheck CheckFormat(int typeCode, std::string_view format)
{
    const std::size_t percent = format.find('%');
    if (percent == std::string_view::npos)
        return FormatCheck::InvalidFrame;
    if (format.find('%', percent + 1) != std::string_view::npos)
        return FormatCheck::InvalidFrame;
    if (format.find('*') != std::string_view::npos)
        return FormatCheck::InvalidFrame;
    if (format.size() > kItemFormatMax)
        return FormatCheck::TooLong;

    std::size_t letter = percent + 1;
    while (letter < format.size() && !IsLetter(format[letter]))
        ++letter;
    if (letter >= format.size())
        return FormatCheck::MissingType;
    char modifier = '\0';
    char conversion = format[letter];
    if (IsIn(conversion, "FLhNl")) {
        modifier = conversion;
        conversion = letter + 1 < format.size() ? format[letter + 1] : '\0';
    }

    const char first = format[percent + 1];
    if (!IsDigit(first) && percent + 1 != letter && !IsIn(first, " +-#"))
        return FormatCheck::IllegalFlag;

    const std::string_view body = format.substr(percent + 1, letter - percent - 1);
    const std::size_t dot = body.find('.');
    const long long width = ParseLeadingInteger(body.substr(0, dot));
    const long long precision = dot == std::string_view::npos ? 0 : ParseLeadingInteger(body.substr(dot + 1));
    if (width > 80 || precision > 80)
        return FormatCheck::OutOfRange;

    const bool integer = IsIn(conversion, kIntegerConversions);
    switch (typeCode) {
    case 0:
        if (conversion != 's')
            return FormatCheck::TypeMismatch;
        break;
    case 4:
    case 5:
        if (!IsIn(conversion, "feEgG"))
            return FormatCheck::TypeMismatch;
        break;
    case 1:
    case 6:
    case 9:
        if (conversion != 'c' && !integer)
            return FormatCheck::TypeMismatch;
        break;
    case 2:
    case 3:
    case 7:
    case 8:
        if (!integer)
            return FormatCheck::TypeMismatch;
        if ((typeCode == 3 || typeCode == 8) && modifier != 'l')
            return FormatCheck::MissingModifier;
        break;
    default: break; // codes above 9 take any conversion
    }
    return FormatCheck::Ok;
}

std::string DefaultFormat(const DBEntry& entry)
{
    std::string format = entry.format;
    const std::size_t first = format.find('*');
    if (first == std::string::npos)
        return format;
    const std::size_t last = format.rfind('*');
    format.replace(first, last - first + 1, CFormat("%d.%d", entry.width, entry.precision));
    return format;
}

std::string FormatSampleText(std::string_view format, std::string_view text)
{
    const auto c = ParseConversion(format);
    if (!c)
        return std::string(format);
    return FormatText(format, *c, text);
}

std::string FormatSampleNumber(std::string_view format, double value)
{
    const auto c = ParseConversion(format);
    if (!c)
        return std::string(format);
    std::string formatted;
    if (IsIn(c->conversion, kFloatConversions)) {
        if (c->modifier == "L")
            formatted = CFormatDynamic(CleanConversion(*c, "-+ #0", true, "L", c->conversion).c_str(),
                                       static_cast<long double>(value));
        else
            formatted = CFormatDynamic(CleanConversion(*c, "-+ #0", true, "", c->conversion).c_str(), value);
    } else if (IsIn(c->conversion, kIntegerConversions)) {
        long n = TruncatedLong(value);
        const bool isSigned = c->conversion == 'd' || c->conversion == 'i';
        if (c->modifier == "h")
            n = isSigned ? static_cast<short>(n) : static_cast<unsigned short>(n);
        else if (c->modifier == "hh")
            n = isSigned ? static_cast<signed char>(n) : static_cast<unsigned char>(n);
        const std::string directive = CleanConversion(*c, "-+ #0", true, "l", c->conversion);
        formatted = isSigned ? CFormatDynamic(directive.c_str(), n) : CFormatDynamic(directive.c_str(), static_cast<unsigned long>(n));
    } else if (c->conversion == 'c') {
        formatted = CFormatDynamic(CleanConversion(*c, "-", false, "", 'c').c_str(), static_cast<int>(TruncatedLong(value)));
    } else {
        return FormatText(format, *c, CFormat("%g", value));
    }
    return Around(format, *c, formatted);
}

// ---- Item.

ReportItem::ReportItem(int line_, int column_, std::string text_)
    : line(line_), column(column_), text(std::move(text_))
{
}

const DBEntry* ReportItem::entry() const { return Resolve(registerId); }

const DBEntry* ReportItem::referenceEntry() const { return Resolve(referenceId); }

bool ReportItem::hasRegister() const { return itemType != ItemType::UserText && entry() != nullptr; }

std::string ReportItem::registerName() const
{
    if (itemType == ItemType::UserText)
        return {};
    const DBEntry* e = entry();
    if (!e)
        return kNoRegisterText;
    std::string name = Description(*e);
    if (e->instanceCount > 0 && itemType != ItemType::DataDescription)
        name += CFormat("(%d)", RegisterOffset(registerId));
    return name;
}

int ReportItem::formatTypeCode() const
{
    if (itemType != ItemType::DataValue && itemType != ItemType::DataValueText)
        return 0;
    const DBEntry* e = entry();
    if (!e || e->hasOptions())
        return 0;
    return static_cast<int>(e->type);
}

FormatCheck ReportItem::checkFormat() const { return CheckFormat(formatTypeCode(), format); }

void ReportItem::refreshSample(bool resetFormat)
{
    if (itemType == ItemType::UserText) {
        registerId = 0;
        if (resetFormat)
            format = "%s";
        return;
    }
    const DBEntry* e = entry();
    if (!e) {
        registerId = 0;
        text = kNoRegisterText;
        return;
    }
    if (itemType == ItemType::DataDescription) {
        if (resetFormat)
            format = "%s";
        text = FormatSampleText(format, Description(*e));
        return;
    }
    if (e->type == ValueType::Text) {
        if (resetFormat)
            format = "%s";
        const double count = e->maximum > 0 ? e->maximum : e->width;
        const std::size_t n = std::isfinite(count) && count > 0 ? std::min<std::size_t>(static_cast<std::size_t>(count), kWidthLimit) : 0;
        text = FormatSampleText(format, std::string(n, 'N'));
        return;
    }
    if (e->hasOptions()) {
        format = "%s";
        text = FirstOption(*e);
        return;
    }
    if (resetFormat || CheckFormat(static_cast<int>(e->type), format) != FormatCheck::Ok)
        format = DefaultFormat(*e);
    text = FormatSampleNumber(format, e->maximum);
}

namespace {
bool NotIntegral(const DBEntry& e)
{
    return e.type == ValueType::Text || e.type == ValueType::Float32 || e.type == ValueType::Float64;
}
} // namespace

Checked ReportItem::validateAdvanced() const
{
    const DBEntry* reference = referenceEntry();
    const DBEntry* data = itemType == ItemType::UserText ? nullptr : entry();
    if (offsetFromReference != 0) {
        if (!reference)
            return Checked::refuse(kNoReferenceForOffsetMessage);
        if (NotIntegral(*reference))
            return Checked::refuse(kReferenceNotIntegralMessage);
        if (!data || data->instanceCount < 2)
            return Checked::refuse(kNoOffsetForItemMessage);
    }
    if (printCondition % 2 != 0 && !data)
        return Checked::refuse(kConditionNeedsDataMessage);
    if (printCondition != 0 && printCondition % 2 == 0 && !reference)
        return Checked::refuse(kConditionNeedsReferenceMessage);
    return Checked::pass();
}

bool ReportItem::offsetChoiceAllowed() const
{
    const DBEntry* reference = referenceEntry();
    if (!reference || NotIntegral(*reference))
        return false;
    const DBEntry* data = itemType == ItemType::UserText ? nullptr : entry();
    return !data || data->instanceCount >= 2;
}

// ---- Archive.

void ReportItem::save(ArchiveWriter& out) const
{
    out.writeInt32(line);
    out.writeInt32(column);
    out.writeInt32(static_cast<std::int32_t>(itemType));
    out.writeUInt32(registerId);
    std::array<char, kItemFormatField> formatField;
    PutField(formatField, format, kItemFormatMax);
    out.writeBlock(formatField.data(), formatField.size());
    std::array<char, kItemTextField> textField;
    PutField(textField, text, kItemTextMax);
    out.writeBlock(textField.data(), textField.size());
    out.writeUInt32(referenceId);
    out.writeInt32(printCondition);
    out.writeInt32(offsetFromReference);
}

void ReportItem::load(ArchiveReader& in)
{
    line = in.readInt32();
    column = in.readInt32();
    const std::int32_t type = in.readInt32();
    registerId = in.readUInt32();
    std::array<char, kItemFormatField> formatField;
    in.readBlock(formatField.data(), formatField.size());
    std::array<char, kItemTextField> textField;
    in.readBlock(textField.data(), textField.size());
    referenceId = in.readUInt32();
    printCondition = in.readInt32();
    offsetFromReference = in.readInt32();
    if (type < 0 || type > static_cast<std::int32_t>(ItemType::DataValueText)) {
        in.fail();
        return;
    }
    itemType = static_cast<ItemType>(type);
    format = FieldText(formatField);
    text = FieldText(textField);
    if (itemType == ItemType::UserText)
        return;
    if (const DBEntry* e = entry()) {
        if (itemType == ItemType::DataDescription)
            text = Description(*e);
        else if (itemType == ItemType::DataValueText)
            text = FirstOption(*e);
    }
}

void DisplayItem::save(ArchiveWriter& out) const
{
    ReportItem::save(out);
    // Files number the first two fonts the other way round.
    out.writeInt32(font == 0 ? 1 : font == 1 ? 0 : font);
    out.writeInt32(attribute);
}

void DisplayItem::load(ArchiveReader& in)
{
    ReportItem::load(in);
    const std::int32_t stored = in.readInt32();
    attribute = in.readInt32();
    font = stored == 0 ? 1 : stored == 1 ? 0 : stored;
    if (font < 0 || font >= kDisplayFontCount)
        font = 1;
}

// ---- Image record.

void ReportItem::encodePosition(ImageRecord& record) const
{
    Put16(record, 0, static_cast<std::uint32_t>(line + 1));
    Put16(record, 2, static_cast<std::uint32_t>(column + 1));
    record[4] = 0;
    record[5] = static_cast<std::uint8_t>(kNormalAttribute);
}

void ReportItem::decodePosition(const ImageRecord& record)
{
    line = std::max<std::int32_t>(0, static_cast<std::int32_t>(Get16(record, 0)) - 1);
    column = std::max<std::int32_t>(0, static_cast<std::int32_t>(Get16(record, 2)) - 1);
}

void DisplayItem::encodePosition(ImageRecord& record) const
{
    Put16(record, 0, static_cast<std::uint32_t>(line * 8 + 8));
    Put16(record, 2, static_cast<std::uint32_t>(column * 6));
    record[4] = static_cast<std::uint8_t>(font);
    record[5] = static_cast<std::uint8_t>(attribute);
}

void DisplayItem::decodePosition(const ImageRecord& record)
{
    line = std::max<std::int32_t>(0, static_cast<std::int32_t>(Get16(record, 0) / 8) - 1);
    column = static_cast<std::int32_t>(Get16(record, 2) / 6);
    font = record[4] < kDisplayFontCount ? record[4] : 1; // a font the display does not have: its own
    attribute = record[5];
}

Outcome ReportItem::encodeImageRecord(ImageRecord& record, std::uint32_t textOrdinal) const
{
    record.fill(0);
    const DBEntry* data = itemType == ItemType::UserText ? nullptr : entry();
    if (itemType != ItemType::UserText && !data)
        return Outcome::Refused(CFormat("The item at line %d, column %d refers to a register this program does not "
                                        "know; change or remove it before dumping.",
                                        line + 1, column + 1));
    encodePosition(record);
    const std::string shown = Cut(format, kItemFormatMax);
    std::memcpy(record.data() + kRecordFormat, shown.data(), std::min(shown.size(), kRecordFormatField - 1));

    std::uint32_t code = kCodeText;
    std::uint32_t first = textOrdinal;
    std::uint32_t second = 0;
    if (const DBEntry* reference = referenceEntry())
        second = ToController(referenceId, *reference);
    switch (itemType) {
    case ItemType::UserText:
    case ItemType::DataDescription: break;
    case ItemType::DataValueText:
        code = kCodeOptionText;
        first = ToController(registerId, *data);
        break;
    case ItemType::DataValue:
        first = ToController(registerId, *data);
        if (offsetFromReference != 0) {
            code = kCodeOffsetValue;
            std::swap(first, second);
        } else {
            code = IsTransactionCategory(data->category) ? kCodeTransactionValue : kCodeValue;
        }
        break;
    }
    Put32(record, kRecordCode, code);
    Put32(record, kRecordRegister, first);
    Put32(record, kRecordReference, second);
    Put16(record, kRecordCondition, static_cast<std::uint32_t>(printCondition));
    return Outcome::Completed();
}

void ReportItem::decodeImageRecord(const ImageRecord& record)
{
    decodePosition(record);
    std::array<char, kRecordFormatField + 1> formatField{};
    std::memcpy(formatField.data(), record.data() + kRecordFormat, kRecordFormatField);
    format = Cut(formatField.data(), kItemFormatMax);
    text.clear();
    offsetFromReference = 0;

    const std::uint32_t code = Get32(record, kRecordCode);
    std::uint32_t data = Get32(record, kRecordRegister);
    std::uint32_t reference = Get32(record, kRecordReference);
    if (code == kCodeOffsetValue) {
        std::swap(data, reference);
        offsetFromReference = 1;
    }
    printCondition = static_cast<std::int16_t>(Get16(record, kRecordCondition));
    referenceId = 0;
    if (const DBEntry* e = Resolve(reference))
        referenceId = FromController(reference, *e);

    const DBEntry* e = Resolve(data);
    switch (code) {
    case kCodeText:
        itemType = ItemType::UserText;
        registerId = 0;
        return;
    case kCodeDescription:
        if (!e)
            break;
        itemType = ItemType::DataDescription;
        registerId = data;
        text = Description(*e);
        return;
    case kCodeOffsetValue:
    case kCodeTransactionValue:
    case kCodeValue:
    case kCodeOptionText:
        if (!e)
            break;
        itemType = code == kCodeOptionText ? ItemType::DataValueText : ItemType::DataValue;
        registerId = FromController(data, *e);
        // No live values here: an option text item shows its first option.
        refreshSample(false);
        return;
    default: break;
    }
    // Nothing this program knows: kept in view as a text to edit or remove.
    itemType = ItemType::UserText;
    registerId = 0;
    referenceId = 0;
    printCondition = 0;
    offsetFromReference = 0;
    text = "???";
    if (CheckFormat(0, format) != FormatCheck::Ok)
        format = "%s";
}

} // namespace corvane
