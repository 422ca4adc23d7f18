// Reading and dumping report and display images through the controller-file pieces.

#include "reports/report.h"
#include "reports/reportimage.h"

#include "common/atomicfile.h"
#include "common/cformat.h"
#include "common/interaction.h"
#include "common/progress.h"

#include <cstdio>

namespace corvane {
namespace {

ControllerFileWords ReportWords(const char* remoteName)
{
    ControllerFileWords words{
        remoteName,
        "Reading Report...",
        "Error Retrieving Report",
        kReportCrcMessage,
        kReportNoEntriesMessage,
        "Downloading Report...",
        "Processing...",
        "Error Sending Report",
        "Report transfer to Pellion.net complete.",
        "report file",
    };
    words.readLimit = kMaxReportImage;
    return words;
}

ControllerFileWords DisplayWords()
{
    ControllerFileWords words{
        "USERDISP.CFG",
        "Reading Display...",
        "Error retrieving display",
        kDisplayCrcMessage,
        kReportNoEntriesMessage,
        "Downloading Display...",
        "Processing...",
        "Error sending display",
        "Display transfer to Pellion.net complete.",
        "display file",
    };
    words.readLimit = kMaxReportImage;
    return words;
}

} // namespace

const ControllerFileWords& ReportFileWords(ReportDestination destination)
{
    static const ControllerFileWords transaction = ReportWords("TRANSRPT.CFG");
    static const ControllerFileWords prove = ReportWords("PROVERPT.CFG");
    static const ControllerFileWords display = DisplayWords();
    switch (destination) {
    case ReportDestination::Transaction: return transaction;
    case ReportDestination::Prove: return prove;
    case ReportDestination::Display: return display;
    }
    return transaction;
}

std::optional<ReportDestination> ChooseReportDestination(Interaction& ui)
{
    const ChoiceRequest request{"Select Report Type",
                                {std::string(ReportDestinationText(ReportDestination::Transaction)),
                                 std::string(ReportDestinationText(ReportDestination::Prove))},
                                0};
    const std::optional<int> choice = ui.askChoice(request);
    if (!choice || *choice < 0 || *choice >= kReportDestinationChoices)
        return std::nullopt;
    return static_cast<ReportDestination>(*choice);
}

OutcomeWith<std::unique_ptr<CDownloadThread>> StartReportRead(CReport& doc,
                                                              std::optional<ReportDestination>& destination,
                                                              const CCorvaneDoc* target, TransferOwner* owner,
                                                              Interaction& ui, Progress& progress,
                                                              const Settings& store)
{
    if (!target)
        return {Outcome::Refused()};
    if (doc.isDisplay())
        destination = ReportDestination::Display;
    if (!destination) {
        destination = ChooseReportDestination(ui);
        if (!destination)
            return {Outcome::Cancelled()};
    }
    const auto prepared = PrepareControllerFileTransfer(target, ui, store);
    if (!prepared.completed())
        return {prepared.outcome};
    auto temporary = MakeTemporaryFileName(ui);
    if (!temporary.completed())
        return {temporary.outcome};
    doc.temporaryFile = temporary.value;
    auto started = StartControllerFileRead(prepared.value, ReportFileWords(*destination), doc.temporaryFile, owner,
                                           ui, progress);
    if (!started.completed())
        std::remove(doc.temporaryFile.c_str());
    return started;
}

Outcome FinishReportRead(CTransferThread* job, CReport& doc, ReportDestination destination, Interaction& ui,
                         Progress& progress)
{
    auto read = FinishControllerFileRead(job, ReportFileWords(destination), ui);
    if (!read.completed())
        return read.outcome;
    const Outcome decoded = DecodeReportImage(read.value, doc, progress);
    if (!decoded.completed())
        return decoded;
    doc.setModified(true);
    return Outcome::Completed();
}

OutcomeWith<std::unique_ptr<CUploadThread>> StartReportDump(const CReport& doc,
                                                            std::optional<ReportDestination>& destination,
                                                            const CCorvaneDoc* target, TransferOwner* owner,
                                                            Interaction& ui, Progress& progress,
                                                            const Settings& store, const std::string& imagePath)
{
    if (doc.items().empty()) {
        ui.showMessage(kReportNoEntriesMessage, "Corvane", MessageIcon::Information);
        return {Outcome::Refused(kReportNoEntriesMessage)};
    }
    if (const Outcome checked = CheckNetworkTarget(target, ui); !checked.completed())
        return {checked};
    if (doc.isDisplay())
        destination = ReportDestination::Display;
    if (!destination) {
        destination = ChooseReportDestination(ui);
        if (!destination)
            return {Outcome::Cancelled()};
    }
    const auto prepared = PrepareControllerFileTransfer(target, ui, store);
    if (!prepared.completed())
        return {prepared.outcome};
    const auto image = BuildReportImage(doc, progress);
    const std::string path = imagePath.empty() ? ReportImageName(*destination) : imagePath;
    if (const Outcome written = WriteDumpImage(image, path, ui); !written.completed())
        return {written};
    return StartControllerFileDump(prepared.value, ReportFileWords(*destination), path, owner, ui, progress);
}

Outcome FinishReportDump(CTransferThread* job, ReportDestination destination, Interaction& ui)
{
    return FinishControllerFileDump(job, ReportFileWords(destination), ui);
}

} // namespace corvane
