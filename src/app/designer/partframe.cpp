/*
 * Frames a designer document around the part that the app's registry creates for its kind. The
 * constructor gives that part a new document, sets its view as the central widget, and builds the
 * menus, bars and status. Each part command becomes an action in Edit or Options; the action marks
 * the frame busy while it runs and then refreshes title and status through partChanged. The part
 * answers for title, path, modified state, saving and printing. updateStatus enables each action
 * by the command's own test and, for commands that need one, only while a configuration document
 * is open.
 */
#include "designer/partframe.h"

#include "common/appservices.h"
#include "common/help.h"
#include "common/interaction.h"
#include "common/windowgeometry.h"

#include <QAction>
#include <QMenuBar>

namespace corvane::app {

CPartFrame::CPartFrame(AppServices& app, DocumentKind kind, Interaction* interaction)
    : CDocumentWindow(app, kind, interaction)
{
    setObjectName(QStringLiteral("partFrame"));
    // The part must exist before anything below, because the view, help topic and commands all
    // come from it.
    part_ = app_.parts().create(kind, *this);
    part_->newDocument();
    QWidget* view = part_->view();
    SetHelpTopic(view, part_->helpTopic());
    setCentralWidget(view);

    buildMenus();
    buildToolBar();
    buildStatusBar();
    updateTitle();
    updateStatus();
}

CPartFrame::~CPartFrame()
{
    // The view refers to the part's document: it goes first.
    delete takeCentralWidget();
    part_.reset();
}

void CPartFrame::buildMenus()
{
    buildFileMenu();
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    for (PartCommand& command : part_->commands()) {
        QMenu* menu = command.menu == PartCommand::Menu::Edit ? edit : options;
        if (command.separatorBefore)
            menu->addSeparator();
        QAction* a = addAction(menu, command.text, command.shortcut);
        // The run function is copied into the lambda because the command itself is moved into
        // commands_ below.
        connect(a, &QAction::triggered, this, [this, run = command.run] {
            busy_ = true;
            run();
            busy_ = false;
            partChanged();
        });
        commands_.push_back({std::move(command), a});
    }
    // Separates the part's own options from the bar toggles; an Options menu with no part commands
    // gets no separator.
    if (!options->isEmpty())
        options->addSeparator();
    addBarToggles(options);
    // Enabled states are refreshed each time a menu opens, since a command's test may change
    // without partChanged being called.
    connect(edit, &QMenu::aboutToShow, this, &CPartFrame::updateStatus);
    connect(options, &QMenu::aboutToShow, this, &CPartFrame::updateStatus);
    // An empty Edit menu would only be noise.
    edit->menuAction()->setVisible(!edit->isEmpty());
    buildHelpMenu();
}

std::string CPartFrame::documentTitle() const
{
    return part_->title();
}

void CPartFrame::setUntitledTitle(const std::string& title)
{
    part_->setUntitledTitle(title);
    updateTitle();
}

QSize CPartFrame::defaultSize() const
{
    // What the view asks for, at least its own minimum with the bars around it.
    return part_->preferredSize().expandedTo(minimumSizeHint()).boundedTo(Workspace(this).size());
}

std::string CPartFrame::documentPath() const
{
    return part_->pathName();
}

bool CPartFrame::documentModified() const
{
    return part_->isModified();
}

bool CPartFrame::openFile(const QString& path)
{
    FileResult result = part_->load(path.toStdString());
    if (!result.ok()) {
        CDocumentWindow::interaction().showMessage(LoadFailureText(result, path.toStdString()), "Corvane",
                                                   MessageIcon::Warning);
        return false;
    }
    fileOpened();
    partChanged();
    return true;
}

FileResult CPartFrame::writeDocument(const std::string& path)
{
    return part_->save(path);
}

bool CPartFrame::print(PrintAction action, const QString& printerName)
{
    return part_->print(this, action, printerName);
}

bool CPartFrame::busy() const
{
    return busy_ || part_->busy();
}

void CPartFrame::partChanged()
{
    updateTitle();
    updateStatus();
}

void CPartFrame::updateStatus()
{
    CDocumentWindow::updateStatus();
    const bool configurationOpen = app_.hasConfigurationDocument();
    for (const Command& c : commands_) {
        // A command without an enabled test is on; with needsConfiguration it still goes off while
        // no configuration document is open.
        bool on = !c.command.enabled || c.command.enabled();
        if (c.command.needsConfiguration)
            on = on && configurationOpen;
        c.action->setEnabled(on);
    }
}

} // namespace corvane::app
