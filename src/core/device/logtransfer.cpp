/*
 * Copies one controller log into a text file. It asks for the newest entry number, then picks the
 * file from the caller or a save dialog, and writes through an AtomicFileWriter. It then walks
 * entry numbers downward to 1, one request per entry; transaction entries combine TR, TU and
 * numbered TB replies into several lines. Unreadable entries are counted and later written as
 * empty lines, unless a run of kLogFailureRun of them ends the walk. After a successful commit, a
 * transaction log is opened through the shell, either in a spreadsheet template or on its own.
 */
#include "device/logtransfer.h"

#include "comm/portstatus.h"
#include "common/atomicfile.h"
#include "common/cformat.h"
#include "common/interaction.h"
#include "common/progress.h"
#include "common/settings.h"
#include "common/shell.h"
#include "configdoc/corvanedoc.h"
#include "device/connection.h"

#include <QDir>

#include <cstdlib>

namespace corvane {
namespace {

// Per-kind commands and texts; entryCommand, firstLine and line each hold one %u that takes the
// entry number.
struct LogDescription {
    const char* latestCommand;
    const char* entryCommand;
    const char* suffix;
    const char* dialogTitle;
    const char* progressTitle;
    const char* firstLine;
    const char* line;
};

constexpr LogDescription kEvent{"ES", "ER %u", "-EventLog.txt", "Select file to store event log data",
                                "Transferring Event Log entries...", "Reading event log entry %u",
                                "Reading event log entry %u"};
constexpr LogDescription kAudit{"PS", "PR %u", "-AuditLog.txt", "Select file to store audit log data",
                                "Transferring Audit Log entries...", "Reading Audit log entry %u",
                                "Reading audit log entry %u"};
constexpr LogDescription kTransaction{"TS", "TR %u", "-TransLog.txt", "Select file to store transaction log data",
                                      "Transferring Transaction Log entries...", "Reading transaction log entry %u",
                                      "Reading transaction log entry %u"};

// Offsets where the useful text begins: in the newest-number reply, in event and audit entry
// replies, and in TR, TU and TB replies.
constexpr std::size_t kLatestPosition = 3;
constexpr std::size_t kLogEntryPosition = 7;
constexpr std::size_t kTransactionPosition = 14;
constexpr const char* kTemplateName = "CorvaneDataTemplate.xlsm";

// An out-of-range kind is treated as the event log.
const LogDescription& Describe(LogKind kind)
{
    switch (kind) {
    case LogKind::Event: return kEvent;
    case LogKind::Audit: return kAudit;
    case LogKind::Transaction: return kTransaction;
    }
    return kEvent;
}

// Returns an empty string when the text ends at or before the position, e.g. a 5-character reply
// read from position 7.
std::string From(const std::string& text, std::size_t position)
{
    return text.size() > position ? text.substr(position) : std::string();
}

// One exchange: 0 accepted, 8 rejected, -1 not sent, else the failure status.
int Exchange(ComProtocol& protocol, const std::string& command, std::string& reply)
{
    if (!protocol.Send(command))
        return -1;
    return protocol.Receive(reply);
}

} // namespace

// Example: "Plant.cfg" gives "Plant-EventLog.txt"; a title with no dot, or whose only dot is its
// first character, is kept whole.
std::string DefaultLogFileName(LogKind kind, const std::string& title)
{
    const auto dot = title.find_last_of('.');
    const std::string base = (dot == std::string::npos || dot == 0) ? title : title.substr(0, dot);
    return base + Describe(kind).suffix;
}

LogTransferResult LogToFile(LogKind kind, CCorvaneDoc& doc, ControllerLink& link, Progress& progress, Shell& shell,
                            const std::optional<std::string>& outputPath)
{
    const LogDescription& log = Describe(kind);
    TrackingInteraction ui(link.interaction());
    LogTransferResult result;
    // Shows the warning and returns a copy of the result with whatever entry count it holds at
    // that moment.
    auto fail = [&](const std::string& text) {
        ui.showMessage(text, "Corvane", MessageIcon::Warning);
        result.outcome = Outcome::Failed(text);
        return result;
    };
    ComProtocol* linkProtocol = link.protocol();
    // A missing protocol is reported exactly like a failed send.
    if (!linkProtocol || !linkProtocol->Send(log.latestCommand))
        return fail("Error in transmission of command - aborting");
    ComProtocol& protocol = *linkProtocol;
    std::string reply;
    if (protocol.Receive(reply) != StatusOk)
        return fail("Error in response - aborting");
    // Non-numeric text after the offset parses as 0, so the loop never runs and the file is
    // committed empty.
    auto n = static_cast<std::uint32_t>(std::strtoul(From(reply, kLatestPosition).c_str(), nullptr, 10));

    std::string path;
    if (outputPath) {
        path = *outputPath;
    } else {
        FileDialogRequest request;
        request.title = log.dialogTitle;
        request.filter = "Text files (*.txt)|*.txt|All files (*.*)|*.*||";
        request.defaultName = DefaultLogFileName(kind, doc.title());
        request.defaultExtension = ".txt";
        request.save = true;
        // Cancelling the dialog returns before any file is created.
        auto chosen = ui.askFile(request);
        if (!chosen) {
            result.outcome = Outcome::Cancelled();
            return result;
        }
        path = *chosen;
    }
    AtomicFileWriter file(path);
    if (!file.ok())
        return fail(CFormat("Cannot create %s: %s", path.c_str(), file.error().c_str()));

    progress.setTitle(log.progressTitle);
    progress.setText(CFormat(log.firstLine, n));
    // The bar's range is fixed at 2000 whatever n is, advancing one step per entry visited.
    progress.setRange(0, 2000);
    progress.setStep(1);
    progress.setPosition(0);

    // A controller that has never logged anything gives an empty file. An
    // entry that cannot be read leaves an empty line, written once a later
    // entry is read; a run of kLogFailureRun of them ends the transfer
    // without those lines (the controller is gone, whatever number it gave).
    bool cancelled = false;
    int failuresInARow = 0;
    // Failed entries are counted in result.entries too, which is why it counts entries requested
    // as well as written.
    auto writeFailedEntries = [&] {
        (void)file.write(std::string(static_cast<std::size_t>(failuresInARow), '\n'));
        result.entries += failuresInARow;
        failuresInARow = 0;
    };
    auto entryRead = [&](const std::string& lines) {
        writeFailedEntries();
        (void)file.write(lines);
        ++result.entries;
    };
    // A write failure stops the walk; commit below then reports it.
    while (n != 0 && file.ok()) {
        if (kind == LogKind::Transaction) {
            progress.setText(CFormat(log.line, n));
            // A send failure or a rejection ends the walk; pending failed entries still get their
            // empty lines after the loop.
            const int status = Exchange(protocol, CFormat("TR %u", n), reply);
            if (status == -1 || status == StatusRejected)
                break;
            if (status == StatusOk) {
                std::string line = From(reply, kTransactionPosition);
                // Archived user data follows a comma unless the controller has none;
                // data that could not be read stays empty after its comma.
                std::string data;
                // User data is asked for the same entry; a send failure or rejection adds no comma
                // at all.
                const int dataStatus = Exchange(protocol, CFormat("TU %u", n), data);
                if (dataStatus != -1 && dataStatus != StatusRejected) {
                    line += ',';
                    if (dataStatus == StatusOk)
                        line += From(data, kTransactionPosition);
                }
                line += '\n';
                // Batches are requested from 1 upward until any non-OK reply, e.g. TB 1 and TB 2
                // answered and TB 3 not gives two batch lines.
                for (int batch = 1;; ++batch) {
                    std::string batchLine;
                    if (Exchange(protocol, CFormat("TB %d %u", batch, n), batchLine) != StatusOk)
                        break;
                    line += From(batchLine, kTransactionPosition) + '\n';
                }
                entryRead(line); // a write failure ends the loop and is reported below
            } else {
                // Any status other than OK, rejected or unsent counts as an unreadable entry, and
                // its empty line is deferred.
                ++failuresInARow;
            }
        } else {
            const int status = Exchange(protocol, CFormat(log.entryCommand, n), reply);
            if (status == -1 || status == StatusRejected)
                break;
            if (status == StatusOk)
                entryRead(From(reply, kLogEntryPosition) + '\n');
            else
                ++failuresInARow;
        }
        // The check comes before the decrement, so the entry that completes the run is not stepped
        // past.
        if (failuresInARow == kLogFailureRun)
            break;
        --n;
        progress.stepIt();
        // Cancel is checked after every entry, including unreadable ones.
        if (progress.cancelRequested()) {
            cancelled = true;
            break;
        }
        // Transaction entries set their text at the top of the next pass instead.
        if (kind != LogKind::Transaction)
            progress.setText(CFormat(log.line, n));
    }
    // A cancelled or stopped log keeps the entries read so far.
    const bool stopped = failuresInARow == kLogFailureRun;
    if (!stopped)
        writeFailedEntries(); // fewer than a run: their empty lines stay
    const FileResult written = file.commit();
    progress.close();
    // A failed commit zeroes the count and leaves path empty, matching "Failed without path".
    if (!written.ok()) {
        result.entries = 0;
        return fail(CFormat("Error writing %s: %s", path.c_str(), written.detail.c_str()));
    }
    result.path = path;
    // A cancelled transfer still reports the committed file's path.
    if (cancelled) {
        result.outcome = Outcome::Cancelled();
        return result;
    }
    if (stopped) {
        const std::string text =
            CFormat("Pellion.net did not answer %d log entries in a row - transfer stopped", kLogFailureRun);
        ui.showMessage(text, "Corvane", MessageIcon::Warning);
        result.outcome = Outcome::Failed(text);
        return result;
    }
    if (kind == LogKind::Transaction) {
        // The template is looked up in the current working directory.
        const std::string templatePath = QDir::current().absoluteFilePath(kTemplateName).toStdString();
        const auto application = shell.applicationFor(templatePath);
        // Opening the file for the person is a courtesy; the log is written either way.
        if (application && IsSpreadsheetApplication(*application)) {
            // The log's absolute path is stored in settings before the template opens; the result
            // of either open is ignored.
            link.settings().setSpreadsheetLogFileName(QDir(QString::fromStdString(path)).absolutePath().toStdString());
            (void)shell.open(templatePath);
        } else {
            (void)shell.open(path);
        }
    }
    result.outcome = Outcome::Completed();
    return result;
}

} // namespace corvane
