// The TRANSRPT.CFG, PROVERPT.CFG and USERDISP.CFG images: header record,
// item records, end record, string area, end byte and CRC.

#include "reports/reportimage.h"

#include "common/bytes.h"
#include "common/crc32.h"
#include "common/interaction.h"
#include "common/progress.h"
#include "dictionary/dbentry.h"
#include "reports/report.h"

#include <algorithm>
#include <cstring>

namespace corvane {
namespace {

// A description travels as text and comes back as the same text, longer
// than a typed one may be; a damaged string area gives no more than this.
constexpr std::size_t kMaxImageText = 255;


// The items an image carries, in order: the document's, then for a report
// ending with a form feed the form-feed item on the last item's line.
struct ImageItems {
    std::vector<const ReportItem*> items;
    ReportItem formFeed;
    ImageItems(const ImageItems&) = delete; // `items` may point at `formFeed`

    explicit ImageItems(const CReport& doc)
    {
        for (const auto& item : doc.items())
            items.push_back(item.get());
        if (!doc.isDisplay() && doc.endWithFormFeed != 0 && !items.empty()) {
            formFeed = ReportItem(items.back()->line, doc.columns() - 1, std::string(1, kFormFeed));
            items.push_back(&formFeed);
        }
    }
};

// The text an item puts in the string area; none for the other kinds.
std::optional<std::string> AreaText(const ReportItem& item)
{
    if (item.itemType == ItemType::UserText) {
        std::string_view text = item.text;
        return std::string(text.substr(0, text.find('\0')));
    }
    if (item.itemType == ItemType::DataDescription) {
        if (const DBEntry* entry = item.entry())
            return std::string(entry->shownDescription());
        return std::string();
    }
    return std::nullopt;
}

std::size_t ImageLength(const ImageItems& image)
{
    std::size_t length = kImageRecordSize * (image.items.size() + 2) + 1 + kCrcTrailerSize;
    for (const ReportItem* item : image.items)
        if (const auto text = AreaText(*item))
            length += text->size() + 1;
    return length;
}

} // namespace

std::optional<std::string> ItemImageText(const ReportItem& item) { return AreaText(item); }

std::size_t ReportImageLength(const CReport& doc) { return ImageLength(ImageItems(doc)); }

OutcomeWith<std::vector<std::uint8_t>> BuildReportImage(const CReport& doc, Progress& progress)
{
    if (doc.items().empty())
        return {Outcome::Refused(kReportNoEntriesMessage)};
    const ImageItems items(doc);
    const std::size_t length = ImageLength(items);
    if (length > kMaxReportImage)
        return {Outcome::Refused(kReportTooLargeMessage)};
    // Every register must resolve before anything is built.
    ImageRecord record{};
    for (const ReportItem* item : items.items)
        if (const Outcome encoded = item->encodeImageRecord(record, 0); !encoded.completed())
            return {encoded};

    progress.setTitle(doc.isDisplay() ? kDisplayDumpTitle : kReportDumpTitle);
    progress.setText(kReportDumpText);
    progress.setRange(0, static_cast<int>(length));
    progress.setStep(1);
    progress.setPosition(0);

    std::vector<std::uint8_t> image;
    image.reserve(length);
    record.fill(0);
    record[1] = 1;
    record[5] = static_cast<std::uint8_t>(doc.linesPerPage());
    record[6] = static_cast<std::uint8_t>(doc.columns());
    AppendStepped(image, record, progress);
    if (progress.cancelRequested())
        return {Outcome::Cancelled()};

    std::uint32_t ordinal = 0;
    std::string area;
    for (const ReportItem* item : items.items) {
        const auto text = AreaText(*item);
        if (const Outcome encoded = item->encodeImageRecord(record, text ? ordinal : 0); !encoded.completed())
            return {encoded};
        if (text) {
            ++ordinal;
            area += *text;
            area += '\0';
        }
        AppendStepped(image, record, progress);
        if (progress.cancelRequested())
            return {Outcome::Cancelled()};
    }
    record.fill(0);
    AppendStepped(image, record, progress);
    if (progress.cancelRequested())
        return {Outcome::Cancelled()};
    area += '\0'; // the end byte
    AppendStepped(image, std::span(reinterpret_cast<const std::uint8_t*>(area.data()), area.size()), progress);
    appendCrcTrailer(image);
    for (std::size_t i = 0; i < kCrcTrailerSize; ++i)
        progress.stepIt();
    return {Outcome::Completed(), std::move(image)};
}

Outcome DecodeReportImage(std::span<const std::uint8_t> body, CReport& doc, Progress& progress)
{
    progress.setTitle(doc.isDisplay() ? kDisplayReadTitle : kReportReadTitle);
    progress.setText(doc.isDisplay() ? "Processing display ..." : "Processing report ...");
    if (progress.cancelRequested())
        return Outcome::Cancelled();

    doc.clearItems();
    if (body.size() >= kImageRecordSize) {
        // A 0 in the header keeps the size the document has.
        doc.setPageSize(body[6], body[5]);
    }
    doc.setPages(1);
    const std::size_t records = body.size() >= kImageRecordSize ? body.size() / kImageRecordSize - 1 : 0;
    progress.setRange(0, static_cast<int>(std::min<std::size_t>(records, 1u << 30)));
    progress.setStep(1);
    progress.setPosition(0);

    // Items in image order: the string area and the form feed follow it.
    // Records of the text codes own a string; an item made "???" of an
    // unknown record takes none.
    std::vector<std::unique_ptr<ReportItem>> items;
    std::vector<std::uint32_t> codes;
    std::size_t at = kImageRecordSize;
    bool ended = false;
    while (at + kImageRecordSize <= body.size()) {
        ImageRecord record;
        std::memcpy(record.data(), body.data() + at, kImageRecordSize);
        at += kImageRecordSize;
        if (record[30] == 0 && record[31] == 0 && record[32] == 0 && record[33] == 0) {
            ended = true;
            break;
        }
        auto item = doc.makeItem(0, 0, {});
        item->decodeImageRecord(record);
        items.push_back(std::move(item));
        codes.push_back(LoadBE<std::uint32_t>(std::span(record).subspan(30)));
        progress.stepIt();
        if (progress.cancelRequested())
            return Outcome::Cancelled();
    }

    std::size_t strings = ended ? at : body.size();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (codes[i] != kCodeText && codes[i] != kCodeDescription)
            continue;
        ReportItem& item = *items[i];
        std::optional<std::string> text;
        if (strings < body.size()) {
            const auto* begin = body.data() + strings;
            const auto* end = std::find(begin, body.data() + body.size(), std::uint8_t{0});
            text.emplace(begin, end);
            strings = static_cast<std::size_t>(end - body.data()) + 1;
        }
        if (codes[i] != kCodeText)
            continue; // a description keeps the dictionary's text
        item.text = text ? text->substr(0, kMaxImageText) : "???"; // "???": the image ends before its text
    }

    doc.endWithFormFeed = 0;
    if (!doc.isDisplay() && !items.empty() && items.back()->itemType == ItemType::UserText &&
        items.back()->text.find(kFormFeed) != std::string::npos) {
        doc.endWithFormFeed = 1;
        items.pop_back();
    }
    for (auto& item : items)
        doc.addItem(std::move(item));
    doc.setModified(true);
    return Outcome::Completed();
}

} // namespace corvane
