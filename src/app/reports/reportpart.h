#pragma once
// A report or user display layout in a document frame: its designer view,
// its .RPB / .DPB file, the item commands, reading and dumping through the
// configuration document chosen, the options and printing.

#include "designer/designerpart.h"
#include "reports/report.h"
#include "reports/reportfile.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;

namespace corvane::app {

class CReportView;

class CReportPart : public DesignerPart<CReport, &SaveReportFile> {
public:
    // `kind`: DocumentKind::Report or DocumentKind::Display.
    CReportPart(DocumentPartHost& host, DocumentKind kind);

    CReportView* reportView() const { return view_; }
    bool isDisplay() const { return kind() == DocumentKind::Display; }

    QWidget* view() override;
    void newDocument() override;
    FileResult load(const std::string& path) override;
    std::vector<PartCommand> commands() override;
    bool print(QWidget* parent, PrintAction action, const QString& printerName) override;
    QSize preferredSize() const override;

    // "&Options for Report..." / "Options for this display...".
    void editOptions();
    void adopt(std::unique_ptr<CReport> doc) override;

private:
    FileChoice<CReport> transferFile() const override;
    std::unique_ptr<CReport> makeDocument() const;
    void showInPane(int pane, const QString& text);
    // The fonts stood in for: an icon in the status bar whose tooltip names
    // them, hidden when every face is installed.
    void showFontNote(const QString& note);
    void showPendingStatus();

    CReportView* view_ = nullptr;
    QLabel* fontNoteIcon_ = nullptr;
    QString pendingNote_;
    QString pendingPosition_;
};

void RegisterReportParts(DocumentParts& parts);

} // namespace corvane::app
