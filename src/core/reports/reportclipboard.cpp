/*
 * Encodes one item for the clipboard as a three-byte tag, a kind byte and the item's own saved
 * fields, and decodes such bytes back into an item of the same kind, refusing anything that does
 * not parse to its end. Helpers turn pasted text into item text, choose the type an edited value
 * item is stored with, and build the status-bar and page-menu position strings from 0-based
 * positions.
 */
#include "reports/reportclipboard.h"

#include "common/cformat.h"
#include "common/controltext.h"
#include "configdoc/archive.h"
#include "dictionary/dbentry.h"

namespace corvane {

namespace {

// "CRE" and the kind: 0 a report item, 1 a display item.
constexpr std::uint8_t kTag[3] = {'C', 'R', 'E'};
constexpr std::uint8_t kReportKind = 0;
constexpr std::uint8_t kDisplayKind = 1;

} // namespace

std::vector<std::uint8_t> EncodeReportEntry(const ReportItem& item)
{
    ArchiveWriter out;
    out.writeBlock(kTag, sizeof kTag);
    out.writeUInt8(item.isDisplayItem() ? kDisplayKind : kReportKind);
    item.save(out);
    return out.take();
}

std::unique_ptr<ReportItem> DecodeReportEntry(std::span<const std::uint8_t> bytes)
{
    ArchiveReader in(bytes);
    std::uint8_t tag[sizeof kTag] = {};
    // Too few bytes or a different tag gives null before the kind is read.
    if (!in.readBlock(tag, sizeof tag) || !std::equal(std::begin(tag), std::end(tag), std::begin(kTag)))
        return nullptr;
    const std::uint8_t kind = in.readUInt8();
    std::unique_ptr<ReportItem> item;
    if (kind == kReportKind)
        item = std::make_unique<ReportItem>();
    else if (kind == kDisplayKind)
        item = std::make_unique<DisplayItem>();
    else
        return nullptr;
    item->load(in);
    // Trailing bytes refuse too, so only exactly one whole entry decodes.
    if (!in.ok() || !in.atEnd())
        return nullptr;
    return item;
}

std::string PlainTextItemText(std::string_view text)
{
    // Cut to the item length before blanking, so the result never exceeds kItemTextMax bytes.
    std::string out(text.substr(0, kItemTextMax));
    for (char& c : out)
        if (IsControlCharacter(c))
            c = ' ';
    return out;
}

ItemType StoredItemType(const ReportItem& item)
{
    if (item.itemType == ItemType::DataValue) {
        const DBEntry* entry = item.entry();
        // Without an entry the type stays DataValue.
        if (entry && entry->hasOptions())
            return ItemType::DataValueText;
    }
    return item.itemType;
}

std::string ReferenceRegisterName(const ReportItem& item)
{
    // A value item on the reference register is named the same way.
    ReportItem probe;
    probe.itemType = ItemType::DataValue;
    probe.registerId = item.referenceId;
    return probe.registerName();
}

std::string ItemPositionText(int line, int column)
{
    return CFormat("Line: %3.3d  Col: %3.3d", line + 1, column + 1);
}

std::string PageCellText(int line, int column)
{
    return CFormat("{Line %d, Col %d}", line + 1, column + 1);
}

} // namespace corvane
