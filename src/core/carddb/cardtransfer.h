#pragma once
// The card database on the controller: the CARDDATA.CFG image (each record
// and its NUL, an end byte, the CRC-32 trailer), reading it back, and the
// read into a new document and the dump through the shared controller-file
// pieces (transfer/controllerfile.h).
//
// A view or a CLI command reads with
//   StartCardRead(newDoc, target, owner, ...)  -> running download job
//   FinishCardRead(job, newDoc, ...)           at the done notification
// and dumps with
//   StartCardDump(doc, target, owner, ...)     -> running upload job
//   FinishCardDump(job, ...)                   at the done notification.

#include "carddb/carddatabase.h"
#include "common/outcome.h"
#include "transfer/controllerfile.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace corvane {

class CCorvaneDoc;
class Interaction;
class Progress;
class Settings;

inline constexpr const char* kNoCardsMessage = "No entries defined... nothing to download";
inline constexpr const char* kCardMemoryMessage = "Unable to allocate sufficient memory for this operation!";
inline constexpr const char* kCardTemporaryFileMessage = "Unable to open temporary database file";
inline constexpr const char* kCardImageTooLargeMessage =
    "Database image larger than 65541 bytes (the largest a database of 65535 bytes gives)... nothing read";
inline constexpr const char* kCardImageNoEndMessage = "Database image damaged... its records have no end byte";

const ControllerFileWords& CardFileWords();

// What keeps a database from being sent: nothing in it, more cards than the
// controller holds, or more bytes than the limit checks let in. The message,
// or none.
Checked CheckCardDump(const CDatabase& db);

// The whole image, CRC trailer included.
std::vector<std::uint8_t> BuildCardImage(const CDatabase& db);

// Writes the image to `path` (replaced only by a whole image): the progress
// "Downloading Database..." / "Sending..." over the records, a step and a look
// at Cancel for each. Cancelled, failed (with "Unable to write PATH: reason")
// or completed.
Outcome WriteCardImage(const CDatabase& db, const std::string& path, Progress& progress);

// Reads an image's records into `db` (which is cleared first): NUL-terminated
// strings up to the empty one (the end byte). The CRC is not checked. Refused
// with a message shown when the image is longer than kLargestCardImage, its
// records run to the end without an end byte, or a record could not be kept
// in a card file (a line break, or more than 259 characters). The progress is
// "Reading Database..."; Cancel fails the parse.
Outcome ParseImageBytes(std::span<const std::uint8_t> image, CDatabase& db, Interaction& ui, Progress& progress);

// ParseImage of a read: the image in `path` (the document's temporary file),
// which is deleted in every case. On success the document is modified.
Outcome ParseImage(const std::string& path, CDatabase& db, Interaction& ui, Progress& progress);

// Read into `doc` (new and still hidden): the network target, the temporary
// file, the access code, then the download of CONFIG/CARDDATA.CFG for
// `owner`. Anything but completed means the new document is to be closed.
OutcomeWith<std::unique_ptr<CDownloadThread>> StartCardRead(CDatabase& doc, const CCorvaneDoc* target,
                                                            TransferOwner* owner, Interaction& ui,
                                                            Progress& progress, const Settings& store);

// At the download's done notification: disposes of the job; a transfer error
// is shown with "Error retrieving database"; otherwise ParseImage. The
// temporary file is gone afterwards. Completed: show the document.
Outcome FinishCardRead(CTransferThread* job, CDatabase& doc, Interaction& ui, Progress& progress);

// Dump: the checks of CheckCardDump (their message shown), target and access
// code, the image written to `imagePath` (left in place) and its upload
// started for `owner`.
OutcomeWith<std::unique_ptr<CUploadThread>> StartCardDump(const CDatabase& doc, const CCorvaneDoc* target,
                                                          TransferOwner* owner, Interaction& ui, Progress& progress,
                                                          const Settings& store,
                                                          const std::string& imagePath = "CARDDATA.CFG");

// At the upload's done notification: the error or completion box; disposes of the job.
Outcome FinishCardDump(CTransferThread* job, Interaction& ui);

} // namespace corvane
