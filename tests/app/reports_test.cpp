// The report and display designers in the app: the item dialogs and their
// refusals, the views' commands, the clipboard, dragging, the context menus,
// the options, the display's screen and fonts, files, help, printing, and a
// dump and read through an FTP server.

#include "app/appfixture.h"
#include "common/fixedfont.h"
#include "common/guiinteraction.h"
#include "common/help.h"
#include "common/helpwindow.h"
#include "configdoc/paramprinter.h"
#include "designer/partframe.h"
#include "dictionary/dataitemtree.h"
#include "dictionary/dbentry.h"
#include "dictionary/dictionary.h"
#include "reports/displayview.h"
#include "reports/report.h"
#include "reports/reportclipboard.h"
#include "reports/reportfile.h"
#include "reports/reportfonts.h"
#include "reports/reportitemdlg.h"
#include "reports/reportoptionsdlg.h"
#include "reports/reportpart.h"
#include "reports/reportview.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QImage>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QtTest/QTest>

namespace corvane::app::apptest {
namespace {

// Registers of the dictionary with the traits a case needs.
struct Registers {
    // Each field holds the first dictionary entry with its traits, so which register a test uses
    // depends on the dictionary's order.
    const DBEntry* floating = nullptr; // floating point, one instance, no options
    const DBEntry* multi = nullptr;    // floating point with several instances
    const DBEntry* text = nullptr;     // text, one instance
    const DBEntry* options = nullptr;  // a list of option texts
    const DBEntry* integral = nullptr; // a whole number without options: a reference

    // One pass over the whole dictionary. A field stays null when no entry matches, which
    // complete() then reports.
    Registers()
    {
        for (const DBEntry* e : Dictionary::instance().allEntries()) {
            const bool isFloat = e->type == ValueType::Float32 || e->type == ValueType::Float64;
            // An instance count of 0 marks a register with a single instance.
            if (!floating && isFloat && e->instanceCount == 0 && !e->hasOptions())
                floating = e;
            // At least four instances, so the offsets up to 3 used by the tests exist.
            if (!multi && isFloat && e->instanceCount >= 4 && !e->hasOptions())
                multi = e;
            if (!text && e->type == ValueType::Text && e->instanceCount == 0 && !e->hasOptions())
                text = e;
            if (!options && e->hasOptions() && e->instanceCount == 0)
                options = e;
            // Only 16-bit whole numbers count, which is what the offset choice needs from a
            // reference.
            if (!integral && (e->type == ValueType::UInt16 || e->type == ValueType::Int16) && !e->hasOptions() &&
                e->instanceCount == 0)
                integral = e;
        }
    }
    // Asserted in SetUp, so no test goes on with a null register.
    bool complete() const { return floating && multi && text && options && integral; }
};

std::uint32_t Id(const DBEntry* entry, int offset = 0)
{
    // The offset selects an instance. The dialog tests show that offset 0 on a register with
    // instances becomes 1, and any offset on a single register becomes 0.
    return MakeRegisterId(*entry, offset);
}

// ---- The item dialogs, without a frame.

class ItemDialog : public ::testing::Test {
protected:
    // Fails the test before its body when the dictionary lacks a register with any of the needed
    // traits.
    void SetUp() override { ASSERT_TRUE(r.complete()); }

    ReportItem& add(int line, int column, const std::string& text)
    {
        // addItem takes the item and returns the document's own copy, so the reference stays valid
        // while the document holds it.
        return *doc.addItem(doc.makeItem(line, column, text));
    }

    ReportItem& addValue(int line, int column, const DBEntry* entry, int offset = 0)
    {
        // A value item starts as an empty text item, then gets its type and register.
        // refreshSample(true) is called once both are set.
        ReportItem& item = add(line, column, "");
        item.itemType = ItemType::DataValue;
        item.registerId = Id(entry, offset);
        item.refreshSample(true);
        return item;
    }

    Registers r;
    testing::FakeInteraction ui;
    CReport doc;
};

TEST_F(ItemDialog, OkRefusesWhatTheChecksRefuseAndChangesNothing)
{
    ReportItem& edited = add(0, 0, "EDITED");
    add(4, 9, "TAKEN");
    ReportItem& value = addValue(6, 0, r.multi, 2);
    // Set directly, as a file could hold it, so the OK check finds an offset with no reference.
    value.offsetFromReference = 1; // from a file: no reference to go with it
    struct Case {
        const char* name;
        ReportItem* item;
        const char* line;
        const char* column;
        std::string message;
    };
    const Case cases[] = {
        {"occupied", &edited, "5", "10", kOccupiedCellMessage},
        {"line past the page", &edited, "61", "1", "Enter an integer between 1 and 60."},
        {"column 0", &edited, "1", "0", "Enter an integer between 1 and 80."},
        {"not a number", &edited, "x", "1", "Enter an integer between 1 and 60."},
        {"offset without reference", &value, "7", "1", kNoReferenceForOffsetMessage},
    };
    for (const Case& c : cases) {
        // Cleared so each case sees exactly its own message.
        ui.messages.clear();
        const std::string textBefore = c.item->text;
        CReportItemDlg dlg(doc, *c.item, ui);
        // A value is typed so that a wrongly accepted dialog would show in the item's text.
        dlg.valueField()->setText(QStringLiteral("CHANGED"));
        dlg.lineField()->setText(QLatin1String(c.line));
        dlg.columnField()->setText(QLatin1String(c.column));
        // accept() runs the checks; a refusal leaves the dialog unaccepted and shows one message.
        dlg.accept();
        EXPECT_NE(dlg.result(), QDialog::Accepted) << c.name;
        ASSERT_EQ(ui.messages.size(), 1u) << c.name;
        EXPECT_EQ(ui.messages[0].text, c.message) << c.name;
        // A refused OK writes nothing back: the text and the offset stay as they were.
        EXPECT_EQ(c.item->text, textBefore) << c.name;
        EXPECT_EQ(c.item->offsetFromReference, c.item == &value ? 1 : 0) << c.name;
    }
    // The item's own cell is not taken by itself.
    CReportItemDlg dlg(doc, edited, ui);
    dlg.valueField()->setText(QStringLiteral("KEPT HERE"));
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(edited.text, "KEPT HERE");
    // line() and column() report the 0-based cell.
    EXPECT_EQ(dlg.line(), 0);
    EXPECT_EQ(dlg.column(), 0);
}

TEST_F(ItemDialog, TheTypeDecidesWhichFieldsAreOpen)
{
    // At 0-based (2,3), which the fields show 1-based as "3" and "4".
    ReportItem& item = add(2, 3, "HELLO");
    CReportItemDlg dlg(doc, item, ui);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Edit Report Item"));
    EXPECT_EQ(dlg.lineField()->text(), QStringLiteral("3"));
    EXPECT_EQ(dlg.columnField()->text(), QStringLiteral("4"));
    // Three types, with user text last at index 2.
    ASSERT_EQ(dlg.typeList()->count(), 3);
    EXPECT_EQ(dlg.typeList()->itemText(2), QStringLiteral("User-defined Text"));
    EXPECT_EQ(dlg.typeList()->currentIndex(), 2);
    EXPECT_TRUE(dlg.valueField()->isEnabled());
    EXPECT_EQ(dlg.valueField()->maxLength(), 23);
    EXPECT_FALSE(dlg.changeButton()->isEnabled());
    EXPECT_TRUE(dlg.formatField()->isReadOnly());
    EXPECT_TRUE(dlg.advancedButton()->isEnabled());
    // A report's dialog has no font list, so fontList() gives null.
    EXPECT_EQ(dlg.fontList(), nullptr);
    // The format is changed in "Advanced...": its field takes no typing and is drawn so.
    const QString format = dlg.formatField()->text();
    // Typing into the read-only field changes nothing, and the field's background takes the window
    // colour.
    QTest::keyClicks(dlg.formatField(), "%9d");
    EXPECT_EQ(dlg.formatField()->text(), format);
    EXPECT_EQ(dlg.formatField()->palette().color(QPalette::Base), dlg.palette().color(QPalette::Window));

    dlg.typeList()->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, which reports user choices, so it is emitted by
    // hand to run the dialog's handler.
    emit dlg.typeList()->activated(0);
    EXPECT_FALSE(dlg.valueField()->isEnabled());
    EXPECT_TRUE(dlg.changeButton()->isEnabled());
    EXPECT_EQ(dlg.registerLabel()->text(), QStringLiteral("<none>"));
    EXPECT_EQ(dlg.valueField()->text(), QStringLiteral("<none>"));
    // Back to a user text: the text typed before comes back.
    dlg.typeList()->setCurrentIndex(2);
    emit dlg.typeList()->activated(2);
    EXPECT_EQ(dlg.valueField()->text(), QStringLiteral("HELLO"));
}

TEST_F(ItemDialog, TheRegisterChoiceNormalisesTheOffsetAndResetsTheFormatOnlyForAnotherRegister)
{
    ReportItem& item = addValue(0, 0, r.floating);
    CReportItemDlg dlg(doc, item, ui);
    // A value item starts with its register's default format.
    EXPECT_EQ(dlg.formatField()->text().toStdString(), DefaultFormat(*r.floating));

    dlg.chooseRegister(Id(r.multi, 0)); // instances and offset 0: 1
    // Offset 0 on a register with instances became 1, and the label names the register ending in
    // "(1)".
    EXPECT_EQ(dlg.working().registerId, Id(r.multi, 1));
    EXPECT_EQ(dlg.registerLabel()->text().toStdString(), dlg.working().registerName());
    EXPECT_TRUE(dlg.registerLabel()->text().endsWith(QStringLiteral("(1)")));
    dlg.chooseRegister(Id(r.floating, 7)); // no instances: 0
    EXPECT_EQ(dlg.working().registerId, Id(r.floating, 0));

    // An alternate format survives a change of offset, not a change of register.
    dlg.chooseRegister(Id(r.multi, 2));
    WhenModal([](QDialog& d) {
        static_cast<CAdvancedItemDlg&>(d).formatField()->setText(QStringLiteral("%6.1f"));
        d.accept();
    });
    dlg.openAdvanced();
    EXPECT_EQ(dlg.formatField()->text(), QStringLiteral("%6.1f"));
    // Only the offset changes, so the alternate format stays.
    dlg.chooseRegister(Id(r.multi, 3));
    EXPECT_EQ(dlg.working().registerId, Id(r.multi, 3));
    EXPECT_EQ(dlg.formatField()->text(), QStringLiteral("%6.1f"));
    // Another register resets the format to that register's default, "%s" for the text register.
    dlg.chooseRegister(Id(r.text));
    EXPECT_EQ(dlg.formatField()->text(), QStringLiteral("%s"));
}

TEST_F(ItemDialog, AValueOnARegisterWithOptionsIsStoredAsOptionTextAndShownAsAValue)
{
    ReportItem& item = addValue(0, 0, r.floating);
    {
        CReportItemDlg dlg(doc, item, ui);
        // A register with option texts replaces the floating one.
        dlg.chooseRegister(Id(r.options));
        dlg.accept();
        // On failure, the last message shown explains the refusal.
        ASSERT_EQ(dlg.result(), QDialog::Accepted) << (ui.messages.empty() ? "" : ui.messages.back().text);
    }
    // The value is stored as an option-text type with the "%s" format.
    EXPECT_EQ(item.itemType, ItemType::DataValueText);
    EXPECT_EQ(item.format, "%s");
    CReportItemDlg again(doc, item, ui);
    // Reopened, the type list shows the value type at index 0, not the type it is stored as.
    EXPECT_EQ(again.typeList()->currentIndex(), 0);
    EXPECT_EQ(again.typeList()->currentText(), QStringLiteral("Run/Program Data Value"));
}

TEST_F(ItemDialog, TheAdvancedDialogRefusesWhatItsChecksRefuse)
{
    // A description of a floating register, with its sample brought up to date.
    ReportItem& description = add(0, 0, "");
    description.itemType = ItemType::DataDescription;
    description.registerId = Id(r.floating);
    description.refreshSample(true);
    ReportItem& text = add(1, 0, "TEXT");
    struct Case {
        const char* name;
        ReportItem* item;
        int condition;
        const char* format; // null: left as it is
        std::string message;
    };
    // "%-10s123456789" is 14 characters, one more than a format may hold. Condition index 2 needs
    // a reference, and index 1 needs an item with data.
    const Case cases[] = {
        {"format of a description", &description, 0, "%5d",
         "Invalid Format String - Type specifier does not match item data type"},
        {"14 characters", &description, 0, "%-10s123456789", "Invalid Format String - Format string exceeds maximum length."},
        {"condition on the reference", &description, 2, nullptr, kConditionNeedsReferenceMessage},
        {"condition on a user text", &text, 1, nullptr, kConditionNeedsDataMessage},
    };
    for (const Case& c : cases) {
        ui.messages.clear();
        CAdvancedItemDlg dlg(*c.item, ui);
        // The format field is closed only for the user-text item.
        EXPECT_EQ(dlg.formatField()->isEnabled(), c.item != &text) << c.name;
        dlg.restrictionList()->setCurrentIndex(c.condition);
        // A null format leaves the field as the dialog filled it, so only the condition is under
        // test.
        if (c.format)
            dlg.formatField()->setText(QLatin1String(c.format));
        dlg.accept();
        EXPECT_NE(dlg.result(), QDialog::Accepted) << c.name;
        ASSERT_EQ(ui.messages.size(), 1u) << c.name;
        EXPECT_EQ(ui.messages[0].text, c.message) << c.name;
    }
}

TEST_F(ItemDialog, TheOffsetChoiceNeedsAnIntegralReferenceAndAnItemWithInstances)
{
    // An item with instances, at offset 1.
    ReportItem& multi = addValue(0, 0, r.multi, 1);
    CAdvancedItemDlg dlg(multi, ui);
    // No reference at the start, so the offset choice is closed.
    EXPECT_EQ(dlg.referenceLabel()->text(), QStringLiteral("<none>"));
    EXPECT_FALSE(dlg.offsetBox()->isEnabled());
    dlg.chooseReference(Id(r.floating)); // not a whole number
    EXPECT_FALSE(dlg.offsetBox()->isEnabled());
    // A 16-bit whole-number reference on an item with instances opens the choice.
    dlg.chooseReference(Id(r.integral));
    EXPECT_TRUE(dlg.offsetBox()->isEnabled());
    dlg.offsetBox()->setChecked(true);
    dlg.accept();
    ASSERT_EQ(dlg.result(), QDialog::Accepted) << (ui.messages.empty() ? "" : ui.messages.back().text);
    // chosen() gives the values accepted by OK.
    EXPECT_EQ(dlg.chosen().referenceId, Id(r.integral));
    EXPECT_EQ(dlg.chosen().offsetFromReference, 1);

    // An item without instances: the choice is cleared and stays closed.
    ReportItem& single = addValue(1, 0, r.floating);
    // Reference and offset set directly, as a file could hold them.
    single.referenceId = Id(r.integral);
    single.offsetFromReference = 1;
    CAdvancedItemDlg closed(single, ui);
    // On an item without instances, the offset box is both disabled and cleared.
    EXPECT_FALSE(closed.offsetBox()->isEnabled());
    EXPECT_FALSE(closed.offsetBox()->isChecked());
}

TEST_F(ItemDialog, CancellingTheAdvancedDialogRestoresTheItemsReferenceConditionAndOffset)
{
    // An item with instances, a whole-number reference and condition 2, so a cancel has values to
    // go back to.
    ReportItem& item = addValue(0, 0, r.multi, 1);
    item.referenceId = Id(r.integral);
    item.printCondition = 2;
    CReportItemDlg dlg(doc, item, ui);

    WhenModal([](QDialog& d) {
        auto& advanced = static_cast<CAdvancedItemDlg&>(d);
        EXPECT_EQ(advanced.restrictionList()->currentIndex(), 2);
        advanced.restrictionList()->setCurrentIndex(1);
        d.accept();
    });
    dlg.openAdvanced();
    // The accepted condition reaches the outer dialog's working copy, while the item is unchanged,
    // as checked at the end.
    EXPECT_EQ(dlg.working().printCondition, 1);

    // Cancel goes back to the item's values, not to those of the last OK.
    WhenModal([this](QDialog& d) {
        auto& advanced = static_cast<CAdvancedItemDlg&>(d);
        advanced.chooseReference(Id(r.multi, 3));
        advanced.restrictionList()->setCurrentIndex(4);
        d.reject();
    });
    dlg.openAdvanced();
    // Cancel restores the item's own reference, condition 2 and offset 0, not condition 1 from the
    // last OK.
    EXPECT_EQ(dlg.working().referenceId, Id(r.integral));
    EXPECT_EQ(dlg.working().printCondition, 2);
    EXPECT_EQ(dlg.working().offsetFromReference, 0);
    // The item itself is untouched until the outer dialog's OK.
    EXPECT_EQ(item.printCondition, 2);
}

TEST_F(ItemDialog, TheDisplayDialogEditsFormatFontAndReverseVideo)
{
    CDisplay display;
    // onNewDocument gives the display its defaults, including the screen size used by the note
    // tests.
    display.onNewDocument();
    ReportItem& item = *display.addItem(display.makeItem(1, 2, "SPEED"));
    CReportItemDlg dlg(display, item, ui);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Edit Display Item"));
    // A display item has no advanced dialog; its format is typed directly into a normal, editable
    // field.
    EXPECT_FALSE(dlg.advancedButton()->isEnabled());
    EXPECT_FALSE(dlg.formatField()->isReadOnly());
    EXPECT_NE(dlg.formatField()->palette().color(QPalette::Base), dlg.palette().color(QPalette::Window));
    ASSERT_TRUE(dlg.fontList() && dlg.reverseBox());
    // Three fonts, and a new item starts on index 1.
    ASSERT_EQ(dlg.fontList()->count(), 3);
    EXPECT_EQ(dlg.fontList()->itemText(1), QStringLiteral("System Font (6x8) "));
    EXPECT_EQ(dlg.fontList()->currentIndex(), 1);
    EXPECT_FALSE(dlg.reverseBox()->isChecked());

    // A format that does not print a text is refused.
    dlg.formatField()->setText(QStringLiteral("%d"));
    dlg.accept();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().text, "Invalid Format String - Type specifier does not match item data type");

    dlg.formatField()->setText(QStringLiteral("%-8s"));
    dlg.fontList()->setCurrentIndex(2);
    dlg.reverseBox()->setChecked(true);
    dlg.accept();
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    // A display document holds DisplayItem objects, so the cast shows the stored font and
    // attribute.
    const auto& stored = static_cast<const DisplayItem&>(item);
    EXPECT_EQ(stored.font, 2);
    EXPECT_EQ(stored.attribute, kReverseAttribute);
    EXPECT_EQ(stored.format, "%-8s");
    // Reopened, the dialog shows the stored font and reverse video.
    CReportItemDlg again(display, item, ui);
    EXPECT_TRUE(again.reverseBox()->isChecked());
    EXPECT_EQ(again.fontList()->currentIndex(), 2);
}

TEST_F(ItemDialog, TheValueSaysWhenItIsFullAndHowFarItRunsPastTheEdge)
{
    CDisplay display;
    display.onNewDocument();
    ReportItem& item = *display.addItem(display.makeItem(0, 0, "FLOW"));
    CReportItemDlg dlg(display, item, ui);
    // An item that fits has no note.
    EXPECT_EQ(dlg.valueNote()->text(), QString());
    struct Case {
        const char* column;
        const char* text;
        int font;
        const char* note;
    };
    // Column 16 plus 9 characters ends at column 24, 3 past the 21 columns; from column 13 it ends
    // at 21 and fits. Font 2 measures wider, so 16 characters run 1 column past. A column that is
    // not a number gives no note.
    const Case cases[] = {
        {"16", "RUNS PAST", 1, "The text runs 3 columns past the screen's edge (21 columns)."},
        {"13", "RUNS PAST", 1, ""},
        {"1", "SIXTEEN CHARS 16", 1, ""},
        {"1", "SIXTEEN CHARS 16", 2, "The text runs 1 column past the screen's edge (21 columns)."},
        {"21", "X", 1, ""},
        {"x", "RUNS PAST", 1, ""}, // no column to measure from: the OK check says so
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.text);
        dlg.columnField()->setText(QLatin1String(c.column));
        dlg.fontList()->setCurrentIndex(c.font);
        // Cleared, then typed key by key, so the note is updated through the field's edit signals
        // as it is for a user.
        dlg.valueField()->clear();
        QTest::keyClicks(dlg.valueField(), QLatin1String(c.text));
        EXPECT_EQ(dlg.valueNote()->text(), QLatin1String(c.note));
    }

    // Typing stops at 23 characters, and the note says why.
    dlg.columnField()->setText(QStringLiteral("1"));
    dlg.valueField()->clear();
    // 26 letters are typed; the field keeps the first 23, which from column 1 end at column 23,
    // two past the edge.
    QTest::keyClicks(dlg.valueField(), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    EXPECT_EQ(dlg.valueField()->text(), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVW"));
    EXPECT_EQ(dlg.valueNote()->text(), QStringLiteral("An item value holds at most 23 characters.\n"
                                                      "The text runs 2 columns past the screen's edge (21 columns)."));
    // A warning, not a refusal: OK places it.
    dlg.accept();
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(item.text, "ABCDEFGHIJKLMNOPQRSTUVW");

    // A report's page is its edge; a value that is not typed is measured as shown.
    ReportItem& value = addValue(0, 75, r.floating);
    CReportItemDlg report(doc, value, ui);
    EXPECT_EQ(report.valueNote()->text().toStdString(), PastEdgeWarning(doc, value, 75));
    EXPECT_EQ(ColumnsPastEdge(doc, value, 75) > 0, !report.valueNote()->text().isEmpty());
    // Moved to column 60, the value fits on the page, so the note clears.
    report.columnField()->setText(QStringLiteral("60"));
    EXPECT_EQ(report.valueNote()->text(), QString());
}

TEST(ReportOptionsDialog, APresetFillsTheSizeAndOnlyCustomOpensItsFields)
{
    CReport doc;
    doc.onNewDocument();
    CReportOptionsDlg dlg(doc);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Report Options"));
    // Three size choices, the last being Custom.
    ASSERT_EQ(dlg.sizeChoices().size(), 3u);
    EXPECT_EQ(dlg.sizeChoices()[2]->text(), QStringLiteral("Custom:"));
    // A new report starts on the first preset, with its size fields closed.
    EXPECT_TRUE(dlg.sizeChoices()[0]->isChecked());
    EXPECT_FALSE(dlg.columnsField()->isEnabled());
    EXPECT_FALSE(dlg.linesField()->isEnabled());
    EXPECT_EQ(dlg.titleField()->text(), QStringLiteral("New Report"));
    EXPECT_EQ(dlg.titleField()->maxLength(), 42);
    EXPECT_TRUE(dlg.formFeedBox()->isChecked());
    EXPECT_EQ(dlg.charSetList()->count(), 2);

    // Custom opens both fields.
    dlg.sizeChoices()[2]->click();
    EXPECT_TRUE(dlg.columnsField()->isEnabled());
    EXPECT_TRUE(dlg.linesField()->isEnabled());
    // The second preset fills in 132 columns by 60 lines and closes the fields again.
    dlg.sizeChoices()[1]->click();
    EXPECT_EQ(dlg.columnsField()->text(), QStringLiteral("132"));
    EXPECT_EQ(dlg.linesField()->text(), QStringLiteral("60"));
    EXPECT_FALSE(dlg.columnsField()->isEnabled());

    // A size no preset has opens on Custom.
    ASSERT_EQ(doc.setPageSize(100, 30), 100);
    // 100 by 30 matches no preset, so the dialog opens on Custom with that size in its fields.
    CReportOptionsDlg custom(doc);
    EXPECT_TRUE(custom.sizeChoices()[2]->isChecked());
    EXPECT_TRUE(custom.columnsField()->isEnabled());
    EXPECT_EQ(custom.columnsField()->text(), QStringLiteral("100"));
    EXPECT_EQ(custom.linesField()->text(), QStringLiteral("30"));
}

TEST(DisplayFonts, TheCharacterSetMovesTheSystemAndMediumFontsToTheirCyrillicFaces)
{
    struct Case {
        int font, charSet, index;
        const char* face;
    };
    // Under character set 0, fonts map to indexes 0 to 2. Under set 1, fonts 1 and 2 move to
    // indexes 3 and 4, and font 0 stays at 0.
    const Case cases[] = {
        {0, 0, 0, "Impact"}, {1, 0, 1, "HVD Small"}, {2, 0, 2, "HVD Bold"},
        {0, 1, 0, "Impact"}, {1, 1, 3, "HVD 866 (DOS Cyrillic)"}, {2, 1, 4, "HVD 866 Bold"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DisplayFontIndex(c.font, c.charSet), c.index) << c.font << "/" << c.charSet;
        const DesignerFont font = DisplayFontByIndex(c.index);
        EXPECT_EQ(font.face, QLatin1String(c.face));
        // A face that is missing is stood in for by a fixed-pitch font, and said so.
        if (font.substituted) {
            EXPECT_TRUE(QFontInfo(font.font).fixedPitch()) << c.face;
            EXPECT_TRUE(SubstitutionNote({font}).startsWith(QStringLiteral("\"%1\" not installed, using ")
                                                               .arg(QLatin1String(c.face))));
        }
    }
    // The stand-in the terminal and the listings use too, whatever fonts the machine has.
    EXPECT_TRUE(QFontInfo(FixedPitchFont()).fixedPitch()) << QFontInfo(FixedPitchFont()).family().toStdString();
    // FixedPitchFont takes a point size. Index 0 is 18 points, and index 4 is 10 points bold.
    EXPECT_EQ(FixedPitchFont(10).pointSize(), 10);
    EXPECT_EQ(DisplayFontByIndex(0).font.pointSize(), 18);
    EXPECT_EQ(DisplayFontByIndex(4).font.pointSize(), 10);
    EXPECT_TRUE(DisplayFontByIndex(4).font.bold());
}

// ---- The designers in their frames.

class ReportFrame : public PartFrameFixture<CReportPart> {
protected:
    void SetUp() override
    {
        // The base SetUp runs first, then the app starts and a new report designer opens.
        AppFixture::SetUp();
        ASSERT_TRUE(r.complete());
        ASSERT_TRUE(start());
        open(DocumentKind::Report);
    }

    void open(DocumentKind kind)
    {
        // openNew sets up the new frame for the kind. ASSERT_NO_FATAL_FAILURE stops SetUp here
        // when that fails.
        ASSERT_NO_FATAL_FAILURE(openNew(kind));
        view = part().reportView();
        ASSERT_TRUE(view);
        // The condition is never true, so WaitFor waits the full 30 it is given, letting pending
        // layout and paint events run before the view is measured.
        WaitFor([] { return false; }, 30);
    }

    ReportItem* add(int line, int column, const std::string& text)
    {
        ReportItem* item = doc().addItem(doc().makeItem(line, column, text));
        // Items are added straight to the document, so the view is refreshed to pick them up.
        view->refresh();
        return item;
    }

    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const auto& item : view->document().items())
            out.push_back(std::to_string(item->line) + "," + std::to_string(item->column) + " " + item->text);
        return out;
    }

    // The middle of a cell, in the viewport.
    QPoint at(int line, int column) const
    {
        // viewportPosOf gives the cell's top-left corner; adding half a cell, scaled by the zoom,
        // reaches its centre.
        return view->viewportPosOf({line, column}) + QPoint(view->cellSize().width(), view->cellSize().height()) *
                                                          view->zoom() / 2;
    }

    // A point right of the last column.
    QPoint outside() const { return QPoint(view->pageSize().width() + 4, 4); }

    void trigger(const char* name)
    {
        QAction* a = frame->action(QString::fromLatin1(name));
        ASSERT_TRUE(a) << name;
        // updateStatus recomputes the enabled states from the current document before the check.
        frame->updateStatus();
        // A disabled command fails here, instead of a trigger that does nothing.
        ASSERT_TRUE(a->isEnabled()) << name;
        a->trigger();
    }

    bool enabled(const char* name)
    {
        frame->updateStatus();
        QAction* a = frame->action(QString::fromLatin1(name));
        return a && a->isEnabled();
    }

    QString pane(int index) { return frame->statusPane(index)->text(); }

    // Sends a drag entering the viewport, moving and dropping at a point; the drop's result.
    Qt::DropAction drop(const QPoint& pos, const QMimeData& mime, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                        bool* accepted = nullptr)
    {
        // Enter, move and drop are sent in order and synchronously to the viewport. Both copy and
        // move are offered, so the view's choice, Ctrl for a copy, shows in dropAction.
        QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, modifiers);
        QApplication::sendEvent(view->viewport(), &enter);
        QDragMoveEvent move(pos, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, modifiers);
        QApplication::sendEvent(view->viewport(), &move);
        QDropEvent event(QPointF(pos), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, modifiers);
        QApplication::sendEvent(view->viewport(), &event);
        if (accepted)
            *accepted = event.isAccepted();
        // A drop the view ignores reports IgnoreAction.
        return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction;
    }

    Registers r;
    CReportView* view = nullptr;
};

TEST_F(ReportFrame, TheNewMenuOffersBothLayoutsAndOpenFindsTheirFiles)
{
    CDocumentWindow* config = app->frames().front();
    QAction* newReport = config->action(QStringLiteral("Report Configuration"));
    QAction* newDisplay = config->action(QStringLiteral("Display Configuration"));
    ASSERT_TRUE(newReport && newDisplay);
    EXPECT_EQ(newDisplay->text(), QStringLiteral("Display &Configuration"));
    newDisplay->trigger();
    // Three documents: the configuration document, the report opened in SetUp, and the new
    // display.
    ASSERT_EQ(app->OpenDocumentCount(), 3);
    EXPECT_EQ(app->documentFrames()[2]->kind(), DocumentKind::Display);
    newReport->trigger();
    EXPECT_EQ(app->documentFrames()[3]->kind(), DocumentKind::Report);
    const std::string filter = OpenFileFilter();
    EXPECT_NE(filter.find("Pellion.net Report Definition File (*.RPB)|*.RPB"), std::string::npos) << filter;
    EXPECT_NE(filter.find("Pellion.net Display Definition File (*.DPB)|*.DPB"), std::string::npos) << filter;

    // Item commands follow the focus; Paste the clipboard; Read and Dump a configuration document.
    EXPECT_EQ(doc().title, "New Report");
    // The port pane shows five blanks.
    EXPECT_EQ(pane(CDocumentWindow::PortPane), QStringLiteral("     "));
    // Cleared so that Paste starts disabled.
    QApplication::clipboard()->clear();
    EXPECT_TRUE(enabled("Insert New Item..."));
    for (const char* name : {"Edit Selected Item...", "Cut", "Copy", "Paste"})
        EXPECT_FALSE(enabled(name)) << name;
    // Focusing an item enables the commands that act on it.
    view->focusItem(add(0, 0, "A"));
    for (const char* name : {"Edit Selected Item...", "Cut", "Copy"})
        EXPECT_TRUE(enabled(name)) << name;
    EXPECT_TRUE(enabled("Read Report from Pellion.net"));
    EXPECT_TRUE(enabled("Dump Report to Pellion.net"));
    ASSERT_TRUE(frame->action(QStringLiteral("Options for Report...")));
    // Closing the only configuration document disables Read and Dump.
    config->close();
    FlushDeletes();
    EXPECT_FALSE(enabled("Read Report from Pellion.net"));
    EXPECT_FALSE(enabled("Dump Report to Pellion.net"));
}

TEST_F(ReportFrame, InsertNewItemOpensTheDialogAndTheItemGoesWhereItSays)
{
    // Cancelled, Insert leaves nothing behind, however often, by any of its ways.
    for (int i = 0; i < 3; ++i) {
        WhenModal([](QDialog& d) { d.reject(); });
        trigger("Insert New Item...");
    }
    WhenModal([](QDialog& d) { d.reject(); });
    QTest::keyClick(view, Qt::Key_Minus, Qt::AltModifier);
    WhenModal([](QDialog& d) { d.reject(); });
    view->insertNewAt({4, 6});
    EXPECT_EQ(doc().itemCount(), 0);
    EXPECT_FALSE(doc().isModified());
    EXPECT_FALSE(frame->isWindowModified());

    WhenModal([](QDialog& d) {
        auto& dlg = static_cast<CReportItemDlg&>(d);
        EXPECT_EQ(dlg.lineField()->text(), QStringLiteral("1"));
        EXPECT_EQ(dlg.valueField()->text(), QStringLiteral("New Item"));
        dlg.lineField()->setText(QStringLiteral("3"));
        dlg.columnField()->setText(QStringLiteral("5"));
        dlg.valueField()->setText(QStringLiteral("TOTAL"));
        d.accept();
    });
    trigger("Insert New Item...");
    ASSERT_EQ(texts(), (std::vector<std::string>{"2,4 TOTAL"}));
    EXPECT_EQ(view->focusedItem(), doc().items()[0].get());
    // The status pane shows the focused item's cell 1-based, padded to three digits.
    EXPECT_EQ(pane(CDocumentWindow::DocumentPane), QStringLiteral("Line: 003  Col: 005"));
    EXPECT_TRUE(frame->isWindowModified());

    // Alt+minus: the item joins on OK.
    WhenModal([](QDialog& d) {
        static_cast<CReportItemDlg&>(d).lineField()->setText(QStringLiteral("2"));
        d.accept();
    });
    QTest::keyClick(view, Qt::Key_Minus, Qt::AltModifier);
    EXPECT_EQ(texts(), (std::vector<std::string>{"1,0 New Item", "2,4 TOTAL"}));
    EXPECT_EQ(view->focusedItem(), doc().findItem(1, 0));
}

TEST_F(ReportFrame, EditingMovesTheItemAndKeepsTheListInOrder)
{
    ReportItem* a = add(0, 0, "A");
    add(5, 0, "B");
    view->focusItem(a);
    int opened = 0;
    // Queues a dialog handler that counts each opening and moves the item to the given 1-based
    // line.
    auto moveTo = [&](const char* line) {
        WhenModal([&opened, line](QDialog& d) {
            ++opened;
            static_cast<CReportItemDlg&>(d).lineField()->setText(QLatin1String(line));
            d.accept();
        });
    };
    moveTo("9");
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(texts(), (std::vector<std::string>{"5,0 B", "8,0 A"}));
    moveTo("2");
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(texts(), (std::vector<std::string>{"1,0 A", "5,0 B"}));
    moveTo("7");
    // A double click on A's new cell (1,0) also opens the dialog.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at(1, 0));
    EXPECT_EQ(texts(), (std::vector<std::string>{"5,0 B", "6,0 A"}));
    EXPECT_EQ(opened, 3);
    // After three moves, the focus is still on the same item object.
    EXPECT_EQ(view->focusedItem(), a);
}

TEST_F(ReportFrame, TabWalksTheItemsAltPeriodDeletesAndTheFocusIsRememberedOnActivation)
{
    ReportItem* a = add(0, 0, "A");
    ReportItem* b = add(0, 5, "B");
    ReportItem* c = add(2, 0, "C");
    // Activated with no item focused: the first.
    QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(view, &in);
    EXPECT_EQ(view->focusedItem(), a);
    // Tab walks in document order, a, b, c, and wraps from c back to a.
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(view->focusedItem(), b);
    QTest::keyClick(view, Qt::Key_Tab);
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(view->focusedItem(), a);
    view->focusItem(c);
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    // Losing and then regaining activation brings back c, the item focused before.
    QApplication::sendEvent(view, &out);
    QApplication::sendEvent(view, &in);
    EXPECT_EQ(view->focusedItem(), c);
    EXPECT_EQ(pane(CDocumentWindow::DocumentPane), QStringLiteral("Line: 003  Col: 001"));

    view->focusItem(a);
    // Alt+period deletes the focused item, and the focus moves to the next one.
    QTest::keyClick(view, Qt::Key_Period, Qt::AltModifier);
    EXPECT_EQ(texts(), (std::vector<std::string>{"0,5 B", "2,0 C"}));
    EXPECT_EQ(view->focusedItem(), b);
    EXPECT_TRUE(doc().isModified());
}

TEST_F(ReportFrame, CutCopyAndPasteCarryTheWholeItemAndPasteRefusesAnOccupiedOrigin)
{
    ReportItem* a = add(0, 0, "ALPHA");
    // Condition and format are set so the paste shows that they travel with the text.
    a->printCondition = 3;
    a->format = "%-8s";
    ReportItem* b = add(1, 0, "BETA");
    view->focusItem(a);
    trigger("Copy");
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    // The clipboard holds the item in its own format, plus its text for other programs.
    ASSERT_TRUE(clip && clip->hasFormat(QStringLiteral("CorvaneReportEntry")));
    EXPECT_EQ(clip->text(), QStringLiteral("ALPHA"));

    ui.messages.clear();
    // Paste targets the top-left visible cell, here (0,0), which ALPHA occupies, so it is refused
    // with one message.
    trigger("Paste");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, kPasteOverItemMessage);
    EXPECT_EQ(doc().itemCount(), 2);

    // Scrolled down, the top-left visible cell is free.
    frame->resize(500, 300);
    WaitFor([] { return false; }, 30);
    ASSERT_GT(view->verticalScrollBar()->maximum(), view->cellSize().height() * 10);
    view->verticalScrollBar()->setValue(view->cellSize().height() * 10);
    EXPECT_EQ(view->originCell(), (PageCell{10, 0}));
    trigger("Paste");
    ReportItem* pasted = doc().findItem(10, 0);
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->text, "ALPHA");
    EXPECT_EQ(pasted->format, "%-8s");
    EXPECT_EQ(pasted->printCondition, 3);
    EXPECT_EQ(view->focusedItem(), pasted);

    // Paste Here does not look at the cell.
    view->pasteAt({1, 0});
    EXPECT_EQ(doc().itemCount(), 4);

    // Cut: the focus goes to the next item, after the last to the first.
    view->focusItem(b);
    // BETA is cut, and the focus moves to the next item, the pasted ALPHA at (1,0).
    trigger("Cut");
    EXPECT_EQ(texts(), (std::vector<std::string>{"0,0 ALPHA", "1,0 ALPHA", "10,0 ALPHA"}));
    EXPECT_EQ(view->focusedItem(), doc().items()[1].get());
    view->focusItem(doc().items()[2].get());
    // Cutting the last item wraps the focus to the first.
    trigger("Cut");
    EXPECT_EQ(view->focusedItem(), doc().items().front().get());
    view->pasteAt({3, 3});
    EXPECT_EQ(doc().findItem(3, 3)->text, "ALPHA");

    // Text from another program: one item, the line breaks blanks.
    QApplication::clipboard()->setText(QStringLiteral("Line one\r\nTwo\nThree"));
    EXPECT_TRUE(enabled("Paste"));
    view->pasteAt({4, 0});
    ASSERT_TRUE(doc().findItem(4, 0));
    // \r and \n each become one blank, so "\r\n" leaves two blanks and "\n" one.
    EXPECT_EQ(doc().findItem(4, 0)->text, "Line one  Two Three");
    EXPECT_EQ(doc().findItem(4, 0)->itemType, ItemType::UserText);
}

TEST_F(ReportFrame, DraggingMovesTheItemCtrlCopiesAndADropOutsideThePageReturnsIt)
{
    ASSERT_EQ(doc().setPageSize(20, 10), 20);
    view->refresh();
    ReportItem* a = add(0, 0, "MOVE");
    add(3, 3, "STAY");

    std::unique_ptr<QMimeData> mime = view->beginDrag(a);
    ASSERT_TRUE(mime);
    EXPECT_EQ(doc().itemCount(), 1); // out of the document while it is dragged
    // A drop without modifiers is a move, and the status pane follows the target cell 1-based.
    EXPECT_EQ(drop(at(5, 10), *mime), Qt::MoveAction);
    EXPECT_EQ(pane(CDocumentWindow::DocumentPane), QStringLiteral("Line: 006  Col: 011"));
    // endDrag with a move puts the same item object at the target.
    view->endDrag(Qt::MoveAction);
    EXPECT_EQ(doc().findItem(5, 10), a);
    EXPECT_EQ(doc().itemCount(), 2);
    EXPECT_TRUE(doc().isModified());

    // Ctrl: a copy at the target, the dragged item back at its place.
    mime = view->beginDrag(a);
    // With Ctrl, a copy lands at (7,2), and the dragged item returns to (5,10).
    EXPECT_EQ(drop(at(7, 2), *mime, Qt::ControlModifier), Qt::CopyAction);
    view->endDrag(Qt::CopyAction);
    EXPECT_EQ(texts(), (std::vector<std::string>{"3,3 STAY", "5,10 MOVE", "7,2 MOVE"}));
    EXPECT_EQ(doc().findItem(5, 10), a);

    // Past the last column or line nothing is accepted; the item comes back.
    mime = view->beginDrag(a);
    bool accepted = true;
    drop(outside(), *mime, Qt::NoModifier, &accepted);
    EXPECT_FALSE(accepted);
    drop(view->viewportPosOf({10, 0}) + QPoint(1, 1), *mime, Qt::NoModifier, &accepted);
    EXPECT_FALSE(accepted);
    // After an ignored drop, the item goes back where it was and keeps the focus.
    view->endDrag(Qt::IgnoreAction);
    EXPECT_EQ(doc().findItem(5, 10), a);
    EXPECT_EQ(view->focusedItem(), a);

    // A drop does not look at the cell; text from elsewhere becomes an item.
    mime = view->beginDrag(a);
    // The drop onto STAY's cell is accepted, so two items share (3,3).
    drop(at(3, 3), *mime);
    view->endDrag(Qt::MoveAction);
    QMimeData text;
    text.setText(QStringLiteral("DROPPED"));
    // Plain text from elsewhere becomes a new item by copy.
    EXPECT_EQ(drop(at(1, 1), text), Qt::CopyAction);
    EXPECT_EQ(texts(), (std::vector<std::string>{"1,1 DROPPED", "3,3 STAY", "3,3 MOVE", "7,2 MOVE"}));
}

TEST_F(ReportFrame, RightClickOpensTheItemMenuThePageMenuOrNothingOutsideThePage)
{
    ASSERT_EQ(doc().setPageSize(20, 10), 20);
    view->refresh();
    ReportItem* item = add(2, 2, "ITEM");
    auto names = [](QMenu& menu) {
        QStringList list;
        for (QAction* a : menu.actions())
            list << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return list;
    };
    // A point on the fourth column of "ITEM" gives the item's menu and focuses the item.
    std::unique_ptr<QMenu> menu = view->contextMenuAt(at(2, 3));
    ASSERT_TRUE(menu);
    EXPECT_EQ(names(*menu), (QStringList{"&Properties...", "Cu&t", "&Copy"}));
    EXPECT_EQ(view->focusedItem(), item);

    menu = view->contextMenuAt(at(4, 6));
    ASSERT_TRUE(menu);
    // On an empty cell, the page menu ends with a disabled label naming the cell 1-based.
    EXPECT_EQ(names(*menu), (QStringList{"&Insert New Here...", "&Paste Here", "-", "{Line 5, Col 7}"}));
    EXPECT_FALSE(menu->actions()[3]->isEnabled());
    // The clicked cell is kept for the menu's actions; Insert New Here places the item there.
    EXPECT_EQ(view->contextCell(), (PageCell{4, 6}));
    WhenModal([](QDialog& d) { d.accept(); });
    menu->actions()[0]->trigger();
    ASSERT_TRUE(doc().findItem(4, 6));
    EXPECT_EQ(doc().findItem(4, 6)->text, "New Item");

    // Outside the page, no menu is built.
    EXPECT_EQ(view->contextMenuAt(outside()), nullptr);
    // A real right click there: no menu comes up.
    bool popped = false;
    // After 100, the timer closes any popup that came up and records it; the WaitFor of 150 below
    // lets it fire.
    QTimer::singleShot(100, [&popped] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popped = true;
            popup->close();
        }
    });
    QContextMenuEvent click(QContextMenuEvent::Mouse, outside(), view->viewport()->mapToGlobal(outside()));
    QApplication::sendEvent(view->viewport(), &click);
    WaitFor([] { return false; }, 150);
    EXPECT_FALSE(popped);
}

TEST_F(ReportFrame, TheOptionsResizeThePageAndIgnoreValuesBelowOne)
{
    const QSize cell = view->cellSize();
    WhenModal([](QDialog& d) {
        auto& dlg = static_cast<CReportOptionsDlg&>(d);
        dlg.titleField()->setText(QStringLiteral("Ticket"));
        // Custom size: 300 columns, 20 lines per page, 2 pages.
        dlg.sizeChoices()[2]->click();
        dlg.columnsField()->setText(QStringLiteral("300"));
        dlg.linesField()->setText(QStringLiteral("20"));
        dlg.pagesField()->setText(QStringLiteral("2"));
        dlg.formFeedBox()->setChecked(false);
        d.accept();
    });
    trigger("Options for Report...");
    EXPECT_EQ(doc().title, "Ticket");
    EXPECT_EQ(doc().columns(), 300);
    // The extent is lines times pages: 20 × 2 = 40.
    EXPECT_EQ(doc().extentLines(), 40);
    EXPECT_EQ(doc().endWithFormFeed, 0);
    // The view's page follows the new size in cells.
    EXPECT_EQ(view->pageSize(), QSize(300 * cell.width(), 40 * cell.height()));
    EXPECT_TRUE(frame->isWindowModified());

    WhenModal([](QDialog& d) {
        auto& dlg = static_cast<CReportOptionsDlg&>(d);
        // 0, "abc" and -1 are each ignored, so the size stays at 300 by 40 while the character set
        // is still applied.
        dlg.columnsField()->setText(QStringLiteral("0"));
        dlg.linesField()->setText(QStringLiteral("abc"));
        dlg.pagesField()->setText(QStringLiteral("-1"));
        dlg.charSetList()->setCurrentIndex(1);
        d.accept();
    });
    trigger("Options for Report...");
    EXPECT_EQ(doc().columns(), 300);
    EXPECT_EQ(doc().extentLines(), 40);
    EXPECT_EQ(doc().charSet, 1);
}

TEST_F(ReportFrame, SaveOpenHelpAndPrint)
{
    add(0, 0, "SAVED");
    add(3, 7, "TOO");
    // Named without an extension; Save adds ".RPB".
    ui.fileNames = {dir.filePath(QStringLiteral("ticket")).toStdString()};
    trigger("Save");
    const QString written = dir.filePath(QStringLiteral("ticket.RPB"));
    ASSERT_TRUE(QFile::exists(written));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("ticket.RPB[*] - Corvane"));
    EXPECT_FALSE(frame->documentModified());
    frame->close();
    FlushDeletes();
    ui.fileNames = {written.toStdString()};
    app->frames().front()->action(QStringLiteral("Open..."))->trigger();
    ASSERT_EQ(app->OpenDocumentCount(), 2);
    // The old frame object was deleted, so the frame and its view are fetched again.
    frame = qobject_cast<CPartFrame*>(app->documentFrames()[1]);
    ASSERT_TRUE(frame);
    view = part().reportView();
    EXPECT_EQ(texts(), (std::vector<std::string>{"0,0 SAVED", "3,7 TOO"}));
    EXPECT_FALSE(frame->documentModified());

    view->setFocus();
    // F1 on the view opens the designer's help page, and F1 in the item dialog opens its section
    // of that page.
    QTest::keyClick(view, Qt::Key_F1);
    ASSERT_TRUE(app->helpWindow());
    EXPECT_EQ(app->helpWindow()->currentPage(), QStringLiteral("reports.html"));
    view->focusItem(doc().items()[0].get());
    WhenModal([](QDialog& d) {
        QTest::keyClick(static_cast<CReportItemDlg&>(d).lineField(), Qt::Key_F1);
        d.reject();
    });
    trigger("Edit Selected Item...");
    EXPECT_EQ(app->helpWindow()->currentPage(), QStringLiteral("reports.html#edit-item"));

    // The PDF is the laid-out sheet, through the shared printing path.
    const QString pdf = dir.filePath(QStringLiteral("ticket.pdf"));
    // Printing directly to a path ending in ".pdf" writes that file through the shared printing
    // path.
    EXPECT_TRUE(frame->print(PrintAction::Direct, pdf));
    EXPECT_GT(QFileInfo(pdf).size(), 0);
}

TEST_F(ReportFrame, ASecondStartHandsAnRpbFileToTheRunningInstance)
{
    add(1, 1, "HANDED");
    const QString path = dir.filePath(QStringLiteral("handed.RPB"));
    ASSERT_TRUE(SaveReportFile(doc(), path.toStdString()).ok());
    // expectHandedOver comes from the frame fixture and checks the handover of the saved file as a
    // report.
    expectHandedOver(path, DocumentKind::Report);
}

class DisplayFrame : public ReportFrame {
protected:
    void SetUp() override
    {
        // Repeats the report SetUp steps but opens a display, then checks that the view is a
        // display view.
        AppFixture::SetUp();
        ASSERT_TRUE(r.complete());
        ASSERT_TRUE(start());
        open(DocumentKind::Display);
        display = qobject_cast<CDisplayView*>(view);
        ASSERT_TRUE(display);
    }
    CDisplayView* display = nullptr;
};

TEST_F(DisplayFrame, TheScreenIsTwiceTheControllersSizeInAFrameThatCanGrow)
{
    EXPECT_EQ(doc().title, "New Display");
    EXPECT_EQ(doc().columns(), 21);
    // A new display is 21 columns by 8 lines.
    EXPECT_EQ(doc().extentLines(), 8);
    const QSize cell = view->cellSize();
    // Each cell is drawn at twice its size.
    EXPECT_EQ(view->pageSize(), QSize(21 * 2 * cell.width(), 8 * 2 * cell.height()));
    EXPECT_GE(view->width(), view->pageSize().width());
    EXPECT_GE(view->height(), view->pageSize().height());
    // Faces stood in for are named in the tooltip of an icon beside the message line, which stays "Ready".
    EXPECT_EQ(pane(CDocumentWindow::MessagePane), QStringLiteral("Ready"));
    auto* fontNote = frame->findChild<QLabel*>(QStringLiteral("fontNote"));
    ASSERT_TRUE(fontNote);
    EXPECT_EQ(fontNote->toolTip(), display->fontNote());
    // The icon is shown only when some face is stood in for.
    EXPECT_EQ(fontNote->isVisible(), !display->fontNote().isEmpty());
    EXPECT_EQ(display->fontNote().contains(QStringLiteral("not installed, using")), !display->fontNote().isEmpty());

    // The frame grows, and never shrinks below the whole screen with its status bar readable.
    frame->resize(frame->size() + QSize(200, 120));
    WaitFor([] { return false; }, 30);
    EXPECT_GE(view->width(), view->pageSize().width() + 200);
    // A 100 by 100 size is not honoured below the whole screen.
    frame->resize(100, 100);
    WaitFor([] { return false; }, 30);
    EXPECT_GE(view->width(), view->pageSize().width());
    EXPECT_GE(view->height(), view->pageSize().height());
    for (int p = CDocumentWindow::DocumentPane; p < CDocumentWindow::PaneCount; ++p) {
        QLabel* label = frame->statusPane(p);
        // Each pane is wide enough for its text and does not overlap the pane before it.
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << p;
        EXPECT_LE(frame->statusPane(p - 1)->geometry().right(), label->geometry().left()) << p;
    }
    // As it opens where there is room, the screen has a border to show what runs past its edge.
    frame->resize(part().preferredSize());
    WaitFor([] { return false; }, 30);
    EXPECT_GE(view->width(), view->pageSize().width() + 6 * 2 * cell.width());
    EXPECT_EQ(pane(CDocumentWindow::MessagePane), QStringLiteral("Ready"));

    // Cells map at twice their size; an item sits on its line's baseline in its own font.
    auto* item = static_cast<DisplayItem*>(add(3, 4, "RATE"));
    // A cell covers a full doubled cell: its bottom-right pixel still maps to (3,4).
    EXPECT_EQ(view->cellAt(view->viewportPosOf({3, 4}) + QPoint(2 * cell.width() - 1, 2 * cell.height() - 1)),
              (PageCell{3, 4}));
    const QSize own = display->itemCell(*item);
    const QRect rect = view->itemRect(*item);
    EXPECT_EQ(rect.left(), 4 * cell.width() * 2 - 2);
    EXPECT_EQ(rect.bottom() + 1, 4 * cell.height() * 2 + 2);
    EXPECT_EQ(rect.height(), own.height() * 2 + 4);
    EXPECT_EQ(rect.width(), 4 * own.width() * 2 + 4);
    // A point in the item's second column hits the item.
    EXPECT_EQ(view->itemAt(at(3, 5)), item);

    // Menu words of a display.
    EXPECT_TRUE(frame->action(QStringLiteral("Read Display from Pellion.net")));
    EXPECT_TRUE(frame->action(QStringLiteral("Dump Display to Pellion.net")));
    ASSERT_TRUE(frame->action(QStringLiteral("Options for this display...")));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F1);
    ASSERT_TRUE(app->helpWindow());
    EXPECT_EQ(app->helpWindow()->currentPage(), QStringLiteral("display.html"));
}

TEST_F(DisplayFrame, WhatRunsPastTheScreensEdgeIsMarkedRed)
{
    frame->resize(part().preferredSize());
    WaitFor([] { return false; }, 30);
    ReportItem* fits = add(1, 0, "FITS");
    ReportItem* runs = add(2, 15, "RUNS PAST"); // 9 characters from column 16: three past the 21st
    // The size of one cell as drawn, at the view's zoom.
    const QSize cell = view->cellSize() * view->zoom();
    EXPECT_TRUE(view->pastEdgeRect(*fits).isEmpty());
    const QRect band = view->pastEdgeRect(*runs);
    // The band starts at the screen's right edge, on the item's top, and spans at least its three
    // columns.
    EXPECT_EQ(band.left(), view->pageSize().width());
    EXPECT_GE(band.width(), 3 * cell.width());
    EXPECT_EQ(band.top(), view->itemRect(*runs).top());

    // Painted: red in the band's first column, over the item too; the border's own colour on the line below.
    view->viewport()->repaint();
    const QImage shown = view->viewport()->grab().toImage();
    // The first column past the edge on the item's line, and the same column two lines below,
    // where no item is.
    const QPoint inBand = view->viewportPosOf({2, 21}) + QPoint(cell.width() / 2, cell.height() / 2);
    const QPoint below = view->viewportPosOf({4, 21}) + QPoint(cell.width() / 2, cell.height() / 2);
    ASSERT_TRUE(shown.rect().contains(inBand) && shown.rect().contains(below));
    const QColor red = shown.pixelColor(inBand);
    // The band's colour is clearly red: red exceeds green by more than 60.
    EXPECT_GT(red.red(), red.green() + 60) << red.name().toStdString();
    EXPECT_EQ(shown.pixelColor(below).rgb(), view->palette().color(QPalette::Dark).rgb());
}

TEST_F(DisplayFrame, CellsAreMeasuredOnTheFontsDrawnSoAWholeLineFits)
{
    // Every face is measured and drawn as the face the font matching settled on.
    for (int font = 0; font < 3; ++font) {
        // Each item goes on the line matching its font index, so items()[1] below holds font 1.
        auto* item = static_cast<DisplayItem*>(add(font, 0, "FLOW 123"));
        item->font = font;
        const QFont& used = display->itemFont(*item);
        // The requested family equals the one font matching resolved, so cells are measured on the
        // face that is drawn.
        EXPECT_EQ(used.family(), QFontInfo(used).family()) << font;
        // Each character fits its cell, so the item's text fits its place.
        const QFontMetricsF metrics(used);
        // Wide letters and a descender are included, so each character must fit the item's cell.
        for (char c : std::string("FLOW 123WM0y"))
            EXPECT_LE(metrics.horizontalAdvance(QLatin1Char(c)), display->itemCell(*item).width()) << font << c;
        // The text, drawn at double size, fits the item's box less its 4 pixels of margin.
        EXPECT_LE(2 * metrics.horizontalAdvance(QStringLiteral("FLOW 123")), view->itemRect(*item).width() - 4)
            << font;
    }
    // A full line in the screen's own font fits the screen.
    const ReportItem* system = doc().items()[1].get();
    // Font 1 is the screen's own font, so its cell equals the view's cell.
    ASSERT_EQ(display->itemCell(*system), view->cellSize());
    const QString line(21, QLatin1Char('W'));
    // 21 doubled W characters fit the screen's width.
    EXPECT_LE(2 * QFontMetricsF(display->itemFont(*system)).horizontalAdvance(line), view->pageSize().width());
}

TEST_F(DisplayFrame, InsertCancelledLeavesNothingBehind)
{
    for (int i = 0; i < 2; ++i) {
        WhenModal([](QDialog& d) { d.reject(); });
        trigger("Insert New Item...");
    }
    EXPECT_EQ(doc().itemCount(), 0);
    EXPECT_FALSE(frame->documentModified());
}

TEST_F(DisplayFrame, ItemDialogStoresFontAndReverseAndPastedReportItemsBecomeDisplayItems)
{
    WhenModal([](QDialog& d) {
        auto& dlg = static_cast<CReportItemDlg&>(d);
        dlg.valueField()->setText(QStringLiteral("FLOW"));
        dlg.fontList()->setCurrentIndex(0);
        dlg.reverseBox()->setChecked(true);
        d.accept();
    });
    trigger("Insert New Item...");
    ASSERT_EQ(doc().itemCount(), 1);
    // The inserted item is stored as a display item with font 0 and reverse video.
    const auto& item = static_cast<const DisplayItem&>(*doc().items()[0]);
    ASSERT_TRUE(item.isDisplayItem());
    EXPECT_EQ(item.font, 0);
    EXPECT_EQ(item.attribute, kReverseAttribute);

    // The options' character set changes the fonts the items draw with.
    WhenModal([](QDialog& d) {
        auto& dlg = static_cast<CDisplayOptionsDlg&>(d);
        dlg.titleField()->setText(QStringLiteral("Bay 3"));
        dlg.charSetList()->setCurrentIndex(1);
        d.accept();
    });
    trigger("Options for this display...");
    EXPECT_EQ(doc().title, "Bay 3");
    EXPECT_EQ(doc().charSet, 1);

    // A report item pasted here: system font, normal video; a display item keeps both.
    ReportItem reportItem(0, 0, "FROM REPORT");
    // A plain report item pasted here becomes a display item on font 1 with normal video.
    QApplication::clipboard()->setMimeData(ItemMimeData(reportItem, 0).release());
    view->pasteAt({2, 0});
    const auto* pasted = static_cast<const DisplayItem*>(doc().findItem(2, 0));
    ASSERT_TRUE(pasted && pasted->isDisplayItem());
    EXPECT_EQ(pasted->font, 1);
    EXPECT_EQ(pasted->attribute, kNormalAttribute);
    view->focusItem(doc().findItem(0, 0));
    trigger("Copy");
    // A copied display item keeps its font, its attribute and its text.
    view->pasteAt({5, 5});
    const auto* copied = static_cast<const DisplayItem*>(doc().findItem(5, 5));
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->font, 0);
    EXPECT_EQ(copied->attribute, kReverseAttribute);
    EXPECT_EQ(copied->text, "FLOW");
}

TEST_F(DisplayFrame, DumpAndReadBackThroughTheConfigurationDocumentChosen)
{
    // serveControllerFiles sets up the fixture's file server; the test stops here when that fails.
    ASSERT_NO_FATAL_FAILURE(serveControllerFiles());
    // The last cell of the 21 by 8 screen, with font 2 and reverse video, to check that both
    // travel through the dump and the read.
    auto* item = static_cast<DisplayItem*>(add(7, 20, "Z"));
    item->font = 2;
    item->attribute = kReverseAttribute;
    add(0, 0, "TOP");

    ui.messages.clear();
    // Queues the answer to the access-code question asked before the transfer.
    ui.accessCodes = {"4711"};
    trigger("Dump Display to Pellion.net");
    // The transfer runs in the background; LastMessageBecomes waits for its final message.
    EXPECT_TRUE(LastMessageBecomes(ui, "Display transfer to Pellion.net complete."));
    EXPECT_TRUE(QFile::exists(controllerFile("USERDISP.CFG")));
    // Waits for the frame to finish before the next transfer is started.
    EXPECT_TRUE(WaitFor([&] { return !frame->busy(); }));

    ui.accessCodes = {"4711"};
    trigger("Read Display from Pellion.net");
    CPartFrame* read = openedFrame(3);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->kind(), DocumentKind::Display);
    auto& readPart = static_cast<CReportPart&>(read->part());
    ASSERT_EQ(readPart.document().itemCount(), 2);
    const auto* back = static_cast<const DisplayItem*>(readPart.document().findItem(7, 20));
    ASSERT_TRUE(back && back->isDisplayItem());
    EXPECT_EQ(back->font, 2);
    EXPECT_EQ(back->attribute, kReverseAttribute);
    // A read document is marked modified and has no path, so it must be saved to be kept. Its
    // title names what it is and where it came from.
    EXPECT_TRUE(read->documentModified());
    EXPECT_EQ(read->documentPath(), "");
    EXPECT_EQ(read->documentTitle(), "User Display from 127.0.0.1");
    EXPECT_EQ(readPart.reportView()->document().itemCount(), 2);
}

// The person picks a report type; every question asked is kept.
class ChoosingInteraction : public testing::FakeInteraction {
public:
    // Every question is recorded. nullopt answers as a cancel, and an index picks that choice.
    std::vector<ChoiceRequest> asked;
    std::optional<int> answer = 1;
    std::optional<int> askChoice(const ChoiceRequest& request) override
    {
        asked.push_back(request);
        return answer;
    }
};

class ProveReportFrame : public ReportFrame {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(r.complete());
        // The app is built with the choosing interaction instead of the fixture's, so start() is
        // not used.
        app = std::make_unique<CCorvaneApp>(*settings, &chooser, &shell);
        ASSERT_TRUE(app->InitInstance(QStringList{QStringLiteral("--settings"), ini}));
        open(DocumentKind::Report);
    }
    ChoosingInteraction chooser;
};

TEST_F(ProveReportFrame, TheReportTypeChosenNamesTheControllerFileOfTheDumpAndTheRead)
{
    ASSERT_NO_FATAL_FAILURE(serveControllerFiles());
    add(0, 0, "PROVE");
    add(2, 4, "FACTOR");

    // Cancelling the question stops the dump before anything is written.
    chooser.answer = std::nullopt;
    trigger("Dump Report to Pellion.net");
    ASSERT_EQ(chooser.asked.size(), 1u);
    EXPECT_EQ(chooser.asked[0].title, "Select Report Type");
    ASSERT_EQ(chooser.asked[0].choices.size(), 2u);
    EXPECT_EQ(chooser.asked[0].preselect, 0);
    EXPECT_FALSE(frame->busy());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("PROVERPT.CFG"))));

    // Choice 1, the second report type, names the controller file PROVERPT.CFG, and the other
    // type's file is not written.
    chooser.answer = 1;
    chooser.accessCodes = {"4711"};
    chooser.messages.clear();
    trigger("Dump Report to Pellion.net");
    EXPECT_TRUE(LastMessageBecomes(chooser, "Report transfer to Pellion.net complete."));
    EXPECT_TRUE(QFile::exists(controllerFile("PROVERPT.CFG")));
    EXPECT_FALSE(QFile::exists(controllerFile("TRANSRPT.CFG")));
    EXPECT_TRUE(WaitFor([&] { return !frame->busy(); }));

    chooser.accessCodes = {"4711"};
    trigger("Read Report from Pellion.net");
    CPartFrame* read = openedFrame(3);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->kind(), DocumentKind::Report);
    auto& readPart = static_cast<CReportPart&>(read->part());
    EXPECT_EQ(readPart.reportView()->document().itemCount(), 2);
    ASSERT_TRUE(readPart.document().findItem(2, 4));
    EXPECT_EQ(readPart.document().findItem(2, 4)->text, "FACTOR");
    // Three questions: the cancelled dump, the dump, and the read.
    EXPECT_EQ(chooser.asked.size(), 3u);
    // Named by the report it is and the controller it came from; a second read
    // from there is told apart by a number.
    EXPECT_EQ(read->windowTitle(), QStringLiteral("Prove Report from 127.0.0.1[*] - Corvane"));
    EXPECT_TRUE(WaitFor([&] { return !frame->busy(); }));
    chooser.accessCodes = {"4711"};
    trigger("Read Report from Pellion.net");
    CPartFrame* again = openedFrame(4);
    ASSERT_TRUE(again);
    // The second read from the same controller gets " (2)".
    EXPECT_EQ(again->documentTitle(), "Prove Report from 127.0.0.1 (2)");
}

TEST(ChoiceQuestion, TheDesktopAsksWithOneRadioButtonPerChoice)
{
    GuiInteraction gui;
    const ChoiceRequest request{"Select Report Type", {"First", "Second"}, 0};
    // The real desktop interaction is driven through WhenModal, like any dialog.
    WhenModal([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Select Report Type"));
        const QList<QRadioButton*> choices = d.findChildren<QRadioButton*>();
        ASSERT_EQ(choices.size(), 2);
        EXPECT_TRUE(choices[0]->isChecked());
        EXPECT_EQ(choices[1]->text(), QStringLiteral("Second"));
        choices[1]->click();
        d.accept();
    });
    // OK gives the index of the checked button; a rejected dialog gives nullopt.
    EXPECT_EQ(gui.askChoice(request), std::optional<int>(1));
    WhenModal([](QDialog& d) { d.reject(); });
    EXPECT_EQ(gui.askChoice(request), std::nullopt);
}

// ---- Screenshots.

class ScreenshotDesigner : public ReportFrame {
public:
    // An empty body lets the fixture be built by hand outside TEST_F. startWith runs the SetUp
    // steps for either kind, and the using-declarations make protected members public.
    void TestBody() override {}
    void startWith(DocumentKind kind)
    {
        AppFixture::SetUp();
        ASSERT_TRUE(start());
        open(kind);
    }
    using ReportFrame::add;
    using ReportFrame::doc;
    using ReportFrame::frame;
    using ReportFrame::TearDown;
    using ReportFrame::ui;
    using ReportFrame::view;
};

void FillTicket(ScreenshotDesigner& f)
{
    // A local Registers is used because the fixture's r is not made public.
    const Registers r;
    f.add(0, 20, "BLEND DELIVERY TICKET");
    f.add(2, 0, "Date:");
    f.add(3, 0, "Recipe:");
    f.add(5, 0, "Gross volume");
    ReportItem* value = f.add(5, 20, "");
    value->itemType = ItemType::DataValue;
    value->registerId = MakeRegisterId(*r.floating, 0);
    value->refreshSample(true);
    ReportItem* description = f.add(6, 0, "");
    description->itemType = ItemType::DataDescription;
    description->registerId = MakeRegisterId(*r.multi, 1);
    description->refreshSample(true);
    // The type and register were changed on items already in the document, so the view is
    // refreshed.
    f.view->refresh();
    f.view->focusItem(value);
}

TEST(Screenshots, ReportView)
{
    ScreenshotDesigner f;
    f.startWith(DocumentKind::Report);
    FillTicket(f);
    EXPECT_TRUE(SaveAtOpenedAndLargeSize(*f.frame, "report-view"));
    // The laid-out sheet of the preview, as a PDF beside the pictures.
    EXPECT_TRUE(f.frame->print(PrintAction::Direct, ScreenshotPath("report-sheet").replace(".png", ".pdf")));
    // No test runner drives this fixture, so TearDown is called by hand.
    f.TearDown();
}

TEST(Screenshots, ReportItemDialog)
{
    ScreenshotDesigner f;
    f.startWith(DocumentKind::Report);
    FillTicket(f);
    {
        CReportItemDlg dlg(f.doc(), *f.view->focusedItem(), f.ui, f.frame);
        EXPECT_TRUE(SaveShown(dlg, "report-item-dialog"));
        CAdvancedItemDlg advanced(*f.view->focusedItem(), f.ui, f.frame);
        EXPECT_TRUE(SaveShown(advanced, "report-advanced-dialog"));
    }
    f.TearDown();
}

TEST(Screenshots, DisplayView)
{
    ScreenshotDesigner f;
    f.startWith(DocumentKind::Display);
    f.add(0, 0, "FLOW RATE");
    auto* big = static_cast<DisplayItem*>(f.add(3, 2, "123.4"));
    big->font = 0;
    auto* reverse = static_cast<DisplayItem*>(f.add(5, 0, " ARM 1 "));
    reverse->attribute = kReverseAttribute;
    auto* medium = static_cast<DisplayItem*>(f.add(7, 10, "GPM"));
    medium->font = 2;
    // 12 characters from 0-based column 12 end at column 24, three past the 21 columns.
    ReportItem* past = f.add(1, 12, "TOTAL VOLUME"); // three columns past the edge
    f.view->refresh();
    f.view->focusItem(medium);
    EXPECT_TRUE(SaveAtOpenedAndLargeSize(*f.frame, "display-view"));
    EXPECT_TRUE(f.frame->print(PrintAction::Direct, ScreenshotPath("display-sheet").replace(".png", ".pdf")));
    {
        CReportItemDlg dlg(f.doc(), *reverse, f.ui, f.frame);
        EXPECT_TRUE(SaveShown(dlg, "display-item-dialog"));
        CReportItemDlg runs(f.doc(), *past, f.ui, f.frame);
        EXPECT_TRUE(SaveShown(runs, "display-item-dialog-past-edge"));
    }
    f.TearDown();
}

} // namespace
} // namespace corvane::app::apptest
