// The card database in the app: the list and its status panes, the record and
// HID dialogs, deleting, the search, import, opening card files, help,
// printing, and the dump and read through the configuration document chosen.

#include "app/appfixture.h"
#include "app/columncheck.h"
#include "common/helpwindow.h"
#include "carddb/cardtransfer.h"
#include "carddb/databasedlg.h"
#include "carddb/databasepart.h"
#include "carddb/databaseview.h"
#include "common/searchbox.h"
#include "configdoc/paramprinter.h"
#include "designer/partframe.h"
#include "transfer/transfersettings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QtTest/QTest>

namespace corvane::app::apptest {
namespace {

// Starts the app, opens a new card database through the first frame's "Card Database" action and
// keeps that frame and its view for each test to drive.
class CardFrame : public PartFrameFixture<CDatabasePart> {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(start());
        QAction* newCards = app->frames().front()->action(QStringLiteral("Card Database"));
        ASSERT_TRUE(newCards);
        newCards->trigger();
        // The new database is expected to be the last document frame once the action returns.
        frame = qobject_cast<CPartFrame*>(app->documentFrames().back());
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->kind(), DocumentKind::CardDatabase);
        view = part().databaseView();
        WaitFor([] { return false; }, 30); // the panes are shown once the frame stands
    }

    // Inserts records straight into the document, skipping the dialog, then refreshes the view and
    // the status so the rows and panes show them.
    void fill(const std::vector<std::string>& records)
    {
        for (const std::string& record : records)
            doc().InsertRecord(record);
        view->refresh();
        frame->updateStatus();
    }

    QString cell(int row, int column) const { return view->rows().index(row, column).data().toString(); }
    // The document pane holds the count or position ("Card 1 of 1"), the port pane the size in
    // bytes.
    QString position() const { return frame->statusPane(CDocumentWindow::DocumentPane)->text(); }
    QString size() const { return frame->statusPane(CDocumentWindow::PortPane)->text(); }

    CDatabaseView* view = nullptr;
};

TEST_F(CardFrame, ANewListShowsOnlyTheBlankRowSelectedAndTheColumns)
{
    // The single row is the blank row used to add a card; it follows the cards, so n cards make n
    // + 1 rows.
    EXPECT_EQ(view->rows().rowCount(), 1);
    EXPECT_EQ(view->selectedRow(), 0);
    EXPECT_EQ(position(), QStringLiteral("0 cards"));
    EXPECT_EQ(size(), QStringLiteral("0 bytes"));
    const char* headers[] = {"ID Number", "HID #", "PIN", "Field #1", "Field #2", "Field #3"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(view->rows().headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(), QLatin1String(headers[i]));
    EXPECT_TRUE(view->showGrid());
    EXPECT_EQ(view->selectionMode(), QAbstractItemView::SingleSelection);

    EXPECT_FALSE(frame->action(QStringLiteral("Cut"))->isEnabled());
    EXPECT_TRUE(frame->action(QStringLiteral("Read All"))->isEnabled());
    EXPECT_EQ(OpenFileFilter(), "Corvane Files (*.mlb)|*.mlb|Pellion.net Report Definition File (*.RPB)|*.RPB|"
                                "Pellion.net Equation File (*.EQB)|*.EQB|"
                                "Pellion.net Translation File (*.LGB)|*.LGB|Card Database Files (*)|*|"
                                "Pellion.net Display Definition File (*.DPB)|*.DPB|All Files (*.*)|*.*||");

    // Each column fits what it shows, whatever the window's width; the last takes the rest.
    fill({"0030012345,gate north,,,0001", "7,,,,0000"});
    for (const QSize size : {QSize(500, 400), QSize(1200, 700)}) {
        frame->resize(size);
        WaitFor([] { return false; }, 30);
        // The width is streamed so a failure names the size it happened at.
        EXPECT_TRUE(ColumnsShowTheirContent(*view, *view->horizontalHeader())) << size.width();
    }
    EXPECT_EQ(cell(0, 0), QStringLiteral("0030012345"));
}

TEST_F(CardFrame, AddingThroughTheRecordDialogChecksOkInOrder)
{
    // Each OK refused shows its message and keeps the dialog; the last one passes.
    std::vector<std::string> shown;
    // Registered before Return opens the dialog, since the modal dialog is answered only from this
    // handler; Return on the selected blank row adds a card.
    WhenModal([&](QDialog& d) {
        auto& dlg = static_cast<CDatabaseRecordDlg&>(d);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Edit Database Record"));
        EXPECT_EQ(dlg.pinField()->text(), QStringLiteral("0"));
        const struct {
            const char* raw;
            const char* pin;
            QString field1;
        } tries[] = {
            {"G", "99999", QString(118, QLatin1Char('f'))}, // the length comes first
            {"12G4", "99999", {}},
            {" 0af3", "99999", {}},
            {" 0af3", "1234", QStringLiteral("a,b")},
        };
        // Each try fails one check later than the last: try 1 is both too long and not hex, yet
        // the length message comes first; " 0af3" passes with its space and lower case, so the PIN
        // range comes next, then the comma in Field 1.
        for (const auto& t : tries) {
            dlg.rawDataField()->setText(QLatin1String(t.raw));
            dlg.pinField()->setText(QLatin1String(t.pin));
            dlg.field(1)->setText(t.field1);
            dlg.accept();
            EXPECT_TRUE(dlg.isVisible());
            shown.push_back(ui.messages.back().text);
        }
        dlg.field(1)->setText(QStringLiteral("Gate"));
        dlg.accept();
    });
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(shown, (std::vector<std::string>{
                         kRecordTooLongMessage, kKeyNotHexMessage, "Enter an integer between 0 and 9999.",
                         "Field 1 cannot contain a comma: it separates the fields of the record"}));
    ASSERT_EQ(doc().Count(), 1);
    // Raw data is stored trimmed and upper-cased. The size pane counts each record's length plus
    // one: 16 characters give 17 bytes.
    EXPECT_EQ(doc().Record(0), "0AF3,Gate,,,1234");
    EXPECT_EQ(view->selectedRow(), 0);
    EXPECT_EQ(position(), QStringLiteral("Card 1 of 1"));
    EXPECT_EQ(size(), QStringLiteral("17 bytes"));
    EXPECT_TRUE(frame->isWindowModified());
    EXPECT_EQ(cell(0, 0), QStringLiteral("0AF3"));
    EXPECT_EQ(cell(0, 2), QStringLiteral("1234"));
    EXPECT_EQ(cell(0, 3), QStringLiteral("Gate"));

    // The 1001st card: the message, and no dialog.
    for (int i = 1; i < kMaxCards; ++i)
        doc().InsertRecord(std::to_string(i) + ",,,,0000");
    view->refresh();
    // Cleared so the size check counts only this edit's message.
    ui.messages.clear();
    // The row at index Count() is the blank row, so this edit adds a card.
    view->editRow(doc().Count());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, kCardCountMessage);
}

TEST_F(CardFrame, TheHidDialogFillsTheRawCardData)
{
    QString raw;
    QStringList fields;
    // The HID handler is registered inside the record dialog's handler, so it polls only once that
    // dialog is up and answers the dialog the HID button opens.
    WhenModal([&](QDialog& d) {
        auto& dlg = static_cast<CDatabaseRecordDlg&>(d);
        WhenModal([&](QDialog& h) {
            auto& hid = static_cast<CHidDlg&>(h);
            EXPECT_EQ(hid.windowTitle(), QStringLiteral("HID Card Data Encoding"));
            fields << hid.extendedField()->text() << hid.facilityField()->text() << hid.cardField()->text();
            EXPECT_TRUE(hid.standardButton()->isChecked());
            hid.facilityField()->setText(QStringLiteral("256"));
            hid.accept();
            // Facility 256 is refused with a message and the dialog stays open; 7 is then
            // accepted.
            EXPECT_EQ(ui.messages.back().text, "Enter an integer between 0 and 255.");
            hid.facilityField()->setText(QStringLiteral("7"));
            hid.longButton()->setChecked(true); // changes nothing
            hid.accept();
        });
        dlg.hidButton()->click();
        // Read before cancelling, so it shows what the HID dialog wrote even though no card is
        // stored.
        raw = dlg.rawDataField()->text();
        d.reject();
    });
    view->editRow(0);
    EXPECT_EQ(fields, (QStringList{"3", "7", "0"})); // from "002070000", its parity recomputed
    EXPECT_EQ(raw, QStringLiteral("003070000"));
    EXPECT_EQ(doc().Count(), 0); // Cancel

    // Filled from the card's own data.
    fill({"002011000,,,,0001"});
    WhenModal([&](QDialog& d) {
        WhenModal([&](QDialog& h) {
            auto& hid = static_cast<CHidDlg&>(h);
            fields = {hid.extendedField()->text(), hid.facilityField()->text(), hid.cardField()->text()};
            h.reject();
        });
        static_cast<CDatabaseRecordDlg&>(d).hidButton()->click();
        d.reject();
    });
    view->editRow(0);
    // The HID dialog starts from the edited card's raw data, and the HID # column shows the same
    // card number.
    EXPECT_EQ(fields, (QStringList{"2", "1", "4096"}));
    EXPECT_EQ(cell(0, 1), QStringLiteral("4096"));
}

TEST_F(CardFrame, AnEditThatMovesACardAndDeleting)
{
    fill({"10,,,,0000", "20,,,,0000", "30,,,,0000"});
    WhenModal([](QDialog& d) {
        static_cast<CDatabaseRecordDlg&>(d).rawDataField()->setText(QStringLiteral("25"));
        d.accept();
    });
    // Double-clicking row 0 edits "10"; as "25" it lands between "20" and "30", and the selection
    // follows it to row 1.
    view->selectRow(0);
    emit view->doubleClicked(view->rows().index(0, 2));
    EXPECT_EQ(doc().records(), (std::vector<std::string>{"20,,,,0000", "25,,,,0000", "30,,,,0000"}));
    EXPECT_EQ(view->selectedRow(), 1);

    // Deleting on the blank row beeps and changes nothing.
    int beeps = 0;
    // The hook counts beeps instead of sounding them.
    view->beep = [&] { ++beeps; };
    // Row 3 is the blank row after three cards; Cut is disabled there once the status is updated.
    view->selectRow(3);
    QTest::keyClick(view, Qt::Key_Period);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(doc().Count(), 3);
    frame->updateStatus();
    EXPECT_FALSE(frame->action(QStringLiteral("Cut"))->isEnabled());

    // Cut, Shift+Del and "." delete the selected card; the same row stays selected.
    view->selectRow(0);
    trigger("Cut");
    EXPECT_EQ(doc().records(), (std::vector<std::string>{"25,,,,0000", "30,,,,0000"}));
    EXPECT_EQ(view->selectedRow(), 0);
    EXPECT_EQ(frame->action(QStringLiteral("Cut"))->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    view->setFocus();
    // One record left: "Card 1 of 1" and 11 bytes (10 characters plus one); deleting real cards
    // adds no beep.
    QTest::keyClick(view, Qt::Key_Period);
    EXPECT_EQ(doc().records(), std::vector<std::string>{"30,,,,0000"});
    EXPECT_EQ(position(), QStringLiteral("Card 1 of 1"));
    EXPECT_EQ(size(), QStringLiteral("11 bytes"));
    EXPECT_EQ(beeps, 1);
}

TEST_F(CardFrame, SearchStartsAtTheEndTheDirectionSaysAndGoesOnFromTheLastHit)
{
    // "GATE" matches rows 0 and 2 only with case ignored.
    fill({"A1,gate north,,,0000", "B2,,,,0000", "C3,gate south,,,0000", "D4,,,,0000"});
    trigger("Find...");
    CFindDialog* find = view->findDialog();
    ASSERT_TRUE(find);
    find->searchBox()->setEditText(QStringLiteral("GATE"));
    find->ignoreCaseBox()->setChecked(true);
    find->backwardButton()->setChecked(true);
    // Without From cursor, a backward search starts at the end whatever is selected, so the first
    // hit is row 2, not row 0 before the selected row 1.
    view->selectRow(1);
    find->findButton()->click();
    ASSERT_TRUE(WaitFor([&] { return view->selectedRow() == 2; }));
    find->findNextButton()->click();
    ASSERT_TRUE(WaitFor([&] { return view->selectedRow() == 0; })); // the first record, backward
    ui.messages.clear();
    // No hit lies before row 0 going backward, so the message appears.
    find->findNextButton()->click();
    ASSERT_TRUE(WaitFor([&] { return !ui.messages.empty(); }));
    EXPECT_EQ(ui.messages.back().text, "Text Not Found");

    // From the cursor, forward.
    find->forwardButton()->setChecked(true);
    find->fromCursorBox()->setChecked(true);
    // With From cursor, forward from row 1 finds row 2.
    view->selectRow(1);
    find->findButton()->click();
    ASSERT_TRUE(WaitFor([&] { return view->selectedRow() == 2; }));
    find->close();
}

TEST_F(CardFrame, ImportAddsEveryCardOrNone)
{
    fill({"FF,,,,0000"});
    auto csv = [&](const char* name, const char* text) {
        QFile f(dir.filePath(QLatin1String(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return dir.filePath(QLatin1String(name)).toStdString();
    };
    // The scripted name answers the import's file prompt. Row numbers count the header as row 1:
    // row 3 has PIN 99999, row 4 raw "zz"; valid row 2 is not added either.
    ui.fileNames = {csv("bad.csv", "ID,PIN\n1,1\n2,99999\nzz,1\n")};
    ui.messages.clear();
    trigger("Import Cards...");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "No cards were added: 2 row(s) refused.\n"
                                   "\nrow 3: Enter an integer between 0 and 9999."
                                   "\nrow 4: " + std::string(kKeyNotHexMessage));
    EXPECT_EQ(doc().Count(), 1);

    // Facility 7 and card 0 become raw "003070000", as the HID dialog produced; it is listed
    // before "FF", in text order.
    ui.fileNames = {csv("good.csv", "FACILITY,CARD,FIELD1\n7,0,Gate\n")};
    trigger("Import Cards...");
    EXPECT_EQ(ui.messages.back().text, "1 card(s) added.");
    EXPECT_EQ(doc().records(), (std::vector<std::string>{"003070000,Gate,,,0000", "FF,,,,0000"}));
    // Two cards plus the blank row.
    EXPECT_EQ(view->rows().rowCount(), 3);
    EXPECT_TRUE(frame->isWindowModified());
}

TEST_F(CardFrame, CardFilesOpenByTheirContentAndSaveAsCrLfLines)
{
    fill({"B1,b,,,0001", "A2,,,c,0002"});
    // The name answers the save prompt; the file has no extension, so reopening it must go by
    // content.
    ui.fileNames = {dir.filePath(QStringLiteral("site-cards")).toStdString()};
    trigger("Save");
    const QString written = dir.filePath(QStringLiteral("site-cards"));
    QFile f(written);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Records are written in text order, each line ended by CR LF.
    EXPECT_EQ(f.readAll(), QByteArray("A2,,,c,0002\r\nB1,b,,,0001\r\n"));
    // [*] is where Qt shows the modified mark.
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("site-cards[*] - Corvane"));
    frame->close();
    FlushDeletes();

    CDocumentWindow* opened = app->openDocument(written);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->kind(), DocumentKind::CardDatabase);
    auto& reopened = static_cast<CDatabasePart&>(static_cast<CPartFrame*>(opened)->part());
    EXPECT_EQ(reopened.document().Count(), 2);
    // Row 2 is the blank row after the two cards.
    EXPECT_EQ(reopened.databaseView()->selectedRow(), 2);
    EXPECT_FALSE(opened->documentModified());

    // A file that is no card file is tried as a data file, as before.
    QFile other(dir.filePath(QStringLiteral("notes")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("not, a card\r\n");
    other.close();
    // The same content check names the saved file a card database but gives this file no kind.
    EXPECT_EQ(DocumentKindForFile(other.fileName().toStdString()), std::nullopt);
    EXPECT_EQ(DocumentKindForFile(written.toStdString()), DocumentKind::CardDatabase);
}

TEST_F(CardFrame, HelpAndTheListing)
{
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F1);
    ASSERT_TRUE(app->helpWindow());
    // F1 on the list opens the help window at the card database page.
    EXPECT_EQ(app->helpWindow()->currentPage(), QStringLiteral("carddb.html"));

    fill({"0AF3,Gate,North,x,1234"});
    const QString pdf = dir.filePath(QStringLiteral("cards.pdf"));
    EXPECT_TRUE(frame->print(PrintAction::Direct, pdf));
    EXPECT_TRUE(QFileInfo(pdf).size() > 0);
    // Each count paints its own PDF; 52 cards fill one page and 53 need two, pinning the page
    // break.
    auto pages = [&](int cards) {
        return PrintedPages(dir.filePath(QStringLiteral("cards%1.pdf").arg(cards)), [&](QPrinter& printer) {
            return PaintCardListing(printer, "cards",
                                    std::vector<std::string>(static_cast<std::size_t>(cards), "1,a,b,c,0000"));
        });
    };
    EXPECT_EQ(pages(52), 1);
    EXPECT_EQ(pages(53), 2);
}

TEST_F(CardFrame, DumpAndReadBackThroughTheConfigurationDocumentChosen)
{
    ASSERT_NO_FATAL_FAILURE(serveControllerFiles());

    // With no cards, Dump All only shows the message and sends nothing.
    ui.messages.clear();
    trigger("Dump All");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, kNoCardsMessage);

    fill({"0AF3,Gate,,,1234", "002070000,,,,0000"});
    // Matches the access code the FTP server was started with.
    ui.accessCodes = {"4711"};
    trigger("Dump All");
    EXPECT_TRUE(LastMessageBecomes(ui, "Database transfer to Pellion.net complete."));
    QFile sent(controllerFile("CARDDATA.CFG"));
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    const QByteArray image = sent.readAll();
    const std::vector<std::uint8_t> expected = BuildCardImage(doc());
    // The uploaded file must equal BuildCardImage byte for byte.
    EXPECT_EQ(std::vector<std::uint8_t>(image.begin(), image.end()), expected);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("CARDDATA.CFG")))); // left in the working folder
    // The read starts only after the dump's transfer has finished.
    EXPECT_TRUE(WaitFor([&] { return !frame->busy(); }));

    // Scripted again so the read's prompt is answered.
    ui.accessCodes = {"4711"};
    trigger("Read All");
    // The read opens document number 3, after the card frame and the TCP data file; it holds the
    // same records, is marked modified and has no path, so it was never saved.
    CPartFrame* read = openedFrame(3);
    ASSERT_TRUE(read);
    auto& part = static_cast<CDatabasePart&>(read->part());
    EXPECT_EQ(part.document().records(), doc().records());
    EXPECT_TRUE(read->documentModified());
    EXPECT_EQ(read->documentPath(), "");
}

// Lets a plain test use the fixture: the empty TestBody allows construction, and the
// using-declarations make SetUp, TearDown, fill and the members public.
class ScreenshotCards : public CardFrame {
public:
    void TestBody() override {}
    using CardFrame::fill;
    using CardFrame::frame;
    using CardFrame::SetUp;
    using CardFrame::TearDown;
    using CardFrame::view;
};

TEST(Screenshots, CardDatabaseView)
{
    ScreenshotCards f;
    f.SetUp();
    f.fill({"0030703E9,Driver A. Lindqvist,Carrier North,Bay 1,1234", "0030703EA,Driver B. Okafor,Carrier North,,0000",
            "0020C9C40,Supervisor,,All bays,4321", "0AF3,Service card,,,0007"});
    f.view->selectRow(1);
    EXPECT_TRUE(SaveAtOpenedAndLargeSize(*f.frame, "card-database-view"));
    // Registered before editRow opens the record dialog; it waits 100 ms for the dialog to draw,
    // saves it, then cancels.
    WhenModal([](QDialog& d) {
        WaitFor([] { return false; }, 100);
        EXPECT_TRUE(d.grab().save(ScreenshotPath("card-record-dialog")));
        d.reject();
    });
    f.view->editRow(1);
    // Called by hand because gtest does not run this fixture's teardown.
    f.TearDown();
}

} // namespace
} // namespace corvane::app::apptest
