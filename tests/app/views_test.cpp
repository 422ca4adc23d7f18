// The configuration window's splitter: the directory tree, the parameter list
// and how they follow each other.

#include "columncheck.h"
#include "splitterfixture.h"

#include "common/settings.h"
#include "configdoc/corvanedoc.h"
#include "device/connection.h"
#include "dictionary/dbparam.h"
#include "support/fakeinteraction.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>

#include <array>
#include <cstdlib>
#include <memory>

namespace corvane::app {
namespace {

using corvane::testing::FakeInteraction;

class ConfigViews : public SplitterFixture {
protected:
    CDirectoryTreeView& tree() { return *splitter->tree(); }

    void choose(int directory) { tree().selectDirectory(directory); }

    QStringList column(int c)
    {
        QStringList texts;
        for (int r = 0; r < list().rowCount(); ++r)
            texts << list().cellText(r, c);
        return texts;
    }
    int rowOf(int number)
    {
        for (int r = 0; r < list().rowCount(); ++r)
            if (list().model()->param(r)->codeNumber() == number)
                return r;
        return -1;
    }
    // Each row as "description | last column".
    QStringList shownRows()
    {
        QStringList rows;
        const int last = list().model()->columnCount() - 1;
        for (int r = 0; r < list().rowCount(); ++r)
            rows << list().cellText(r, 0) + " | " + list().cellText(r, last);
        return rows;
    }
    QString lastTitle()
    {
        const QAbstractItemModel& model = *list().model();
        return model.headerData(model.columnCount() - 1, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    void focus(QWidget* widget)
    {
        splitter->activateWindow();
        widget->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return widget->hasFocus(); }));
    }
};

TEST_F(ConfigViews, TreeItemsExpansionAndFirstSelection)
{
    QStringList top;
    for (int i = 0; i < tree().topLevelItemCount(); ++i)
        top << tree().topLevelItem(i)->text(0);
    EXPECT_EQ(top, (QStringList{"Configuration", "General Purpose", "Blend Control", "Blend Stream Meter",
                                "Wild Stream Meter", "Alarms", "Communications", "Recipe"}));
    QTreeWidgetItem* configuration = tree().topLevelItem(0);
    EXPECT_TRUE(configuration->isExpanded());
    ASSERT_EQ(configuration->childCount(), 4);
    EXPECT_EQ(configuration->child(3)->text(0), "Analog Inputs");
    QTreeWidgetItem* recipe = tree().topLevelItem(7);
    EXPECT_FALSE(recipe->isExpanded());
    ASSERT_EQ(recipe->childCount(), 12);
    EXPECT_EQ(recipe->child(11)->text(0), "Recipe 12");
    EXPECT_EQ(recipe->child(11)->data(0, Qt::UserRole).toInt(), 23);

    ASSERT_EQ(tree().selectedItems().size(), 1);
    EXPECT_EQ(tree().selectedItems().front()->text(0), "Pulse Outputs");
    EXPECT_EQ(doc.currentDirectory(), 1);
    EXPECT_EQ(list().rowCount(), 5);
    EXPECT_EQ(list().currentRow(), 0);

    // The folder names show whole.
    for (QTreeWidgetItemIterator it(&tree()); *it; ++it) {
        if (!(*it)->parent() || (*it)->parent()->isExpanded()) {
            const QRect text = tree().visualItemRect(*it);
            EXPECT_LE(text.left() + tree().iconSize().width() + tree().fontMetrics().horizontalAdvance((*it)->text(0)),
                      tree().viewport()->width())
                << (*it)->text(0).toStdString();
        }
    }

    // Every item carries one of the drawn images.
    for (QTreeWidgetItemIterator it(&tree()); *it; ++it)
        EXPECT_FALSE((*it)->icon(0).isNull()) << (*it)->text(0).toStdString();
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(TreeImage(i).pixmap(16, 16).size(), QSize(16, 16)) << i;
}

TEST_F(ConfigViews, WalkingTheTreeFillsTheList)
{
    const std::pair<int, int> rowsByDirectory[] = {
        {0, 0}, {1, 5}, {2, 3}, {3, 6}, {4, 5}, {5, 33}, {6, 17}, {7, 66},
        {8, 50}, {9, 39}, {10, 29}, {11, 0}, {12, 4}, {16, 4}, {23, 4},
    };
    for (auto [directory, rows] : rowsByDirectory) {
        choose(directory);
        EXPECT_EQ(doc.currentDirectory(), directory);
        EXPECT_EQ(list().rowCount(), rows) << "directory " << directory;
        EXPECT_EQ(list().currentRow(), rows ? 0 : -1) << "directory " << directory;
    }
    // A click on an item does the same as choosing it.
    QTreeWidgetItem* alarms = tree().itemOfDirectory(9);
    QTest::mouseClick(tree().viewport(), Qt::LeftButton, {}, tree().visualItemRect(alarms).center());
    EXPECT_EQ(doc.currentDirectory(), 9);
    EXPECT_EQ(list().rowCount(), 39);
}

TEST_F(ConfigViews, MeterDirectoriesRows)
{
    ASSERT_TRUE(doc.setValue(*doc.chain().find(7, 301), "12.5", 2));
    ASSERT_TRUE(doc.setValue(*doc.chain().find(8, 301), "7", 1));

    choose(7);
    EXPECT_EQ(rowOf(304), -1); // wild stream only
    const int blendK = rowOf(301);
    ASSERT_GE(blendK, 0);
    EXPECT_EQ(list().cellText(blendK, 0), "301 K Factor");
    EXPECT_EQ(list().cellText(blendK, 1), "0012.500");
    const int flowTolerance = rowOf(201);
    ASSERT_GE(flowTolerance, 0);
    EXPECT_EQ(list().cellText(flowTolerance, 1), ""); // no value yet
    EXPECT_EQ(list().cellText(flowTolerance, 2), "Blend Stream Only");
    EXPECT_FALSE(column(0).join('\n').contains('{'));

    choose(8);
    EXPECT_EQ(rowOf(201), -1); // blend stream only
    EXPECT_EQ(list().cellText(rowOf(301), 1), "0007.000");
    const int wildOnly = rowOf(304);
    ASSERT_GE(wildOnly, 0);
    EXPECT_EQ(list().cellText(wildOnly, 2), "Wild Stream Only");
    EXPECT_FALSE(column(2).contains("Blend Stream Only"));
}

TEST_F(ConfigViews, ColumnsAndTheSecurityLevelColumn)
{
    auto header = [&] { return list().detailsView()->header(); };
    auto titles = [&] {
        QStringList t;
        for (int c = 0; c < list().model()->columnCount(); ++c)
            t << list().model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return t;
    };
    EXPECT_EQ(titles(), (QStringList{"ID  Description", "Value", "Comments"}));
    EXPECT_EQ(list().detailsView()->selectionBehavior(), QAbstractItemView::SelectRows);
    // Every folder's descriptions and values show whole; the last column takes the rest.
    for (int directory : {1, 5, 7, 9, 10}) {
        choose(directory);
        EXPECT_TRUE(ColumnsShowTheirContent(*list().detailsView(), *header())) << "directory " << directory;
    }

    choose(10);
    ASSERT_TRUE(doc.setValue(*doc.chain().find(10, 705), "30", 2));
    header()->resizeSection(1, 222); // a width the person chose survives refills
    settings.setValue(settings::ViewShowSecLvl, 1);
    EXPECT_FALSE(list().showsSecurityLevel()); // only a refresh reads the setting
    splitter->refresh();
    EXPECT_EQ(titles().back(), "Sec. Lvl");
    EXPECT_GE(list().columnWidth(2), header()->fontMetrics().horizontalAdvance(QStringLiteral("Comments")));
    EXPECT_EQ(list().columnWidth(1), 222);
    const int timeout = rowOf(705);
    EXPECT_EQ(list().cellText(timeout, 3), "2");
    EXPECT_EQ(list().cellText(timeout, 1), "030");
    EXPECT_EQ(list().cellText(rowOf(706), 3), "N/A");

    settings.setValue(settings::ViewShowSecLvl, 0);
    splitter->refresh();
    EXPECT_EQ(titles().size(), 3);
}

// Columns fit what they hold, and none starts narrower than its first width.
TEST_F(ConfigViews, ColumnsNeverNarrowerThanTheirStartingWidths)
{
    settings.setValue(settings::ViewShowSecLvl, 1);
    for (int directory : {1, 12}) { // no values yet: short texts
        choose(directory);
        const std::array<int, 3> starting = {180, 180, 100};
        for (int c = 0; c < 3; ++c)
            EXPECT_GE(list().columnWidth(c), starting[static_cast<std::size_t>(c)])
                << "column " << c << " in directory " << directory;
    }
}

// A window opened with every column on fits them from its first showing on,
// whatever scroll bars come and go meanwhile.
TEST_F(ConfigViews, ColumnsFitInAWindowOpenedWithTheSecurityLevelColumn)
{
    splitter.reset();
    settings.setValue(settings::ViewShowSecLvl, 1);
    splitter = std::make_unique<CConfigSplitter>(doc, link, settings, ui);
    splitter->resize(900, 520);
    splitter->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(splitter.get()));
    for (int directory : {10, 5, 7}) {
        choose(directory);
        EXPECT_TRUE(ColumnsShowTheirContent(*list().detailsView(), *list().detailsView()->header()))
            << "directory " << directory;
    }
}

// Ctrl+F, then a code's number, part of its description or of its value: the
// matches of every directory, each with its directory. Esc empties the filter
// and gives the list its directory and the focus back.
TEST_F(ConfigViews, FilterFindsCodesAcrossDirectoriesAndEscReturns)
{
    ASSERT_TRUE(doc.setValue(*doc.chain().find(16, 2), "Bay 3"));
    ASSERT_TRUE(doc.setValue(*doc.chain().find(7, 301), "12.5"));
    settings.setValue(settings::ViewShowSecLvl, 1); // more columns than the window has room for
    choose(10);
    focus(list().detailsView());
    const struct {
        const char* typed;
        QStringList rows;
    } cases[] = {
        {"705", {"705 Comm 1 Timeout | Communications"}},
        {"K FACTOR", {"301 K Factor | Blend Stream Meter", "301 K Factor | Wild Stream Meter"}},
        {"bay", {"002 Recipe Name | Recipe 5"}},
        {"012.5", {"301 K Factor | Blend Stream Meter"}},
        {"no such code", {}},
    };
    for (const auto& c : cases) {
        QTest::keyClick(list().detailsView(), Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(list().filterBox()->hasFocus()) << c.typed;
        QTest::keyClicks(list().filterBox(), QString::fromLatin1(c.typed));
        EXPECT_EQ(shownRows(), c.rows) << c.typed;
        EXPECT_EQ(lastTitle(), "Directory");
        QHeaderView& header = *list().detailsView()->header();
        EXPECT_TRUE(ColumnsShowTheirContent(*list().detailsView(), header)) << c.typed;
        EXPECT_TRUE(ColumnShowsItsContent(*list().detailsView(), header, header.count() - 1)) << c.typed;

        QTest::keyClick(list().filterBox(), Qt::Key_Escape);
        EXPECT_EQ(list().filterBox()->text(), "");
        EXPECT_TRUE(list().detailsView()->hasFocus());
        EXPECT_EQ(list().rowCount(), 29) << c.typed; // Communications again
        EXPECT_EQ(lastTitle(), "Sec. Lvl");
        EXPECT_TRUE(ColumnsShowTheirContent(*list().detailsView(), header)) << c.typed;
    }
    // Ctrl+F from the tree selects what the box holds, so typing replaces it.
    list().filterBox()->setText(QStringLiteral("701"));
    focus(&tree());
    QTest::keyClick(&tree(), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(list().filterBox(), QStringLiteral("706"));
    EXPECT_EQ(shownRows(), QStringList{"706 Comm 1 Mode | Communications"});
}

// "Changed from a new file" lists only codes whose value or level differs
// from a new file's; choosing a directory in the tree ends any filter.
TEST_F(ConfigViews, ChangedOnlyAndChoosingADirectoryEndsTheFilter)
{
    QAction* changed = list().changedOnlyAction();
    EXPECT_EQ(changed->text().remove('&'), "Changed from a new file");
    changed->setChecked(true);
    EXPECT_EQ(list().rowCount(), 0);
    ASSERT_TRUE(doc.setValue(*doc.chain().find(10, 705), "30"));
    ASSERT_TRUE(doc.setValue(*doc.chain().find(5, 131), "0", 2)); // the level only
    ASSERT_TRUE(doc.setValue(*doc.chain().find(6, 221), "0"));    // what a new file holds
    doc.updateAllViews(); // as a read ends
    EXPECT_EQ(shownRows(), (QStringList{"131 Dynamic Display Timeout | General Purpose",
                                        "705 Comm 1 Timeout | Communications"}));
    list().filterBox()->setText(QStringLiteral("comm"));
    EXPECT_EQ(shownRows(), QStringList{"705 Comm 1 Timeout | Communications"});

    choose(6);
    EXPECT_FALSE(changed->isChecked());
    EXPECT_EQ(list().filterBox()->text(), "");
    EXPECT_EQ(list().rowCount(), 17);
    EXPECT_EQ(list().currentRow(), 0);
}

// The pane with the focus shows its selection in the highlight colour, the
// other one greyed, so that the two never look alike.
TEST_F(ConfigViews, OnlyTheFocusedPaneShowsItsSelectionActive)
{
    choose(5);
    // The colour at the right end of the selected row, as drawn.
    auto selectionColour = [](QAbstractItemView& view, QRect row) {
        return view.viewport()->grab().toImage().pixelColor(row.right() - 2, row.center().y());
    };
    auto treeColour = [&] { return selectionColour(tree(), tree().visualItemRect(tree().currentItem())); };
    auto listColour = [&] {
        QTreeView& view = *list().detailsView();
        const QModelIndex last = list().model()->index(list().currentRow(), list().model()->columnCount() - 1);
        return selectionColour(view, view.visualRect(last));
    };
    // The style may shade a fill by a step or two.
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 &&
               std::abs(a.blue() - b.blue()) <= 6;
    };
    const QColor focused = tree().palette().color(QPalette::Active, QPalette::Highlight);
    const QColor greyed = tree().palette().color(QPalette::Inactive, QPalette::Highlight);
    ASSERT_FALSE(near(focused, greyed));
    ASSERT_FALSE(near(greyed, tree().palette().color(QPalette::Active, QPalette::Base))); // still seen

    focus(&tree());
    EXPECT_TRUE(near(treeColour(), focused)) << treeColour().name().toStdString();
    EXPECT_TRUE(near(listColour(), greyed)) << listColour().name().toStdString();
    QTest::keyClick(&tree(), Qt::Key_Tab);
    EXPECT_TRUE(near(treeColour(), greyed)) << treeColour().name().toStdString();
    EXPECT_TRUE(near(listColour(), focused)) << listColour().name().toStdString();
}

TEST_F(ConfigViews, RecipeRowMemory)
{
    choose(13); // Recipe 2
    list().setCurrentRow(3);
    choose(18); // Recipe 7
    EXPECT_EQ(list().currentRow(), 3);
    EXPECT_EQ(list().model()->param(3)->directory(), 18);
    choose(9); // Alarms
    EXPECT_EQ(list().currentRow(), 0);

    // Coming from a longer directory, a row the recipe does not have falls back to 0.
    list().setCurrentRow(20);
    choose(14);
    EXPECT_EQ(list().currentRow(), 0);
}

TEST_F(ConfigViews, TabMovesBetweenPanes)
{
    splitter->activateWindow();
    tree().setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree().hasFocus(); }));
    QTest::keyClick(&tree(), Qt::Key_Tab);
    EXPECT_TRUE(list().detailsView()->hasFocus());
    QTest::keyClick(list().detailsView(), Qt::Key_Tab);
    EXPECT_TRUE(tree().hasFocus());
    QTest::keyClick(&tree(), Qt::Key_Backtab);
    EXPECT_TRUE(list().detailsView()->hasFocus());

    splitter->setListViewMode(ListViewMode::List);
    QTest::keyClick(list().iconView(), Qt::Key_Tab);
    EXPECT_TRUE(tree().hasFocus());
    QTest::keyClick(&tree(), Qt::Key_Tab);
    EXPECT_TRUE(list().iconView()->hasFocus());
}

TEST_F(ConfigViews, ViewModesShareRowsAndSelection)
{
    choose(5);
    list().setCurrentRow(4);
    const struct {
        ListViewMode mode;
        QListView::ViewMode listMode;
    } modes[] = {
        {ListViewMode::LargeIcons, QListView::IconMode},
        {ListViewMode::SmallIcons, QListView::ListMode},
        {ListViewMode::List, QListView::ListMode},
    };
    for (const auto& m : modes) {
        splitter->setListViewMode(m.mode);
        EXPECT_EQ(list().activeView(), list().iconView());
        EXPECT_EQ(list().iconView()->viewMode(), m.listMode);
        EXPECT_EQ(list().iconView()->model()->rowCount(), 33);
        EXPECT_EQ(list().iconView()->currentIndex().row(), 4);
        splitter->arrange();
        EXPECT_EQ(list().iconView()->viewMode(), m.listMode);
    }
    EXPECT_EQ(list().iconView()->flow(), QListView::TopToBottom); // list mode fills columns
    // Large icons are laid out again on their grid by arrange.
    splitter->setListViewMode(ListViewMode::LargeIcons);
    const QRect first = list().iconView()->visualRect(list().model()->index(1, 0));
    splitter->arrange();
    EXPECT_EQ(list().iconView()->visualRect(list().model()->index(1, 0)), first);

    splitter->setListViewMode(ListViewMode::Details);
    EXPECT_EQ(list().activeView(), list().detailsView());
    choose(6);
    EXPECT_EQ(list().rowCount(), 17);
}

TEST(Screenshots, ConfigSplitter)
{
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("corvane.ini")).toStdString()};
    settings.setValue(settings::ViewShowSecLvl, 1);
    FakeInteraction ui;
    CCorvaneDoc doc;
    ControllerLink& link = InstallLink(doc, settings, ui);
    for (const auto& [number, value] : {std::pair{705, "30"}, {706, "1"}, {721, "3232235777"}, {727, "1"}})
        doc.setValue(*doc.chain().find(10, number), value, 2);
    CConfigSplitter splitter(doc, link, settings, ui);
    splitter.resize(900, 520);
    splitter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splitter));
    splitter.tree()->selectDirectory(10);
    QDir().mkpath(QStringLiteral(CORVANE_BUILD_DIR "/screenshots"));
    EXPECT_TRUE(splitter.grab().save(QStringLiteral(CORVANE_BUILD_DIR "/screenshots/config-splitter.png")));
    // Codes found across directories, the tree's selection greyed while the filter box has the focus.
    splitter.activateWindow();
    splitter.list()->filterBox()->setFocus();
    splitter.list()->filterBox()->setText(QStringLiteral("timeout"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return splitter.list()->filterBox()->hasFocus(); }));
    EXPECT_TRUE(splitter.grab().save(QStringLiteral(CORVANE_BUILD_DIR "/screenshots/config-splitter-filter.png")));
    // Esc: the directory again, the list with the focus and its selection active, the tree's greyed.
    QTest::keyClick(splitter.list()->filterBox(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return splitter.list()->detailsView()->hasFocus(); }));
    EXPECT_TRUE(splitter.grab().save(QStringLiteral(CORVANE_BUILD_DIR "/screenshots/config-splitter-focus.png")));
    splitter.setListViewMode(ListViewMode::LargeIcons);
    EXPECT_TRUE(splitter.grab().save(QStringLiteral(CORVANE_BUILD_DIR "/screenshots/config-splitter-icons.png")));
}

} // namespace
} // namespace corvane::app
