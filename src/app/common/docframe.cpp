/*
 * Hosts one DocumentPart in a document frame. The constructor asks the app's part registry for a
 * part of the frame's kind, starts it on a new document and takes the part's view as its central
 * widget, then builds the menus, bars and status panes. Each part command becomes an Edit or
 * Options action. That action's enabled state is checked again on every partChanged and whenever
 * one of those menus opens. Title, path, modified flag, loading, saving, printing and busy state
 * are all passed on to the part.
 */
#include "common/docframe.h"

#include "common/help.h"
#include "common/interaction.h"
#include "corvaneapp.h"

#include <QAction>
#include <QMenuBar>

namespace corvane::app {

CDocFrame::CDocFrame(CCorvaneApp& app, DocumentKind kind, Interaction* interaction)
    : CDocumentFrame(app, kind, interaction)
{
    setObjectName(QStringLiteral("docFrame"));
    // The kind needs a registered factory, because create returns null otherwise and the lines
    // below use part_ at once.
    part_ = app_.parts().create(kind, *this);
    part_->newDocument();
    QWidget* view = part_->view();
    // Tagging the view with the part's topic lets F1 and Help Topics find the page when the view
    // has the focus.
    SetHelpTopic(view, part_->helpTopic());
    setCentralWidget(view);

    // Menus are built before the toolbar, because buildToolBar looks up the New, Open and Save
    // actions by their object names.
    buildMenus();
    buildToolBar();
    buildStatusBar();
    updateTitle();
    updateStatus();
    resize(560, 420);
}

CDocFrame::~CDocFrame()
{
    // The view refers to the part's document: it goes first.
    delete takeCentralWidget();
    part_.reset();
}

void CDocFrame::buildMenus()
{
    buildFileMenu();
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    // commands() returns a fresh vector, and each entry is moved into commands_ only after its
    // action has been made.
    for (PartCommand& command : part_->commands()) {
        QMenu* menu = command.menu == PartCommand::Menu::Edit ? edit : options;
        if (command.separatorBefore)
            menu->addSeparator();
        QAction* a = addAction(menu, command.text, command.shortcut);
        // run is copied into the lambda here, before the move below empties the command, so the
        // action keeps its own callable.
        connect(a, &QAction::triggered, this, [this, run = command.run] {
            // While the command runs, busy() is true and closeEvent refuses to close the frame.
            busy_ = true;
            run();
            busy_ = false;
            // After a command runs, the title and every command's enabled state are refreshed.
            partChanged();
        });
        commands_.push_back({std::move(command), a});
    }
    // The separator is added only when the part added Options commands, so it divides them from
    // the bar toggles.
    if (!options->isEmpty())
        options->addSeparator();
    addBarToggles(options);
    // Opening either menu re-evaluates the enabled predicates, so the menu shows current states.
    connect(edit, &QMenu::aboutToShow, this, &CDocFrame::updateStatus);
    connect(options, &QMenu::aboutToShow, this, &CDocFrame::updateStatus);
    // An empty Edit menu would only be noise.
    edit->menuAction()->setVisible(!edit->isEmpty());
    buildHelpMenu();
}

std::string CDocFrame::documentTitle() const
{
    return part_->title();
}

std::string CDocFrame::documentPath() const
{
    return part_->pathName();
}

bool CDocFrame::documentModified() const
{
    return part_->isModified();
}

bool CDocFrame::openFile(const QString& path)
{
    FileResult result = part_->load(path.toStdString());
    if (!result.ok()) {
        // On failure the frame keeps its current document and title, and partChanged is not
        // called.
        CDocumentFrame::interaction().showMessage(result.message, "Corvane", MessageIcon::Warning);
        return false;
    }
    partChanged();
    return true;
}

FileResult CDocFrame::writeDocument(const std::string& path)
{
    return part_->save(path);
}

bool CDocFrame::print(PrintAction action, const QString& printerName)
{
    return part_->print(this, action, printerName);
}

bool CDocFrame::busy() const
{
    // The frame is busy while one of its own commands runs or while the part reports a device
    // command under way.
    return busy_ || part_->busy();
}

void CDocFrame::partChanged()
{
    updateTitle();
    updateStatus();
}

void CDocFrame::updateStatus()
{
    CDocumentFrame::updateStatus();
    const bool configurationOpen = app_.hasConfigurationDocument();
    for (const Command& c : commands_) {
        // A null predicate means always enabled. needsConfiguration additionally needs an open
        // configuration document. For example, a command whose predicate returns true stays greyed
        // while no configuration is open.
        bool on = !c.command.enabled || c.command.enabled();
        if (c.command.needsConfiguration)
            on = on && configurationOpen;
        c.action->setEnabled(on);
    }
}

} // namespace corvane::app
