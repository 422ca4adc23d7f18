// The value editors, driven from the parameter list as a person would:
// double click or Enter, fill the dialog, OK.

#include "columncheck.h"
#include "splitterfixture.h"
#include "common/help.h"
#include "configdoc/parameditdialogs.h"

#include "common/progress.h"
#include "common/settings.h"
#include "configdoc/corvanedoc.h"
#include "device/connection.h"
#include "device/readdump.h"
#include "dictionary/dbparam.h"
#include "support/fakeinteraction.h"
#include "support/simprocess.h"
#include "support/contactstate.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace corvane::app {
namespace {

using corvane::testing::FakeInteraction;
using corvane::testing::SimProcess;

// Runs `act` on the next modal editor once it is up; gives up after two
// seconds. The timer goes with `owner`, so that no wait outlives its test.
void OnEditor(QObject& owner, std::function<void(CGenParamEdit&)> act)
{
    // The wait polls rather than blocks because the Enter or double click that opens the editor
    // does not return until the modal dialog closes, so `act` has to run from a timer inside the
    // dialog's own event loop.
    auto* timer = new QTimer(&owner);
    // The counter sits behind a shared pointer because the lambda's captures are const, and the
    // count has to carry over from one timeout to the next.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
        auto* editor = qobject_cast<CGenParamEdit*>(QApplication::activeModalWidget());
        // Polling stops on the first tick that finds a modal editor, or on the 200th miss: 200
        // ticks of 10 ms each make the two seconds.
        if (!editor && ++*tries < 200)
            return;
        timer->stop();
        // deleteLater, not delete, because this code is running inside the timer's own timeout
        // signal.
        timer->deleteLater();
        // After a timeout the timer goes away without calling `act`, so a test that expected an
        // editor sees its flags still unset.
        if (editor)
            act(*editor);
    });
    // The interval is 10 ms, which gives 200 attempts in the two-second window.
    timer->start(10);
}

// A double click as the window system delivers it: press, release, double click, release.
void DoubleClick(QWidget* widget, QPoint at)
{
    // The plain press and release come before the double click, so the view sees the same sequence
    // of events a real double click produces.
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

// Clicking the box's button goes through the dialog's own accept or reject handling, so value
// checks run just as they would for a person pressing OK.
void Press(QDialog& dialog, QDialogButtonBox::StandardButton which)
{
    // The first QDialogButtonBox found is the one used; `which` must be a button that box holds.
    dialog.findChild<QDialogButtonBox*>()->button(which)->click();
}

class Editors : public SplitterFixture {
protected:
    // Reset by enterOn before each key press, so it reports only the editor opened by the latest
    // call.
    bool editorShown = false;
    // Each wait timer is a child of this object, so any timer still polling is destroyed with the
    // fixture.
    QObject waits; // owns the editor waits of one test

    // Dereferences the chain's lookup, so the directory and number must name a code that exists.
    DBParam& code(int directory, int number) { return *doc.chain().find(directory, number); }

    // Searches only the rows the list shows now, which depend on the selected directory and the
    // filter; returns -1 when the code is not among them.
    int rowOf(int number)
    {
        for (int r = 0; r < list().rowCount(); ++r)
            if (list().model()->param(r)->codeNumber() == number)
                return r;
        return -1;
    }
    // Selects a code's row and presses Enter; `act` runs inside its editor.
    void enterOn(int directory, int number, std::function<void(CGenParamEdit&)> act)
    {
        // Selecting the directory first is what puts the code's row into the list for rowOf to
        // find.
        splitter->tree()->selectDirectory(directory);
        const int row = rowOf(number);
        // A failed ASSERT only returns from enterOn, so no wait is armed and no key is pressed.
        ASSERT_GE(row, 0);
        list().setCurrentRow(row);
        editorShown = false;
        // The wait is armed before the key press because the key press blocks until the editor
        // closes.
        OnEditor(waits, [this, act](CGenParamEdit& e) {
            editorShown = true;
            act(e);
        });
        // Enter on the details view opens the editor for the current row.
        QTest::keyClick(list().detailsView(), Qt::Key_Return);
    }
    // Column 1 holds the value as the list displays it, which can differ from the document's
    // stored text.
    QString value(int number) { return list().cellText(rowOf(number), 1); }
    // The fake interaction records each message instead of showing a box, so a test can compare
    // the exact texts that were shown.
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const auto& m : ui.messages)
            texts << QString::fromStdString(m.text);
        return texts;
    }
};

TEST_F(Editors, GeneralEditorControlsAndAValidValue)
{
    // Starting at level 1 means that picking index 2 later can be seen to change the level.
    doc.setValue(code(10, 705), "10", 1);
    int helpTopic = 0;
    // The handler records the help topic; it captures a local by reference, so it is cleared again
    // before the test ends.
    SetEditorHelpHandler([&](QWidget*, int topic) { helpTopic = topic; });
    enterOn(10, 705, [&](CGenParamEdit& e) {
        EXPECT_EQ(e.kind(), EditorKind::General);
        EXPECT_EQ(e.windowTitle(), "Corvane Parameter Edit");
        QStringList labels;
        for (const QLabel* l : e.findChildren<QLabel*>())
            labels << l->text();
        for (const char* text : {"Select Security Level", "Enter New Value:", "Valid Range:", "Current Value:"})
            EXPECT_TRUE(labels.contains(text)) << text;
        EXPECT_EQ(e.descriptionLabel()->text(), "705 Comm 1 Timeout");
        // The stored "10" is shown as "010" in this field.
        EXPECT_EQ(e.currentValueField()->text(), "010");
        EXPECT_EQ(e.hintLabel()->text(), "(0 - 999)");
        EXPECT_FALSE(e.helpTextLabel()->text().isEmpty());
        QStringList levels;
        for (int i = 0; i < e.levelCombo()->count(); ++i)
            levels << e.levelCombo()->itemText(i);
        EXPECT_EQ(levels, (QStringList{"Level 1", "Level 2", "Level 3"}));
        EXPECT_EQ(e.levelCombo()->currentIndex(), 0);
        EXPECT_TRUE(e.levelCombo()->isEnabled());
        Press(e, QDialogButtonBox::Help);
        EXPECT_EQ(helpTopic, code(10, 705).HelpContextId());

        e.newValueField()->setText("30");
        // Index 2 is the third entry, "Level 3"; the securityLevel check after the dialog closes
        // expects 3.
        e.levelCombo()->setCurrentIndex(2);
        Press(e, QDialogButtonBox::Ok);
    });
    SetEditorHelpHandler(nullptr);
    EXPECT_TRUE(editorShown);
    EXPECT_EQ(value(705), "030");
    EXPECT_EQ(doc.securityLevel(code(10, 705)), 3);
    EXPECT_TRUE(doc.isModified());
    // A valid value stores without showing any message.
    EXPECT_TRUE(ui.messages.empty());
}

// The level box opens on the code's level; without one it says so instead
// of standing blank.
TEST_F(Editors, TheLevelBoxOpensOnTheCodesLevel)
{
    doc.setValue(code(10, 711), "10", 2);
    doc.setValue(code(10, 717), "10"); // a code with a level, none stored
    const struct {
        int directory, number;
        QString shown;
        bool enabled;
    } cases[] = {
        {10, 711, "Level 2", true},
        {10, 717, "Not set", true},
        {5, 194, "N/A", false}, // a code without a level
    };
    // Each case is closed with Cancel, so no case changes what the next one sees.
    for (const auto& c : cases) {
        QString shown;
        bool enabled = false;
        enterOn(c.directory, c.number, [&](CGenParamEdit& e) {
            QComboBox& box = *e.levelCombo();
            // A current index of -1 means no entry is selected; the box then shows its
            // placeholder, which is where "Not set" and "N/A" come from.
            shown = box.currentIndex() >= 0 ? box.currentText() : box.placeholderText();
            enabled = box.isEnabled();
            Press(e, QDialogButtonBox::Cancel);
        });
        EXPECT_EQ(shown, c.shown) << c.number;
        EXPECT_EQ(enabled, c.enabled) << c.number;
    }
}

// After an edit the row's new value shows whole, however long it is.
TEST_F(Editors, AnEditedValueShowsWhole)
{
    const struct {
        int directory, number;
        std::function<void(CGenParamEdit&)> fill;
    } edits[] = {
        {2, 201, [](CGenParamEdit& e) { static_cast<CListParamEdit&>(e).optionList()->setCurrentRow(3); }},
        {5, 121, [](CGenParamEdit& e) { e.newValueField()->setText(QString(21, QLatin1Char('W'))); }},
        {5, 131, [](CGenParamEdit& e) { e.newValueField()->setText("12"); }},
    };
    // Every edit is checked on its own, so a failure names the code that broke the column widths.
    for (const auto& edit : edits) {
        // The static_cast in the first entry relies on code 2/201 opening a list editor, as
        // ListEditorOffersNumberedOptions checks.
        enterOn(edit.directory, edit.number, [&](CGenParamEdit& e) {
            edit.fill(e);
            Press(e, QDialogButtonBox::Ok);
        });
        EXPECT_FALSE(value(edit.number).isEmpty()) << edit.number;
        EXPECT_TRUE(ColumnsShowTheirContent(*list().detailsView(), *list().detailsView()->header())) << edit.number;
    }
}

// Enter on a filtered row edits that code, in its own directory, and the row
// shows the new value; "Changed from a new file" then lists the codes edited.
TEST_F(Editors, EditingAFoundCodeChangesThatCode)
{
    // Directory 5 is selected, yet the filter finds code 711 from directory 10.
    splitter->tree()->selectDirectory(5);
    list().filterBox()->setText(QStringLiteral("timeout"));
    const int row = rowOf(711);
    ASSERT_GE(row, 0);
    // The last column names the directory a found row belongs to.
    const int last = list().model()->columnCount() - 1;
    EXPECT_EQ(list().cellText(row, last), "Communications");
    list().setCurrentRow(row);
    QString edited;
    OnEditor(waits, [&](CGenParamEdit& e) {
        edited = e.descriptionLabel()->text();
        e.newValueField()->setText("45");
        Press(e, QDialogButtonBox::Ok);
    });
    QTest::keyClick(list().detailsView(), Qt::Key_Return);
    EXPECT_EQ(edited, "711 Comm 2 Timeout");
    EXPECT_EQ(doc.valueText(code(10, 711)), "045");
    EXPECT_EQ(value(711), "045");
    // 705 also contains "timeout"; it staying empty shows the edit went to the selected row's
    // code.
    EXPECT_FALSE(code(10, 705).hasValue());
    EXPECT_EQ(doc.currentDirectory(), 5); // the list still shows the matches
    EXPECT_EQ(list().filterBox()->text(), "timeout");

    // enterOn selects directory 9, which replaces the filtered list, so 611's row is found there.
    enterOn(9, 611, [](CGenParamEdit& e) {
        static_cast<CAlarmParamEdit&>(e).checkBox(3)->setChecked(true);
        Press(e, QDialogButtonBox::Ok);
    });
    // With only changed codes shown, the list holds exactly the two edited codes, 611 before 711,
    // each with its own directory.
    list().changedOnlyAction()->setChecked(true);
    QStringList rows;
    for (int r = 0; r < list().rowCount(); ++r)
        rows << list().cellText(r, 0) + " | " + list().cellText(r, list().model()->columnCount() - 1);
    EXPECT_EQ(rows, (QStringList{"611 Communications Alarm | Alarms", "711 Comm 2 Timeout | Communications"}));
}

// The first value is refused and the dialog stays open; the second is accepted and closes it.
TEST_F(Editors, RefusedValueKeepsTheDialogOpen)
{
    bool stillOpen = false;
    enterOn(5, 131, [&](CGenParamEdit& e) { // uint8, 0..99
        e.newValueField()->setText("100");
        Press(e, QDialogButtonBox::Ok);
        // Read right after OK: a refused value must leave the dialog visible.
        stillOpen = e.isVisible();
        e.newValueField()->setText("12.7");
        Press(e, QDialogButtonBox::Ok);
    });
    EXPECT_TRUE(stillOpen);
    // One message only, because "12.7" was accepted without a message and shown as "12".
    EXPECT_EQ(shownTexts(), QStringList{"Enter a number between 0 and 99."});
    EXPECT_EQ(value(131), "12");
}

// A number with anything else in its field is no number: the dialog stays
// open with the range, nothing is stored, and nothing is sent.
TEST_F(Editors, NumericEditorRefusesTextThatIsNotWhollyANumber)
{
    doc.setValue(code(5, 131), "7");
    QStringList openAfter;
    enterOn(5, 131, [&](CGenParamEdit& e) { // uint8, 0..99
        // The empty string is refused too, so OK with a blank field never clears the value.
        for (const char* typed : {"12abc", "1,5", "12O5.5", ""}) {
            e.newValueField()->setText(QString::fromLatin1(typed));
            Press(e, QDialogButtonBox::Ok);
            if (e.isVisible())
                openAfter << typed;
        }
        // None of the four inputs was accepted, so the dialog is still open and Cancel closes it.
        Press(e, QDialogButtonBox::Cancel);
    });
    EXPECT_EQ(openAfter, (QStringList{"12abc", "1,5", "12O5.5", ""}));
    EXPECT_EQ(shownTexts(), QStringList(4, "Enter a number between 0 and 99."));
    // The stored "7" is still shown as "07", and the document is unmodified.
    EXPECT_EQ(value(131), "07");
    EXPECT_FALSE(doc.isModified());
}

// The text editor stores what the core's check converted; a character the
// code page lacks is refused by name, not stored as "?".
TEST_F(Editors, TextOutsideTheCodePageIsRefusedByName)
{
    // The first text is refused by name; the second is accepted, converted and stored.
    bool stillOpen = false;
    enterOn(5, 121, [&](CGenParamEdit& e) {
        e.newValueField()->setText(QString::fromUtf8("Espa\u00f1a"));
        Press(e, QDialogButtonBox::Ok);
        stillOpen = e.isVisible();
        e.newValueField()->setText(QString::fromUtf8("Z\u00fcrich"));
        Press(e, QDialogButtonBox::Ok);
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(shownTexts(), QStringList{QString::fromUtf8("The character \"\u00f1\" (U+00F1) is not in code page 852, "
                                                          "the code page of the character set for text program codes; "
                                                          "the text was not stored.")});
    // Only the first six bytes are compared: the converted bytes, not a "?".
    EXPECT_EQ(doc.valueText(code(5, 121)).substr(0, 6), "Z\x81rich");
    // Trimmed because the displayed value may carry trailing spaces after the text.
    EXPECT_EQ(value(121).trimmed(), QString::fromUtf8("Z\u00fcrich"));
}

// A control character would break the frame that carries the value: the
// dialog names it and stays open, and the code keeps its value.
TEST_F(Editors, TextWithAControlCharacterIsRefusedByName)
{
    doc.setValue(code(5, 122), "Ready");
    bool stillOpen = false;
    enterOn(5, 122, [&](CGenParamEdit& e) {
        // The tab is the only control character here, and the message names it with its hex code.
        e.newValueField()->setText(QStringLiteral("OK\t*01XC SY 111 3"));
        Press(e, QDialogButtonBox::Ok);
        stillOpen = e.isVisible();
        Press(e, QDialogButtonBox::Cancel);
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(shownTexts(), QStringList{"The value of 122 Ready Message holds the control character TAB (0x09), "
                                        "which the controller cannot take; the text was not stored."});
    // Cancel after the refusal leaves the earlier "Ready" in place.
    EXPECT_EQ(value(122).trimmed(), "Ready");
    EXPECT_FALSE(doc.isModified());
}

TEST_F(Editors, CancelChangesNothing)
{
    enterOn(10, 705, [&](CGenParamEdit& e) {
        e.newValueField()->setText("30");
        Press(e, QDialogButtonBox::Cancel);
    });
    EXPECT_TRUE(editorShown);
    // Text typed and then cancelled leaves the code with no value and the row blank.
    EXPECT_FALSE(code(10, 705).hasValue());
    EXPECT_EQ(value(705), "");
    EXPECT_FALSE(doc.isModified());
}

TEST_F(Editors, ListEditorOffersNumberedOptions)
{
    enterOn(2, 201, [&](CGenParamEdit& e) {
        auto& list = static_cast<CListParamEdit&>(e);
        ASSERT_EQ(e.kind(), EditorKind::List);
        // A list editor has no free-text field; the value comes from the option list.
        EXPECT_EQ(e.newValueField(), nullptr);
        // Ten options, each beginning with its two-digit number, "00 " through "09 ".
        ASSERT_EQ(list.optionList()->count(), 10);
        EXPECT_TRUE(list.optionList()->item(0)->text().startsWith("00 "));
        EXPECT_TRUE(list.optionList()->item(9)->text().startsWith("09 "));
        EXPECT_EQ(list.optionList()->currentRow(), 0); // the stored 0
        Press(e, QDialogButtonBox::Ok);
    });
    // OK without changing anything stores the preselected option, and the row shows it as number
    // plus label.
    EXPECT_EQ(value(201).left(3), "00 ");

    QString fourth;
    enterOn(2, 201, [&](CGenParamEdit& e) {
        auto& list = static_cast<CListParamEdit&>(e);
        list.optionList()->setCurrentRow(3);
        // mid(3) drops the "03 " prefix and keeps the option's label.
        fourth = list.optionList()->item(3)->text().mid(3);
        Press(e, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(value(201), "03 " + fourth);
    // The document keeps only the number, while the row shows "03 " plus the label.
    EXPECT_EQ(doc.valueText(code(2, 201)), "03");
}

TEST_F(Editors, IPEditorTakesFourOctets)
{
    doc.setValue(code(10, 721), "3232235777"); // 192.168.1.1
    enterOn(10, 721, [&](CGenParamEdit& e) {
        auto& ip = static_cast<CIPParamEdit&>(e);
        ASSERT_EQ(e.kind(), EditorKind::IPAddress);
        // The current value field shows the stored integer; the four spin boxes show its octets.
        EXPECT_EQ(e.currentValueField()->text(), "3232235777");
        EXPECT_EQ(ip.address(), 0xC0A80101u);
        EXPECT_EQ(ip.octet(0)->value(), 192);
        ip.octet(0)->setValue(127);
        ip.octet(1)->setValue(0);
        ip.octet(2)->setValue(0);
        ip.octet(3)->setValue(1);
        Press(e, QDialogButtonBox::Ok);
    });
    // The octets 127, 0, 0, 1 give 127 × 16777216 + 1 = 2130706433.
    EXPECT_EQ(value(721), "2130706433");
}

TEST_F(Editors, AlarmEditorCheckBoxesAreTheBits)
{
    // 5 sets bits 0 and 2, which is why boxes 0 and 2 start ticked.
    doc.setValue(code(9, 611), "5");
    enterOn(9, 611, [&](CGenParamEdit& e) {
        auto& alarm = static_cast<CAlarmParamEdit&>(e);
        ASSERT_EQ(e.kind(), EditorKind::Alarm);
        const std::array<bool, 4> ticked = {true, false, true, false};
        const char* texts[] = {"Allow clearing without passcode entry", "Energize Alarm Relay 1",
                               "Energize  Alarm Relay 2", "Stop Flow"};
        for (int bit = 0; bit < 4; ++bit) {
            EXPECT_EQ(alarm.checkBox(bit)->text(), texts[bit]);
            EXPECT_EQ(alarm.checkBox(bit)->isChecked(), ticked[static_cast<std::size_t>(bit)]) << bit;
            // Afterwards only box 3 is ticked, so the value becomes 8, shown as "008".
            alarm.checkBox(bit)->setChecked(bit == 3);
        }
        Press(e, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(value(611), "008");
}

TEST_F(Editors, ReadOnlyCodeOpensNoEditor)
{
    splitter->tree()->selectDirectory(5);
    const int row = rowOf(101);
    ASSERT_GE(row, 0);
    bool opened = false;
    // The wait stays armed here; any editor that opens is rejected, so the test cannot hang.
    OnEditor(waits, [&](CGenParamEdit& e) {
        opened = true;
        e.reject();
    });
    QTreeView* view = list().detailsView();
    const QRect cell = view->visualRect(list().model()->index(row, 0));
    // The click lands in the middle of the code's first cell, as a person would double click it.
    DoubleClick(view->viewport(), cell.center());
    // The short wait lets the event loop run, so an editor that opened by mistake would be seen
    // before the checks.
    QTest::qWait(50);
    EXPECT_FALSE(opened);
    EXPECT_EQ(shownTexts(), QStringList{"You can only read this program code.\nUse the SD command in Terminal "
                                        "Emulator to set time/date."});
    EXPECT_FALSE(code(5, 101).hasValue());
    EXPECT_FALSE(doc.isModified());
}

TEST_F(Editors, DoubleClickEditsAndCodesWithoutLevelDisableTheCombo)
{
    splitter->tree()->selectDirectory(5);
    const int row = rowOf(194);
    ASSERT_GE(row, 0);
    bool comboEnabled = true;
    OnEditor(waits, [&](CGenParamEdit& e) {
        comboEnabled = e.levelCombo()->isEnabled();
        e.newValueField()->setText("2");
        Press(e, QDialogButtonBox::Ok);
    });
    QTreeView* view = list().detailsView();
    // scrollTo makes sure the row is on screen, so visualRect gives a point inside the viewport.
    view->scrollTo(list().model()->index(row, 1));
    DoubleClick(view->viewport(), view->visualRect(list().model()->index(row, 1)).center());
    // Code 194 has no level, so the combo stays disabled, while the value still saves.
    EXPECT_FALSE(comboEnabled);
    EXPECT_EQ(value(194), "2");
}

TEST_F(Editors, TextCodesUseTheCharacterSetFont)
{
    // The text character set setting is changed first, and refresh re-applies it to the list
    // before the editor opens.
    settings.setValue(settings::ViewTextCharSet, 1);
    doc.setValue(code(5, 112), "\x80\xa0"); // "Аа" in DOS 866
    splitter->refresh();
    enterOn(5, 112, [&](CGenParamEdit& e) {
        EXPECT_EQ(e.currentValueField()->font().family(), "HVD 866 Bold (DOS Cyrillic)");
        EXPECT_EQ(e.newValueField()->font().family(), "HVD 866 Bold (DOS Cyrillic)");
        EXPECT_EQ(e.currentValueField()->text(), QString::fromUtf8("Аа "));
        e.newValueField()->setText(QString::fromUtf8("Бб"));
        Press(e, QDialogButtonBox::Ok);
    });
    // The typed Unicode text is stored as code page bytes; only its first two bytes are compared.
    EXPECT_EQ(doc.valueText(code(5, 112)).substr(0, 2), "\x81\xa1");
    EXPECT_EQ(value(112).trimmed(), QString::fromUtf8("Бб"));
    // The list cell uses the same character set font as the editor fields.
    EXPECT_EQ(list().model()->data(list().model()->index(rowOf(112), 1), Qt::FontRole).value<QFont>().family(),
              "HVD 866 Bold (DOS Cyrillic)");
}

TEST_F(Editors, OnlineEditSendsPcAndXcToTheController)
{
    SimProcess sim;
    // Port 0 lets the simulator pick a free port, which the link then reads back through tcpPort.
    ASSERT_TRUE(sim.start({"--tcp", "0"})) << sim.error();
    link.tcpConnectTimeoutMs = 2000;
    link.overrides.tcpPort = sim.tcpPort();
    doc.commPort = 0;
    doc.controllerAddress = 0x7F000001;
    // The link must reach program access first; only then are edits sent to the controller.
    ASSERT_EQ(testing::ContactState(link, doc, false), ConnectionState::ProgramAccess);
    // Clearing removes the contact traffic, so only requests caused by the edit are compared.
    sim.clearRequests();

    enterOn(10, 705, [&](CGenParamEdit& e) {
        e.newValueField()->setText("30");
        // Index 1 is level 2: the value goes as PC, then the level as XC.
        e.levelCombo()->setCurrentIndex(1);
        Press(e, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(sim.requests(), (std::vector<std::string>{"PC SY 705 30", "XC SY 705 2"}));
    EXPECT_EQ(value(705), "030");
    EXPECT_EQ(doc.securityLevel(code(10, 705)), 2);

    // The same level again: the value only.
    sim.clearRequests();
    // The combo opens on the level just stored, so leaving it alone sends only the new value.
    enterOn(10, 705, [&](CGenParamEdit& e) {
        EXPECT_EQ(e.levelCombo()->currentIndex(), 1);
        e.newValueField()->setText("45");
        Press(e, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(sim.requests(), (std::vector<std::string>{"PC SY 705 45"}));
    EXPECT_EQ(value(705), "045");
}

// A value read from the controller shows whole once the read ends.
TEST_F(Editors, AValueReadShowsWhole)
{
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--tcp", "0"})) << sim.error();
    link.overrides.tcpPort = sim.tcpPort();
    doc.commPort = 0;
    doc.controllerAddress = 0x7F000001;
    ASSERT_EQ(testing::ContactState(link, doc, false), ConnectionState::ProgramAccess);
    const QString longText(21, QLatin1Char('M'));
    enterOn(5, 121, [&](CGenParamEdit& e) { // written to the controller
        e.newValueField()->setText(longText);
        Press(e, QDialogButtonBox::Ok);
    });
    // Clearing the values and updating the views empties the row, so the value seen afterwards can
    // only come from the read.
    doc.clearValues();
    doc.updateAllViews();
    ASSERT_EQ(value(121), "");

    NullProgress progress;
    // The read covers the selected folder, directory 5, which enterOn selected.
    EXPECT_TRUE(ReadSelectedFolder(doc, link, progress).completed());
    EXPECT_EQ(value(121), longText);
    EXPECT_TRUE(ColumnsShowTheirContent(*list().detailsView(), *list().detailsView()->header()));
}

TEST_F(Editors, RejectedOnlineEditLeavesTheRowAlone)
{
    SimProcess sim;
    // The simulator rejects any write to SY 705, so the edit fails on the controller side.
    ASSERT_TRUE(sim.start({"--tcp", "0", "--reject", "SY:705"})) << sim.error();
    link.overrides.tcpPort = sim.tcpPort();
    doc.commPort = 0;
    doc.controllerAddress = 0x7F000001;
    ASSERT_EQ(testing::ContactState(link, doc, false), ConnectionState::ProgramAccess);
    // Clearing drops the messages from connecting, so only the rejection is compared.
    ui.messages.clear();

    enterOn(10, 705, [&](CGenParamEdit& e) {
        e.newValueField()->setText("30");
        Press(e, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(shownTexts(), QStringList{"Command Rejected -  - Program Code Not Used"});
    // After a rejection the row, the code and the modified flag all stay as they were.
    EXPECT_EQ(value(705), "");
    EXPECT_FALSE(code(10, 705).hasValue());
    EXPECT_FALSE(doc.isModified());
}

// Builds each editor kind straight from a document, without the splitter fixture, and saves an
// image of each.
TEST(Screenshots, ParamEditors)
{
    CCorvaneDoc doc;
    FakeInteraction ui;
    doc.setValue(*doc.chain().find(10, 705), "30", 2);
    doc.setValue(*doc.chain().find(2, 201), "3", 1);
    doc.setValue(*doc.chain().find(10, 721), "3232235777", 3);
    doc.setValue(*doc.chain().find(9, 611), "5", 2);
    // The screenshot folder is created first, so each save has a directory to write into.
    QDir().mkpath(QStringLiteral(CORVANE_BUILD_DIR "/screenshots"));
    const std::pair<int, int> codes[] = {{10, 705}, {2, 201}, {10, 721}, {9, 611}};
    const char* names[] = {"edit-general", "edit-list", "edit-ip", "edit-alarm"};
    // codes and names are parallel arrays matched by index.
    for (std::size_t i = 0; i < std::size(codes); ++i) {
        const DBParam& p = *doc.chain().find(codes[i].first, codes[i].second);
        // Each editor lives only for its own pass of the loop.
        auto editor = MakeParamEditor(p, PrepareEditor(doc, p), 0, ui);
        editor->show();
        // Waiting for exposure makes sure grab captures a painted window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
        EXPECT_TRUE(editor->grab().save(QStringLiteral(CORVANE_BUILD_DIR "/screenshots/%1.png").arg(names[i])));
    }
}

} // namespace
} // namespace corvane::app
