/*
 * Holds the one static table of controller file kinds and adapts each kind's typed
 * ControllerFile<Doc> into a ControllerFileEntry of four type-erased steps. Each step makes a
 * fresh document with make(). It then loads a document file or decodes an image into that
 * document, and builds an image from it, saves it, or takes its content. Lookups go by
 * ControllerFileId, or by the controller's file name compared without case through QString.
 */
#include "controllerfiles/registry.h"

#include "carddb/cardtransfer.h"
#include "common/progress.h"
#include "equations/equationtransfer.h"
#include "reports/reporttransfer.h"
#include "transfer/controllerfile.h"
#include "translation/translationtransfer.h"

#include <QString>

#include <array>

namespace corvane {
namespace {

// Turns a FileResult into an Outcome. Success completes; a failure with message M, path P and
// detail D becomes Failed("M P: D"), or "M P" when the detail is empty.
Outcome FileProblem(const FileResult& result, const std::string& path)
{
    if (result.ok())
        return Outcome::Completed();
    return Outcome::Failed(result.message + " " + path + (result.detail.empty() ? "" : ": " + result.detail));
}

// The kind's steps with its document type erased: the one place the registry
// knows what a kind's document is.
template <class Doc>
ControllerFileEntry Entry(const ControllerFile<Doc>& file)
{
    // The braced list fills ControllerFileEntry's members in order: the kind reference from file,
    // then build from a document, decode to a document, content of an image, content of a
    // document.
    return {
        file,
        [&file](const std::string& path, Interaction& ui, Progress& progress) -> OutcomeWith<std::vector<std::uint8_t>> {
            auto doc = file.make();
            // A load failure returns before building, so no image is built from a document that
            // did not load.
            if (const Outcome loaded = FileProblem(file.load(*doc, path, ui), path); !loaded.completed())
                return {loaded};
            return BuildImage(file, *doc, progress);
        },
        [&file](std::span<const std::uint8_t> bytes, const std::string& path, Interaction& ui, Progress& progress) {
            auto doc = file.make();
            // The save runs only when decoding completed, so a refused image writes nothing at the
            // path.
            if (const Outcome decoded = DecodeImage(file, bytes, *doc, ui, progress); !decoded.completed())
                return decoded;
            return FileProblem(file.save(*doc, path), path);
        },
        [&file](std::span<const std::uint8_t> bytes, Interaction& ui) -> OutcomeWith<DocumentContent> {
            auto doc = file.make();
            // This step takes no progress from its caller, so decoding reports into a
            // NullProgress.
            NullProgress progress;
            if (Outcome decoded = DecodeImage(file, bytes, *doc, ui, progress); !decoded.completed())
                return {std::move(decoded)};
            return {Outcome::Completed(), file.content(*doc)};
        },
        [&file](const std::string& path, Interaction& ui) -> OutcomeWith<DocumentContent> {
            auto doc = file.make();
            if (Outcome loaded = FileProblem(file.load(*doc, path, ui), path); !loaded.completed())
                return {std::move(loaded)};
            return {Outcome::Completed(), file.content(*doc)};
        },
    };
}

} // namespace

std::span<const ControllerFileEntry> ControllerFiles()
{
    // Built once, on the first call, as a function-local static; all callers get the same six
    // entries in this order. The three report kinds share ReportFile and differ only by
    // destination.
    static const std::array<ControllerFileEntry, 6> entries{
        Entry(EquationFile()),
        Entry(ReportFile(ReportDestination::Transaction)),
        Entry(ReportFile(ReportDestination::Prove)),
        Entry(ReportFile(ReportDestination::Display)),
        Entry(TranslationFile()),
        Entry(CardFile()),
    };
    return entries;
}

const ControllerFileEntry& ControllerFileOf(ControllerFileId id)
{
    for (const ControllerFileEntry& entry : ControllerFiles())
        if (entry.kind.id == id)
            return entry;
    // An id that matches no entry falls back to the first entry, the equation file, instead of
    // failing.
    return ControllerFiles().front();
}

const ControllerFileEntry* FindControllerFile(std::string_view remoteName)
{
    // The wanted name is decoded from UTF-8 so the case-insensitive comparison runs on QString;
    // each remote name is compared as Latin-1 text.
    const QString wanted = QString::fromUtf8(remoteName.data(), static_cast<qsizetype>(remoteName.size()));
    for (const ControllerFileEntry& entry : ControllerFiles())
        if (wanted.compare(QLatin1String(entry.kind.remoteName), Qt::CaseInsensitive) == 0)
            return &entry;
    return nullptr;
}

} // namespace corvane
