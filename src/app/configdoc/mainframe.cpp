/*
 * Builds the window of one configuration document. It owns the document and wires the document's
 * controller link into the status bar, the menus and the terminal through callbacks that capture
 * the frame. Every Communications and Transfer command goes through runCommand, which dispatches
 * the command and then refreshes the title and the status. updateStatus enables or disables each
 * recorded command action by CommandAvailable for the document. The destructor removes the views
 * and clears the callbacks before the link is closed, because each of them refers to the document
 * or the frame.
 */
#include "configdoc/mainframe.h"

#include "terminal/emulatorframe.h"

#include "common/appicon.h"
#include "common/appservices.h"
#include "common/help.h"
#include "common/helptopics.h"
#include "common/interaction.h"
#include "common/settings.h"
#include "common/windowgeometry.h"
#include "configdoc/configsplitter.h"
#include "configdoc/corvanedoc.h"
#include "configdoc/datafile.h"
#include "configdoc/paramprinter.h"
#include "controllerfiles/backupcommand.h"
#include "controllerfiles/comparewindow.h"
#include "device/commcommands.h"
#include "device/connection.h"
#include "device/linkstatus.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenuBar>
#include <QToolBar>

namespace corvane::app {

CMainFrame::CMainFrame(AppServices& app, Interaction* interaction)
    : CDocumentWindow(app, DocumentKind::Configuration, interaction)
{
    setObjectName(QStringLiteral("mainFrame"));
    doc_ = std::make_unique<CCorvaneDoc>();
    // InstallLink returns a reference that is kept as a raw pointer. The callbacks set below
    // capture this frame, so the destructor clears them before the frame is gone.
    link_ = &InstallLink(*doc_, app_.settings(), this->interaction());
    // Called with a line of text for the status bar; the panes are refreshed as well.
    link_->statusLine = [this](const std::string& text) {
        showMessage(QString::fromStdString(text));
        updateStatus();
    };
    // An exchange of a command or of the terminal changed whether the controller answers.
    link_->onAnswerChanged = [this] {
        updateStatus();
        if (CEmulatorFrame* terminal = CEmulatorFrame::For(*doc_))
            terminal->updateStatus();
    };
    // splitter_ is still null until it is created below, so the callback checks it before
    // refreshing.
    doc_->onViewsChanged = [this] {
        if (splitter_)
            splitter_->refresh();
        updateStatus();
    };

    // Created before buildMenus, because the View menu adds the splitter list's Find and
    // Changed-only actions.
    splitter_ = new CConfigSplitter(*doc_, *link_, app_.settings(), this->interaction(), this);
    SetHelpTopic(splitter_, helptopic::ConfigurationWindow);
    setCentralWidget(splitter_);

    buildMenus();
    buildToolBar();
    buildStatusBar();
    // Clicking the document pane or the port pane opens the communication options, as the menu
    // item does.
    for (int pane : {DocumentPane, PortPane})
        SetUpLinkOnClick(*statusPane(pane), [this] { runCommand(DocumentCommand::CommOptions); });
    updateTitle();
    updateStatus();
}

CMainFrame::~CMainFrame()
{
    // The views refer to the document: they go first, the terminal among them.
    delete CEmulatorFrame::For(*doc_);
    // Each of these callbacks captures this frame; clearing them keeps the document and the link
    // from calling into a frame that is being destroyed.
    doc_->onViewsChanged = nullptr;
    link_->statusLine = nullptr;
    link_->onAnswerChanged = nullptr;
    // takeCentralWidget releases the splitter from the window so that it can be deleted here,
    // before the document it refers to.
    delete takeCentralWidget();
    splitter_ = nullptr;
    doc_->setLink(nullptr); // closes the port while the frame still exists
    link_ = nullptr;
}

void CMainFrame::buildMenus()
{
    buildFileMenu();

    // View
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    addBarToggles(view);
    view->addSeparator();
    // The group makes the four view modes exclusive; Details is the one checked at the start.
    auto* modes = new QActionGroup(this);
    const std::pair<const char*, ListViewMode> modeTexts[] = {
        {"Lar&ge Icons", ListViewMode::LargeIcons},
        {"S&mall Icons", ListViewMode::SmallIcons},
        {"&List", ListViewMode::List},
        {"&Details", ListViewMode::Details},
    };
    for (const auto& [text, mode] : modeTexts) {
        QAction* a = addAction(view, QString::fromLatin1(text));
        a->setCheckable(true);
        a->setChecked(mode == ListViewMode::Details);
        modes->addAction(a);
        // The mode is captured by value, so each action sets its own mode on the splitter.
        connect(a, &QAction::triggered, this, [this, m = mode] { splitter_->setListViewMode(m); });
    }
    QAction* arrange = addAction(view, QStringLiteral("&Arrange Icons"));
    connect(arrange, &QAction::triggered, this, [this] { splitter_->arrange(); });
    view->addSeparator();
    view->addAction(splitter_->list()->findAction());
    view->addAction(splitter_->list()->changedOnlyAction());
    view->addSeparator();
    QAction* options = addAction(view, QStringLiteral("General &Options..."));
    connect(options, &QAction::triggered, this, [this] { app_.showGeneralOptions(this); });

    // Communications: the link. Transfer: what goes to and from the controller.
    // Every letter marks one item of its menu.
    QMenu* comm = menuBar()->addMenu(QStringLiteral("&Communications"));
    QMenu* transfer = menuBar()->addMenu(QStringLiteral("&Transfer"));
    // An explicit text overrides the text from CommandInfo. Each action is recorded in
    // commandActions_ so that updateStatus can enable it, and it is returned so that an icon can
    // be set on it.
    auto addCommand = [&](QMenu* menu, DocumentCommand command, const char* text = nullptr) {
        const DocumentCommandInfo& info = CommandInfo(command);
        const QString shown = text ? QString::fromLatin1(text)
                                   : QString::fromUtf8(info.text.data(), static_cast<qsizetype>(info.text.size()));
        QAction* a = addAction(menu, shown);
        connect(a, &QAction::triggered, this, [this, command] { runCommand(command); });
        commandActions_.emplace_back(command, a);
        return a;
    };
    addCommand(comm, DocumentCommand::CommOptions, "Options for this &Pellion...");
    QAction* portSettings = addAction(comm, QStringLiteral("Comm Port &Settings..."));
    connect(portSettings, &QAction::triggered, this, [this] {
        // A document whose commPort is 0 or less, as a TCP/IP document has after newDocument,
        // opens the port settings on port 1.
        ShowPortSettings(this, app_.settings(), doc_->commPort > 0 ? doc_->commPort : 1);
        updateStatus();
    });
    comm->addSeparator();
    addCommand(comm, DocumentCommand::RetryCommunications);
    addCommand(comm, DocumentCommand::GoOffline);
    comm->addSeparator();
    QAction* terminal = addAction(comm, QStringLiteral("&Terminal Emulator\tAlt-F10"), QKeySequence(Qt::ALT | Qt::Key_F10));
    connect(terminal, &QAction::triggered, this, &CMainFrame::openTerminal);
    addCommand(comm, DocumentCommand::BrowsePellion);
    addCommand(comm, DocumentCommand::UpgradeFirmware);
    // Refreshing just before the menu opens shows each command enabled according to the document's
    // current state.
    connect(comm, &QMenu::aboutToShow, this, &CMainFrame::updateStatus);

    addCommand(transfer, DocumentCommand::ReadSelectedFolder);
    addCommand(transfer, DocumentCommand::ReadAll)->setIcon(AppIcon("read", QStyle::SP_ArrowDown));
    addCommand(transfer, DocumentCommand::DumpSelectedFolder);
    addCommand(transfer, DocumentCommand::DumpAll)->setIcon(AppIcon("dump", QStyle::SP_ArrowUp));
    transfer->addSeparator();
    addCommand(transfer, DocumentCommand::BackUpController);
    addCommand(transfer, DocumentCommand::CompareWithController);
    transfer->addSeparator();
    QMenu* logs = transfer->addMenu(QStringLiteral("&Logs to File"));
    addCommand(logs, DocumentCommand::EventLog);
    addCommand(logs, DocumentCommand::AuditLog);
    addCommand(logs, DocumentCommand::TransactionLog);
    connect(transfer, &QMenu::aboutToShow, this, &CMainFrame::updateStatus);

    buildHelpMenu();
}

void CMainFrame::buildToolBar()
{
    // The constructor calls this after buildMenus; the base toolbar comes first and the document's
    // own actions follow it.
    QToolBar* bar = CDocumentWindow::buildToolBar();
    bar->addSeparator();
    bar->addAction(action(QStringLiteral("Print Direct")));
    bar->addSeparator();
    bar->addAction(action(QStringLiteral("Read All")));
    bar->addAction(action(QStringLiteral("Dump All")));
    bar->addSeparator();
    bar->addAction(action(QStringLiteral("Help Topics")));
}

void CMainFrame::runCommand(DocumentCommand command)
{
    // busy_ stays true while the command runs and is reset after any of the branches.
    busy_ = true;
    // A firmware upgrade also needs the internet service. Backup and compare run inside
    // RunWithLinkBusy, and every other command goes to RunDocumentCommand.
    if (command == DocumentCommand::UpgradeFirmware) {
        RunFirmwareUpgrade(this, *doc_, *link_, app_.settings(), app_.internet(), interaction());
    } else if (command == DocumentCommand::BackUpController) {
        RunWithLinkBusy(command, *doc_, [this] { RunBackUpController(this, *doc_, app_.settings(), interaction()); });
    } else if (command == DocumentCommand::CompareWithController) {
        RunWithLinkBusy(command, *doc_, [this] {
            ConfigCompareSubject subject(*doc_);
            CompareWithController(this, *doc_, subject, app_.settings(), interaction());
        });
    } else {
        RunDocumentCommand(command, this, *doc_, *link_, app_.settings(), interaction(), app_.shell());
    }
    busy_ = false;
    // A command may change the document, its modified state or the link, so the title and the
    // enabled commands are refreshed afterwards.
    updateTitle();
    updateStatus();
}

void CMainFrame::newDocument(std::optional<std::uint32_t> tcpAddress)
{
    if (tcpAddress) {
        // Contact the controller at the address given, not the new document's COM1 first.
        auto link = doc_->takeLink();
        doc_->OnNewDocument();
        doc_->commPort = 0;
        doc_->controllerAddress = *tcpAddress;
        doc_->setLink(std::move(link));
        doc_->runContact();
    } else {
        // Without an address, the new document keeps the link it already has.
        doc_->OnNewDocument();
    }
    doc_->updateAllViews();
    updateTitle();
    updateStatus();
}

bool CMainFrame::openFile(const QString& path)
{
    LoadReport report;
    FileResult result = LoadDataFile(*doc_, path.toStdString(), interaction(), &report);
    // On failure the warning names the path and nothing in the window is updated.
    if (!result.ok()) {
        interaction().showMessage(LoadFailureText(result, path.toStdString()), "Corvane", MessageIcon::Warning);
        return false;
    }
    // The views, title and status are refreshed only after the file has loaded successfully.
    fileOpened();
    doc_->updateAllViews();
    updateTitle();
    updateStatus();
    // Values no editor accepts stay as stored, but never silently.
    if (const std::string damaged = OutOfRangeMessage(report); !damaged.empty())
        interaction().showMessage(damaged, "Corvane", MessageIcon::Warning);
    return true;
}

std::string CMainFrame::documentTitle() const
{
    return doc_->title();
}

void CMainFrame::setUntitledTitle(const std::string& title)
{
    doc_->setTitle(title);
    updateTitle();
}

QSize CMainFrame::defaultSize() const
{
    return FirstStartSize(Workspace(this));
}

std::string CMainFrame::documentPath() const
{
    return doc_->pathName();
}

bool CMainFrame::documentModified() const
{
    return doc_->isModified();
}

FileResult CMainFrame::writeDocument(const std::string& path)
{
    return SaveDataFile(*doc_, path);
}

bool CMainFrame::print(PrintAction action, const QString& printerName)
{
    return PrintListing(this, *doc_, app_.settings(), action, printerName);
}

void CMainFrame::updateStatus()
{
    CDocumentWindow::updateStatus();
    // The link state is shown in two panes, the document pane and the port pane.
    ShowLinkStatus(*statusPane(DocumentPane), *statusPane(PortPane), *link_, *doc_);

    // Each action recorded by addCommand is enabled only while its command is available for the
    // document.
    for (auto& [command, a] : commandActions_)
        a->setEnabled(CommandAvailable(command, *doc_));
}

CEmulatorFrame* CMainFrame::openTerminal()
{
    // The terminal's Save As, General Options and state changes are routed back to this frame.
    TerminalFrameActions actions;
    actions.saveAs = [this] { saveAs(); };
    actions.generalOptions = [this] { app_.showGeneralOptions(this); };
    actions.stateChanged = [this] { updateStatus(); };
    return CEmulatorFrame::Open(*doc_, *link_, app_.settings(), interaction(), app_.shell(), std::move(actions));
}

} // namespace corvane::app
