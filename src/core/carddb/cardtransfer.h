#pragma once
// The card database on the controller: the CARDDATA.CFG image (each record
// and its NUL, an end byte, the CRC-32 trailer) and its decoding, read and
// dumped through the controller-file pipeline (transfer/controllerfile.h).

#include "carddb/carddatabase.h"
#include "common/outcome.h"
#include "transfer/controllerfilekind.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace corvane {

class Interaction;
class Progress;

inline constexpr const char* kNoCardsMessage = "No entries defined... nothing to download";
inline constexpr const char* kCardTemporaryFileMessage = "Unable to open temporary database file";
inline constexpr const char* kCardImageTooLargeMessage =
    "Database image larger than 65541 bytes (the largest a database of 65535 bytes gives)... nothing read";
inline constexpr const char* kCardImageNoEndMessage = "Database image damaged... its records have no end byte";

inline constexpr const char* kCardReadTitle = "Reading Database...";
inline constexpr const char* kCardDumpTitle = "Downloading Database...";
inline constexpr const char* kCardDumpText = "Sending...";

const ControllerFile<CDatabase>& CardFile();

// What keeps a database from being sent: nothing in it, more cards than the
// controller holds, or more bytes than the limit checks let in. The message,
// or none.
Checked CheckCardDump(const CDatabase& db);

// The whole image, CRC trailer included.
std::vector<std::uint8_t> BuildCardImage(const CDatabase& db);

// The image as a dump builds it: the progress "Downloading Database..." /
// "Sending..." over the records, a step and a look at Cancel for each.
OutcomeWith<std::vector<std::uint8_t>> BuildCardImage(const CDatabase& db, Progress& progress);

// Reads an image's records into `db` (which is cleared first): NUL-terminated
// strings up to the empty one (the end byte). The CRC is not checked. Refused
// with a message shown when the image is longer than kLargestCardImage, its
// records run to the end without an end byte, or a record could not be kept
// in a card file (a line break, or more than 259 characters). The progress is
// "Reading Database..."; Cancel fails the parse.
Outcome ParseImageBytes(std::span<const std::uint8_t> image, CDatabase& db, Interaction& ui, Progress& progress);

} // namespace corvane
