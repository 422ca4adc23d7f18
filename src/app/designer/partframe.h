#pragma once
// The frame of a designer document (equation set, report, display,
// translation, card database): the document's part gives the view, the file,
// the Edit and Options commands, printing and the help topic; the frame adds
// what every document window has.

#include "common/documentpart.h"
#include "common/documentwindow.h"

#include <memory>
#include <utility>
#include <vector>

namespace corvane::app {

class CPartFrame : public CDocumentWindow, public DocumentPartHost {
    Q_OBJECT
public:
    // The kind must have a registered part; the frame starts with a new,
    // empty document.
    CPartFrame(AppServices& app, DocumentKind kind, Interaction* interaction = nullptr);
    ~CPartFrame() override;

    DocumentPart& part() { return *part_; }

    std::string documentTitle() const override;
    void setUntitledTitle(const std::string& title) override;
    QSize defaultSize() const override;
    std::string documentPath() const override;
    bool documentModified() const override;
    bool openFile(const QString& path) override;
    bool print(PrintAction action, const QString& printerName = {}) override;
    void updateStatus() override;
    bool busy() const override;

    // DocumentPartHost
    AppServices& app() override { return app_; }
    Interaction& interaction() override { return CDocumentWindow::interaction(); }
    QWidget* frameWidget() override { return this; }
    void partChanged() override;
    void showMessage(const QString& text) override { CDocumentWindow::showMessage(text); }

protected:
    FileResult writeDocument(const std::string& path) override;

private:
    void buildMenus();

    std::unique_ptr<DocumentPart> part_;
    struct Command {
        PartCommand command;
        QAction* action;
    };
    std::vector<Command> commands_;
};

} // namespace corvane::app
