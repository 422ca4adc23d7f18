/*
 * Builds the controller-file descriptions for the transaction report, the prove report and the
 * user display, and picks one for a document. MakeReportFile fills a ControllerFile<CReport> from
 * a set of names, a set of user-facing messages and whether the document is a display. It wires in
 * the image build and decode, file load and save, and content hooks. ReportFile keeps the three
 * descriptions as function-local statics built on the first call. ReportFileChoice and ParseImage
 * route a document to one of them, leaving a report without a destination to the "Select Report
 * Type" question.
 */
#include "reports/reporttransfer.h"

#include "common/interaction.h"
#include "reports/reportcontent.h"
#include "reports/reportfile.h"
#include "reports/reportimage.h"
#include "transfer/controllerfile.h"

namespace corvane {
namespace {

// What tells the three files apart.
struct ReportFileNames {
    ControllerFileId id;
    const char* remoteName; // also the local image's name
    const char* documentName;
    const char* documentExtension;
    const char* contentName;
    const char* partName;
    const char* partFile;
};

ControllerFile<CReport> MakeReportFile(const ReportFileNames& names, const ControllerFileWords& words, bool display)
{
    ControllerFile<CReport> f;
    f.id = names.id;
    f.remoteName = names.remoteName;
    // The local image file takes the controller file's name, and ReportImageName returns this
    // field.
    f.localName = names.remoteName;
    f.documentName = names.documentName;
    f.documentExtension = names.documentExtension;
    f.contentName = names.contentName;
    f.partName = names.partName;
    f.partFile = names.partFile;
    f.words = words;
    // A read image is capped at kMaxReportImage bytes and checked against a CRC trailer.
    f.readLimit = kMaxReportImage;
    f.check = ImageCheck::TrailerCrc;
    if (display)
        f.make = [] { return std::unique_ptr<CReport>(std::make_unique<CDisplay>()); };
    else
        f.make = [] { return std::make_unique<CReport>(); };
    // A document counts as empty when it has no items, whatever its title or page settings.
    f.isEmpty = [](const CReport& doc) { return doc.items().empty(); };
    f.build = BuildReportImage;
    // The adapter drops the Interaction, because DecodeReportImage takes only the body, the
    // document and the progress.
    f.decode = [](std::span<const std::uint8_t> body, CReport& doc, Interaction&, Progress& progress) {
        return DecodeReportImage(body, doc, progress);
    };
    f.temporaryFile = &CReport::temporaryFile;
    // The load adapter likewise drops the Interaction.
    f.load = [](CReport& doc, const std::string& path, Interaction&) { return LoadReportFile(doc, path); };
    f.save = SaveReportFile;
    f.content = ReportContent;
    return f;
}

// Both report files share these messages; only the display has its own set, and the two sets share
// the empty and dump-text messages.
constexpr ControllerFileWords kReportWords{
    .readTitle = kReportReadTitle,
    .readErrorCaption = "Error Retrieving Report",
    .crcMessage = kReportCrcMessage,
    .temporaryFileError = kReportCrcMessage,
    .emptyMessage = kReportNoEntriesMessage,
    .dumpTitle = kReportDumpTitle,
    .dumpText = kReportDumpText,
    .sendErrorCaption = "Error Sending Report",
    .sendDoneMessage = "Report transfer to Pellion.net complete.",
    .statusName = "report file",
};

constexpr ControllerFileWords kDisplayWords{
    .readTitle = kDisplayReadTitle,
    .readErrorCaption = "Error retrieving display",
    .crcMessage = kDisplayCrcMessage,
    .temporaryFileError = kDisplayCrcMessage,
    .emptyMessage = kReportNoEntriesMessage,
    .dumpTitle = kDisplayDumpTitle,
    .dumpText = kReportDumpText,
    .sendErrorCaption = "Error sending display",
    .sendDoneMessage = "Display transfer to Pellion.net complete.",
    .statusName = "display file",
};

} // namespace

const ControllerFile<CReport>& ReportFile(ReportDestination destination)
{
    // Each static is built once, on the first call, under C++ thread-safe local static
    // initialisation, so the references returned stay valid to the end of the program.
    static const ControllerFile<CReport> transaction =
        MakeReportFile({ControllerFileId::TransactionReport, "TRANSRPT.CFG", "Transaction Report", "rpb", "report",
                        "transaction", "transaction.rpb"},
                       kReportWords, false);
    static const ControllerFile<CReport> prove =
        MakeReportFile({ControllerFileId::ProveReport, "PROVERPT.CFG", "Prove Report", "rpb", "report", "prove",
                        "prove.rpb"},
                       kReportWords, false);
    static const ControllerFile<CReport> display =
        MakeReportFile({ControllerFileId::UserDisplay, "USERDISP.CFG", "User Display", "dpb", "display", "display",
                        "display.dpb"},
                       kDisplayWords, true);
    switch (destination) {
    case ReportDestination::Transaction: return transaction;
    case ReportDestination::Prove: return prove;
    case ReportDestination::Display: return display;
    }
    // This is reached only by a value outside the three enumerators.
    return transaction;
}

std::string ReportImageName(ReportDestination destination) { return ReportFile(destination).localName; }

std::optional<ReportDestination> ChooseReportDestination(Interaction& ui)
{
    // Only the transaction and prove reports are offered, with index 0 (transaction) preselected;
    // the display is never a choice.
    const ChoiceRequest request{"Select Report Type",
                                {std::string(ReportDestinationText(ReportDestination::Transaction)),
                                 std::string(ReportDestinationText(ReportDestination::Prove))},
                                0};
    const std::optional<int> choice = ui.askChoice(request);
    // A cancel or an index outside kReportDestinationChoices gives none; the index is cast
    // straight to ReportDestination, so the offered order must match the enum order.
    if (!choice || *choice < 0 || *choice >= kReportDestinationChoices)
        return std::nullopt;
    return static_cast<ReportDestination>(*choice);
}

FileChoice<CReport> ReportFileChoice(const CReport& doc, std::optional<ReportDestination> destination)
{
    // A display always uses its own file, and a given destination comes next; otherwise the
    // transaction file stands as the default, and the callback asks the question at its step and
    // returns null when cancelled.
    if (doc.isDisplay())
        return {&ReportFile(ReportDestination::Display), {}};
    if (destination)
        return {&ReportFile(*destination), {}};
    return {&ReportFile(ReportDestination::Transaction), [](Interaction& ui) -> const ControllerFile<CReport>* {
                const auto chosen = ChooseReportDestination(ui);
                return chosen ? &ReportFile(*chosen) : nullptr;
            }};
}

Outcome ParseImage(std::span<const std::uint8_t> image, CReport& doc, Interaction& ui, Progress& progress)
{
    // Any report decodes through the transaction file's description; the two report descriptions
    // share the same check, limit and decode hooks and differ only in id and names.
    const ReportDestination destination = doc.isDisplay() ? ReportDestination::Display : ReportDestination::Transaction;
    return DecodeImage(ReportFile(destination), image, doc, ui, progress);
}

} // namespace corvane
