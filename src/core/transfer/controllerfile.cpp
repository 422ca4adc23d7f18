/*
 * Runs controller files through a read or a dump from their kind descriptions. StartRead checks
 * the target, then draws a temporary file and an access code in the kind's order, and starts a
 * download. FinishRead reads that file back, checks a CRC trailer when the kind asks for one, and
 * hands the body to a decoder. StartDump checks, builds and writes the image and starts an upload,
 * and FinishDump reports how the upload ended. MakeJob and GiveTo give both job types the same
 * login, retry and owner settings.
 */
#include "transfer/controllerfile.h"

#include "common/atomicfile.h"
#include "common/cformat.h"
#include "common/crc32.h"
#include "common/interaction.h"
#include "common/ipv4.h"
#include "common/progress.h"
#include "common/revision.h"
#include "configdoc/corvanedoc.h"
#include "device/connection.h"
#include "transfer/transfersettings.h"
#include "transfer/uploadbackup.h"

#include <QDir>

#include <cmath>
#include <cstdio>
#include <new>
#include <unistd.h>

namespace corvane {
namespace {

constexpr const char* kCaption = "Corvane";

// Fills the login and retry fields both job types share, with the access code as the FTP password;
// Job must provide every field set here.
template <class Job>
std::unique_ptr<Job> MakeJob(const ControllerFileTarget& target, const std::string& remotePath,
                             const std::string& localPath)
{
    auto job = std::make_unique<Job>();
    job->server = target.server;
    job->port = target.port;
    job->userName = kFtpUserName;
    job->password = target.accessCode;
    job->remotePath = remotePath;
    job->localPath = localPath;
    job->attempts = 3;
    job->retryDelay = 3;
    job->timeout = 3000;
    return job;
}

// A null owner leaves the job's dialog factory and askBeforeCommit as they were; otherwise both
// come from the owner.
template <class Job>
void GiveTo(Job& job, TransferOwner* owner)
{
    job.owner = owner;
    if (owner) {
        job.ownerDialogFactory = owner->progressWindow();
        job.askBeforeCommit = owner->waitsForJobs();
    }
}

std::optional<std::string> AskAccessCode(Interaction& ui) { return ui.askAccessCode(); }

// Removes a file when it goes out of scope.
struct RemoveAfterwards {
    // Held by reference, so the string must outlive the guard; std::remove's result is ignored, so
    // an already missing file is no error.
    const std::string& path;
    ~RemoveAfterwards() { std::remove(path.c_str()); }
};

} // namespace

std::string TransferStatusText(const ControllerFileKind& kind, const std::string& word)
{
    return CFormat("%s transfer status: %s", kind.words.statusName, word.c_str());
}

Outcome CheckNetworkTarget(const CCorvaneDoc* target, Interaction& ui)
{
    if (!target)
        return Outcome::Refused();
    // The link's protocol decides when there is one; without it a commPort of 0 counts as a
    // network target, so commPort 2 without a protocol is refused.
    const ComProtocol* protocol = target->link() ? target->link()->protocol() : nullptr;
    const bool network = protocol ? protocol->IsNetwork() : target->commPort == 0;
    if (!network) {
        const char* text = "Either an Ethernet or a SLIP connection is required for this function";
        ui.showMessage(text, "Cannot perform requested operation", MessageIcon::Warning);
        return Outcome::Refused(text);
    }
    return Outcome::Completed();
}

Outcome CheckControllerRevision(const ControllerFileKind& kind, CCorvaneDoc& target, Interaction& ui)
{
    // Stays -1 for a target without a link, so that target is refused below.
    float revision = -1.0f;
    if (ControllerLink* link = LinkOf(target)) {
        if (!link->protocol() || !link->protocol()->IsOpen())
            link->OpenConnection(target);
        revision = link->QueryRevision(target);
    }
    // Revisions within 0.001 of each other count as equal, which absorbs float rounding.
    if (std::fabs(revision - TOOL_REVISION) > 0.001f) {
        ui.showMessage(kind.words.revisionMessage, kCaption, MessageIcon::Warning);
        return Outcome::Refused(kind.words.revisionMessage);
    }
    return Outcome::Completed();
}

OutcomeWith<std::string> MakeTemporaryFileName(Interaction& ui)
{
    // mkstemp replaces the trailing XXXXXX in place, so the name must be a mutable string ending
    // in exactly six X's.
    std::string name = QDir::tempPath().toStdString() + "/corvane-XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        const char* text = "Cannot create temporary file";
        ui.showMessage(text, kCaption, MessageIcon::Error);
        return {Outcome::Failed(text)};
    }
    // Only the name is wanted: the empty file stays on disk for the download to fill, and the read
    // path removes it later.
    close(fd);
    return {Outcome::Completed(), name};
}

std::unique_ptr<CDownloadThread> MakeReadJob(const ControllerFileTarget& target, const std::string& remotePath,
                                             const std::string& localPath)
{
    auto job = MakeJob<CDownloadThread>(target, remotePath, localPath);
    job->expectedSize = kReadExpectedSize;
    return job;
}

std::unique_ptr<CUploadThread> MakeDumpJob(const ControllerFileTarget& target, const std::string& remotePath,
                                           const std::string& localPath, std::uint32_t imageLength)
{
    auto job = MakeJob<CUploadThread>(target, remotePath, localPath);
    job->expectedSize = imageLength;
    job->backupFolder = UploadBackupFolder();
    return job;
}

// ---- Images

OutcomeWith<std::vector<std::uint8_t>> CheckImage(const ControllerFileKind& kind, std::span<const std::uint8_t> bytes,
                                                  Interaction& ui)
{
    // Kinds checked in the decoder or not at all get every byte, with no read limit applied.
    if (kind.check != ImageCheck::TrailerCrc)
        return {Outcome::Completed(), {bytes.begin(), bytes.end()}};
    // ReadImageFile may return readLimit + 1 bytes, and the extra one is dropped here. With
    // readLimit 65000 and a 65001-byte file, 65000 bytes are verified, and the body is 65000 minus
    // kCrcTrailerSize bytes.
    const auto taken = bytes.first(std::min(bytes.size(), kind.readLimit));
    if (!verifyCrcTrailer(taken)) {
        ui.showMessage(kind.words.crcMessage, kCaption, MessageIcon::Error);
        return {Outcome::Failed(kind.words.crcMessage)};
    }
    return {Outcome::Completed(), {taken.begin(), taken.end() - kCrcTrailerSize}};
}

OutcomeWith<std::vector<std::uint8_t>> ReadImageFile(const ControllerFileKind& kind, const std::string& path,
                                                     Interaction& ui)
{
    std::vector<std::uint8_t> buffer;
    try {
        // One byte past the limit lets a longer file show up as readLimit + 1 bytes; a failed
        // allocation is reported as a memory error instead of being thrown.
        buffer.resize(kind.readLimit + 1);
    } catch (const std::bad_alloc&) {
        ui.showMessage(kReadMemoryMessage, kCaption, MessageIcon::Error);
        return {Outcome::Failed(kReadMemoryMessage)};
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        ui.showMessage(kind.words.temporaryFileError, kCaption, MessageIcon::Error);
        return {Outcome::Failed(kind.words.temporaryFileError)};
    }
    // The buffer shrinks to what fread delivered, so an empty file or a read error still completes
    // with a short or empty buffer.
    buffer.resize(std::fread(buffer.data(), 1, buffer.size(), f));
    std::fclose(f);
    return {Outcome::Completed(), std::move(buffer)};
}

Outcome WriteDumpImage(const OutcomeWith<std::vector<std::uint8_t>>& image, const std::string& path,
                       Interaction& ui)
{
    // Only a refused build is shown here; a failed or cancelled one is returned without a message
    // from this function.
    if (image.outcome.refused())
        ui.showMessage(image.outcome.message, kCaption, MessageIcon::Warning);
    if (!image.completed())
        return image.outcome;
    if (const FileResult written = WriteFileAtomic(path, image.value); !written.ok()) {
        const std::string text = CFormat("Unable to write %s: %s", path.c_str(), written.detail.c_str());
        ui.showMessage(text, kCaption, MessageIcon::Error);
        return Outcome::Failed(text);
    }
    return Outcome::Completed();
}

// ---- Read

OutcomeWith<std::unique_ptr<CDownloadThread>> StartRead(const ControllerFileKind*& kind, const ReadSteps& steps,
                                                        const CCorvaneDoc* target, TransferOwner* owner,
                                                        Interaction& ui, Progress& progress, const Settings& store)
{
    if (!target)
        return {Outcome::Refused()};
    // The kind is chosen before the network check, and `kind` keeps the asked one even when a
    // later step fails.
    if (steps.ask) {
        const ControllerFileKind* asked = steps.ask(ui);
        if (!asked)
            return {Outcome::Cancelled()};
        kind = asked;
    }
    if (const Outcome checked = CheckNetworkTarget(target, ui); !checked.completed())
        return {checked};

    std::string temporary;
    // Records the name locally, so fail can remove it, and through keepTemporaryName, so the
    // document knows it.
    auto drawName = [&]() -> Outcome {
        auto name = MakeTemporaryFileName(ui);
        if (!name.completed())
            return name.outcome;
        temporary = name.value;
        if (steps.keepTemporaryName)
            steps.keepTemporaryName(temporary);
        return Outcome::Completed();
    };
    // Every exit taken after a name may have been drawn goes through here; an empty name means no
    // file was created.
    auto fail = [&](Outcome outcome) -> OutcomeWith<std::unique_ptr<CDownloadThread>> {
        if (!temporary.empty())
            std::remove(temporary.c_str());
        return {std::move(outcome)};
    };

    // Only one of this draw and the draw after the Cancel check runs, as the kind's temporaryName
    // selects.
    if (kind->temporaryName == TemporaryNameStep::BeforeAccessCode)
        if (const Outcome drawn = drawName(); !drawn.completed())
            return {drawn};
    const auto code = AskAccessCode(ui);
    if (!code)
        return fail(Outcome::Cancelled());
    progress.setTitle(kind->words.readTitle);
    progress.setText("Opening FTP Connection to Pellion ...");
    if (progress.cancelRequested()) {
        progress.close();
        return fail(Outcome::Cancelled());
    }
    if (kind->temporaryName == TemporaryNameStep::AfterAccessCode)
        if (const Outcome drawn = drawName(); !drawn.completed()) {
            progress.close();
            return {drawn};
        }

    const ControllerFileTarget where{DottedQuad(target->controllerAddress), ControllerFtpPort(store), *code};
    auto job = MakeReadJob(where, kind->remotePath(), temporary);
    GiveTo(*job, owner);
    // On a failed start the job is destroyed on return and the temporary file is removed.
    if (!job->Start()) {
        const char* text = "Unable to create thread for read operation";
        ui.showMessage(text, "Error", MessageIcon::Error);
        progress.close();
        return fail(Outcome::Failed(text));
    }
    progress.close();
    return {Outcome::Completed(), std::move(job)};
}

Outcome FinishRead(const ControllerFileKind& kind, CTransferThread* job,
                   const std::function<Outcome(std::span<const std::uint8_t>, Interaction&, Progress&)>& decode,
                   Interaction& ui, Progress& progress)
{
    // The outcome and the local path are copied out before StopAndDispose disposes of the job.
    const Outcome transfer = job->outcome();
    const std::string path = job->localPath;
    StopAndDispose(job);
    // Declared after `path`, so it is destroyed first while the string still lives; every return
    // below deletes the temporary file.
    const RemoveAfterwards removeAfterwards{path};
    if (transfer.failed()) {
        ui.showMessage(transfer.message, kind.words.readErrorCaption, MessageIcon::Error);
        return transfer;
    }
    // A cancelled download leaves the file short: a trailer check says so.
    if (transfer.cancelled() && kind.check != ImageCheck::TrailerCrc)
        return transfer;
    const auto bytes = ReadImageFile(kind, path, ui);
    if (!bytes.completed())
        return transfer.cancelled() ? Outcome::Cancelled(bytes.outcome.message) : bytes.outcome;
    const auto checked = CheckImage(kind, bytes.value, ui);
    if (!checked.completed())
        return transfer.cancelled() ? Outcome::Cancelled(checked.outcome.message) : checked.outcome;
    // A cancelled TrailerCrc download whose bytes still check also ends cancelled, and nothing is
    // decoded.
    if (transfer.cancelled())
        return Outcome::Cancelled(transfer.message);
    return decode(checked.value, ui, progress);
}

// ---- Dump

OutcomeWith<std::unique_ptr<CUploadThread>> StartDump(const ControllerFileKind*& kind, const DumpSteps& steps,
                                                      CCorvaneDoc* target, TransferOwner* owner, Interaction& ui,
                                                      Progress& progress, const Settings& store,
                                                      const std::string& imagePath)
{
    // Emptiness and the document's refusal are judged before any kind is asked for, so their
    // messages come from the kind held on entry.
    if (steps.empty) {
        ui.showMessage(kind->words.emptyMessage, kCaption, MessageIcon::Information);
        return {Outcome::Refused(kind->words.emptyMessage)};
    }
    if (steps.refusal) {
        ui.showMessage(*steps.refusal, kCaption, MessageIcon::Warning);
        return {Outcome::Refused(*steps.refusal)};
    }
    if (const Outcome checked = CheckNetworkTarget(target, ui); !checked.completed())
        return {checked};
    if (steps.ask) {
        const ControllerFileKind* asked = steps.ask(ui);
        if (!asked)
            return {Outcome::Cancelled()};
        kind = asked;
    }
    // Only kinds that need this tool's revision query the controller, which may open its
    // connection.
    if (kind->checksRevision)
        if (const Outcome revision = CheckControllerRevision(*kind, *target, ui); !revision.completed())
            return {revision};
    const auto code = AskAccessCode(ui);
    if (!code)
        return {Outcome::Cancelled()};

    const std::string path = imagePath.empty() ? std::string(kind->localName) : imagePath;
    const auto image = steps.build(*kind, progress);
    if (const Outcome written = WriteDumpImage(image, path, ui); !written.completed()) {
        progress.close();
        return {written};
    }
    // On success the progress window stays open and is reset to the upload text at position 0.
    progress.setText(kind->words.uploadText);
    progress.setPosition(0);
    const ControllerFileTarget where{DottedQuad(target->controllerAddress), ControllerFtpPort(store), *code};
    auto job = MakeDumpJob(where, kind->remotePath(), path, static_cast<std::uint32_t>(image.value.size()));
    GiveTo(*job, owner);
    if (!job->Start()) {
        const char* text = "Unable to create thread for transfer";
        ui.showMessage(text, "Error", MessageIcon::Error);
        return {Outcome::Failed(text)};
    }
    return {Outcome::Completed(), std::move(job)};
}

Outcome FinishDump(const ControllerFileKind& kind, CTransferThread* job, Interaction& ui)
{
    const Outcome transfer = job->outcome();
    const std::string restored = job->restoreText;
    StopAndDispose(job);
    if (transfer.failed()) {
        ui.showMessage(transfer.message, kind.words.sendErrorCaption, MessageIcon::Error);
        // The restore text, when the job set one, follows the error as a separate warning.
        if (!restored.empty())
            ui.showMessage(restored, kind.words.sendErrorCaption, MessageIcon::Warning);
        return transfer;
    }
    // A cancelled upload says so, and how it was undone, instead of the completion box.
    if (transfer.cancelled()) {
        // The restore text is preferred over the transfer's own message, and the returned outcome
        // carries whichever was shown.
        const std::string text = !restored.empty() ? restored : transfer.message;
        ui.showMessage(text, kCaption, MessageIcon::Warning);
        return Outcome::Cancelled(text);
    }
    ui.showMessage(kind.words.sendDoneMessage, kCaption, MessageIcon::Information);
    return {transfer.kind, kind.words.sendDoneMessage};
}

} // namespace corvane
