// The equation set in the app: the line dialog, the view's commands, the
// clipboard, the limit, the file through the frame, help and printing.

#include "app/appfixture.h"
#include "common/helpwindow.h"
#include "app/dialogwatch.h"
#include "common/dataitemdialog.h"
#include "common/recentfiles.h"
#include "configdoc/paramprinter.h"
#include "designer/partframe.h"
#include "dictionary/dictionary.h"
#include "equations/equationdlg.h"
#include "equations/equationdoc.h"
#include "equations/equationpart.h"
#include "equations/equationview.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

namespace corvane::app::apptest {
namespace {

using namespace corvane::equations;

// A parsed line of `set`; its text is its label.
CEquation Line(int target, int index, const std::string& expression, const std::vector<CEquation>& set = {})
{
    // Only the target and the index are set here. The rest of the line comes from validating the
    // normalised expression against `set`, so a temporary that `expression` reads must be defined
    // by a line in `set`.
    CEquation line;
    line.target = target;
    line.index = static_cast<std::int16_t>(index);
    const Validation v = Validate(line, Normalize(expression), set);
    // A failed validation is a non-fatal failure that prints the expression and the message. The
    // line is returned all the same, so the calling test goes on.
    EXPECT_TRUE(v.ok()) << expression << ": " << v.message;
    return line;
}

// Fixture for the line dialog on its own, without the application. Each test builds dialogs from
// `set` and answers their questions through `ui`.
class EquationDialog : public ::testing::Test {
protected:
    // Holds the answers that `accept` uses for its questions (filled through `answers`) and
    // records each message shown (read through `messages`).
    testing::FakeInteraction ui;
    // The other lines of the equation set. dialog() validates the starting line against them and
    // passes them to the dialog.
    std::vector<CEquation> set;

    // A new line, or with `position` the line of `set` there.
    std::unique_ptr<CEquationDlg> dialog(int target, const std::string& expression = "0", int position = -1)
    {
        // Every dialog starts from a line with index 1. A position of -1 opens it as a new line;
        // any other position names the edited line's place in `set`, and the temporary check then
        // skips that place, as the TEMPBOOL1 case at position 0 shows.
        return std::make_unique<CEquationDlg>(Line(target, 1, expression, set), set, position, ui);
    }

    static void choose(CEquationDlg& dlg, int target)
    {
        // Setting the index alone raises no `activated` signal, and that signal is how the dialog
        // learns of a chosen target, so the test emits it by hand.
        dlg.targetList()->setCurrentIndex(target);
        emit dlg.targetList()->activated(target);
    }
};

TEST_F(EquationDialog, TheTargetDecidesTheNumber)
{
    auto dlg = dialog(kTempBool);
    // The list holds one entry per target in target order, so the entry at `kTimer1 + 2` is the
    // third timer.
    ASSERT_EQ(dlg->targetList()->count(), kTargetCount);
    EXPECT_EQ(dlg->targetList()->itemText(kTimer1 + 2), QStringLiteral("Timer #3 (1 sec)"));
    EXPECT_TRUE(dlg->numberField()->isEnabled());
    // The number field's text after the target is chosen, and whether the field then accepts
    // typing.
    struct Case {
        int target;
        const char* number;
        bool typed;
    };
    const Case cases[] = {
        {kTimer1 + 2, "3", false}, {kUserAlarm, "0", false}, {kDigOut1 + 1, "2", false}, {kNotUsed, "10", false},
        {kUserFloat, "1", true},   {kComment, "1", true},     {kTimer8, "8", false},
    };
    for (const Case& c : cases) {
        // Each case first writes 7, so the expectations show that choosing a target always
        // rewrites the number. A target with a fixed number disables the field (the third timer
        // gives 3, the second output gives 2). A typed target restarts at 1 with the field
        // enabled.
        dlg->numberField()->setText(QStringLiteral("7"));
        choose(*dlg, c.target);
        EXPECT_EQ(dlg->numberField()->text(), QLatin1String(c.number)) << c.target;
        EXPECT_EQ(dlg->numberField()->isEnabled(), c.typed) << c.target;
        // The chosen target reaches the dialog's line at once, before OK.
        EXPECT_EQ(dlg->line().target, c.target);
    }
    // Opened on a line whose number follows its target: the field is disabled.
    EXPECT_FALSE(dialog(kDigOut1 + 3, "TRUE")->numberField()->isEnabled());
}

TEST_F(EquationDialog, TypingNormalisesAndValidatesIntoTheResult)
{
    auto dlg = dialog(kTempFloat);
    dlg->expressionField()->clear();
    // keyClicks raises `textEdited`, which updates the result label. The label shows the
    // normalised line, with spaces around the minus sign.
    QTest::keyClicks(dlg->expressionField(), QStringLiteral("3-1"));
    EXPECT_EQ(dlg->resultLabel()->text(), QStringLiteral("TEMPFLOAT1 = 3 - 1"));
    // The number is taken over as it is typed.
    dlg->numberField()->setText(QString());
    // The typed number goes straight into the register name, so TEMPFLOAT1 becomes TEMPFLOAT4.
    QTest::keyClicks(dlg->numberField(), QStringLiteral("4"));
    EXPECT_EQ(dlg->resultLabel()->text(), QStringLiteral("TEMPFLOAT4 = 3 - 1"));
}

TEST_F(EquationDialog, KeypadInsertsItsCaptionAtTheCaret)
{
    // keypadButton finds a key by this caption text, leading spaces included.
    ASSERT_EQ(CEquationDlg::KeypadCaptions().size(), 29u);
    auto dlg = dialog(kTempFloat, "1 + 2");
    QLineEdit* expression = dlg->expressionField();
    ASSERT_EQ(expression->text(), QStringLiteral("1 + 2"));
    expression->setSelection(4, 1); // the "2"
    // A key replaces the selection, so pressing 9 over the selected 2 gives "1 + 9".
    dlg->keypadButton(QStringLiteral("9"))->click();
    EXPECT_EQ(expression->text(), QStringLiteral("1 + 9"));
    // Captions go in exactly as written, so " *" then "5" give "1 + 9 *5". Only the result label
    // is normalised, to "1 + 9 * 5".
    dlg->keypadButton(QStringLiteral(" *"))->click();
    dlg->keypadButton(QStringLiteral("5"))->click();
    EXPECT_EQ(expression->text(), QStringLiteral("1 + 9 *5"));
    EXPECT_EQ(dlg->resultLabel()->text(), QStringLiteral("TEMPFLOAT1 = 1 + 9 * 5"));
    expression->setCursorPosition(0);
    dlg->keypadButton(QStringLiteral("ABS"))->click();
    // With the caret at 0 the caption goes before the text, and no space is added after it.
    EXPECT_EQ(expression->text(), QStringLiteral(" ABS1 + 9 *5"));
}

TEST_F(EquationDialog, OkRefusesAnInvalidLineAndKeepsItsError)
{
    auto dlg = dialog(kUserBool, "TRUE");
    dlg->expressionField()->setText(QStringLiteral("TRUE AND"));
    // setText raises no `textEdited`, so the signal is emitted by hand to make the dialog validate
    // and show the error.
    emit dlg->expressionField()->textEdited(dlg->expressionField()->text());
    const QString error = dlg->resultLabel()->text();
    EXPECT_TRUE(error.startsWith(QStringLiteral("Error "))) << error.toStdString();
    // `accept` on an invalid line leaves the dialog unaccepted and the error in the label
    // unchanged.
    dlg->accept();
    EXPECT_NE(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(dlg->resultLabel()->text(), error);

    dlg->expressionField()->setText(QStringLiteral("TRUE AND FALSE"));
    // No `textEdited` was raised this time, yet OK accepts and stores the normalised text. So
    // `accept` validates the field's current text itself.
    dlg->accept();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(dlg->line().text, "USERBOOL1 = TRUE AND FALSE");

    // A comment takes any text.
    auto comment = dialog(kTempBool);
    choose(*comment, kComment);
    comment->expressionField()->setText(QStringLiteral("mixed Case, any text"));
    comment->accept();
    EXPECT_EQ(comment->result(), QDialog::Accepted);
    // A comment line's text is the typed text after a semicolon and two spaces, with its case
    // kept.
    EXPECT_EQ(comment->line().text, ";  mixed Case, any text");
}

TEST_F(EquationDialog, ATemporaryAnotherLineDefinesIsWarnedAndOkAsksBeforeDefiningItAgain)
{
    set = {Line(kTempBool, 1, "TRUE"), Line(kTempFloat, 2, "1.5"), Line(kUserFloat, 1, "7")};
    auto dlg = dialog(kTempFloat, "3");
    dlg->numberField()->setText(QString());
    QTest::keyClicks(dlg->numberField(), QStringLiteral("2"));
    const QString warning = QStringLiteral("Warning - TEMP ALREADY DEFINED (TEMPFLOAT2 in line 2)");
    EXPECT_EQ(dlg->resultLabel()->text(), QStringLiteral("TEMPFLOAT2 = 3"));
    EXPECT_EQ(dlg->warningLabel()->text(), warning);

    // No goes back to the dialog with the number to change; Yes defines it again.
    ui.answers = {Answer::No};
    dlg->accept();
    EXPECT_NE(dlg->result(), QDialog::Accepted);
    ASSERT_EQ(ui.messages.size(), 1u);
    // The question repeats the warning, then explains which line readers see and asks whether to
    // go on.
    EXPECT_EQ(ui.messages[0].text, warning.toStdString() +
                                       "\n\nEvery line that uses TEMPFLOAT2 reads the first line that defines it. "
                                       "Define TEMPFLOAT2 again?");
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Warning);
    ui.answers = {Answer::Yes};
    dlg->accept();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(dlg->line().text, "TEMPFLOAT2 = 3");

    // A free number, another kind of target, or the defining line itself: no warning, no question.
    ui.messages.clear();
    // The target, the number typed, and the place in `set` of the line being edited (-1 for a new
    // line).
    struct Case {
        int target;
        const char* number;
        int position;
    };
    // TEMPFLOAT3 is free. USERFLOAT1 is defined in the set, but it is not a temporary. TEMPBOOL1
    // at position 0 is the line being edited itself.
    const Case cases[] = {{kTempFloat, "3", -1}, {kUserFloat, "1", -1}, {kTempBool, "1", 0}};
    for (const Case& c : cases) {
        auto other = dialog(c.target, "TRUE", c.position);
        other->numberField()->setText(QLatin1String(c.number));
        // The signal is raised so that the warning is worked out again for the new number.
        emit other->numberField()->textEdited(other->numberField()->text());
        EXPECT_EQ(other->warningLabel()->text(), QString()) << c.target;
        other->accept();
        EXPECT_EQ(other->result(), QDialog::Accepted) << c.target;
    }
    // None of the three accepts asked a question.
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(EquationDialog, ARegisterWithInstancesIsInsertedWithAnOffsetOfAtLeastOne)
{
    const DBEntry* multi = nullptr;
    const DBEntry* single = nullptr;
    // Keeps the first non-text entry with more than one instance and the first with no instances.
    for (const DBEntry* entry : Dictionary::instance().allEntries()) {
        if (entry->type == ValueType::Text)
            continue;
        if (!multi && entry->instanceCount > 1)
            multi = entry;
        if (!single && entry->instanceCount == 0)
            single = entry;
    }
    ASSERT_TRUE(multi && single);
    auto dlg = dialog(kTempFloat);
    dlg->expressionField()->clear();
    // An offset of 0 on a register with instances is raised to 1. A register without instances
    // uses instance 0 whatever offset is given, here 3.
    dlg->insertRegister(*multi, 0);
    // A register goes in as "@" and its id zero-padded to seven digits, with a space on either
    // side.
    const QString withOffset = QString::asprintf(" @%07lu ", static_cast<unsigned long>(MakeRegisterId(*multi, 1)));
    EXPECT_EQ(dlg->expressionField()->text(), withOffset);
    dlg->expressionField()->clear();
    dlg->insertRegister(*single, 3);
    EXPECT_EQ(dlg->expressionField()->text(),
              QString::asprintf(" @%07lu ", static_cast<unsigned long>(MakeRegisterId(*single, 0))));

    // The button opens the data item browser; Cancel inserts nothing.
    bool browsed = false;
    // Handles the dialog the register button opens: it records whether that is the data item
    // dialog, then cancels it.
    WhenModal([&](QDialog& d) {
        browsed = qobject_cast<CDataItemDialog*>(&d) != nullptr;
        d.reject();
    });
    dlg->registerButton()->click();
    EXPECT_TRUE(browsed);
    // Cancel leaves the previously inserted register as the whole text.
    EXPECT_EQ(dlg->expressionField()->text(),
              QString::asprintf(" @%07lu ", static_cast<unsigned long>(MakeRegisterId(*single, 0))));
}

// Fixture with the application started and a new equation set open in its part frame. `view` is
// that part's line list.
class EquationFrame : public PartFrameFixture<CEquationPart> {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // ASSERT in SetUp stops the test if the application cannot start or the set cannot be
        // opened.
        ASSERT_TRUE(start());
        ASSERT_NO_FATAL_FAILURE(openNew(DocumentKind::EquationSet));
        view = part().equationView();
    }

    // Lines "USERFLOAT1 = 1", "USERFLOAT2 = 2", ...
    void fill(int count)
    {
        // Lines go into the document directly, not through the dialog. The view and the frame's
        // enabled commands therefore have to be refreshed by hand afterwards.
        for (int i = 1; i <= count; ++i)
            ASSERT_TRUE(doc().append(Line(kUserFloat, i, std::to_string(i))));
        view->refresh();
        frame->updateStatus();
    }

    // The texts the view shows, top to bottom.
    QStringList rows() const
    {
        QStringList texts;
        for (int i = 0; i < view->count(); ++i)
            texts << view->item(i)->text();
        return texts;
    }

    CEquationView* view = nullptr;
};

TEST_F(EquationFrame, TheFileMenuOffersTheEquationSetAndTheViewsCommands)
{
    // The first frame is the one start() opened; its menu holds the command that creates a new
    // equation set.
    QAction* newSet = app->frames().front()->action(QStringLiteral("Equation Set"));
    ASSERT_TRUE(newSet);
    newSet->trigger();
    // The document start() opened, the set SetUp opened, and the new one.
    ASSERT_EQ(app->OpenDocumentCount(), 3);
    EXPECT_EQ(app->documentFrames()[2]->kind(), DocumentKind::EquationSet);
    // The filter joins each description and its pattern with "|" and ends the list with "||". The
    // equation set's files are *.EQB.
    EXPECT_EQ(OpenFileFilter(), "Corvane Files (*.mlb)|*.mlb|Pellion.net Report Definition File (*.RPB)|*.RPB|"
                                "Pellion.net Equation File (*.EQB)|*.EQB|"
                                "Pellion.net Translation File (*.LGB)|*.LGB|Card Database Files (*)|*|"
                                "Pellion.net Display Definition File (*.DPB)|*.DPB|All Files (*.*)|*.*||");

    // Without a row only Insert New; Paste needs a line on the clipboard.
    QApplication::clipboard()->clear();
    // updateStatus works out again which commands are enabled. Without it, the cleared clipboard
    // would not show in Paste.
    frame->updateStatus();
    EXPECT_TRUE(frame->action(QStringLiteral("Insert New..."))->isEnabled());
    // With no rows, every command that works on a row is disabled.
    for (const char* name : {"Edit Equation Line...", "Delete", "Cut", "Copy", "Paste", "Move Up", "Move Down"})
        EXPECT_FALSE(frame->action(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_TRUE(frame->action(QStringLiteral("Read Equations from Pellion.net"))->isEnabled());
    EXPECT_TRUE(frame->action(QStringLiteral("Dump Equations to Pellion.net"))->isEnabled());
    ASSERT_TRUE(frame->action(QStringLiteral("Equation Set Options...")));

    // Read and dump need a configuration document to talk to.
    app->frames().front()->close();
    // The first frame's deletion is deferred. Flushing it removes that document, which the two
    // transfer commands need.
    FlushDeletes();
    EXPECT_FALSE(frame->action(QStringLiteral("Read Equations from Pellion.net"))->isEnabled());
    EXPECT_FALSE(frame->action(QStringLiteral("Dump Equations to Pellion.net"))->isEnabled());
}

TEST_F(EquationFrame, InsertNewWithNoSelectionGoesFirstAndAfterTheSelectedRowOtherwise)
{
    fill(2);
    view->clearSelection();
    // With no selection the new line goes first, and the dialog offers TEMPBOOL1 with the
    // expression 0.
    WhenModal([](QDialog& d) {
        auto& dlg = static_cast<CEquationDlg&>(d);
        EXPECT_EQ(dlg.resultLabel()->text(), QStringLiteral("TEMPBOOL1 = 0"));
        dlg.expressionField()->setText(QStringLiteral("TRUE"));
        dlg.accept();
    });
    trigger("Insert New...");
    EXPECT_EQ(rows(), (QStringList{"TEMPBOOL1 = TRUE", "USERFLOAT1 = 1", "USERFLOAT2 = 2"}));
    EXPECT_EQ(view->selectedRow(), 0);
    EXPECT_TRUE(doc().isModified());
    EXPECT_TRUE(frame->isWindowModified());

    // The next new line stores into the first temporary no line defines yet.
    view->selectRow(1);
    WhenModal([](QDialog& d) {
        auto& dlg = static_cast<CEquationDlg&>(d);
        EXPECT_EQ(dlg.resultLabel()->text(), QStringLiteral("TEMPBOOL2 = 0"));
        EXPECT_EQ(dlg.warningLabel()->text(), QString());
        dlg.expressionField()->setText(QStringLiteral("FALSE"));
        d.accept();
    });
    trigger("Insert New...");
    EXPECT_EQ(rows()[2], QStringLiteral("TEMPBOOL2 = FALSE"));
    EXPECT_EQ(view->selectedRow(), 2);

    // Cancel adds nothing.
    WhenModal([](QDialog& d) { d.reject(); });
    trigger("Insert New...");
    // The two accepted inserts plus the two filled lines.
    EXPECT_EQ(view->count(), 4);
}

TEST_F(EquationFrame, EditEnterAndDoubleClickOpenTheSelectedLineAndDotAndMinusAreIgnored)
{
    fill(3);
    view->selectRow(1);
    int opened = 0;
    WhenModal([&](QDialog& d) {
        ++opened;
        auto& dlg = static_cast<CEquationDlg&>(d);
        // Opening a line selects its expression, here the 2 of "USERFLOAT2 = 2", so typing
        // replaces it.
        EXPECT_EQ(dlg.expressionField()->selectedText(), QStringLiteral("2"));
        dlg.expressionField()->setText(QStringLiteral("2 * 21"));
        dlg.accept();
    });
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(rows()[1], QStringLiteral("USERFLOAT2 = 2 * 21"));
    // The edit reaches both the view's row and the document's line.
    EXPECT_EQ(doc().lines()[1].text, "USERFLOAT2 = 2 * 21");

    WhenModal([&](QDialog& d) {
        ++opened;
        d.reject();
    });
    // The double click is emitted directly. The dialog is rejected, so the row keeps its text.
    emit view->itemDoubleClicked(view->item(1));
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(rows()[1], QStringLiteral("USERFLOAT2 = 2 * 21"));

    // Period and minus neither open the line nor move the selection, while Down still moves it.
    QTest::keyClick(view, Qt::Key_Period);
    QTest::keyClick(view, Qt::Key_Minus);
    EXPECT_EQ(view->selectedRow(), 1);
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(view->selectedRow(), 2);
}

TEST_F(EquationFrame, MoveUpAndDownSwapWithTheNeighbourAndStopAtTheEnds)
{
    fill(3);
    doc().setModified(false);
    view->selectRow(0);
    // Move Up on the first row changes nothing and leaves the document unmodified.
    trigger("Move Up");
    EXPECT_EQ(rows(), (QStringList{"USERFLOAT1 = 1", "USERFLOAT2 = 2", "USERFLOAT3 = 3"}));
    EXPECT_FALSE(doc().isModified());
    // Move Down swaps row 0 with row 1, and the selection follows the line to row 1.
    trigger("Move Down");
    EXPECT_EQ(rows(), (QStringList{"USERFLOAT2 = 2", "USERFLOAT1 = 1", "USERFLOAT3 = 3"}));
    EXPECT_EQ(view->selectedRow(), 1);
    EXPECT_TRUE(doc().isModified());
    EXPECT_EQ(doc().lines()[0].text, "USERFLOAT2 = 2");

    doc().setModified(false);
    view->selectRow(2);
    // Move Down on the last row changes nothing.
    trigger("Move Down");
    EXPECT_EQ(rows()[2], QStringLiteral("USERFLOAT3 = 3"));
    EXPECT_FALSE(doc().isModified());
    trigger("Move Up");
    // Row 2 moved up trades places with row 1: USERFLOAT3 and USERFLOAT1.
    EXPECT_EQ(rows(), (QStringList{"USERFLOAT2 = 2", "USERFLOAT3 = 3", "USERFLOAT1 = 1"}));
    EXPECT_EQ(view->selectedRow(), 1);
}

TEST_F(EquationFrame, CutCopyAndPasteCarryWholeLinesThroughTheClipboard)
{
    fill(3);
    QApplication::clipboard()->clear();
    view->selectRow(1);
    trigger("Copy");
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    // Copy puts the line on the clipboard in the format "CorvaneEquationItem". That format is what
    // enables Paste.
    ASSERT_TRUE(clip && clip->hasFormat(QStringLiteral("CorvaneEquationItem")));
    frame->updateStatus();
    EXPECT_TRUE(frame->action(QStringLiteral("Paste"))->isEnabled());

    // Paste inserts after the selected row and selects the new row.
    trigger("Paste");
    EXPECT_EQ(rows(), (QStringList{"USERFLOAT1 = 1", "USERFLOAT2 = 2", "USERFLOAT2 = 2", "USERFLOAT3 = 3"}));
    EXPECT_EQ(view->selectedRow(), 2);
    EXPECT_TRUE(doc().lines()[2].sameForm(doc().lines()[1]));

    view->selectRow(3);
    // Cut removes the selected fourth row, a USERFLOAT3 line.
    trigger("Cut");
    EXPECT_EQ(view->count(), 3);
    view->clearSelection();
    // With no selection Paste inserts at the top. The pasted line keeps index 3.
    trigger("Paste");
    EXPECT_EQ(rows().front(), QStringLiteral("USERFLOAT3 = 3"));
    EXPECT_EQ(view->selectedRow(), 0);
    EXPECT_EQ(doc().lines()[0].index, 3);

    // Other data on the clipboard cannot be pasted.
    QApplication::clipboard()->setText(QStringLiteral("USERFLOAT9 = 9"));
    frame->updateStatus();
    EXPECT_FALSE(frame->action(QStringLiteral("Paste"))->isEnabled());
}

// A pasted copy of a line that defines a temporary is warned about, as the
// line dialog warns; the line is pasted all the same.
TEST_F(EquationFrame, PastingASecondDefinitionOfATemporaryWarns)
{
    ASSERT_TRUE(doc().append(Line(kTempBool, 1, "1")));
    // This line reads TEMPBOOL1, so it is validated against the lines already in the document.
    ASSERT_TRUE(doc().append(Line(kUserFloat, 1, "TEMPBOOL1 * 2", doc().lines())));
    view->refresh();
    view->selectRow(1);
    trigger("Copy");
    trigger("Paste");
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text; // two stores into a register are normal

    ui.messages.clear();
    view->selectRow(0);
    trigger("Copy");
    view->selectRow(2);
    trigger("Paste");
    ASSERT_EQ(view->count(), 4);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Warning - TEMP ALREADY DEFINED (TEMPBOOL1 in line 1)");
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Warning);
}

TEST_F(EquationFrame, AFullSetRefusesInsertAndPaste)
{
    // Fill to the limit. Insert New and Paste then each show the same message once.
    fill(kMaxEquationLines);
    view->selectRow(0);
    trigger("Copy");
    ui.messages.clear();
    trigger("Insert New..."); // no dialog opens
    trigger("Paste");
    ASSERT_EQ(ui.messages.size(), 2u);
    for (const auto& m : ui.messages)
        EXPECT_EQ(m.text, "Cannot add any more equation lines... maximum reached");
    // Neither command added a row.
    EXPECT_EQ(view->count(), kMaxEquationLines);
}

TEST_F(EquationFrame, ALineThatNoLongerValidatesIsListedAsAQuestionMark)
{
    // The user line is validated against a set that defines TEMPBOOL1. Only that line goes into
    // the document, so it no longer validates there.
    std::vector<CEquation> set{Line(kTempBool, 1, "TRUE")};
    const CEquation uses = Line(kUserBool, 1, "TEMPBOOL1 AND TRUE", set);
    ASSERT_TRUE(doc().append(uses)); // without the line that defines TEMPBOOL1
    ASSERT_TRUE(doc().append(Line(kUserFloat, 2, "5")));
    view->refresh();
    // The view lists such a line as "?", while the document keeps the line as it was.
    EXPECT_EQ(rows(), (QStringList{"?", "USERFLOAT2 = 5"}));
    EXPECT_TRUE(doc().lines()[0].sameForm(uses));
}

TEST_F(EquationFrame, NewSaveAndOpenOfAnEqbFileThroughTheFrame)
{
    fill(2);
    doc().setName("Pumps");
    // The save dialog's answer is a path without an extension, and ".EQB" is added to it.
    ui.fileNames = {dir.filePath(QStringLiteral("pumps")).toStdString()};
    trigger("Save");
    const QString written = dir.filePath(QStringLiteral("pumps.EQB"));
    ASSERT_TRUE(QFile::exists(written));
    // "[*]" in the title marks where the modified flag shows.
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("pumps.EQB[*] - Corvane"));
    EXPECT_FALSE(frame->documentModified());
    EXPECT_EQ(QString::fromStdString(app->recentFiles().files().front()), written);
    frame->close();
    // Flush the closed frame's deletion before opening the file again.
    FlushDeletes();

    ui.fileNames = {written.toStdString()};
    app->frames().front()->action(QStringLiteral("Open..."))->trigger();
    // The first frame's document and the reopened set.
    ASSERT_EQ(app->OpenDocumentCount(), 2);
    auto* opened = qobject_cast<CPartFrame*>(app->documentFrames()[1]);
    ASSERT_TRUE(opened);
    auto& part = static_cast<CEquationPart&>(opened->part());
    EXPECT_EQ(part.document().name(), "Pumps");
    ASSERT_EQ(part.equationView()->count(), 2);
    EXPECT_EQ(part.equationView()->item(1)->text(), QStringLiteral("USERFLOAT2 = 2"));
    EXPECT_FALSE(opened->documentModified());
}

TEST_F(EquationFrame, OptionsStoreTheNameAndTheFlag)
{
    WhenModal([](QDialog& d) {
        auto& dlg = static_cast<CEquationOptionsDlg&>(d);
        // The set's name field takes at most 42 characters.
        EXPECT_EQ(dlg.nameField()->maxLength(), 42);
        dlg.nameField()->setText(QStringLiteral("Blend line 2"));
        dlg.disableAllBox()->setChecked(true);
        d.accept();
    });
    trigger("Equation Set Options...");
    EXPECT_EQ(doc().name(), "Blend line 2");
    EXPECT_TRUE(doc().disableAll());
    // The options change marks the frame as modified.
    EXPECT_TRUE(frame->isWindowModified());
}

TEST_F(EquationFrame, HelpFromTheViewAndTheDialogAndThePrintedList)
{
    fill(3);
    view->setFocus();
    // F1 in the view opens the equation set's page.
    QTest::keyClick(view, Qt::Key_F1);
    ASSERT_TRUE(app->helpWindow());
    EXPECT_EQ(app->helpWindow()->currentPage(), QStringLiteral("equations.html"));

    view->selectRow(0);
    WhenModal([&](QDialog& d) {
        // F1 in the line dialog opens that page at the anchor for editing a line.
        QTest::keyClick(static_cast<CEquationDlg&>(d).expressionField(), Qt::Key_F1);
        d.reject();
    });
    trigger("Edit Equation Line...");
    ASSERT_TRUE(app->helpWindow());
    EXPECT_EQ(app->helpWindow()->currentPage(), QStringLiteral("equations.html#edit-line"));

    // The frame prints through the shared path; a page takes rows until 55 line heights.
    const QString pdf = dir.filePath(QStringLiteral("set.pdf"));
    // Direct printing to a file name writes a non-empty PDF.
    EXPECT_TRUE(frame->print(PrintAction::Direct, pdf));
    EXPECT_TRUE(QFileInfo(pdf).size() > 0);
    // Counts the pages PaintEquations prints for a list of rows, each "X". At 52 rows the list
    // still fits on one page; the 53rd row starts a second page.
    auto pages = [&](int rows) {
        return PrintedPages(dir.filePath(QStringLiteral("rows%1.pdf").arg(rows)), [&](QPrinter& printer) {
            return PaintEquations(printer, "set.EQB", std::vector<std::string>(static_cast<std::size_t>(rows), "X"));
        });
    };
    EXPECT_EQ(pages(52), 1);
    EXPECT_EQ(pages(53), 2);
}

TEST_F(EquationFrame, ASecondStartHandsAnEqbFileToTheRunningInstance)
{
    fill(1);
    const QString path = dir.filePath(QStringLiteral("handed.EQB"));
    // The file is written directly. expectHandedOver then checks that the running instance opens
    // it as an equation set.
    ASSERT_TRUE(SaveEquationFile(doc(), path.toStdString()).ok());
    expectHandedOver(path, DocumentKind::EquationSet);
}

TEST_F(EquationFrame, DumpAndReadBackThroughTheConfigurationDocumentChosen)
{
    // The controller is the one TCP/IP document left open.
    ASSERT_NO_FATAL_FAILURE(serveControllerFiles());
    fill(2);

    ui.messages.clear();
    // The access code is taken when the transfer asks for one.
    ui.accessCodes = {"4711"};
    // Counts the progress windows shown and records the parent of the last one.
    DialogWatch watch;
    trigger("Dump Equations to Pellion.net");
    // The job shows its progress window above the equation frame while it runs.
    EXPECT_TRUE(LastMessageBecomes(ui, "Equation set transfer to Pellion.net complete."));
    EXPECT_EQ(watch.shown, 1);
    EXPECT_EQ(watch.parent, frame);
    EXPECT_TRUE(QFile::exists(controllerFile("EQUATION.CFG")));
    // The next transfer starts only once the frame is no longer busy.
    EXPECT_TRUE(WaitFor([&] { return !frame->busy(); }));

    ui.accessCodes = {"4711"};
    trigger("Read Equations from Pellion.net");
    // The lines read back open in a new frame. It is modified and has no path, since the lines
    // came from the controller and not from a file.
    CPartFrame* read = openedFrame(3);
    ASSERT_TRUE(read);
    auto& part = static_cast<CEquationPart&>(read->part());
    ASSERT_EQ(part.equationView()->count(), 2);
    EXPECT_EQ(part.equationView()->item(1)->text(), QStringLiteral("USERFLOAT2 = 2"));
    EXPECT_TRUE(read->documentModified());
    EXPECT_EQ(read->documentPath(), "");
}

TEST_F(EquationFrame, TheEquationDialogOpensAtTheSizeItWasLastClosedWith)
{
    QSize first;
    WhenModal([&](QDialog& d) {
        first = d.size();
        // WaitFor with a condition that never holds only runs the event loop until its limit, so
        // the resize takes effect before the dialog closes.
        d.resize(d.size() + QSize(0, 90)); // taller only: it opens as wide as the test's screen
        WaitFor([] { return false; }, 20);
        d.reject();
    });
    trigger("Insert New...");
    ASSERT_TRUE(first.isValid());
    QSize again;
    WhenModal([&](QDialog& d) {
        again = d.size();
        d.reject();
    });
    trigger("Insert New...");
    // The second dialog opens at the height the first was closed with.
    EXPECT_EQ(again, first + QSize(0, 90));
}

// Lets a plain TEST use the fixture. TestBody is empty, and the protected members are made public
// so that SetUp, fill and TearDown can be called by hand.
class ScreenshotEquations : public EquationFrame {
public:
    void TestBody() override {}
    using EquationFrame::fill;
    using EquationFrame::frame;
    using EquationFrame::SetUp;
    using EquationFrame::TearDown;
    using EquationFrame::view;
};

TEST(Screenshots, EquationView)
{
    ScreenshotEquations f;
    // gtest does not run SetUp and TearDown for an object made this way, so they bracket the test
    // explicitly.
    f.SetUp();
    f.fill(6);
    f.view->selectRow(2);
    EXPECT_TRUE(SaveAtOpenedAndLargeSize(*f.frame, "equation-view"));
    f.TearDown();
}

TEST(Screenshots, EquationDialog)
{
    testing::FakeInteraction ui;
    std::vector<CEquation> set;
    // The dialog is built directly on an empty set, without the application.
    CEquationDlg dlg(Line(kTempFloat, 1, "3 - 1 * 2"), set, -1, ui);
    EXPECT_TRUE(SaveShown(dlg, "equation-dialog"));
}

// On an 800x600 screen the dialog opens whole, its keypad included.
TEST_F(EquationDialog, FitsAnEightHundredPixelScreen)
{
    auto dlg = dialog(kTempBool);
    dlg->show();
    // Stays within the 800-pixel width with room to spare.
    EXPECT_LE(dlg->width(), 780);
    for (QPushButton* key : dlg->findChildren<QPushButton*>()) {
        // Only buttons whose object name starts with "key " are keypad keys. Each must be at least
        // as wide as its caption.
        if (!key->objectName().startsWith(QStringLiteral("key ")))
            continue;
        EXPECT_GE(key->width(), key->fontMetrics().horizontalAdvance(key->text())) << key->text().toStdString();
    }
}

} // namespace
} // namespace corvane::app::apptest
