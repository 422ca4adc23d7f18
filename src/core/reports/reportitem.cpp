/*
 * Gives report and display items their names, designer samples, advanced-option checks and archive
 * fields. Register ids are resolved through the dictionary on each call, so entry(),
 * registerName(), refreshSample() and the checks see the dictionary's current entry; an id of 0,
 * or one the dictionary lacks, resolves to null. refreshSample() sets the format and the sample
 * text together. load() reads every field before it checks the item type, then takes description
 * and option texts back from the dictionary. DisplayItem appends its font and attribute after the
 * base fields in both save() and load(), so both must keep the same order.
 */
#include "reports/reportitem.h"

#include "common/cformat.h"
#include "configdoc/archive.h"
#include "dictionary/dictionary.h"
#include "dictionary/valuetext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace corvane {
namespace {

// Option 0 of the entry, the sample an option-text item shows.
std::string FirstOption(const DBEntry& entry) { return std::string(OptionText(entry, 0)); }

// A NUL-terminated text of at most `max` characters in a fixed field.
template <std::size_t N>
void PutField(std::array<char, N>& field, std::string_view text, std::size_t max)
{
    // The whole field is cleared first, so the copied text is always NUL-terminated and the rest
    // is zero padding. Example: N 24, max 23 and a 30-character text keep 23 characters, with byte
    // 23 left NUL.
    field.fill('\0');
    text = text.substr(0, std::min({text.find('\0'), max, N - 1}));
    std::memcpy(field.data(), text.data(), text.size());
}

template <std::size_t N>
std::string FieldText(std::array<char, N>& field)
{
    // A field read from a file may lack a terminator; forcing the last byte to NUL bounds the
    // string at N-1 characters. This writes into the caller's array.
    field.back() = '\0';
    return std::string(field.data());
}

} // namespace

// Id 0 means no register and is never looked up.
const DBEntry* ResolveRegister(std::uint32_t id) { return id == 0 ? nullptr : FindEntry(id); }

std::string EntryDescription(const DBEntry& entry) { return std::string(entry.shownDescription()); }

// ---- Names.

std::string_view ItemTypeText(ItemType type)
{
    switch (type) {
    case ItemType::DataValue: return "Run/Program Data Value";
    case ItemType::DataDescription: return "Run/Program Data Description";
    case ItemType::UserText: return "User-defined Text";
    case ItemType::DataValueText: return "Run/Program Data Value (text)";
    }
    // A value outside the four enumerators gets an empty text.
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
    // Conditions outside 0 to 6 give an empty text instead of indexing past the table.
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

// ---- Item.

ReportItem::ReportItem(int line_, int column_, std::string text_)
    : line(line_), column(column_), text(std::move(text_))
{
}

const DBEntry* ReportItem::entry() const { return ResolveRegister(registerId); }

const DBEntry* ReportItem::referenceEntry() const { return ResolveRegister(referenceId); }

bool ReportItem::hasRegister() const { return itemType != ItemType::UserText && entry() != nullptr; }

std::string ReportItem::registerName() const
{
    if (itemType == ItemType::UserText)
        return {};
    const DBEntry* e = entry();
    if (!e)
        return kNoRegisterText;
    std::string name = EntryDescription(*e);
    // The offset is the id's low byte: for id 0x0203 of an entry with instances the name gets
    // "(3)". Description items name the entry only.
    if (e->instanceCount > 0 && itemType != ItemType::DataDescription)
        name += CFormat("(%d)", RegisterOffset(registerId));
    return name;
}

int ReportItem::formatTypeCode() const
{
    // Only value items are checked against a register type; 0 is the code used for other kinds,
    // unresolved registers and option registers.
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
        // A user text carries no register, so any leftover id is dropped.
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
        text = FormatSampleText(format, EntryDescription(*e));
        return;
    }
    if (e->type == ValueType::Text) {
        if (resetFormat)
            format = "%s";
        // A text register's sample is one 'N' per character: its maximum if positive, else its
        // width, capped at kFormatWidthLimit. A NaN or non-positive count gives an empty sample.
        const double count = e->maximum > 0 ? e->maximum : e->width;
        const std::size_t n = std::isfinite(count) && count > 0 ? std::min<std::size_t>(static_cast<std::size_t>(count), kFormatWidthLimit) : 0;
        text = FormatSampleText(format, std::string(n, 'N'));
        return;
    }
    if (e->hasOptions()) {
        // Option registers always show text, so "%s" is set even without resetFormat.
        format = "%s";
        text = FirstOption(*e);
        return;
    }
    // A numeric format is kept only if it still checks Ok for this register's type; the sample is
    // the entry's maximum formatted with it.
    if (resetFormat || CheckFormat(static_cast<int>(e->type), format) != FormatCheck::Ok)
        format = DefaultFormat(*e);
    text = FormatSampleNumber(format, e->maximum);
}

namespace {
bool NotIntegral(const DBEntry& e)
{
    // Text and floating types cannot serve as an instance offset.
    return e.type == ValueType::Text || e.type == ValueType::Float32 || e.type == ValueType::Float64;
}
} // namespace

Checked ReportItem::validateAdvanced() const
{
    const DBEntry* reference = referenceEntry();
    const DBEntry* data = itemType == ItemType::UserText ? nullptr : entry();
    // The checks run in this order and the first failure is returned, so a missing reference is
    // reported before a non-integral one.
    if (offsetFromReference != 0) {
        if (!reference)
            return Checked::refuse(kNoReferenceForOffsetMessage);
        if (NotIntegral(*reference))
            return Checked::refuse(kReferenceNotIntegralMessage);
        if (!data || data->instanceCount < 2)
            return Checked::refuse(kNoOffsetForItemMessage);
    }
    // Odd conditions (1, 3, 5) test the item's own register and need a resolved data register;
    // nonzero even ones (2, 4, 6) test the reference register.
    if (printCondition % 2 != 0 && !data)
        return Checked::refuse(kConditionNeedsDataMessage);
    if (printCondition != 0 && printCondition % 2 == 0 && !reference)
        return Checked::refuse(kConditionNeedsReferenceMessage);
    return Checked::pass();
}

bool ReportItem::offsetChoiceAllowed() const
{
    const DBEntry* reference = referenceEntry();
    // The reference must resolve and be integral; a data register that resolves must also have at
    // least two instances.
    if (!reference || NotIntegral(*reference))
        return false;
    const DBEntry* data = itemType == ItemType::UserText ? nullptr : entry();
    return !data || data->instanceCount >= 2;
}

// ---- Archive.

void ReportItem::save(ArchiveWriter& out) const
{
    // Field order here is the file layout and must match load() exactly.
    out.writeInt32(line);
    out.writeInt32(column);
    out.writeInt32(static_cast<std::int32_t>(itemType));
    out.writeUInt32(registerId);
    std::array<char, kItemFormatField> formatField;
    // Format and text are written as fixed-size NUL-padded blocks, so a longer text is cut to
    // kItemTextMax characters.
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
    // All fields are read before the type is checked, so the reader has consumed save()'s whole
    // layout; on a bad type the reader is failed and itemType, format and text keep their earlier
    // values.
    if (type < 0 || type > static_cast<std::int32_t>(ItemType::DataValueText)) {
        in.fail();
        return;
    }
    itemType = static_cast<ItemType>(type);
    format = FieldText(formatField);
    text = FieldText(textField);
    if (itemType == ItemType::UserText)
        return;
    // Description and option-text items take their text from the dictionary, not the file; a value
    // item keeps its saved sample, as does any item whose register does not resolve.
    if (const DBEntry* e = entry()) {
        if (itemType == ItemType::DataDescription)
            text = EntryDescription(*e);
        else if (itemType == ItemType::DataValueText)
            text = FirstOption(*e);
    }
}

void DisplayItem::save(ArchiveWriter& out) const
{
    // The base fields come first; the font and attribute follow them.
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
    // Undoes the 0/1 swap made by save(); any other stored value outside 0 to 2 falls back to font
    // 1.
    font = stored == 0 ? 1 : stored == 1 ? 0 : stored;
    if (font < 0 || font >= kDisplayFontCount)
        font = 1;
}

} // namespace corvane
