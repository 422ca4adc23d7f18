#pragma once
// The report document (a transaction or prove report layout) and the user
// display document derived from it: page geometry, options and the items kept
// in line-then-column order; the .RPB / .DPB files; the TRANSRPT.CFG,
// PROVERPT.CFG and USERDISP.CFG images; and their reads and dumps through the
// shared controller-file pieces (transfer/controllerfile.h).
//
// A view or a CLI command reads with
//   StartReportRead(newDoc, destination, target, owner, ...) -> running download job
//   FinishReportRead(job, newDoc, ...)                       at the done notification
// and dumps with
//   StartReportDump(doc, destination, target, owner, ...)    -> running upload job
//   FinishReportDump(job, doc, ...)                          at the done notification.
// A display takes ReportDestination::Display; a report asks "Select Report
// Type" first (ChooseReportDestination).

#include "common/outcome.h"
#include "configdoc/datafile.h"
#include "reports/reportitem.h"
#include "transfer/controllerfile.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvane {

class CCorvaneDoc;
class Interaction;
class Progress;
class Settings;

inline constexpr std::int32_t kReportFileTypeId = 31074;
inline constexpr std::int32_t kDisplayFileTypeId = 31114;
inline constexpr const char* kReportFileProduct = "Corvane for Pellion.net";
inline constexpr const char* kReportFileNotice = "Pellion.net Report Definition File";
inline constexpr const char* kDisplayFileNotice = "Pellion.net Display Definition File";
inline constexpr std::size_t kReportTitleField = 43;
inline constexpr std::size_t kReportTitleMax = kReportTitleField - 1;
inline constexpr const char* kNewReportTitle = "New Report";
inline constexpr const char* kNewDisplayTitle = "New Display";
inline constexpr const char* kReportNoEntriesMessage = "No Entries Defined. Nothing to download.";
inline constexpr const char* kReportCrcMessage = "CRC of returned report does not match expected value.";
inline constexpr const char* kDisplayCrcMessage = "CRC of returned display does not match expected value.";
inline constexpr const char* kPasteOverItemMessage =
    "Cannot paste over existing item- there is already an item at view origin (top-left).";
inline constexpr char kFormFeed = '\f';

// The designer's character sets: "Default (Latin)", "PC-866 (Cyrillic)".
inline constexpr int kOfferedCharSets = 2;
std::string_view CharSetName(int charSet);

enum class ReportDestination : int { Transaction = 0, Prove = 1, Display = 2 };
inline constexpr int kReportDestinationChoices = 2;
// The "Select Report Type" texts of Transaction and Prove.
std::string_view ReportDestinationText(ReportDestination destination);
// "TRANSRPT.CFG", "PROVERPT.CFG", "USERDISP.CFG": the local image file and,
// under "CONFIG/", the controller file.
std::string ReportImageName(ReportDestination destination);
const ControllerFileWords& ReportFileWords(ReportDestination destination);

// Page geometry a document accepts; the setters ignore values beyond these
// and a file holding such values is not a report of ours. Every line of the
// extent fits the image's 16-bit line field.
inline constexpr int kMaxPageColumns = 999;
inline constexpr int kMaxPageLines = 999;
inline constexpr int kMaxReportPages = 60;

// The longest image a dump builds; a read takes back images up to this size,
// so whatever was dumped can be read again.
inline constexpr std::size_t kMaxReportImage = 4u << 20;
inline constexpr const char* kReportTooLargeMessage =
    "Too many items: the image would exceed 4 MB. Remove some items before dumping.";

struct PageSizePreset {
    const char* text;
    int columns;
    int lines;
};
// "Default (80 columns x ~60 lines per page)", "Wide (132 ...)"; "Custom:" follows them.
std::span<const PageSizePreset> PageSizePresets();
inline constexpr const char* kCustomPageSizeText = "Custom:";

class CReport {
public:
    CReport();
    virtual ~CReport() = default;
    CReport(const CReport&) = delete;
    CReport& operator=(const CReport&) = delete;

    virtual bool isDisplay() const { return false; }
    // A fresh item of this document's kind (ReportItem or DisplayItem), a
    // user text at the cell; a copy of `item` in this document's kind.
    virtual std::unique_ptr<ReportItem> makeItem(int line, int column, std::string text) const;
    virtual std::unique_ptr<ReportItem> adoptItem(const ReportItem& item) const;

    // The new-document defaults ("New Report", character set 0, form feed on).
    virtual void onNewDocument();

    std::string title;
    std::int32_t charSet = 0;
    std::int32_t endWithFormFeed = 1;

    int columns() const { return columns_; }
    int linesPerPage() const { return linesPerPage_; }
    int pages() const { return pages_; }
    // Lines of the whole layout: lines per page times pages.
    int extentLines() const { return linesPerPage_ * pages_; }

    // Setters that ignore values not greater than 0 (the character set takes
    // 0) and return the value now in force.
    int setPageSize(int columns, int lines);
    int setPages(int pages);
    int setCharSet(int charSet);
    void setTitle(std::string text); // keeps at most 42 characters

    // ---- Items, in line-then-column order; an item at the same cell as
    // another goes after it.
    const std::vector<std::unique_ptr<ReportItem>>& items() const { return items_; }
    int itemCount() const { return static_cast<int>(items_.size()); }
    // Inserts in order (taking it out first when it is already in); returns it.
    ReportItem* addItem(std::unique_ptr<ReportItem> item);
    // Moves an item of this document to its place after its line or column changed.
    void reorder(ReportItem* item);
    // Takes the item out; the caller owns it then. Null when it is not here.
    std::unique_ptr<ReportItem> removeItem(const ReportItem* item);
    ReportItem* findItem(int line, int column) const;
    int indexOf(const ReportItem* item) const;
    void clearItems();

    bool isModified() const { return modified_; }
    void setModified(bool modified = true) { modified_ = modified; }

    // Name of the temporary file of the read in progress.
    std::string temporaryFile;

private:
    std::vector<std::unique_ptr<ReportItem>> items_;
    int columns_ = 80;
    int linesPerPage_ = 60;
    int pages_ = 1;
    bool modified_ = false;
};

class CDisplay : public CReport {
public:
    CDisplay();
    bool isDisplay() const override { return true; }
    std::unique_ptr<ReportItem> makeItem(int line, int column, std::string text) const override;
    std::unique_ptr<ReportItem> adoptItem(const ReportItem& item) const override;
    void onNewDocument() override;
};

// The item dialog's checks when `edited` (an item of `doc`, or a new one not
// yet in it) is to be placed at the 1-based `line` and `column`, in order:
// ranges ("Enter an integer between %d and %d."), occupied cell, print
// format, then validateAdvanced. The first that fails refuses.
Checked CheckItemPlacement(const CReport& doc, const ReportItem& edited, int line, int column);

// ---- .RPB / .DPB files. A file of another kind, or a damaged one, gives
// "Unexpected file format." and leaves the document as new.

std::vector<std::uint8_t> EncodeReportFile(const CReport& doc);
FileResult DecodeReportFile(std::span<const std::uint8_t> bytes, CReport& doc);
// Through the atomic writer; a success clears the modified mark.
FileResult SaveReportFile(CReport& doc, const std::string& path);
FileResult LoadReportFile(CReport& doc, const std::string& path);

// ---- Images.

// Bytes of the dump's image (CRC included), form-feed item included when set.
std::size_t ReportImageLength(const CReport& doc);

// The whole image, CRC trailer included: header, item records, end record,
// string area, end byte. A report with form feed set gets a form-feed item on
// the last item's line in the last column for the image only. Refused with
// "No Entries Defined. Nothing to download." when there are no items, or with
// a message naming the item whose register does not resolve. The progress
// shows the dump's title and "Processing..." over the length, a step per byte,
// and Cancel is honoured after each record.
OutcomeWith<std::vector<std::uint8_t>> BuildReportImage(const CReport& doc, Progress& progress);

// Decodes an image body (without its CRC trailer) into `doc`: page size from
// the header, records until the end record, texts from the string area, the
// form-feed item taken off. A short or damaged body keeps what was decoded.
// Cancelled when the progress was.
Outcome DecodeReportImage(std::span<const std::uint8_t> body, CReport& doc, Progress& progress);

// The whole returned image, CRC trailer included: the CRC check (its message
// shown, failed) then DecodeReportImage; the document is marked modified.
Outcome ParseImage(std::span<const std::uint8_t> image, CReport& doc, Interaction& ui, Progress& progress);

// ---- Reading and dumping.

// The "Select Report Type" question (transaction preselected), asked through
// the interaction; none when cancelled.
std::optional<ReportDestination> ChooseReportDestination(Interaction& ui);

// `destination`: a display passes ReportDestination::Display; a report
// passes its type, or none to have "Select Report Type" asked at its step
// (after the target for a read, after the network check for a dump), which
// then fills it in for the Finish call.

// Read into `doc` (new and still hidden) from the destination's controller
// file. Anything but completed means the new document is to be closed.
OutcomeWith<std::unique_ptr<CDownloadThread>> StartReportRead(CReport& doc,
                                                              std::optional<ReportDestination>& destination,
                                                              const CCorvaneDoc* target, TransferOwner* owner,
                                                              Interaction& ui, Progress& progress,
                                                              const Settings& store);

// At the download's done notification: disposes of the job, shows an error,
// or verifies and decodes the image into `doc` ("Processing report ..." /
// "Processing display ..."). Completed: show the document, marked modified.
Outcome FinishReportRead(CTransferThread* job, CReport& doc, ReportDestination destination, Interaction& ui,
                         Progress& progress);

// Dump: "No Entries Defined" check, target and network, the destination,
// access code, the image written to `imagePath` (the destination's image name
// in the working directory when empty) and its upload started.
OutcomeWith<std::unique_ptr<CUploadThread>> StartReportDump(const CReport& doc,
                                                            std::optional<ReportDestination>& destination,
                                                            const CCorvaneDoc* target, TransferOwner* owner,
                                                            Interaction& ui, Progress& progress,
                                                            const Settings& store, const std::string& imagePath = {});

// At the upload's done notification: "Error Sending Report" / "Error sending
// display" with the transfer's text, or the completion box; disposes of the job.
Outcome FinishReportDump(CTransferThread* job, ReportDestination destination, Interaction& ui);

} // namespace corvane
