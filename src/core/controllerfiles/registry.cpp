#include "controllerfiles/registry.h"

#include "carddb/cardtransfer.h"
#include "equations/equationtransfer.h"
#include "reports/reportfile.h"
#include "reports/reporttransfer.h"
#include "transfer/controllerfile.h"
#include "translation/translationtransfer.h"

#include <QString>

#include <array>

namespace corvane {
namespace {

Outcome FileProblem(const FileResult& result, const std::string& path)
{
    if (result.ok())
        return Outcome::Completed();
    return Outcome::Failed(result.message + " " + path + (result.detail.empty() ? "" : ": " + result.detail));
}

// Document files are loaded and saved as the editors do.
FileResult Load(CEquationDoc& doc, const std::string& path, Interaction&) { return LoadEquationFile(doc, path); }
FileResult Load(CReport& doc, const std::string& path, Interaction&) { return LoadReportFile(doc, path); }
FileResult Load(CTranslation& doc, const std::string& path, Interaction& ui)
{
    return LoadTranslationFile(doc, path, ui);
}
FileResult Load(CDatabase& doc, const std::string& path, Interaction&) { return LoadCardFile(doc, path); }
FileResult Save(CEquationDoc& doc, const std::string& path) { return SaveEquationFile(doc, path); }
FileResult Save(CReport& doc, const std::string& path) { return SaveReportFile(doc, path); }
FileResult Save(CTranslation& doc, const std::string& path) { return SaveTranslationFile(doc, path); }
FileResult Save(CDatabase& doc, const std::string& path) { return SaveCardFile(doc, path); }

template <class Doc>
ControllerFileEntry Entry(const ControllerFile<Doc>& file)
{
    return {
        file,
        [&file](const std::string& path, Interaction& ui, Progress& progress) -> OutcomeWith<std::vector<std::uint8_t>> {
            auto doc = file.make();
            if (const Outcome loaded = FileProblem(Load(*doc, path, ui), path); !loaded.completed())
                return {loaded};
            return BuildImage(file, *doc, progress);
        },
        [&file](std::span<const std::uint8_t> bytes, const std::string& path, Interaction& ui, Progress& progress) {
            auto doc = file.make();
            if (const Outcome decoded = DecodeImage(file, bytes, *doc, ui, progress); !decoded.completed())
                return decoded;
            return FileProblem(Save(*doc, path), path);
        },
    };
}

} // namespace

std::span<const ControllerFileEntry> ControllerFiles()
{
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
    return ControllerFiles().front();
}

const ControllerFileEntry* FindControllerFile(std::string_view remoteName)
{
    const QString wanted = QString::fromUtf8(remoteName.data(), static_cast<qsizetype>(remoteName.size()));
    for (const ControllerFileEntry& entry : ControllerFiles())
        if (wanted.compare(QLatin1String(entry.kind.remoteName), Qt::CaseInsensitive) == 0)
            return &entry;
    return nullptr;
}

} // namespace corvane
