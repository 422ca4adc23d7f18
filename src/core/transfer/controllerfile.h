#pragma once
// The one read and dump pipeline of controller files ("CONFIG/NAME"). Every
// kind runs through it from its description (transfer/controllerfilekind.h).
//
// Read:  StartRead -> running download job; at its done notification
//        FinishRead checks the image the kind's way and decodes it.
// Dump:  StartDump -> the checks, the access code, the image written to its
//        local file, the running upload job; at its done notification FinishDump.
// Each step says how it ended; the caller goes on only after a completed one.

#include "transfer/controllerfilekind.h"
#include "common/outcome.h"
#include "transfer/transferthread.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace corvane {

class CCorvaneDoc;
class Interaction;
class Progress;
class Settings;

inline constexpr const char* kFtpUserName = "Corvane";
inline constexpr std::size_t kReadBackLimit = 65000;
inline constexpr std::uint32_t kReadExpectedSize = 65535;

// A status word of a kind's transfer as the main window's status bar shows
// it: "%s transfer status: %s".
std::string TransferStatusText(const ControllerFileKind& kind, const std::string& word);

// Where and how to log in: the target controller and the access code typed.
struct ControllerFileTarget {
    std::string server; // "%d.%d.%d.%d"
    std::uint16_t port = 21;
    std::string accessCode;
};

// The target must exist (refused silently without one) and have a network
// port (refused after the warning).
Outcome CheckNetworkTarget(const CCorvaneDoc* target, Interaction& ui);

// The controller's revision, asked anew, must be this tool's; refused after
// the kind's revision message otherwise (or when the target has no link).
Outcome CheckControllerRevision(const ControllerFileKind& kind, CCorvaneDoc& target, Interaction& ui);

// A fresh temporary file; failed (after "Cannot create temporary file") when there is none.
OutcomeWith<std::string> MakeTemporaryFileName(Interaction& ui);

// The jobs as the pipeline builds them (3 attempts, 3 s apart, 3000 ms time-out).
// An upload keeps the controller's file first, in UploadBackupFolder(), and
// puts it back when it does not complete.
std::unique_ptr<CDownloadThread> MakeReadJob(const ControllerFileTarget& target, const std::string& remotePath,
                                             const std::string& localPath);
std::unique_ptr<CUploadThread> MakeDumpJob(const ControllerFileTarget& target, const std::string& remotePath,
                                           const std::string& localPath, std::uint32_t imageLength);

// ---- Images

// The kind's check of returned bytes: for TrailerCrc at most the read limit
// is taken and the trailer verified and cut off (the CRC message shown and
// failed on a mismatch); the other kinds pass the bytes as they are.
OutcomeWith<std::vector<std::uint8_t>> CheckImage(const ControllerFileKind& kind, std::span<const std::uint8_t> bytes,
                                                  Interaction& ui);

// A returned image file, one byte past the read limit at most (so that a
// decoder can tell a longer image). The kind's messages when it cannot be
// held or opened.
OutcomeWith<std::vector<std::uint8_t>> ReadImageFile(const ControllerFileKind& kind, const std::string& path,
                                                     Interaction& ui);

// Bytes as a read returns them, checked and decoded into `doc`; the document
// is marked modified once decoded.
template <class Doc>
Outcome DecodeImage(const ControllerFile<Doc>& file, std::span<const std::uint8_t> bytes, std::type_identity_t<Doc>& doc, Interaction& ui,
                    Progress& progress)
{
    const auto checked = CheckImage(file, bytes, ui);
    if (!checked.completed())
        return checked.outcome;
    const Outcome decoded = file.decode(checked.value, doc, ui, progress);
    if (decoded.completed())
        doc.setModified(true);
    return decoded;
}

// The image of `doc` with the dump's checks: refused with the empty message
// or the document's own reason before anything is built.
template <class Doc>
OutcomeWith<std::vector<std::uint8_t>> BuildImage(const ControllerFile<Doc>& file, const std::type_identity_t<Doc>& doc, Progress& progress)
{
    if (file.isEmpty(doc))
        return {Outcome::Refused(file.words.emptyMessage)};
    if (file.checkDump)
        if (const Checked dumpable = file.checkDump(doc); !dumpable.ok())
            return {Outcome::Refused(dumpable.message)};
    return file.build(doc, progress);
}

// The image a dump built, written to its local file (whole or not at all).
// A refused build shows its message; a failed write shows and fails with
// "Unable to write FILE: reason".
Outcome WriteDumpImage(const OutcomeWith<std::vector<std::uint8_t>>& image, const std::string& path,
                       Interaction& ui);

// ---- The file a read or dump moves

// Fixed, or asked for at its step (a report's "Select Report Type"): `file`
// is the one moved once the step is past; before it, its words serve the
// checks that come first.
template <class Doc>
struct FileChoice {
    const ControllerFile<Doc>* file = nullptr;
    std::function<const ControllerFile<Doc>*(Interaction&)> ask; // none answered: cancelled
};

template <class Doc>
FileChoice<Doc> FixedFile(const ControllerFile<Doc>& file)
{
    return {&file, {}};
}

// ---- Read

// The steps of a read a kind-free pipeline needs from the document.
struct ReadSteps {
    std::function<const ControllerFileKind*(Interaction&)> ask; // none: the kind is fixed
    std::function<void(const std::string&)> keepTemporaryName;
};

// Read from the target: the target, the file asked for (when it is), the
// network port, the temporary file and the access code in the kind's order,
// then the download started for `owner`. `kind` is updated to the file
// asked for. Anything but completed means the new document is to be closed.
OutcomeWith<std::unique_ptr<CDownloadThread>> StartRead(const ControllerFileKind*& kind, const ReadSteps& steps,
                                                        const CCorvaneDoc* target, TransferOwner* owner,
                                                        Interaction& ui, Progress& progress, const Settings& store);

// At the download's done notification: disposes of the job, shows a transfer
// error with the kind's caption, or reads, checks and decodes the image. A
// cancelled download of a TrailerCrc kind is checked like any other and ends
// cancelled; of the other kinds it ends cancelled at once. The temporary file
// is gone afterwards. Completed: show the document.
Outcome FinishRead(const ControllerFileKind& kind, CTransferThread* job,
                   const std::function<Outcome(std::span<const std::uint8_t>, Interaction&, Progress&)>& decode,
                   Interaction& ui, Progress& progress);

template <class Doc>
OutcomeWith<std::unique_ptr<CDownloadThread>> StartRead(FileChoice<Doc>& choice, std::type_identity_t<Doc>& doc, const CCorvaneDoc* target,
                                                        TransferOwner* owner, Interaction& ui, Progress& progress,
                                                        const Settings& store)
{
    const ControllerFileKind* kind = choice.file;
    ReadSteps steps;
    if (choice.ask)
        steps.ask = [&choice](Interaction& asked) -> const ControllerFileKind* { return choice.ask(asked); };
    steps.keepTemporaryName = [&](const std::string& name) {
        if (choice.file->temporaryFile)
            doc.*(choice.file->temporaryFile) = name;
    };
    auto started = StartRead(kind, steps, target, owner, ui, progress, store);
    // The kind asked for is one of the choice's files.
    choice.file = static_cast<const ControllerFile<Doc>*>(kind);
    return started;
}

// A read of one fixed file.
template <class Doc>
OutcomeWith<std::unique_ptr<CDownloadThread>> StartRead(const ControllerFile<Doc>& file, std::type_identity_t<Doc>& doc,
                                                        const CCorvaneDoc* target, TransferOwner* owner,
                                                        Interaction& ui, Progress& progress, const Settings& store)
{
    FileChoice<Doc> choice = FixedFile(file);
    return StartRead(choice, doc, target, owner, ui, progress, store);
}

template <class Doc>
Outcome FinishRead(const ControllerFile<Doc>& file, CTransferThread* job, std::type_identity_t<Doc>& doc, Interaction& ui,
                   Progress& progress)
{
    const Outcome read = FinishRead(
        file, job,
        [&](std::span<const std::uint8_t> body, Interaction& shown, Progress& p) {
            return file.decode(body, doc, shown, p);
        },
        ui, progress);
    if (read.completed())
        doc.setModified(true);
    return read;
}

// ---- Dump

// The document's part of a dump, as the kind-free pipeline sees it.
struct DumpSteps {
    bool empty = false;
    std::optional<std::string> refusal; // a reason beyond emptiness; shown as a warning
    std::function<const ControllerFileKind*(Interaction&)> ask; // none: the kind is fixed
    std::function<OutcomeWith<std::vector<std::uint8_t>>(const ControllerFileKind&, Progress&)> build;
};

// Dump to the target: the empty check, the document's own checks, the
// network port, the file asked for (when it is), the controller's revision
// (kinds that check it), the access code, the image built and written to
// `imagePath` (the kind's local name when empty; left in place), and its
// upload started for `owner`. `kind` is updated to the file asked for.
OutcomeWith<std::unique_ptr<CUploadThread>> StartDump(const ControllerFileKind*& kind, const DumpSteps& steps,
                                                      CCorvaneDoc* target, TransferOwner* owner, Interaction& ui,
                                                      Progress& progress, const Settings& store,
                                                      const std::string& imagePath = {});

// At the upload's done notification: the error or completion box; disposes
// of the job. How the controller's file was left after a failed or cancelled
// upload follows as a box of its own (a cancelled one shows it in place of
// the completion box, and ends cancelled with it).
Outcome FinishDump(const ControllerFileKind& kind, CTransferThread* job, Interaction& ui);

template <class Doc>
OutcomeWith<std::unique_ptr<CUploadThread>> StartDump(FileChoice<Doc>& choice, const std::type_identity_t<Doc>& doc, CCorvaneDoc* target,
                                                      TransferOwner* owner, Interaction& ui, Progress& progress,
                                                      const Settings& store, const std::string& imagePath = {})
{
    const ControllerFile<Doc>& first = *choice.file;
    DumpSteps steps;
    steps.empty = first.isEmpty(doc);
    if (!steps.empty && first.checkDump)
        if (const Checked dumpable = first.checkDump(doc); !dumpable.ok())
            steps.refusal = dumpable.message;
    if (choice.ask)
        steps.ask = [&choice](Interaction& asked) -> const ControllerFileKind* { return choice.ask(asked); };
    steps.build = [&doc](const ControllerFileKind& kind, Progress& p) {
        return static_cast<const ControllerFile<Doc>&>(kind).build(doc, p);
    };
    const ControllerFileKind* kind = choice.file;
    auto started = StartDump(kind, steps, target, owner, ui, progress, store, imagePath);
    choice.file = static_cast<const ControllerFile<Doc>*>(kind);
    return started;
}

// A dump to one fixed file.
template <class Doc>
OutcomeWith<std::unique_ptr<CUploadThread>> StartDump(const ControllerFile<Doc>& file, const std::type_identity_t<Doc>& doc,
                                                      CCorvaneDoc* target, TransferOwner* owner, Interaction& ui,
                                                      Progress& progress, const Settings& store,
                                                      const std::string& imagePath = {})
{
    FileChoice<Doc> choice = FixedFile(file);
    return StartDump(choice, doc, target, owner, ui, progress, store, imagePath);
}

} // namespace corvane
