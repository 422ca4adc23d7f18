/*
 * Implements the base window every document frame derives from. It builds the shared File and Help
 * menus, the toolbar's file buttons and the five status panes, and it runs the save, close and
 * drop handling, while a subclass supplies the document through the virtual methods. Actions are
 * found again by object names derived from their menu text. Saving passes from save to saveAs when
 * there is no path, and then to saveTo. saveTo locks the file, checks it against the stamp from
 * the last load or save, writes through writeDocument and takes a new stamp.
 */
#include "common/documentwindow.h"

#include "common/appicon.h"
#include "common/appservices.h"
#include "common/cformat.h"
#include "common/documenttitles.h"
#include "common/filelock.h"
#include "common/guiinteraction.h"
#include "common/help.h"
#include "common/helptopics.h"
#include "common/keylocks.h"
#include "common/printing.h"
#include "common/recentfiles.h"
#include "common/windowgeometry.h"
#include "device/commcommands.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>
#include <chrono>

namespace corvane::app {

namespace {

// How long a save waits for another program changing the file; the window
// does not answer meanwhile.
constexpr std::chrono::milliseconds kSaveLockWait{2000};

// Placeholder text for a pane that has nothing to show yet.
QString Blank3()
{
    return QStringLiteral("   ");
}

QString FromView(std::string_view text)
{
    // The length is passed explicitly because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// Keeps only the text before a tab, drops each single '&', turns "&&" into one '&' and trims the
// ends. For example, "Save &As...\tCtrl+S" gives "Save As...".
QString ActionObjectName(const QString& menuText)
{
    QString text = menuText.section(QLatin1Char('\t'), 0, 0);
    QString name;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&'))
                name += QLatin1Char('&'), ++i;
            continue;
        }
        name += text[i];
    }
    return name.trimmed();
}

CDocumentWindow::CDocumentWindow(AppServices& app, DocumentKind kind, Interaction* interaction)
    : app_(app), kind_(kind)
{
    // Closing does not delete the window, so closeEvent can refuse and the window outlives a
    // close.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // With no interaction given, the window owns a GuiInteraction of its own, so interaction_ is
    // never null afterwards.
    if (interaction) {
        interaction_ = interaction;
    } else {
        ownInteraction_ = std::make_unique<GuiInteraction>(this);
        interaction_ = ownInteraction_.get();
    }
    setAcceptDrops(true);
    // Commands that need a configuration document follow the open frames.
    app_.onFramesChanged(this, [this] { updateStatus(); });
}

CDocumentWindow::~CDocumentWindow() = default;

QLabel* CDocumentWindow::statusPane(int index)
{
    // An index outside the panes gives null instead of reading past the array.
    return index >= 0 && index < PaneCount ? panes_[index] : nullptr;
}

QAction* CDocumentWindow::action(const QString& name) const
{
    return findChild<QAction*>(name);
}

QAction* CDocumentWindow::addAction(QMenu* menu, const QString& text, const QKeySequence& shortcut)
{
    // Only the text before the tab is shown, and the key comes from the shortcut argument alone.
    QString shown = text.section(QLatin1Char('\t'), 0, 0);
    auto* a = new QAction(shown, this);
    a->setObjectName(ActionObjectName(text));
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    // With no menu the action still exists as a child of the window, so action() can find it.
    if (menu)
        menu->addAction(a);
    return a;
}

void CDocumentWindow::buildFileMenu()
{
    fileMenu_ = menuBar()->addMenu(QStringLiteral("&File"));
    QMenu* newMenu = fileMenu_->addMenu(QStringLiteral("&New"));
    for (const DocumentTypeInfo& type : DocumentTypes()) {
        // Types that are not registered, or that have no New command, get no entry.
        if (!type.available || type.newCommand.empty())
            continue;
        QAction* a = addAction(newMenu, FromView(type.newCommand));
        // Configuration always owns the New shortcut. The frame's own type gets the icon so that
        // its entry stands out.
        if (type.kind == DocumentKind::Configuration) {
            a->setShortcut(QKeySequence::New);
            a->setIcon(AppIcon("new", QStyle::SP_FileIcon));
        } else if (type.kind == kind_) {
            a->setIcon(AppIcon("new", QStyle::SP_FileIcon));
        }
        connect(a, &QAction::triggered, this, [this, k = type.kind] { app_.newDocument(k, {}); });
    }
    QAction* open = addAction(fileMenu_, QStringLiteral("&Open...\tCtrl+O"), QKeySequence::Open);
    open->setIcon(AppIcon("open", QStyle::SP_DialogOpenButton));
    connect(open, &QAction::triggered, this, [this] {
        FileDialogRequest request;
        request.title = "Open";
        request.filter = OpenFileFilter();
        request.save = false;
        // askFile gives no value when the dialog is cancelled.
        if (auto path = interaction_->askFile(request))
            app_.openDocument(QString::fromStdString(*path));
    });
    QAction* close = addAction(fileMenu_, QStringLiteral("&Close"));
    connect(close, &QAction::triggered, this, &QWidget::close);
    QAction* saveAction = addAction(fileMenu_, QStringLiteral("&Save\tCtrl+S"), QKeySequence::Save);
    saveAction->setIcon(AppIcon("save", QStyle::SP_DialogSaveButton));
    connect(saveAction, &QAction::triggered, this, &CDocumentWindow::save);
    QAction* saveAsAction = addAction(fileMenu_, QStringLiteral("Save &As..."));
    connect(saveAsAction, &QAction::triggered, this, &CDocumentWindow::saveAs);
    fileMenu_->addSeparator();

    QAction* printAction = addAction(fileMenu_, QStringLiteral("&Print...\tCtrl+P"), QKeySequence::Print);
    printAction->setIcon(AppIcon("print", QStyle::SP_FileDialogDetailedView));
    connect(printAction, &QAction::triggered, this, [this] { print(PrintAction::Dialog); });
    // Print Direct is placed in no menu, so it is reached only by looking it up by name.
    QAction* direct = addAction(nullptr, QStringLiteral("Print &Direct"));
    direct->setIcon(AppIcon("print", QStyle::SP_FileDialogDetailedView));
    connect(direct, &QAction::triggered, this, [this] { print(PrintAction::Direct); });
    QAction* preview = addAction(fileMenu_, QStringLiteral("Print Pre&view"));
    connect(preview, &QAction::triggered, this, [this] { print(PrintAction::Preview); });
    QAction* setup = addAction(fileMenu_, QStringLiteral("P&rint Setup..."));
    connect(setup, &QAction::triggered, this, [this] { PrintSetup(this); });

    // The recent files are inserted right after this separator.
    recentSeparator_ = fileMenu_->addSeparator();
    fileMenu_->addSeparator();
    QAction* exitAction = addAction(fileMenu_, QStringLiteral("E&xit"));
    connect(exitAction, &QAction::triggered, this, [this] { app_.closeAllFrames(); });
    // The list is rebuilt each time the menu opens, so files opened from other windows appear.
    connect(fileMenu_, &QMenu::aboutToShow, this, &CDocumentWindow::rebuildRecentFiles);
    rebuildRecentFiles();
}

void CDocumentWindow::buildHelpMenu()
{
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction* topics = addAction(help, QStringLiteral("&Help Topics"));
    topics->setIcon(AppIcon("help", QStyle::SP_DialogHelpButton));
    connect(topics, &QAction::triggered, this, [this] {
        // The topic of the part of this window that has the focus, else of the window's view.
        QWidget* focus = QApplication::focusWidget();
        // The focused widget counts only when it belongs to this window, because a focus in
        // another frame must not choose this window's help page.
        app_.showHelpPage(HelpPageFor(focus && focus->window() == this ? focus : centralWidget()));
    });
    QAction* web = addAction(help, QStringLiteral("Halvard Meter on the &Web"));
    connect(web, &QAction::triggered, this, [this] { OpenMakerWebSite(app_.shell(), app_.settings()); });
    checkForUpdates_ = addAction(help, QStringLiteral("&Check for Updates..."));
    connect(checkForUpdates_, &QAction::triggered, this, [this] {
        // The flag keeps the window from closing while the update check runs.
        busy_ = true;
        app_.checkForUpdates(*this);
        busy_ = false;
    });
    help->addSeparator();
    QAction* about = addAction(help, QStringLiteral("&About Corvane for Pellion.net..."));
    connect(about, &QAction::triggered, this, [this] {
        CAboutDlg dialog(this);
        dialog.exec();
    });
    connect(help, &QMenu::aboutToShow, this, &CDocumentWindow::updateStatus);
}

QToolBar* CDocumentWindow::buildToolBar()
{
    QToolBar* bar = addToolBar(QStringLiteral("Standard"));
    bar->setObjectName(QStringLiteral("toolBar"));
    bar->setMovable(false);
    bar->setIconSize(QSize(16, 16));
    // The name is derived exactly as buildFileMenu derived it. When that action is not found, the
    // toolbar has no New button.
    if (QAction* newAction = action(ActionObjectName(FromView(DocumentType(kind_).newCommand))))
        bar->addAction(newAction);
    // These names come from ActionObjectName applied to the File menu texts, so buildFileMenu must
    // run first.
    bar->addAction(action(QStringLiteral("Open...")));
    bar->addAction(action(QStringLiteral("Save")));
    return bar;
}

void CDocumentWindow::addBarToggles(QMenu* menu)
{
    QAction* toolBarToggle = addAction(menu, QStringLiteral("&Toolbar"));
    toolBarToggle->setCheckable(true);
    toolBarToggle->setChecked(true);
    connect(toolBarToggle, &QAction::toggled, this, [this](bool on) {
        // The toolbar is found by the object name that buildToolBar gave it.
        if (auto* bar = findChild<QToolBar*>(QStringLiteral("toolBar")))
            bar->setVisible(on);
    });
    QAction* statusToggle = addAction(menu, QStringLiteral("&Status Bar"));
    statusToggle->setCheckable(true);
    statusToggle->setChecked(true);
    connect(statusToggle, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });
}

void CDocumentWindow::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(true);
    const QFontMetrics metrics(bar->font());
    for (int i = 0; i < PaneCount; ++i) {
        panes_[i] = new QLabel(this);
        panes_[i]->setObjectName(QStringLiteral("statusPane%1").arg(i));
    }
    panes_[MessagePane]->setText(QStringLiteral("Ready"));
    // A long message is cut where the window ends, never over the other panes.
    panes_[MessagePane]->setMinimumWidth(metrics.averageCharWidth() * 8);
    bar->addWidget(panes_[MessagePane], 1);

    panes_[DocumentPane]->setText(Blank3());
    // The document pane is sized for the widest line and column text plus a margin of 8 pixels.
    panes_[DocumentPane]->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("Line:    0    Column:    0")) + 8);
    panes_[PortPane]->setText(Blank3());
    panes_[PortPane]->setMinimumWidth(metrics.averageCharWidth() * 31 + 8);
    panes_[CapsPane]->setText(QStringLiteral("CAP"));
    panes_[NumPane]->setText(QStringLiteral("NUM"));
    // The lock states as the keys received show them; greyed while off.
    KeyLocks::instance().showCapsLock(panes_[CapsPane]);
    KeyLocks::instance().showNumLock(panes_[NumPane]);
    // Every pane after the message pane is framed and placed as a permanent widget on the right
    // side.
    for (int i = DocumentPane; i < PaneCount; ++i) {
        panes_[i]->setFrameShape(QFrame::Panel);
        panes_[i]->setFrameShadow(QFrame::Sunken);
        bar->addPermanentWidget(panes_[i]);
    }
    // The window never gets so narrow that the panes overlap.
    bar->setMinimumWidth(statusBarWidthFor(QStringLiteral("Ready for a message")));
}

int CDocumentWindow::statusBarWidthFor(const QString& message) const
{
    // Each pane with its frame and the bar's spacing; the size grip at the end.
    constexpr int kPaneSpacing = 12;
    // For example, a 100-pixel message and four panes each 50 pixels wide give 112, plus 4 × 62,
    // plus the grip width, plus 12.
    int width = panes_[MessagePane]->fontMetrics().horizontalAdvance(message) + kPaneSpacing;
    for (int i = DocumentPane; i < PaneCount; ++i)
        width += std::max(panes_[i]->minimumWidth(), panes_[i]->sizeHint().width()) + kPaneSpacing;
    return width + style()->pixelMetric(QStyle::PM_SizeGripSize) + kPaneSpacing;
}

void CDocumentWindow::rebuildRecentFiles()
{
    // Deleting an action also removes it from the menu.
    for (QAction* a : recentActions_)
        delete a;
    recentActions_.clear();
    const RecentFiles& recent = app_.recentFiles();
    // The action after the separator is the insertion point, and value() gives null when none
    // follows. Inserting before null appends, so the entries land between the two separators.
    QAction* before = fileMenu_->actions().value(fileMenu_->actions().indexOf(recentSeparator_) + 1);
    for (int i = 0; i < static_cast<int>(recent.files().size()); ++i) {
        const QString path = QString::fromStdString(recent.files()[i]);
        auto* a = new QAction(QString::fromStdString(recent.menuText(i)), this);
        a->setObjectName(ActionObjectName(a->text()));
        a->setStatusTip(path);
        a->setToolTip(path);
        connect(a, &QAction::triggered, this, [this, path] {
            // A path that fails to open is dropped from the recent list.
            if (!app_.openDocument(path))
                app_.recentFiles().remove(path.toStdString());
        });
        fileMenu_->insertAction(before, a);
        recentActions_.push_back(a);
    }
    // With no recent files the separator is hidden, so two separators never show in a row.
    recentSeparator_->setVisible(!recentActions_.empty());
}

bool CDocumentWindow::save()
{
    const std::string path = documentPath();
    // A document without a file goes through the Save As dialog.
    if (path.empty())
        return saveAs();
    return saveTo(path);
}

bool CDocumentWindow::saveAs()
{
    const DocumentTypeInfo& type = DocumentType(kind_);
    const std::string extension(type.extension);
    FileDialogRequest request;
    request.title = "Save As";
    // The filter is a list of name and pattern pairs separated by '|', ending in "||": the type's
    // own extension first, then all files.
    request.filter = std::string(DocumentTypeField(type, DocTypeField::FilterName)) + "|*" + extension +
                     "|All Files (*.*)|*.*||";
    request.defaultExtension = extension;
    request.save = true;
    // A new document offers a name built from its title. A document that has a file offers its
    // path, with the type's extension added when the path has none.
    if (documentPath().empty()) {
        request.defaultName = ProposedFileName(documentTitle(), extension);
    } else {
        std::string name = documentPath();
        if (QFileInfo(QString::fromStdString(name)).suffix().isEmpty())
            name += extension;
        request.defaultName = name;
    }
    auto path = interaction_->askFile(request);
    if (!path)
        return false;
    std::string chosen = *path;
    // A chosen name without a suffix gets the type's extension, so "report" is saved as "report"
    // followed by the extension.
    if (QFileInfo(QString::fromStdString(chosen)).suffix().isEmpty())
        chosen += extension;
    return saveTo(chosen);
}

void CDocumentWindow::fileOpened() { onDisk_ = StampFile(documentPath()); }

bool CDocumentWindow::saveTo(const std::string& path)
{
    // A command-line tool changing the file finishes first; what it wrote
    // counts as a change by another program.
    FileLock lock;
    // The lock is held until saveTo returns, so it covers the check and the write. It waits at
    // most kSaveLockWait, during which the window does not answer.
    const FileLockResult locked = lock.lock(path, kSaveLockWait);
    if (locked.status == FileLockStatus::NotAFile) {
        interaction_->showMessage(path + " is " + locked.detail + ", not a regular file; it was not saved.", "Corvane",
                                  MessageIcon::Warning);
        return false;
    }
    if (locked.status == FileLockStatus::InUse || locked.status == FileLockStatus::Failed) {
        interaction_->showMessage(
            locked.status == FileLockStatus::InUse
                ? path + " is in use by another program; try again when it is done."
                : "Cannot lock " + path + " against other programs (" + locked.detail + "); it was not saved.",
            "Corvane", MessageIcon::Warning);
        return false;
    }
    // MaySaveOver compares the file with the stamp from the last load or save and may ask before
    // writing over another program's changes.
    if (!MaySaveOver(path, onDisk_, *interaction_))
        return false;
    FileResult result = writeDocument(path);
    if (!result.ok()) {
        interaction_->showMessage(result.message, "Corvane", MessageIcon::Warning);
        return false;
    }
    // Taking the stamp again after the write keeps this window's own write from looking like a
    // foreign change at the next save.
    fileOpened();
    // After a successful write, documentPath() already returns the new name.
    app_.recentFiles().add(documentPath());
    updateTitle();
    updateStatus();
    return true;
}

bool CDocumentWindow::saveModified()
{
    if (!documentModified())
        return true;
    // The prompt names the file, or the title when there is no file.
    const std::string name = documentPath().empty() ? documentTitle() : documentPath();
    switch (interaction_->ask(CFormat("Save changes to %s?", name.c_str()), "Corvane", Buttons::YesNoCancel,
                              MessageIcon::Warning)) {
    case Answer::Yes: return save();
    case Answer::No: return true;
    // Cancel, or any other answer, returns false, which stops the close.
    default: return false;
    }
}

void CDocumentWindow::updateTitle()
{
    // Qt replaces "[*]" with '*' while the window is marked modified.
    setWindowTitle(QString::fromStdString(documentTitle()) + QStringLiteral("[*] - Corvane"));
    setWindowModified(documentModified());
}

void CDocumentWindow::updateStatus()
{
    // This is null until buildHelpMenu runs, and onFramesChanged can call updateStatus before
    // that.
    if (checkForUpdates_)
        checkForUpdates_->setEnabled(app_.updateCheckFlag());
    setWindowModified(documentModified());
}

void CDocumentWindow::showMessage(const QString& text)
{
    panes_[MessagePane]->setText(text);
    // Messages are shown while a link waits: let them appear.
    panes_[MessagePane]->repaint();
}

std::string CDocumentWindow::windowType() const
{
    std::string key = DocumentTypeName(kind_);
    // Spaces are removed, so "Equation Set" gives the key "EquationSet".
    std::erase(key, ' ');
    return key;
}

void CDocumentWindow::storeGeometry()
{
    // A frame opened only to print was never on the screen.
    if (!isVisible())
        return;
    StoreGeometry(app_.settings(), windowType(), *this);
}

void CDocumentWindow::closeWithoutAsking()
{
    forceClose_ = true;
    close();
}

void CDocumentWindow::closeEvent(QCloseEvent* event)
{
    // A command is still running, or a link waits with events let through:
    // the document must outlive the exchange under way.
    const bool isBusy = busy() || LinkBusy();
    // forceClose_ skips only the save prompt. A busy window still refuses to close.
    if (isBusy || (!forceClose_ && !saveModified())) {
        // Only a busy refusal beeps. A cancelled prompt closes nothing and stays silent.
        if (isBusy)
            QApplication::beep();
        event->ignore();
        return;
    }
    event->accept();
    // The geometry is stored before the app is told the frame has closed.
    storeGeometry();
    app_.frameClosed(this);
}

void CDocumentWindow::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // The drag is accepted only when at least one URL is a local file.
    if (std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); }))
        event->acceptProposedAction();
}

void CDocumentWindow::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    event->acceptProposedAction();
    // Each local file is opened in turn, and other URLs are ignored.
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            app_.openDocument(url.toLocalFile());
}

void CDocumentWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Only gaining activation counts. The app learns which frame is active, and the commands are
    // refreshed.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        app_.frameActivated(this);
        updateStatus();
    }
}

} // namespace corvane::app
