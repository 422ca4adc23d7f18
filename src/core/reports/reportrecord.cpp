/*
 * Encodes a report or display item into its 50-byte big-endian image record and decodes it back.
 * Bytes 0-5 hold position, font and attribute, 6-29 the NUL-terminated format, 30-33 the item
 * code, 34-37 and 38-41 two register ids, and 42-43 the print condition; the remaining bytes stay
 * zero. The virtual encodePosition() and decodePosition() are the only steps that differ between
 * report and display items. Ids of entries with instances are shifted between the user's offset
 * and the controller's one lower on the way out and back.
 */
#include "reports/reportrecord.h"

#include "common/bytes.h"
#include "common/cformat.h"
#include "dictionary/dbentry.h"
#include "reports/reportitem.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace corvane {
namespace {

// ---- Image record fields (big-endian).

void Put16(ImageRecord& r, std::size_t at, std::uint32_t v)
{
    // Only the low 16 bits of v are stored.
    StoreBE(std::span(r).subspan(at), static_cast<std::uint16_t>(v));
}

void Put32(ImageRecord& r, std::size_t at, std::uint32_t v) { StoreBE(std::span(r).subspan(at), v); }

std::uint32_t Get16(const ImageRecord& r, std::size_t at) { return LoadBE<std::uint16_t>(std::span(r).subspan(at)); }

std::uint32_t Get32(const ImageRecord& r, std::size_t at) { return LoadBE<std::uint32_t>(std::span(r).subspan(at)); }

constexpr std::size_t kRecordFormat = 6;
constexpr std::size_t kRecordFormatField = 24;
constexpr std::size_t kRecordCode = 30;
constexpr std::size_t kRecordRegister = 34;
constexpr std::size_t kRecordReference = 38;
constexpr std::size_t kRecordCondition = 42;

// The controller counts instances from 0, the user from 1.
std::uint32_t WithOffset(std::uint32_t id, int offset) { return (id & ~0xFFu) | (static_cast<std::uint32_t>(offset) & 0xFF); }

// Example: an instance entry's id with offset 5 goes out with offset 4; offset 0 and entries
// without instances go out unchanged.
std::uint32_t ToController(std::uint32_t id, const DBEntry& entry)
{
    if (entry.instanceCount > 0 && RegisterOffset(id) != 0)
        return WithOffset(id, RegisterOffset(id) - 1);
    return id;
}

std::uint32_t FromController(std::uint32_t id, const DBEntry& entry)
{
    // Every id of an instance entry gets one added to its low byte on the way back, so a
    // controller offset of 4 reads back as 5.
    if (entry.instanceCount > 0)
        return WithOffset(id, RegisterOffset(id) + 1);
    return id;
}

// Value items whose entry is in categories 13 to 16 get the transaction value code instead of the
// plain one.
bool IsTransactionCategory(int category) { return category >= 13 && category <= 16; }

std::string Cut(std::string_view text, std::size_t max)
{
    text = text.substr(0, std::min(text.find('\0'), max));
    return std::string(text);
}

} // namespace

void ReportItem::encodePosition(ImageRecord& record) const
{
    Put16(record, 0, static_cast<std::uint32_t>(line + 1));
    Put16(record, 2, static_cast<std::uint32_t>(column + 1));
    record[4] = 0;
    record[5] = static_cast<std::uint8_t>(kNormalAttribute);
}

void ReportItem::decodePosition(const ImageRecord& record)
{
    // Clamped so a stored 0 reads back as 0 instead of -1.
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
    // Clearing first leaves bytes 44-49 and unused format bytes zero.
    record.fill(0);
    const DBEntry* data = itemType == ItemType::UserText ? nullptr : entry();
    if (itemType != ItemType::UserText && !data)
        return Outcome::Refused(CFormat("The item at line %d, column %d refers to a register this program does not "
                                        "know; change or remove it before dumping.",
                                        line + 1, column + 1));
    encodePosition(record);
    const std::string shown = Cut(format, kItemFormatMax);
    // At most 23 format bytes are copied, so the 24-byte field always ends in NUL.
    std::memcpy(record.data() + kRecordFormat, shown.data(), std::min(shown.size(), kRecordFormatField - 1));

    // User texts and descriptions both leave with the text code and textOrdinal, so a description
    // reads back as a user text holding its dictionary text.
    std::uint32_t code = kCodeText;
    std::uint32_t first = textOrdinal;
    std::uint32_t second = 0;
    // A reference that does not resolve is written as 0.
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
            // With an offset, bytes 34-37 get the reference register and 38-41 the data register;
            // decodeImageRecord() swaps them back.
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
    // One byte larger than the field and zero-filled, so the copied format is always terminated.
    std::array<char, kRecordFormatField + 1> formatField{};
    std::memcpy(formatField.data(), record.data() + kRecordFormat, kRecordFormatField);
    format = Cut(formatField.data(), kItemFormatMax);
    // Text stays empty for the text code; the image reader fills it from the string area.
    text.clear();
    offsetFromReference = 0;

    const std::uint32_t code = Get32(record, kRecordCode);
    std::uint32_t data = Get32(record, kRecordRegister);
    std::uint32_t reference = Get32(record, kRecordReference);
    if (code == kCodeOffsetValue) {
        std::swap(data, reference);
        offsetFromReference = 1;
    }
    // Read as signed 16-bit, so a stored 0xFFFF becomes -1.
    printCondition = static_cast<std::int16_t>(Get16(record, kRecordCondition));
    referenceId = 0;
    if (const DBEntry* e = ResolveRegister(reference))
        referenceId = FromController(reference, *e);

    const DBEntry* e = ResolveRegister(data);
    switch (code) {
    case kCodeText:
        itemType = ItemType::UserText;
        registerId = 0;
        return;
    case kCodeDescription:
        if (!e)
            break;
        itemType = ItemType::DataDescription;
        // The description's id is kept as read, without the instance shift the value codes get.
        registerId = data;
        text = EntryDescription(*e);
        return;
    case kCodeOffsetValue:
    case kCodeTransactionValue:
    case kCodeValue:
    case kCodeOptionText:
        if (!e)
            break;
        // Every value code, the offset one included, becomes a DataValue; refreshSample(false)
        // then builds the sample and replaces a format that does not fit the register.
        itemType = code == kCodeOptionText ? ItemType::DataValueText : ItemType::DataValue;
        registerId = FromController(data, *e);
        // No live values here: an option text item shows its first option.
        refreshSample(false);
        return;
    default: break;
    }
    // Nothing this program knows: kept in view as a text to edit or remove.
    itemType = ItemType::UserText;
    // Reached for an unknown code or an unresolved register; every register field is cleared so
    // the item checks as plain text.
    registerId = 0;
    referenceId = 0;
    printCondition = 0;
    offsetFromReference = 0;
    text = "???";
    // The read format is kept only if it checks Ok as a text format.
    if (CheckFormat(0, format) != FormatCheck::Ok)
        format = "%s";
}

} // namespace corvane
