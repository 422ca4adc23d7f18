#pragma once
// The frame of one configuration document: the directory tree and parameter
// list, the View and Communications menus and the connection state in the
// status bar; the rest is every document window's.

#include "common/documentwindow.h"
#include "device/documentcommands.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane {
class CCorvaneDoc;
class ControllerLink;
} // namespace corvane

namespace corvane::app {

class CConfigSplitter;
class CEmulatorFrame;

class CMainFrame : public CDocumentWindow {
    Q_OBJECT
public:
    // interaction: null gives the frame message boxes of its own.
    CMainFrame(AppServices& app, Interaction* interaction = nullptr);
    ~CMainFrame() override;

    CCorvaneDoc& document() { return *doc_; }
    ControllerLink& link() { return *link_; }
    CConfigSplitter* splitter() { return splitter_; }

    // A new document (on TCP/IP at `tcpAddress` when given); runs the contact.
    void newDocument(std::optional<std::uint32_t> tcpAddress = std::nullopt);

    std::string documentTitle() const override;
    void setUntitledTitle(const std::string& title) override;
    QSize defaultSize() const override;
    std::string documentPath() const override;
    bool documentModified() const override;
    bool openFile(const QString& path) override;
    bool print(PrintAction action, const QString& printerName = {}) override;

    // The connection state in the status bar, and the commands enabled.
    void updateStatus() override;

    // "&Terminal Emulator": the document's terminal brought to the front, or a new one.
    CEmulatorFrame* openTerminal();

protected:
    FileResult writeDocument(const std::string& path) override;

private:
    void buildMenus();
    void buildToolBar();
    void runCommand(DocumentCommand command);

    std::unique_ptr<CCorvaneDoc> doc_;
    ControllerLink* link_ = nullptr; // owned by the document
    CConfigSplitter* splitter_ = nullptr;
    std::vector<std::pair<DocumentCommand, QAction*>> commandActions_;
};

} // namespace corvane::app
