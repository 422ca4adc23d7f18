// The manual in the program's own help window: the topic of each window, the
// contents, search, Back and Forward, "Open in Browser" and a missing manual.

#include "app/appfixture.h"
#include "common/help.h"
#include "common/helptopics.h"
#include "common/helpwindow.h"
#include "common/windowgeometry.h"
#include "reports/reportitemdlg.h"
#include "terminal/emulatorframe.h"
#include "terminal/emulatorview.h"

#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeWidget>

namespace corvane::app::apptest {
namespace {

// Fixture for the program's help window, reached through the app or built directly on the manual
// folder.
class HelpWindow : public AppFixture {
protected:
    // The page the help window shows, once it is shown.
    QString shownPage() const
    {
        // Gives readable text instead of an empty result when no help window is visible, so a
        // failed expectation shows why.
        CHelpWindow* help = app->helpWindow();
        if (!help || !help->isVisible())
            return QStringLiteral("(no help window)");
        return help->currentPage();
    }
    // Expects the help window to exist.
    QString shownText() const { return app->helpWindow()->browser()->toPlainText(); }
};

TEST_F(HelpWindow, F1AndHelpTopicsOpenTheTopicOfEachWindowInTheProgram)
{
    ASSERT_TRUE(start());
    CMainFrame* frame = app->frames().front();
    // Help Topics on the first main frame opens the configuration window's page.
    frame->action(QStringLiteral("Help Topics"))->trigger();
    EXPECT_EQ(shownPage(), QStringLiteral("configuration-window.html"));
    EXPECT_TRUE(shownText().contains(QStringLiteral("The directory tree"))) << shownText().toStdString();

    QTest::keyClick(frame->menuBar(), Qt::Key_F1); // no topic of its own
    EXPECT_EQ(shownPage(), QStringLiteral("index.html"));

    // A designer window, and an editor dialog over it.
    CDocumentWindow* report = app->newDocument(DocumentKind::Report);
    ASSERT_TRUE(report);
    // F1 in a report window opens the reports page, and so does its Help Topics command.
    QTest::keyClick(report->centralWidget(), Qt::Key_F1);
    EXPECT_EQ(shownPage(), QStringLiteral("reports.html"));
    report->action(QStringLiteral("Help Topics"))->trigger();
    EXPECT_EQ(shownPage(), QStringLiteral("reports.html"));
    bool modalOverDialog = false;
    WhenModal([&](QDialog& d) {
        // F1 in the report item dialog's field opens that dialog's anchor. While the dialog runs,
        // the help window is modal.
        QTest::keyClick(static_cast<CReportItemDlg&>(d).lineField(), Qt::Key_F1);
        modalOverDialog = app->helpWindow()->isModal();
        d.reject();
    });
    report->action(QStringLiteral("Insert New Item..."))->trigger();
    EXPECT_EQ(shownPage(), QStringLiteral("reports.html#edit-item"));
    EXPECT_TRUE(modalOverDialog); // it takes input while the dialog waits
    EXPECT_FALSE(app->helpWindow()->isModal()); // and blocks nothing once the dialog is gone

    // The terminal: its page, then the command being typed.
    frame->action(QStringLiteral("Terminal Emulator"))->trigger();
    // Finds the terminal frame opened for this document.
    auto* terminal = CEmulatorFrame::For(frame->document());
    ASSERT_TRUE(terminal);
    QTest::keyClick(terminal->view()->inputBox(), Qt::Key_F1);
    EXPECT_EQ(shownPage(), QStringLiteral("terminal.html"));
    // Once a command is typed, F1 goes to its anchor with the name in capitals, so "pv" gives
    // cmd-PV.
    QTest::keyClicks(terminal->view()->inputBox(), "pv");
    QTest::keyClick(terminal->view()->inputBox(), Qt::Key_F1);
    EXPECT_EQ(shownPage(), QStringLiteral("terminal.html#cmd-PV"));
    app->helpWindow()->hide();
    // After hiding, Help Topics on the terminal frame shows the same command page again.
    terminal->action(QStringLiteral("Help Topics"))->trigger();
    EXPECT_EQ(shownPage(), QStringLiteral("terminal.html#cmd-PV"));
    // The terminal frame is deleted here, before the app ends.
    delete terminal;

    EXPECT_TRUE(shell.opened.empty()); // no web browser needed
}

TEST_F(HelpWindow, ContentsSearchBackForwardAndOpenInBrowser)
{
    CHelpWindow help(shell, ManualFolder());
    help.show();
    // Topics are given as numbers, and this one opens the index page. Back is disabled because
    // nothing has been shown before it.
    help.showTopic(100);
    EXPECT_EQ(help.currentPage(), QStringLiteral("index.html"));
    EXPECT_FALSE(help.action(QStringLiteral("Back"))->isEnabled());

    // Contents: every page with its headings; a heading opens its place.
    QTreeWidget* contents = help.contents();
    ASSERT_GE(contents->topLevelItemCount(), 10);
    EXPECT_EQ(contents->topLevelItem(0)->text(0), QStringLiteral("Corvane for Pellion.net"));
    QTreeWidgetItem* terminal = contents->findItems(QStringLiteral("Terminal emulator"), Qt::MatchExactly).value(0);
    ASSERT_TRUE(terminal);
    QTreeWidgetItem* keywords = nullptr;
    for (int i = 0; i < terminal->childCount(); ++i)
        if (terminal->child(i)->text(0) == QStringLiteral("Keywords"))
            keywords = terminal->child(i);
    ASSERT_TRUE(keywords);
    // Activating a heading opens its page at the heading's anchor.
    emit contents->itemActivated(keywords, 0);
    EXPECT_EQ(help.currentPage(), QStringLiteral("terminal.html#keywords"));

    // Search: the pages that hold the words, the first shown with the word marked.
    QTest::keyClicks(help.searchField(), "waitfor");
    // Return runs the search. The results list the pages, and the first page is shown with the
    // word selected.
    QTest::keyClick(help.searchField(), Qt::Key_Return);
    ASSERT_GE(help.searchResults()->count(), 1);
    EXPECT_TRUE(help.searchResults()->item(0)->text().startsWith(QStringLiteral("Terminal emulator")))
        << help.searchResults()->item(0)->text().toStdString();
    EXPECT_TRUE(help.currentPage().startsWith(QStringLiteral("terminal.html")));
    const QTextCursor first = help.browser()->textCursor();
    EXPECT_EQ(first.selectedText().toLower(), QStringLiteral("waitfor"));
    QTest::keyClick(help.searchField(), Qt::Key_Return); // again: the next place
    EXPECT_GT(help.browser()->textCursor().position(), first.position());
    // A word found nowhere makes search() return false, empties the results and says so in the
    // status bar.
    EXPECT_FALSE(help.search(QStringLiteral("zyxwvut")));
    EXPECT_EQ(help.searchResults()->count(), 0);
    EXPECT_EQ(help.statusBar()->currentMessage(), QStringLiteral("No page of the manual holds \"zyxwvut\"."));

    // Back and Forward walk the pages shown.
    help.showTopic(900);
    EXPECT_EQ(help.currentPage(), QStringLiteral("carddb.html"));
    ASSERT_TRUE(contents->currentItem()); // the contents follow the page shown
    EXPECT_EQ(contents->currentItem()->text(0), QStringLiteral("Card databases"));
    // Back returns to the terminal page the search showed, and Forward goes to the card database
    // page again.
    help.action(QStringLiteral("Back"))->trigger();
    EXPECT_TRUE(help.currentPage().startsWith(QStringLiteral("terminal.html"))) << help.currentPage().toStdString();
    help.action(QStringLiteral("Forward"))->trigger();
    EXPECT_EQ(help.currentPage(), QStringLiteral("carddb.html"));

    // Open in Browser hands the local file URL of the page shown to the shell, which records it.
    help.action(QStringLiteral("Open in Browser"))->trigger();
    ASSERT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(QUrl(QString::fromStdString(shell.opened[0])).toLocalFile(), ManualFolder() + "/carddb.html");
}

// Alt and one letter reach one control: the toolbar's commands, the tabs and
// the search button.
TEST_F(HelpWindow, EachMarkedLetterLeadsToOneControl)
{
    // Gathers the captions of the toolbar commands, the tabs and the push buttons.
    CHelpWindow help(shell, ManualFolder());
    QStringList texts;
    for (QToolBar* bar : help.findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            texts << a->text();
    for (QTabWidget* tabs : help.findChildren<QTabWidget*>())
        for (int i = 0; i < tabs->count(); ++i)
            texts << tabs->tabText(i);
    for (QPushButton* button : help.findChildren<QPushButton*>())
        texts << button->text();
    QMap<QChar, QStringList> byLetter;
    for (const QString& text : texts) {
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        // The letter after "&" marks a caption, upper-cased. An "&" at the very end marks nothing.
        if (at >= 0 && at + 1 < text.size())
            byLetter[text[at + 1].toUpper()] << text;
    }
    EXPECT_GE(byLetter.size(), 7);
    // At least seven letters are marked, and each belongs to just one caption.
    for (auto it = byLetter.cbegin(); it != byLetter.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1) << it.value().join(QStringLiteral(", ")).toStdString();
}

// Every toolbar button shows the program's own picture, whatever the desktop's
// icon theme holds (the style's stand-in is what a missing resource gives).
TEST_F(HelpWindow, EveryToolbarShowsTheProgramsOwnIcons)
{
    ASSERT_TRUE(start());
    CHelpWindow help(shell, ManualFolder());
    // Both the main frame and the help window.
    for (QWidget* window : std::initializer_list<QWidget*>{app->frames().front(), &help}) {
        for (QToolBar* bar : window->findChildren<QToolBar*>()) {
            for (QAction* a : bar->actions()) {
                if (a->isSeparator())
                    continue;
                const QImage image = a->icon().pixmap(16, 16).toImage();
                EXPECT_FALSE(image.isNull()) << a->objectName().toStdString();
                bool stand_in = false;
                // Compares the icon with every standard pixmap of the style from
                // SP_TitleBarMenuButton to SP_RestoreDefaultsButton. The loop stops at the first
                // match.
                for (int p = QStyle::SP_TitleBarMenuButton; p <= int(QStyle::SP_RestoreDefaultsButton) && !stand_in; ++p)
                    stand_in = image == QApplication::style()
                                            ->standardIcon(static_cast<QStyle::StandardPixmap>(p))
                                            .pixmap(16, 16)
                                            .toImage();
                EXPECT_FALSE(stand_in) << a->objectName().toStdString() << " shows the style's stand-in";
            }
        }
    }
}

TEST_F(HelpWindow, ReopensAtTheSizeAndPlaceItHadWhenTheProgramEnded)
{
    ASSERT_TRUE(start());
    app->showHelpTopic(corvane::helptopic::Default);
    const QRect workspace = Workspace(app->helpWindow());
    // The kept rectangle lies wholly inside the workspace, 30 and 40 pixels in from the top left.
    const QRect kept(workspace.topLeft() + QPoint(30, 40), workspace.size() - QSize(90, 110));
    app->helpWindow()->setGeometry(kept);
    // Resetting the app ends the program, which stores the geometry. The new start must restore it
    // exactly.
    app.reset();
    ASSERT_TRUE(start());
    app->showHelpTopic(corvane::helptopic::Default);
    EXPECT_EQ(app->helpWindow()->geometry(), kept);
}

TEST_F(HelpWindow, AMissingPageOrManualIsSaidInTheWindow)
{
    CHelpWindow help(shell, ManualFolder());
    // A missing page is reported in the browser, with its file name.
    help.showPage(QStringLiteral("no-such-page.html"));
    EXPECT_TRUE(help.browser()->toPlainText().startsWith(QStringLiteral("Page not found")));
    EXPECT_TRUE(help.browser()->toPlainText().contains(QStringLiteral("no-such-page.html")));

    // A folder that does not exist gives a single contents entry. A topic shown there still names
    // the page it leads to.
    CHelpWindow none(shell, dir.filePath(QStringLiteral("nowhere")));
    ASSERT_EQ(none.contents()->topLevelItemCount(), 1);
    EXPECT_TRUE(none.contents()->topLevelItem(0)->text(0).startsWith(QStringLiteral("No manual in ")));
    none.showTopic(200);
    EXPECT_TRUE(none.browser()->toPlainText().contains(QStringLiteral("configuration-window.html")));
}

TEST(Screenshots, HelpWindow)
{
    RecordingShell shell;
    CHelpWindow help(shell, ManualFolder());
    help.showPage(QStringLiteral("terminal.html#keywords"));
    EXPECT_TRUE(SaveShown(help, "help-window"));
    // A second shot at a larger size, showing search results.
    help.resize(1600, 1000);
    help.search(QStringLiteral("retry communications"));
    EXPECT_TRUE(SaveShown(help, "help-window-1600x1000"));
}

} // namespace
} // namespace corvane::app::apptest
