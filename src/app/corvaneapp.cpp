/*
 * Runs the desktop program's life. InitInstance parses the command line, hands the request to an
 * already running instance or starts serving later ones, checks the literal table, loads the
 * controller font, then opens, creates or prints what was asked and sets up the internet
 * connection. The document windows live in frames_, with the active one in mainFrame_; each new
 * window is placed, titled and announced through framesChanged, and lastFrameClosed follows the
 * last close. ExitInstance runs once and undoes the setup. F1 and the editors' help buttons all
 * lead to one shared help window whose modality follows the open modal dialog.
 */
#include "corvaneapp.h"

#include "common/cformat.h"
#include "common/documenttitles.h"
#include "common/documenttypes.h"
#include "common/fixedfont.h"
#include "common/guiinteraction.h"
#include "common/help.h"
#include "common/helptopics.h"
#include "common/helpwindow.h"
#include "common/recentfiles.h"
#include "common/revision.h"
#include "common/settings.h"
#include "common/shell.h"
#include "common/windowgeometry.h"
#include "configdoc/appoptionsdlg.h"
#include "configdoc/configsplitter.h"
#include "configdoc/corvanedoc.h"
#include "configdoc/datafile.h"
#include "configdoc/mainframe.h"
#include "configdoc/paramprinter.h"
#include "designer/partframe.h"
#include "device/commcommands.h"
#include "dictionary/literals.h"
#include "documentparts.h"
#include "singleinstance.h"
#include "transfer/internetsession.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace corvane::app {

namespace {

// Looked for in each folder of ControllerFontFolders, in order.
constexpr const char* kControllerFontFile = "HVDFONT.FON";
// Settings key under which the help window's geometry is stored and restored.
constexpr const char* kHelpWindowType = "Help";

// canonicalFilePath is empty for a file that does not exist; the cleaned absolute path is used
// then, so two spellings of such a path still compare equal in findFrame.
QString CanonicalPath(const QString& path)
{
    QFileInfo info(path);
    QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// "Select an Entry from the List".
class CSelectEntryDlg : public QDialog {
public:
    CSelectEntryDlg(const QStringList& rows, QWidget* parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("selectEntryDialog"));
        setWindowTitle(QStringLiteral("Select an Entry from the List"));
        list_ = new QListWidget(this);
        list_->setObjectName(QStringLiteral("entries"));
        list_->addItems(rows);
        list_->setFont(FixedPitchFont());
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        // A double-click accepts just as OK does.
        connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(list_);
        layout->addWidget(buttons);
        resize(420, 220);
    }
    // -1 when no row is selected, so OK with nothing chosen gives the caller no document.
    int selectedRow() const { return list_->selectedItems().isEmpty() ? -1 : list_->currentRow(); }

private:
    QListWidget* list_;
};

} // namespace

// The order is the search order: the program's folder, then share/corvane beside it, then the
// per-user application data locations.
QStringList ControllerFontFolders()
{
    QStringList folders{QCoreApplication::applicationDirPath(),
                        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/corvane"))};
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::AppDataLocation))
        folders << folder;
    return folders;
}

// Returns the font id of the first existing file the font database accepts; a file that exists but
// fails to load is passed over for the next folder. -1 when none loads.
int LoadControllerFont(const QStringList& folders)
{
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(QLatin1String(kControllerFontFile));
        if (!QFileInfo::exists(path))
            continue;
        const int id = QFontDatabase::addApplicationFont(path);
        if (id >= 0)
            return id;
    }
    return -1;
}

CCorvaneApp::CCorvaneApp(Settings& settings, Interaction* interaction, Shell* shell)
    : settings_(settings), interaction_(interaction), shell_(shell)
{
    // Without a shell from the caller, the app makes and owns a DesktopShell.
    if (!shell_) {
        ownShell_ = std::make_unique<DesktopShell>();
        shell_ = ownShell_.get();
    }
    print_ = [this](QWidget* frame, CCorvaneDoc& doc, const QString& printer) {
        return PrintListing(frame, doc, settings_, PrintAction::Direct, printer);
    };
    RegisterBuiltInParts(parts_);
}

CCorvaneApp::~CCorvaneApp()
{
    // ExitInstance guards itself with exiting_, so when it already ran this call does nothing.
    ExitInstance();
}

// The Interaction given at construction wins; otherwise a GuiInteraction is made on first use and
// reparented to the current main frame on every call, which may be null when no window is open.
Interaction& CCorvaneApp::messages()
{
    if (interaction_)
        return *interaction_;
    if (!ownMessages_)
        ownMessages_ = std::make_unique<GuiInteraction>();
    static_cast<GuiInteraction&>(*ownMessages_).setParent(mainFrame_);
    return *ownMessages_;
}

bool CCorvaneApp::InitInstance(const QStringList& arguments)
{
    std::vector<std::string> args;
    for (const QString& a : arguments)
        args.push_back(a.toStdString());
    // A false return ends the program with exitCode_: 2 for a bad command line, 0 for help or
    // version, all before any window opens.
    const CommandLineResult parsed = ParseCommandLine(args);
    if (!parsed.ok()) {
        std::fprintf(stderr, "corvane: %s\n%s", parsed.error.c_str(), CommandLineUsage().c_str());
        exitCode_ = 2;
        return false;
    }
    const CommandLine& cl = parsed.commandLine;
    if (cl.action == CommandLine::Action::Help || cl.action == CommandLine::Action::Version) {
        if (cl.action == CommandLine::Action::Help)
            std::fputs(CommandLineUsage().c_str(), stdout);
        else
            std::printf("corvane %s\n", kToolVersion);
        exitCode_ = 0;
        return false;
    }
    // Writing a new TCP document to a file ends before the single-instance step, so it never goes
    // to a running instance.
    if (cl.action == CommandLine::Action::NewTcp && !cl.saveAs.empty())
        return writeNewTcpDocument(cl);

    // 1. One instance: a second start hands its request over and ends.
    const QString serverName = QString::fromStdString(InstanceServerName(cl.settingsFile));
    if (auto request = RequestFor(cl, QDir::currentPath().toStdString())) {
        // Done ends this start with 0, Failed with 1; NoServer means no instance answered and this
        // start goes on as the first.
        switch (HandOverRequest(serverName, *request)) {
        case HandOver::Done:
            exitCode_ = 0;
            return false;
        case HandOver::Failed:
            std::fprintf(stderr, "corvane: the running instance did not take the request\n");
            exitCode_ = 1;
            return false;
        case HandOver::NoServer:
            break;
        }
    }
    // A start only to print serves nobody: it ends when the print is done.
    if (!cl.printOnly()) {
        instance_ = std::make_unique<SingleInstance>(serverName);
        // When listening fails the program still runs, only without taking requests from later
        // starts.
        if (instance_->listen())
            instance_->onRequest = [this](const InstanceRequest& r) { handleRequest(r); };
        else
            std::fprintf(stderr, "corvane: cannot serve %s; a later start opens a window of its own\n",
                         qPrintable(serverName));
    }

    // 5. The controller literal table.
    std::string failure;
    // The failure goes both to stderr and to a message box before the program ends with 1.
    if (!CheckLiteralTable(&failure)) {
        std::fputs(failure.c_str(), stderr);
        messages().showMessage(failure, "Corvane", MessageIcon::Error);
        exitCode_ = 1;
        return false;
    }

    // 6. The controller font for the life of the program.
    fontId_ = LoadControllerFont(ControllerFontFolders());

    // 7. The recent-file list.
    recentFiles_ = std::make_unique<RecentFiles>(settings_, kRecentFileCount);

    // Waits on the network keep the windows alive; help buttons of the editors open the manual.
    InstallEventPump();
    // Both handlers call back into this object; ExitInstance clears them before the object goes.
    SetEditorHelpHandler([this](QWidget*, int topic) { showHelpTopic(topic); });
    SetHelpPageHandler([this](const QString& page) { showHelpPage(page); });
    // The application-wide filter is how eventFilter sees F1 in every window.
    qApp->installEventFilter(this);

    // 11. What the command line asks for.
    switch (cl.action) {
    case CommandLine::Action::New:
        newConfigurationDocument();
        break;
    case CommandLine::Action::NewTcp: {
        CMainFrame* frame = createFrame();
        titleNewDocument(frame, {});
        addFrame(frame);
        // Without a file name the new TCP document opens in a window like any new configuration.
        frame->newDocument(cl.tcpAddress);
        break;
    }
    case CommandLine::Action::Open:
        // A file that cannot be opened at start ends the program with 1.
        if (!openDocument(QString::fromStdString(cl.file))) {
            exitCode_ = 1;
            return false;
        }
        break;
    case CommandLine::Action::Print:
    case CommandLine::Action::PrintTo:
        // Printing from the command line never enters the event loop: false ends the program, with
        // 0 when the print succeeded.
        exitCode_ = printDocument(QString::fromStdString(cl.file), QString::fromStdString(cl.printer)) ? 0 : 1;
        return false;
    case CommandLine::Action::Help:
    case CommandLine::Action::Version:
        return false;
    }

    // 13. The internet connection, once the main window stands.
    createInternetConnection();
    return true;
}

void CCorvaneApp::createInternetConnection()
{
    // A factory set on the app replaces InternetSession::Create. When no session comes, the update
    // flag is not set here, and checkForUpdates beeps because internet_ is null.
    internet_ = internetFactory_ ? internetFactory_() : InternetSession::Create();
    if (!internet_) {
        messages().showMessage(kNetworkInitError, "Corvane", MessageIcon::Error);
        return;
    }
    internet_->applySettings(settings_);
    // The update check needs the connection; it may run whenever there is one.
    setUpdateCheckFlag(true);
}

void CCorvaneApp::checkForUpdates(CDocumentWindow& frame)
{
    // A beep answers a check asked for while one runs or with no connection.
    if (!updateCheckFlag_ || !internet_) {
        QApplication::beep();
        return;
    }
    // One check at a time.
    setUpdateCheckFlag(false);
    RunUpdateCheck(&frame, *internet_, frame.interaction(), *shell_, settings_, [this] { quitAtOnce(); });
    setUpdateCheckFlag(true);
}

void CCorvaneApp::quitAtOnce()
{
    // The event loop ends and the frames close without asking; the request
    // goes with this object, so an application already gone ends nothing.
    emit quitPosted();
    // Queued, the exit happens after the current event is handled; with this as context, the call
    // is dropped if the app object is destroyed first.
    QMetaObject::invokeMethod(this, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

// Creates the document, sets port 0 and the given controller address, saves it and never opens a
// window; always returns false so InitInstance ends with the exit code set here.
bool CCorvaneApp::writeNewTcpDocument(const CommandLine& cl)
{
    CCorvaneDoc doc;
    doc.OnNewDocument();
    doc.commPort = 0;
    doc.controllerAddress = cl.tcpAddress;
    FileResult result = SaveDataFile(doc, cl.saveAs);
    if (!result.ok()) {
        std::fprintf(stderr, "corvane: %s %s\n", result.message.c_str(), result.detail.c_str());
        exitCode_ = 1;
    } else {
        exitCode_ = 0;
    }
    return false;
}

void CCorvaneApp::ExitInstance()
{
    if (exiting_)
        return;
    exiting_ = true;
    if (qApp)
        qApp->removeEventFilter(this);
    // frames_ and mainFrame_ are emptied before any window is deleted, so a frameClosed reached
    // during deletion finds no window and changes nothing.
    const std::vector<CDocumentWindow*> frames = frames_;
    frames_.clear();
    mainFrame_ = nullptr;
    for (CDocumentWindow* frame : frames) {
        // Each window's geometry is stored just before it is deleted.
        frame->storeGeometry();
        delete frame;
    }
    if (help_)
        StoreGeometry(settings_, kHelpWindowType, *help_);
    instance_.reset();
    internet_.reset();
    // The font is removed only when it was loaded; -1 makes a second removal impossible.
    if (fontId_ >= 0) {
        QFontDatabase::removeApplicationFont(fontId_);
        fontId_ = -1;
    }
    SetEditorHelpHandler(nullptr);
    SetHelpPageHandler(nullptr);
    help_.reset();
}

CMainFrame* CCorvaneApp::createFrame()
{
    return new CMainFrame(*this, interaction_);
}

CDocumentWindow* CCorvaneApp::createFrame(DocumentKind kind)
{
    // Configuration windows are always made; other kinds only when registered in parts_, else
    // nullptr.
    if (kind == DocumentKind::Configuration)
        return createFrame();
    if (!parts_.has(kind))
        return nullptr;
    return new CPartFrame(*this, kind, interaction_);
}

void CCorvaneApp::placeFrame(CDocumentWindow* frame)
{
    // Counts the other open windows of the frame's kind; the frame itself is excluded even when it
    // is already in frames_.
    const auto sameType = std::count_if(frames_.begin(), frames_.end(),
                                        [frame](CDocumentWindow* f) { return f != frame && f->kind() == frame->kind(); });
    const QMargins margins = FrameMargins(*frame);
    // With stored geometry, the first window of a kind takes it and the nth further one moves n
    // steps down and right: with two already open, 2 * kCascadeStep on each axis. If that
    // rectangle with its margins leaves the workspace, the cascaded place is used instead.
    if (RestoreGeometry(settings_, frame->windowType(), *frame)) {
        // Further windows of the type step down from where the first one was kept.
        if (sameType > 0) {
            const QRect workspace = Workspace(frame);
            const QRect stepped = frame->geometry().translated(QPoint(1, 1) * kCascadeStep * static_cast<int>(sameType));
            frame->setGeometry(workspace.contains(stepped.marginsAdded(margins))
                                   ? stepped
                                   : CascadedGeometry(workspace, frame->size(), static_cast<int>(sameType), margins));
        }
        return;
    }
    // Without stored geometry the window gets its default size, cascaded by the count of all open
    // windows of any kind.
    const QRect place =
        CascadedGeometry(Workspace(), frame->defaultSize(), static_cast<int>(frames_.size()), margins);
    frame->resize(place.size());
    frame->move(place.topLeft());
}

void CCorvaneApp::titleNewDocument(CDocumentWindow* frame, const std::string& title)
{
    // Untitled names number per kind from 1 and a number is never reused. A name already shown
    // gets " (2)", " (3)" and on: "Plant", with "Plant" and "Plant (2)" open, becomes "Plant (3)".
    std::string name = title.empty() ? DocumentTypeName(frame->kind()) + " " + std::to_string(++newDocuments_[frame->kind()])
                                     : title;
    auto taken = [this](const std::string& t) {
        return std::any_of(frames_.begin(), frames_.end(), [&](CDocumentWindow* f) { return f->documentTitle() == t; });
    };
    const std::string base = name;
    for (int n = 2; taken(name); ++n)
        name = base + " (" + std::to_string(n) + ")";
    frame->setUntitledTitle(name);
}

void CCorvaneApp::addFrame(CDocumentWindow* frame)
{
    // Placed before joining frames_, then shown and made active; listeners hear of it last.
    placeFrame(frame);
    frames_.push_back(frame);
    frame->show();
    frameActivated(frame);
    emit framesChanged();
}

CMainFrame* CCorvaneApp::newConfigurationDocument()
{
    return qobject_cast<CMainFrame*>(newDocument(DocumentKind::Configuration));
}

CDocumentWindow* CCorvaneApp::newDocument(DocumentKind kind, const std::string& title)
{
    CDocumentWindow* frame = createFrame(kind);
    if (!frame)
        return nullptr;
    titleNewDocument(frame, title);
    addFrame(frame);
    // Only configuration windows get a new document here; other kinds start as created.
    if (auto* configuration = qobject_cast<CMainFrame*>(frame))
        configuration->newDocument();
    return frame;
}

CDocumentWindow* CCorvaneApp::findFrame(const QString& path) const
{
    const QString wanted = CanonicalPath(path);
    for (CDocumentWindow* frame : frames_) {
        const std::string p = frame->documentPath();
        if (!p.empty() && CanonicalPath(QString::fromStdString(p)) == wanted)
            return frame;
    }
    return nullptr;
}

CDocumentWindow* CCorvaneApp::openDocument(const QString& path)
{
    // An empty path means a new configuration document; a path already open, compared canonically,
    // brings that window forward without loading again.
    if (path.isEmpty())
        return newConfigurationDocument();
    if (CDocumentWindow* open = findFrame(path)) {
        open->show();
        open->raise();
        open->activateWindow();
        frameActivated(open);
        return open;
    }
    // A file of no known type is tried as a data file: its load says when it is not.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const DocumentKind kind = DocumentKindForFile(absolute.toStdString()).value_or(DocumentKind::Configuration);
    // The unique_ptr deletes the window if opening fails; only a window that opened is added and
    // put in the recent files.
    std::unique_ptr<CDocumentWindow> frame(createFrame(kind));
    if (!frame || !frame->openFile(absolute))
        return nullptr;
    CDocumentWindow* opened = frame.release();
    addFrame(opened);
    recentFiles_->add(opened->documentPath());
    return opened;
}

bool CCorvaneApp::printDocument(const QString& path, const QString& printer)
{
    auto printIn = [&](CDocumentWindow* frame) {
        if (auto* configuration = qobject_cast<CMainFrame*>(frame))
            return print_(configuration, configuration->document(), printer);
        return frame->print(PrintAction::Direct, printer);
    };
    // An open window prints as it is; otherwise the file loads into a window that is never shown
    // and is deleted on return.
    if (CDocumentWindow* open = findFrame(path))
        return printIn(open);
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const DocumentKind kind = DocumentKindForFile(absolute.toStdString()).value_or(DocumentKind::Configuration);
    std::unique_ptr<CDocumentWindow> frame(createFrame(kind));
    if (!frame || !frame->openFile(absolute))
        return false;
    return printIn(frame.get());
}

// Requests handed over by later starts; the print's result is not reported back.
void CCorvaneApp::handleRequest(const InstanceRequest& request)
{
    switch (request.kind) {
    case InstanceRequest::Kind::Open:
        if (CDocumentWindow* frame = openDocument(QString::fromStdString(request.file))) {
            frame->raise();
            frame->activateWindow();
        }
        break;
    case InstanceRequest::Kind::Print:
    case InstanceRequest::Kind::PrintTo:
        printDocument(QString::fromStdString(request.file), QString::fromStdString(request.printer));
        break;
    }
}

// Only configuration windows, in the order of frames_.
std::vector<CMainFrame*> CCorvaneApp::frames() const
{
    std::vector<CMainFrame*> configurations;
    for (CDocumentWindow* frame : frames_)
        if (auto* configuration = qobject_cast<CMainFrame*>(frame))
            configurations.push_back(configuration);
    return configurations;
}

CCorvaneDoc* CCorvaneApp::SelectConfigurationDocument()
{
    const std::vector<CMainFrame*> configurations = frames();
    if (configurations.empty())
        return nullptr;
    // One configuration document is chosen without asking; with several the person picks from a
    // list, and cancelling gives null.
    if (configurations.size() == 1)
        return &configurations.front()->document();
    QStringList rows;
    std::vector<CCorvaneDoc*> docs;
    for (CMainFrame* frame : configurations) {
        CCorvaneDoc& doc = frame->document();
        rows << QString::fromStdString(ConfigurationDocumentRow(doc.title(), doc.commPort, doc.controllerAddress));
        docs.push_back(&doc);
    }
    CSelectEntryDlg dialog(rows, mainFrame_);
    RememberDialogGeometry(dialog, settings_, "SelectEntry");
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    const int row = dialog.selectedRow();
    // The row is checked against the list, so a bad selection gives null rather than a wrong
    // document.
    return row >= 0 && row < static_cast<int>(docs.size()) ? docs[row] : nullptr;
}

int CCorvaneApp::OpenDocumentCount() const
{
    // Counts windows of every kind, not only configuration ones.
    return static_cast<int>(frames_.size());
}

bool CCorvaneApp::hasConfigurationDocument() const
{
    return std::any_of(frames_.begin(), frames_.end(),
                       [](CDocumentWindow* frame) { return frame->kind() == DocumentKind::Configuration; });
}

CMainFrame* CCorvaneApp::frameOf(const CCorvaneDoc& doc) const
{
    for (CMainFrame* frame : frames())
        if (&frame->document() == &doc)
            return frame;
    return nullptr;
}

void CCorvaneApp::refreshAllViews()
{
    // Configuration windows redraw their splitters; then every window, part windows too, updates
    // its status.
    for (CMainFrame* frame : frames())
        frame->splitter()->refresh();
    for (CDocumentWindow* frame : frames_)
        frame->updateStatus();
}

bool CCorvaneApp::closeAllFrames()
{
    // A copy is walked because each close changes frames_; windows already gone are skipped, and
    // the first refused close stops there with false, leaving the rest open.
    const std::vector<CDocumentWindow*> frames = frames_;
    for (CDocumentWindow* frame : frames)
        if (std::find(frames_.begin(), frames_.end(), frame) != frames_.end() && !frame->close())
            return false;
    return true;
}

void CCorvaneApp::showGeneralOptions(QWidget* parent)
{
    CAppOptionsDlg dialog(settings_, parent);
    // Views are redrawn only when the options were accepted.
    if (dialog.exec() == QDialog::Accepted)
        refreshAllViews();
}

void CCorvaneApp::showHelpTopic(int topic)
{
    showHelpPage(QString::fromStdString(HelpPage(topic)));
}

void CCorvaneApp::showHelpPage(const QString& page)
{
    // The help window is made on first use; with no stored geometry it keeps its first size.
    if (!help_) {
        help_ = std::make_unique<CHelpWindow>(*shell_, ManualFolder());
        (void)RestoreGeometry(settings_, kHelpWindowType, *help_); // else it keeps its first size
    }
    QWidget* modal = QApplication::activeModalWidget();
    // Opened from a modal dialog other than itself, help must be application modal to be usable
    // above that dialog; otherwise it is nonmodal. The window is hidden before its modality
    // changes.
    const Qt::WindowModality modality = modal && modal != help_.get() ? Qt::ApplicationModal : Qt::NonModal;
    if (help_->windowModality() != modality) {
        help_->hide();
        help_->setWindowModality(modality);
    }
    // Once the dialog it was opened from is done, the window no longer blocks the others.
    if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && modality == Qt::ApplicationModal)
        connect(
            dialog, &QDialog::finished, help_.get(),
            [help = help_.get()] {
                const bool shown = help->isVisible();
                help->hide();
                help->setWindowModality(Qt::NonModal);
                if (shown)
                    help->show();
            },
            Qt::SingleShotConnection);
    help_->showPage(page);
    help_->show();
    help_->raise();
    help_->activateWindow();
}

void CCorvaneApp::setUpdateCheckFlag(bool on)
{
    updateCheckFlag_ = on;
    // Every window's status is updated after each change of the flag.
    for (CDocumentWindow* frame : frames_)
        frame->updateStatus();
}

void CCorvaneApp::frameActivated(CDocumentWindow* frame)
{
    // Only a window in frames_ becomes the main frame, so one already closed is never made active
    // again.
    if (std::find(frames_.begin(), frames_.end(), frame) != frames_.end())
        mainFrame_ = frame;
}

void CCorvaneApp::onFramesChanged(QObject* receiver, std::function<void()> call)
{
    connect(this, &CCorvaneApp::framesChanged, receiver, std::move(call));
}

void CCorvaneApp::frameClosed(CDocumentWindow* frame)
{
    auto it = std::find(frames_.begin(), frames_.end(), frame);
    if (it == frames_.end())
        return;
    // The main frame falls to the last window in the list; deleteLater waits until the window's
    // own close handling has returned; lastFrameClosed follows framesChanged when the list
    // empties.
    frames_.erase(it);
    if (mainFrame_ == frame)
        mainFrame_ = frames_.empty() ? nullptr : frames_.back();
    frame->deleteLater();
    emit framesChanged();
    if (frames_.empty())
        emit lastFrameClosed();
}

bool CCorvaneApp::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // F1 without modifiers is consumed and opens the page for the widget; any other key, and
        // F1 with a modifier, goes on as usual.
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
            // The widget the key was sent to; a key from the window system reaches its window first.
            QWidget* focus = qobject_cast<QWidget*>(watched);
            if (!focus)
                focus = QApplication::focusWidget();
            showHelpPage(HelpPageFor(focus));
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace corvane::app
