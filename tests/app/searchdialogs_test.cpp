// The search dialog and the data item browser, driven offscreen.

#include "common/dataitemdialog.h"
#include "common/finddialog.h"
#include "common/searchbox.h"
#include "dictionary/dictionary.h"
#include "support/fakeinteraction.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <vector>

namespace corvane::app {
namespace {

using testing::FakeInteraction;

// Records every notification with the request the dialog held at that moment.
class RecordingOwner : public CFindDialog::Owner {
public:
    struct Call {
        SearchMode mode;
        SearchRequest request;
    };
    std::vector<Call> calls;
    void searchRequested(CFindDialog& dialog, SearchMode mode) override { calls.push_back({mode, dialog.request()}); }
};

// Sends a single Return key press straight to the box's line edit, so keyboard focus does not
// matter. No release event follows. With autoRepeat set, the event looks like a held-down key.
void PressEnter(CSearchBox& box, bool autoRepeat = false)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(box.lineEdit(), &press);
}

// Selects all the text and then types over it, so each keystroke goes through the line edit's own
// signals as a user's would. Typing an empty string would leave the selection in place, so for
// empty text a Delete removes it instead.
void TypeOver(CSearchBox& box, const QString& text)
{
    box.lineEdit()->selectAll();
    if (text.isEmpty())
        QTest::keyClick(box.lineEdit(), Qt::Key_Delete);
    else
        QTest::keyClicks(box.lineEdit(), text);
}

// Lists the combo box's entries in index order, index 0 first, so a whole history can be compared
// at once.
QStringList Items(const QComboBox& box)
{
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

// Sixteen texts go through a history that keeps fifteen, so the first one, "text 1", must drop off
// the end.
TEST(FindDialog, EnterKeepsFifteenEntriesMostRecentFirstAndPressesNoButton)
{
    QWidget window;
    RecordingOwner owner;
    CFindDialog dialog(owner, &window);
    dialog.show();
    CSearchBox& box = *dialog.searchBox();
    // Each round types a new text and presses Enter, and that text must become the current entry
    // at index 0.
    for (int i = 1; i <= 16; ++i) {
        TypeOver(box, QStringLiteral("text %1").arg(i));
        PressEnter(box);
        EXPECT_EQ(box.currentText(), QStringLiteral("text %1").arg(i));
        EXPECT_EQ(box.currentIndex(), 0);
    }
    const QStringList items = Items(box);
    // After 16 rounds the list runs from "text 16" down to "text 2", which is 15 entries.
    ASSERT_EQ(items.size(), 15);
    EXPECT_EQ(items.front(), QStringLiteral("text 16"));
    EXPECT_EQ(items.back(), QStringLiteral("text 2"));

    // An auto-repeated Enter adds nothing; no Enter reached a button.
    TypeOver(box, QStringLiteral("held"));
    // An auto-repeated Enter on the new text "held" must leave the history exactly as it was.
    PressEnter(box, true);
    EXPECT_EQ(Items(box), items);
    // Lets the queued Created notification arrive. If any Enter had clicked a default button, some
    // other mode would be recorded, or the dialog could have closed.
    QCoreApplication::processEvents();
    for (const auto& call : owner.calls)
        EXPECT_EQ(call.mode, SearchMode::Created);
    EXPECT_TRUE(dialog.isVisible());
}

TEST(FindDialog, ButtonsFollowTheTextAndTellTheOwnerTheMode)
{
    QWidget window;
    RecordingOwner owner;
    CFindDialog dialog(owner, &window);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Search for Text"));
    EXPECT_FALSE(dialog.isModal());
    // Created is posted through the event loop, so nothing is recorded until events are processed.
    EXPECT_TRUE(owner.calls.empty()); // Created comes through the event loop
    QCoreApplication::processEvents();
    ASSERT_EQ(owner.calls.size(), 1u);
    EXPECT_EQ(owner.calls[0].mode, SearchMode::Created);

    QPushButton* find = dialog.findButton();
    QPushButton* next = dialog.findNextButton();
    // With no text both buttons are off. Typing enables only Find, and Find Next waits for a first
    // Find.
    EXPECT_FALSE(find->isEnabled());
    EXPECT_FALSE(next->isEnabled());
    TypeOver(*dialog.searchBox(), QStringLiteral("Meter"));
    EXPECT_TRUE(find->isEnabled());
    EXPECT_FALSE(next->isEnabled());

    // Both options are set before the click, so the request recorded at that click must carry
    // them.
    dialog.ignoreCaseBox()->setChecked(true);
    dialog.backwardButton()->setChecked(true);
    find->click();
    EXPECT_TRUE(next->isEnabled());
    ASSERT_EQ(owner.calls.size(), 2u);
    EXPECT_EQ(owner.calls[1].mode, SearchMode::Find);
    EXPECT_EQ(owner.calls[1].request.text(), "Meter");
    // upperText holds the text in capitals for matching without case, so "Meter" gives "METER".
    EXPECT_EQ(owner.calls[1].request.upperText(), "METER");
    EXPECT_TRUE(owner.calls[1].request.ignoreCase());
    EXPECT_EQ(dialog.direction(), SearchDirection::Backward);
    // With ignore case on, Match finds "meter" inside the lower-case line.
    EXPECT_TRUE(dialog.Match("wild stream meter"));

    // Find Next is recorded as FindNext. After From Cursor is checked, the same Find button is
    // recorded as FindFromCursor, giving calls 2 and 3.
    next->click();
    dialog.fromCursorBox()->setChecked(true);
    find->click();
    ASSERT_EQ(owner.calls.size(), 4u);
    EXPECT_EQ(owner.calls[2].mode, SearchMode::FindNext);
    EXPECT_EQ(owner.calls[3].mode, SearchMode::FindFromCursor);
    EXPECT_TRUE(owner.calls[3].request.fromCursor());

    // Editing the text asks for a new Find; emptying it disables both.
    TypeOver(*dialog.searchBox(), QStringLiteral("Batch"));
    EXPECT_TRUE(find->isEnabled());
    EXPECT_FALSE(next->isEnabled());
    TypeOver(*dialog.searchBox(), QString());
    EXPECT_FALSE(find->isEnabled());
    EXPECT_FALSE(next->isEnabled());

    // The dialog is shown first, so that the Close button has a visible window to hide.
    dialog.show();
    dialog.closeButton()->click();
    EXPECT_FALSE(dialog.isVisible());
}

TEST(FindDialog, AnOwnerWithoutCursorAndBackwardDisablesThem)
{
    QWidget window;
    RecordingOwner owner;
    // When the owner supports neither option, both controls are disabled and Forward is checked.
    CFindDialog dialog(owner, &window, {.fromCursor = false, .backward = false});
    EXPECT_FALSE(dialog.fromCursorBox()->isEnabled());
    EXPECT_FALSE(dialog.backwardButton()->isEnabled());
    EXPECT_TRUE(dialog.forwardButton()->isChecked());
    TypeOver(*dialog.searchBox(), QStringLiteral("x"));
    dialog.findButton()->click();
    ASSERT_FALSE(owner.calls.empty());
    EXPECT_EQ(owner.calls.back().mode, SearchMode::Find);
    // The request still states Forward, because the disabled Backward button cannot be chosen.
    EXPECT_EQ(owner.calls.back().request.direction(), SearchDirection::Forward);
}

// Returns the text of the tree's current item, or an empty string when there is none.
QString Current(const CDataItemDialog& dialog)
{
    const QTreeWidgetItem* item = dialog.tree()->currentItem();
    return item ? item->text(0) : QString();
}

TEST(DataItemDialog, ShowsTheTreePreselectsAndFollowsTheOffsetRule)
{
    FakeInteraction ui;
    // A fixed item value with 5 ORed in, passed together with an offset of 5.
    const std::uint32_t recipeGross = 0x05130100u | 5u;
    CDataItemDialog dialog({.preselect = recipeGross, .offset = 5}, ui);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select Data Item"));
    QTreeWidget* tree = dialog.tree();
    // The tree holds 22 categories at the top level, and the first and last are checked by name.
    ASSERT_EQ(tree->topLevelItemCount(), 22);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("System Run Data"));
    EXPECT_EQ(tree->topLevelItem(21)->text(0), QStringLiteral("Communications Configuration"));

    EXPECT_EQ(Current(dialog), QStringLiteral("Recipe Gross Non-resettable Volume"));
    EXPECT_TRUE(tree->currentItem()->isSelected());
    // This item takes an offset from 1 to 12, so the field is enabled and shows the preselected 5.
    EXPECT_EQ(dialog.offsetLabel()->text(), QStringLiteral("Offset: (1 - 12)"));
    EXPECT_TRUE(dialog.offsetField()->isEnabled());
    EXPECT_EQ(dialog.offsetField()->text(), QStringLiteral("5"));
    // isVisibleTo checks against the dialog itself, so the answer does not depend on whether the
    // dialog is shown. With the default arm count the arm field stays hidden.
    EXPECT_FALSE(dialog.armField()->isVisibleTo(&dialog));

    // Moving to a single item that uses no offset disables the field and resets it to "0".
    tree->setCurrentItem(tree->topLevelItem(0)->child(0)); // Checking Entries: single
    EXPECT_EQ(dialog.offsetLabel()->text(), QStringLiteral("No Offset Used"));
    EXPECT_FALSE(dialog.offsetField()->isEnabled());
    EXPECT_EQ(dialog.offsetField()->text(), QStringLiteral("0"));
    // A category node is treated the same way as an item without an offset.
    tree->setCurrentItem(tree->topLevelItem(2)); // a category node
    EXPECT_EQ(dialog.offsetLabel()->text(), QStringLiteral("No Offset Used"));

    // No preselection: nothing selected; arms above 1 show the arm field.
    CDataItemDialog fresh({.arms = 4}, ui);
    // Without a preselection nothing is selected. With four arms, both the arm field and its label
    // appear.
    EXPECT_EQ(fresh.tree()->selectedItems().size(), 0);
    EXPECT_EQ(fresh.offsetLabel()->text(), QStringLiteral("No Offset Used"));
    EXPECT_TRUE(fresh.armField()->isVisibleTo(&fresh));
    EXPECT_TRUE(fresh.armLabel()->isVisibleTo(&fresh));
}

TEST(DataItemDialog, OkRefusesAnOffsetOutOfRangeAndReturnsTheRegisterId)
{
    FakeInteraction ui;
    const std::uint32_t batchValue = 0x040E0000u;
    CDataItemDialog dialog({.preselect = batchValue | 2u, .offset = 2}, ui);
    dialog.show();
    // 11 is outside this item's range of 0 to 10, so accept shows exactly one message and leaves
    // the dialog open.
    dialog.offsetField()->setText(QStringLiteral("11"));
    dialog.accept();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Enter an integer between 0 and 10.");
    EXPECT_TRUE(dialog.isVisible());
    // Focus returns to the offset field. When the offscreen window never becomes active, there may
    // be no focus widget at all.
    EXPECT_TRUE(dialog.offsetField()->hasFocus() || QApplication::focusWidget() == nullptr);

    dialog.offsetField()->setText(QStringLiteral("0"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The entry matches a lookup of the base value. Although the offset is 0, the register id
    // carries 1 in place of it.
    EXPECT_EQ(dialog.choice().entry, FindEntry(batchValue));
    EXPECT_EQ(dialog.choice().offset, 0);
    EXPECT_EQ(dialog.choice().registerId, batchValue | 1u); // at least 1 with instances

    // A category node returns no entry; a bad arm is refused.
    CDataItemDialog armed({.arms = 2, .arm = 3}, ui);
    armed.show();
    // Selecting a category node lets the arm check run on its own. Arm 3 exceeds the two arms, so
    // accept is refused.
    armed.tree()->setCurrentItem(armed.tree()->topLevelItem(0));
    armed.accept();
    EXPECT_EQ(ui.messages.back().text, "Enter an integer between 1 and 2.");
    armed.armField()->setText(QStringLiteral("2"));
    armed.accept();
    EXPECT_EQ(armed.result(), QDialog::Accepted);
    // A category yields no entry and register id 0, but the arm entered is still returned.
    EXPECT_EQ(armed.choice().entry, nullptr);
    EXPECT_EQ(armed.choice().registerId, 0u);
    EXPECT_EQ(armed.choice().arm, 2);
}

TEST(DataItemDialog, SearchFindsEntriesThroughTheFindDialog)
{
    FakeInteraction ui;
    // Text registers are left out of this tree. The find dialog opened by Search has From Cursor
    // and Backward disabled.
    CDataItemDialog dialog({.excludeTextRegisters = true}, ui);
    dialog.show();
    dialog.searchButton()->click();
    CFindDialog* find = dialog.findDialog();
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->isVisible());
    EXPECT_FALSE(find->fromCursorBox()->isEnabled());
    EXPECT_FALSE(find->backwardButton()->isEnabled());

    TypeOver(*find->searchBox(), QStringLiteral("meter factor"));
    find->ignoreCaseBox()->setChecked(true);
    find->findButton()->click();
    // The first match for "meter factor" without case, searching forward from the top, gets
    // selected.
    EXPECT_EQ(Current(dialog), QStringLiteral("Average Meter Factor"));
    EXPECT_TRUE(dialog.tree()->currentItem()->isSelected());
    find->findNextButton()->click();
    EXPECT_EQ(Current(dialog), QStringLiteral("Prove Meter Factor #"));

    // Find Next goes on after the node selected now; it never wraps.
    dialog.tree()->setCurrentItem(dialog.tree()->topLevelItem(12));
    ASSERT_EQ(Current(dialog), QStringLiteral("Load Arm Configuration"));
    find->findNextButton()->click();
    EXPECT_EQ(Current(dialog), QStringLiteral("311 Meter Factor 1"));
    // Clicks until the end of the tree is reached and "Text Not Found" is shown. The selection
    // stays on the last match.
    while (ui.messages.empty())
        find->findNextButton()->click();
    EXPECT_EQ(ui.messages.back().text, "Text Not Found");
    EXPECT_EQ(Current(dialog), QStringLiteral("319 Master Meter Factor"));

    // The same dialog comes back on the next "&Search...".
    find->closeButton()->click();
    dialog.searchButton()->click();
    // Search a second time reuses the same find dialog object rather than building a new one.
    EXPECT_EQ(dialog.findDialog(), find);
    EXPECT_TRUE(find->isVisible());
}

// Writes a PNG of the widget into the build directory's screenshots folder, creating the folder if
// needed. It waits until the window is exposed so the grab has content to capture.
void SaveScreenshot(QWidget& widget, const char* name)
{
    const QString folder = QStringLiteral(CORVANE_BUILD_DIR "/screenshots");
    QDir().mkpath(folder);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    ASSERT_TRUE(widget.grab().save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png")));
}

TEST(Screenshots, FindDialog)
{
    QWidget window;
    RecordingOwner owner;
    CFindDialog dialog(owner, &window);
    TypeOver(*dialog.searchBox(), QStringLiteral("Meter Factor"));
    dialog.ignoreCaseBox()->setChecked(true);
    SaveScreenshot(dialog, "finddialog");
}

TEST(Screenshots, DataItemDialog)
{
    FakeInteraction ui;
    // The offset 3 ORed into the value matches the offset passed, and two arms make the arm field
    // appear in the picture.
    CDataItemDialog dialog({.preselect = 0x05130100u | 3u, .offset = 3, .arms = 2}, ui);
    SaveScreenshot(dialog, "dataitemdialog");
}

} // namespace
} // namespace corvane::app
