#pragma once
// The TRANSRPT.CFG, PROVERPT.CFG and USERDISP.CFG images of report and display
// documents: header record, item records, end record, string area, end byte
// and CRC.

#include "common/outcome.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvane {

class CReport;
class Progress;
class ReportItem;

inline constexpr const char* kReportNoEntriesMessage = "No Entries Defined. Nothing to download.";
inline constexpr char kFormFeed = '\f';
inline constexpr const char* kReportReadTitle = "Reading Report...";
inline constexpr const char* kDisplayReadTitle = "Reading Display...";
inline constexpr const char* kReportDumpTitle = "Downloading Report...";
inline constexpr const char* kDisplayDumpTitle = "Downloading Display...";
inline constexpr const char* kReportDumpText = "Processing...";

// The longest image a dump builds; a read takes back images up to this size,
// so whatever was dumped can be read again.
inline constexpr std::size_t kMaxReportImage = 4u << 20;
inline constexpr const char* kReportTooLargeMessage =
    "Too many items: the image would exceed 4 MB. Remove some items before dumping.";

// The text an item puts in the image's string area, which a read gives back
// as a user text: a user text up to its first NUL, a description's dictionary
// text; none for the other kinds.
std::optional<std::string> ItemImageText(const ReportItem& item);

// Bytes of the dump's image (CRC included), form-feed item included when set.
std::size_t ReportImageLength(const CReport& doc);

// The whole image, CRC trailer included: header, item records, end record,
// string area, end byte. A report with form feed set gets a form-feed item on
// the last item's line in the last column for the image only. Refused with
// "No Entries Defined. Nothing to download." when there are no items, or with
// a message naming the item whose register does not resolve. The progress
// shows the dump's title and "Processing..." over the length, a step per byte,
// and Cancel is honoured after each record.
OutcomeWith<std::vector<std::uint8_t>> BuildReportImage(const CReport& doc, Progress& progress);

// Decodes an image body (without its CRC trailer) into `doc`: page size from
// the header, records until the end record, texts from the string area, the
// form-feed item taken off. A short or damaged body keeps what was decoded.
// Cancelled when the progress was.
Outcome DecodeReportImage(std::span<const std::uint8_t> body, CReport& doc, Progress& progress);

} // namespace corvane
