#include "controllerfiles/content.h"

#include "carddb/cardcontent.h"
#include "carddb/cardtransfer.h"
#include "common/progress.h"
#include "equations/equationcontent.h"
#include "equations/equationtransfer.h"
#include "reports/reportcontent.h"
#include "reports/reportfile.h"
#include "reports/reporttransfer.h"
#include "transfer/controllerfile.h"
#include "translation/translationcontent.h"
#include "translation/translationtransfer.h"

namespace corvane {
namespace {

// Each kind's file, its editor's load and its content.
DocumentContent ContentOf(const CEquationDoc& doc) { return EquationContent(doc); }
DocumentContent ContentOf(const CReport& doc) { return ReportContent(doc); }
DocumentContent ContentOf(const CTranslation& doc) { return TranslationContent(doc); }
DocumentContent ContentOf(const CDatabase& doc) { return CardContent(doc); }

FileResult Load(CEquationDoc& doc, const std::string& path, Interaction&) { return LoadEquationFile(doc, path); }
FileResult Load(CReport& doc, const std::string& path, Interaction&) { return LoadReportFile(doc, path); }
FileResult Load(CTranslation& doc, const std::string& path, Interaction& ui)
{
    return LoadTranslationFile(doc, path, ui);
}
FileResult Load(CDatabase& doc, const std::string& path, Interaction&) { return LoadCardFile(doc, path); }

template <class Doc>
OutcomeWith<DocumentContent> OfImage(const ControllerFile<Doc>& file, std::span<const std::uint8_t> image,
                                     Interaction& ui)
{
    auto doc = file.make();
    NullProgress progress;
    if (Outcome decoded = DecodeImage(file, image, *doc, ui, progress); !decoded.completed())
        return {std::move(decoded)};
    return {Outcome::Completed(), ContentOf(*doc)};
}

template <class Doc>
OutcomeWith<DocumentContent> OfDocument(const ControllerFile<Doc>& file, const std::string& path, Interaction& ui)
{
    auto doc = file.make();
    if (const FileResult loaded = Load(*doc, path, ui); !loaded.ok())
        return {Outcome::Failed(loaded.message + " " + path + (loaded.detail.empty() ? "" : ": " + loaded.detail))};
    return {Outcome::Completed(), ContentOf(*doc)};
}

// Runs `step` with the kind's typed file.
template <class Step>
OutcomeWith<DocumentContent> WithFile(ControllerFileId kind, const Step& step)
{
    switch (kind) {
    case ControllerFileId::Equation: return step(EquationFile());
    case ControllerFileId::TransactionReport: return step(ReportFile(ReportDestination::Transaction));
    case ControllerFileId::ProveReport: return step(ReportFile(ReportDestination::Prove));
    case ControllerFileId::UserDisplay: return step(ReportFile(ReportDestination::Display));
    case ControllerFileId::Language: return step(TranslationFile());
    case ControllerFileId::CardData: return step(CardFile());
    }
    return {Outcome::Refused("Unknown controller file.")};
}

} // namespace

OutcomeWith<DocumentContent> ContentOfImage(ControllerFileId kind, std::span<const std::uint8_t> image,
                                            Interaction& ui)
{
    return WithFile(kind, [&](const auto& file) { return OfImage(file, image, ui); });
}

OutcomeWith<DocumentContent> ContentOfDocument(ControllerFileId kind, const std::string& path, Interaction& ui)
{
    return WithFile(kind, [&](const auto& file) { return OfDocument(file, path, ui); });
}

std::string ContentText(const DocumentContent& content)
{
    std::string text;
    for (const ContentLine& line : content)
        text += line.key + ": " + line.text + "\n";
    return text;
}

} // namespace corvane
