/*
 * The main window of a terminal bound to one configuration document. It wraps a CEmulatorView,
 * builds the menus and status panes around it, and acts as the view's terminal host for status
 * messages, posted work, progress windows, beeps and the wait cursor. A map local to this file
 * keeps one frame per document: Open reuses it, and the destructor drops the entry. Link commands
 * run with this frame's interaction swapped into the link and then refresh the link status panes.
 * The Edit actions follow the focused text box of the view and the clipboard, and are re-checked
 * on focus, clipboard, selection and undo changes.
 */
#include "terminal/emulatorframe.h"

#include "common/documentwindow.h"
#include "common/guiinteraction.h"
#include "common/help.h"
#include "common/keylocks.h"
#include "common/printing.h"
#include "common/settings.h"
#include "common/shell.h"
#include "common/windowgeometry.h"
#include "configdoc/corvanedoc.h"
#include "device/commcommands.h"
#include "device/connection.h"
#include "device/linkstatus.h"
#include "device/progresswnd.h"
#include "terminal/commandmenu.h"
#include "terminal/emulatorview.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QTextDocument>
#include <QTimer>

#include <map>

namespace corvane::app {

namespace {

// Key under which the window's geometry is stored in and restored from the settings.
constexpr const char* kTerminalWindowType = "Terminal";

// Function-local static, so the map exists on first use; the constructor adds an entry and the
// destructor removes it.
std::map<const CCorvaneDoc*, CEmulatorFrame*>& OpenTerminals()
{
    static std::map<const CCorvaneDoc*, CEmulatorFrame*> frames;
    return frames;
}

// Message boxes of the desktop appear over the terminal, not over the
// configuration window behind it.
std::unique_ptr<Interaction> OwnInteraction(Interaction& given, QWidget* frame)
{
    // Only a GuiInteraction is replaced, by one parented to this frame; any other kind yields
    // null, and the constructor then keeps the given interaction.
    if (dynamic_cast<GuiInteraction*>(&given))
        return std::make_unique<GuiInteraction>(frame);
    return nullptr;
}

} // namespace

// interaction_ binds to *ownInteraction_ when one was made, which needs ownInteraction_ to be
// initialized first.
CEmulatorFrame::CEmulatorFrame(CCorvaneDoc& doc, ControllerLink& link, Settings& settings, Interaction& interaction,
                               Shell& shell, TerminalFrameActions actions, QWidget* parent)
    : QMainWindow(parent), doc_(doc), link_(link), settings_(settings),
      ownInteraction_(OwnInteraction(interaction, this)),
      interaction_(ownInteraction_ ? *ownInteraction_ : interaction), shell_(shell), actions_(std::move(actions))
{
    // Closing destroys the frame, so the destructor's removal from the map follows every close.
    setAttribute(Qt::WA_DeleteOnClose);
    view_ = new CEmulatorView(doc_, interaction_, *this, this);
    setCentralWidget(view_);
    buildMenus();
    buildStatusBar();
    updateTitle();
    updateStatus();
    // Falls back to 900 by 600 when no geometry was stored for the terminal window type.
    if (!RestoreGeometry(settings_, kTerminalWindowType, *this))
        resize(900, 600);
    // Overwrites any earlier entry for the document, so For and Open find this frame from now on.
    OpenTerminals()[&doc_] = this;
    connect(qApp, &QApplication::focusChanged, this, [this] { updateEditActions(); });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { updateEditActions(); });
    // Selection and undo changes in either the input or the output box re-evaluate the Edit
    // actions.
    for (QPlainTextEdit* edit : {static_cast<QPlainTextEdit*>(view_->inputBox()), view_->outputBox()}) {
        connect(edit, &QPlainTextEdit::selectionChanged, this, [this] { updateEditActions(); });
        connect(edit, &QPlainTextEdit::undoAvailable, this, [this] { updateEditActions(); });
    }
    // Seen by eventFilter, which re-checks the Edit actions when the input box takes focus.
    view_->inputBox()->installEventFilter(this);
    view_->inputBox()->setFocus();
    updateEditActions();
}

CEmulatorFrame::~CEmulatorFrame()
{
    auto& frames = OpenTerminals();
    // Erases only when the entry still points at this frame, so a frame registered later for the
    // same document keeps its entry.
    if (auto it = frames.find(&doc_); it != frames.end() && it->second == this)
        frames.erase(it);
}

CEmulatorFrame* CEmulatorFrame::For(const CCorvaneDoc& doc)
{
    auto& frames = OpenTerminals();
    auto it = frames.find(&doc);
    return it == frames.end() ? nullptr : it->second;
}

CEmulatorFrame* CEmulatorFrame::Open(CCorvaneDoc& doc, ControllerLink& link, Settings& settings,
                                     Interaction& interaction, Shell& shell, TerminalFrameActions actions)
{
    // An existing frame is only raised and activated; a new one is shown first, then raised the
    // same way.
    CEmulatorFrame* frame = For(doc);
    if (!frame) {
        frame = new CEmulatorFrame(doc, link, settings, interaction, shell, std::move(actions));
        frame->show();
    }
    frame->raise();
    frame->activateWindow();
    return frame;
}

QLabel* CEmulatorFrame::statusPane(int index) const
{
    // Any index outside 0..PaneCount-1 gives null instead of reading past the array.
    return index >= 0 && index < PaneCount ? panes_[index] : nullptr;
}

QAction* CEmulatorFrame::action(const QString& name) const
{
    // Linear search over every child action by object name; addAction sets these names from the
    // menu text.
    for (QAction* a : findChildren<QAction*>())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

QAction* CEmulatorFrame::addAction(QMenu* menu, const QString& text, const QKeySequence& shortcut)
{
    QAction* a = menu->addAction(text);
    // Named from the text so that action() can find the action later.
    a->setObjectName(ActionObjectName(text));
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    return a;
}

void CEmulatorFrame::updateTitle()
{
    setWindowTitle(QStringLiteral("Terminal Emulator - ") + QString::fromStdString(doc_.title()));
}

void CEmulatorFrame::updateStatus()
{
    // Fills the document pane and the port pane from the link and document state.
    ShowLinkStatus(*panes_[DocumentPane], *panes_[PortPane], link_, doc_);
}

void CEmulatorFrame::buildStatusBar()
{
    auto* bar = statusBar();
    // Indexed by the pane constants; entry i becomes pane i.
    const char* initial[PaneCount] = {"Ready", "   ", "   ", "CAP", "NUM"};
    for (int i = 0; i < PaneCount; ++i) {
        panes_[i] = new QLabel(QString::fromLatin1(initial[i]), bar);
        panes_[i]->setObjectName(QStringLiteral("statusPane%1").arg(i));
        // The message pane stretches on the left; every other pane is added as a permanent widget
        // on the right.
        if (i == MessagePane)
            bar->addWidget(panes_[i], 1);
        else
            bar->addPermanentWidget(panes_[i]);
    }
    // Greyed while the lock is off.
    KeyLocks::instance().showCapsLock(panes_[CapsPane]);
    KeyLocks::instance().showNumLock(panes_[NumPane]);
    const QFontMetrics fm(panes_[DocumentPane]->font());
    // Minimum widths sized to sample texts ("Line:    0    Column:    0", 31 'M's) keep the panes
    // from resizing as their texts change.
    panes_[DocumentPane]->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("Line:    0    Column:    0")));
    panes_[PortPane]->setMinimumWidth(fm.horizontalAdvance(QString(31, QLatin1Char('M'))));
    // Clicking either link pane opens the communication options, as the Options menu does.
    for (int pane : {DocumentPane, PortPane})
        SetUpLinkOnClick(*panes_[pane], [this] { runLinkCommand(DocumentCommand::CommOptions); });
}

void CEmulatorFrame::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    // The callback is optional; an unset one makes the item do nothing.
    connect(addAction(file, QStringLiteral("Save Log &As...")), &QAction::triggered, this, [this] {
        if (actions_.saveAs)
            actions_.saveAs();
    });
    file->addSeparator();
    connect(addAction(file, QStringLiteral("&Print...\tCtrl+P"), QKeySequence(Qt::CTRL | Qt::Key_P)),
            &QAction::triggered, this, [this] { printTranscript(false); });
    connect(addAction(file, QStringLiteral("Print Pre&view")), &QAction::triggered, this,
            [this] { printTranscript(true); });
    connect(addAction(file, QStringLiteral("P&rint Setup...")), &QAction::triggered, this,
            [this] { PrintSetup(this); });
    file->addSeparator();
    connect(addAction(file, QStringLiteral("&Close")), &QAction::triggered, this, &QWidget::close);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    undo_ = addAction(edit, QStringLiteral("&Undo\tCtrl+Z"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    edit->addSeparator();
    cut_ = addAction(edit, QStringLiteral("Cu&t\tCtrl+X"), QKeySequence(Qt::CTRL | Qt::Key_X));
    copy_ = addAction(edit, QStringLiteral("&Copy\tCtrl+C"), QKeySequence(Qt::CTRL | Qt::Key_C));
    paste_ = addAction(edit, QStringLiteral("&Paste\tCtrl+V"), QKeySequence(Qt::CTRL | Qt::Key_V));
    // Each Edit action works on whatever QPlainTextEdit has focus and does nothing when the focus
    // is elsewhere.
    auto focusedEdit = [] { return qobject_cast<QPlainTextEdit*>(QApplication::focusWidget()); };
    connect(undo_, &QAction::triggered, this, [focusedEdit] { if (auto* e = focusedEdit()) e->undo(); });
    connect(cut_, &QAction::triggered, this, [focusedEdit] { if (auto* e = focusedEdit()) e->cut(); });
    connect(copy_, &QAction::triggered, this, [focusedEdit] { if (auto* e = focusedEdit()) e->copy(); });
    connect(paste_, &QAction::triggered, this, [focusedEdit] { if (auto* e = focusedEdit()) e->paste(); });

    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    connect(addAction(tools, QStringLiteral("&Retry Communications")), &QAction::triggered, this,
            [this] { runLinkCommand(DocumentCommand::RetryCommunications); });
    QAction* offline = addAction(tools, QStringLiteral("Go &Offline"));
    connect(offline, &QAction::triggered, this, [this] { runLinkCommand(DocumentCommand::GoOffline); });
    // Availability of Go Offline is recomputed every time the Tools menu opens, not kept up to
    // date.
    connect(tools, &QMenu::aboutToShow, this,
            [this, offline] { offline->setEnabled(CommandAvailable(DocumentCommand::GoOffline, doc_)); });

    QMenu* commands = menuBar()->addMenu(QStringLiteral("&Commands"));
    std::map<std::string, QMenu*> submenus;
    // Submenus are made first so the items below can be filed under them by name.
    for (const std::string& name : CommandSubmenus()) {
        QMenu* submenu = commands->addMenu(QString::fromStdString(name));
        // The controller commands keep the texts the controller's manual gives
        // them, marked letters included, some of which repeat within a submenu.
        submenu->setProperty(kFixedMnemonicsProperty, true);
        submenus[name] = submenu;
    }
    for (const CommandMenuItem& item : CommandMenuItems()) {
        // Items without a submenu are left out of the Commands menu.
        if (item.submenu.empty())
            continue;
        const QString text = QString::fromStdString(item.text);
        QAction* a = addAction(submenus[item.submenu], text,
                               item.id == kStatusBitmapItem ? QKeySequence(Qt::Key_F4) : QKeySequence());
        a->setStatusTip(QString::fromStdString(item.prompt));
        // The id is copied into the lambda, since item is a loop reference.
        const int id = item.id;
        connect(a, &QAction::triggered, this, [this, id] { view_->runMenuItem(id); });
        // Hovering shows the item's prompt in the message pane.
        connect(a, &QAction::hovered, this, [this, a] { panes_[MessagePane]->setText(a->statusTip()); });
    }

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    QAction* statusBarToggle = addAction(view, QStringLiteral("&Status Bar"));
    statusBarToggle->setCheckable(true);
    statusBarToggle->setChecked(true);
    connect(statusBarToggle, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });

    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    connect(addAction(options, QStringLiteral("&General Options...")), &QAction::triggered, this, [this] {
        if (actions_.generalOptions)
            actions_.generalOptions();
    });
    connect(addAction(options, QStringLiteral("Options for this &Pellion...")), &QAction::triggered, this,
            [this] { runLinkCommand(DocumentCommand::CommOptions); });

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    // The page of the command being typed, as F1 opens it.
    connect(addAction(help, QStringLiteral("&Help Topics")), &QAction::triggered, this,
            [this] { ShowHelpPage(HelpPageFor(view_)); });
}

void CEmulatorFrame::runLinkCommand(DocumentCommand command)
{
    // The link reports through this frame's interaction during the command; the previous one is
    // put back afterwards.
    Interaction& previous = link_.useInteraction(interaction_);
    RunDocumentCommand(command, this, doc_, link_, settings_, interaction_, shell_);
    (void)link_.useInteraction(previous);
    // The command may change the link state, so the panes and the frame's owner are updated after
    // it.
    updateStatus();
    if (actions_.stateChanged)
        actions_.stateChanged();
}

void CEmulatorFrame::updateEditActions()
{
    // Example: with the focus in the output box (read-only) and text selected, only Copy is
    // enabled; with the focus outside the view, every action is disabled.
    auto* edit = qobject_cast<QPlainTextEdit*>(QApplication::focusWidget());
    const bool ours = edit && (edit == view_->inputBox() || edit == view_->outputBox());
    const bool selection = ours && edit->textCursor().hasSelection();
    const bool editable = ours && !edit->isReadOnly();
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    copy_->setEnabled(selection);
    cut_->setEnabled(selection && editable);
    paste_->setEnabled(editable && clip && clip->hasText());
    // editable is false when edit is null, so edit->document() is reached only with a focused box
    // of the view.
    undo_->setEnabled(editable && edit->document()->isUndoAvailable());
}

bool CEmulatorFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_->inputBox() && event->type() == QEvent::FocusIn)
        updateEditActions();
    // Passes on the base result, so the focus event still reaches the input box.
    return QMainWindow::eventFilter(watched, event);
}

void CEmulatorFrame::printTranscript(bool preview)
{
    QTextDocument text;
    text.setDefaultFont(ListingFont());
    // The transcript is read as Latin-1 and its carriage returns are dropped, so CR LF pairs print
    // as single line breaks.
    QString body = QString::fromLatin1(view_->session().outputText());
    body.remove(QLatin1Char('\r'));
    text.setPlainText(body);
    QPrinter& printer = SharedPrinter();
    if (preview) {
        QPrintPreviewDialog dialog(&printer, this);
        // The preview prints the same text again on each request; text outlives the dialog because
        // exec blocks until it closes.
        connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [&text](QPrinter* p) { text.print(p); });
        dialog.exec();
        return;
    }
    QPrintDialog dialog(&printer, this);
    // Prints only when the dialog is accepted; the shared printer keeps any settings chosen.
    if (dialog.exec() == QDialog::Accepted)
        text.print(&printer);
}

void CEmulatorFrame::closeEvent(QCloseEvent* event)
{
    // Macros are cancelled and the terminal log closed before the geometry is stored; accepting
    // lets the close go ahead, which deletes the frame.
    view_->session().cancelMacros();
    TerminalSession::closeTerminalLog();
    StoreGeometry(settings_, kTerminalWindowType, *this);
    event->accept();
}

// ---- TerminalHost

void CEmulatorFrame::statusMessage(const std::string& text)
{
    // Host messages arrive as Latin-1 bytes; the link panes are refreshed along with them.
    panes_[MessagePane]->setText(QString::fromLatin1(text));
    updateStatus();
}

void CEmulatorFrame::post(std::function<void()> work)
{
    // A zero timer runs the work from the event loop after the current event; with this frame as
    // the context it is dropped if the frame is destroyed first.
    QTimer::singleShot(0, this, std::move(work));
}

std::unique_ptr<Progress> CEmulatorFrame::createProgress(const std::string& title)
{
    // Parentless: the window is shared by every terminal and outlives none of them.
    return std::make_unique<CProgressWnd>(nullptr, QString::fromStdString(title));
}

void CEmulatorFrame::closeWindow()
{
    // Closes from the event loop instead of inside the caller's call.
    QTimer::singleShot(0, this, &QWidget::close);
}

void CEmulatorFrame::openFile(const std::string& path)
{
    shell_.open(path);
}

void CEmulatorFrame::beep()
{
    QApplication::beep();
}

void CEmulatorFrame::outputChanged()
{
    view_->refreshOutput();
    // The line just run may have found the controller gone or back.
    updateStatus();
}

void CEmulatorFrame::setWaitCursor(bool on)
{
    // Qt stacks override cursors, so every call with on true needs a later call with on false.
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

} // namespace corvane::app
