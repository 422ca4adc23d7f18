#pragma once
// Copying the controller's event, audit and transaction logs, newest entry
// first, into a text file, one line per entry.

#include "common/outcome.h"

#include <optional>
#include <string>

namespace corvane {

class CCorvaneDoc;
class ControllerLink;
class Progress;
class Shell;

enum class LogKind { Event, Audit, Transaction };

// Entries that cannot be read (no reply, a broken reply) leave an empty line
// and the transfer goes on; this many in a row end it.
inline constexpr int kLogFailureRun = 3;

// How a transfer ended. Completed: every entry up to the first one the
// controller no longer keeps was written. Cancelled: the file holds the
// entries read before Cancel. Failed with `path` set: kLogFailureRun entries
// in a row could not be read, and the file holds the entries before them.
// Failed without `path`, or refused: the file is as it was.
struct [[nodiscard]] LogTransferResult {
    Outcome outcome;
    std::string path; // the file written; empty when none was
    int entries = 0;  // entries requested and written
};

// The default file name: the document title up to its last "." and the log's suffix.
std::string DefaultLogFileName(LogKind kind, const std::string& documentTitle);

// Runs one log transfer. With `outputPath` the file dialog is not shown. The
// file is written beside its target and replaces it only when complete (or
// cancelled), so a failure never leaves a partial or damaged file.
LogTransferResult LogToFile(LogKind kind, CCorvaneDoc& doc, ControllerLink& link, Progress& progress, Shell& shell,
                            const std::optional<std::string>& outputPath = std::nullopt);

} // namespace corvane
