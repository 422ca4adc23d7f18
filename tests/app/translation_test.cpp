// The translation in the app: the view's rows and font, Edit Text, the
// options, the search dialog, an older file backed up on opening, help,
// printing, and read and dump against pellion-sim.

#include "app/appfixture.h"
#include "common/helpwindow.h"
#include "common/atomicfile.h"
#include "common/progress.h"
#include "common/finddialog.h"
#include "common/searchbox.h"
#include "configdoc/paramprinter.h"
#include "designer/partframe.h"
#include "support/simprocess.h"
#include "support/testfiles.h"
#include "translation/transdialogs.h"
#include "translation/translation.h"
#include "translation/translationpart.h"
#include "translation/transview.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QtTest/QTest>

#include <bit>

namespace corvane::app::apptest {
namespace {

class TranslationFrame : public PartFrameFixture<CTranslationPart> {
protected:
    // Each test starts the app, opens a new translation document and keeps its view; the status
    // bar's counts only appear after the frame is shown, so the set-up pauses before any test
    // reads them.
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(start());
        ASSERT_NO_FATAL_FAILURE(openNew(DocumentKind::Translation));
        view = part().transView();
        // The predicate is never true, so this wait only lets events run until its timeout passes.
        WaitFor([] { return false; }, 20); // the status bar's counts come once the frame is there
    }

    // Reads a cell's display text through the view's model; column 0 holds the original and column
    // 1 the translation.
    QString cell(int row, int column) const { return view->model()->index(row, column).data().toString(); }
    // The document pane of the status bar, which shows the translated and too-long counts.
    QString counts() const { return frame->statusPane(CDocumentWindow::DocumentPane)->text(); }

    // Opens "Edit Text" on the selected row with Enter and lets `act` answer it.
    void editSelected(std::function<void(CTextEditDlg&)> act)
    {
        // The handler is registered before Enter is pressed because the modal dialog opens during
        // that key press, and the test only regains control once it closes.
        WhenModal([act](QDialog& d) { act(static_cast<CTextEditDlg&>(d)); });
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Return);
    }

    // Set in SetUp from the part, so it is valid in every test body.
    CTransView* view = nullptr;
};

TEST_F(TranslationFrame, RowsColumnsFontAndCounts)
{
    QAction* newTranslation = app->frames().front()->action(QStringLiteral("Translation"));
    ASSERT_TRUE(newTranslation);
    // A new translation has one row per original text: 1574 rows, numbered 0 to 1573.
    ASSERT_EQ(view->model()->rowCount(), 1574);
    ASSERT_EQ(view->model()->columnCount(), 2);
    EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Original"));
    EXPECT_EQ(view->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Translation"));
    EXPECT_EQ(cell(3, 0), QStringLiteral("Press SET key"));
    // The last row, index 1573, still has an empty translation in a new document.
    EXPECT_EQ(cell(1573, 1), QString());
    EXPECT_EQ(view->font().families().front(), QStringLiteral("HVD Bold"));
    EXPECT_EQ(view->font().families().value(1), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_FALSE(view->header()->sectionsClickable());
    // The originals show whole, the few long ones up to half the window, where
    // the translations begin and run to the right edge.
    frame->resize(1000, 650);
    WaitFor([] { return false; }, 30);
    // The original column may stretch to the text it holds, but no further than half the viewport.
    // With a 980-pixel viewport, half is 490, so a 600-pixel original needs only 490.
    const int half = view->viewport()->width() / 2;
    EXPECT_LE(view->header()->sectionViewportPosition(1), half);
    EXPECT_EQ(view->header()->sectionViewportPosition(1) + view->header()->sectionSize(1), view->viewport()->width());
    // Only the first 300 rows are measured, which is enough to cover the long originals.
    for (int row = 0; row < 300; ++row) {
        const int needed = view->fontMetrics().horizontalAdvance(cell(row, 0));
        EXPECT_GE(view->header()->sectionSize(0), std::min(needed, half)) << row;
    }
    EXPECT_EQ(counts(), QStringLiteral(" 0 of 1574 translated, 0 too long "));

    // A translation longer than its original is marked; the counts follow.
    ASSERT_TRUE(doc().setText(4, "Wird gedruckt").completed());
    ASSERT_TRUE(doc().setText(6, "Bitte").completed());
    // Texts set directly on the document only reach the model after a refresh.
    view->refresh();
    EXPECT_TRUE(view->model()->index(4, 1).data(Qt::BackgroundRole).isValid());
    // Row 6's translation is not longer than its original, so it gets no background colour.
    EXPECT_FALSE(view->model()->index(6, 1).data(Qt::BackgroundRole).isValid());
    EXPECT_TRUE(view->model()->index(4, 1).data(Qt::ToolTipRole).toString().contains(QStringLiteral("8 characters")));
}

TEST_F(TranslationFrame, EditTextStoresCodePageBytesRefusesWhatItCannotHoldAndCancelChangesNothing)
{
    view->selectRow(3);
    editSelected([](CTextEditDlg& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit Text"));
        EXPECT_EQ(d.originalField()->text(), QStringLiteral("Press SET key"));
        EXPECT_TRUE(d.originalField()->isReadOnly());
        d.textField()->setText(QStringLiteral("Ж drücken"));
        // "Ж" has no byte in the document's code page, so accept is refused with a message and the
        // dialog stays open.
        d.accept(); // refused: the dialog stays
        EXPECT_TRUE(d.isVisible());
        d.textField()->setText(QStringLiteral("SET drücken und länger"));
        d.accept();
    });
    // Only the refusal produced a message; the second accept went through without one.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("\"Ж\" (U+0416)"), std::string::npos) << ui.messages[0].text;
    // The stored bytes are the code-page form of the typed text, not UTF-8, while the cell in the
    // view shows it decoded again.
    EXPECT_EQ(doc().text(3), "SET dr\x81" "cken und l\x84nger");
    EXPECT_EQ(cell(3, 1), QStringLiteral("SET drücken und länger"));
    EXPECT_TRUE(frame->documentModified());
    // "SET drücken und länger" has 22 characters against 13 in "Press SET key", so this row also
    // counts as too long.
    EXPECT_EQ(counts(), QStringLiteral(" 1 of 1574 translated, 1 too long "));

    doc().setModified(false);
    frame->updateStatus();
    editSelected([](CTextEditDlg& d) {
        d.textField()->setText(QStringLiteral("something else"));
        d.reject();
    });
    EXPECT_EQ(cell(3, 1), QStringLiteral("SET drücken und länger"));
    EXPECT_FALSE(doc().isModified());
}

TEST_F(TranslationFrame, OptionsStoreTheNameAndSwitchTheFontAtOnce)
{
    // Before the options change, these bytes are read in the default character set, so the cell
    // shows something else.
    ASSERT_TRUE(doc().setText(2, "\x8F\x90\x88").completed()); // "ПРИ" in code page 866
    view->refresh();
    EXPECT_NE(cell(2, 1), QStringLiteral("ПРИ"));
    WhenModal([](QDialog& d) {
        auto& dlg = static_cast<CTransOptionsDlg&>(d);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Translation Options"));
        EXPECT_EQ(dlg.nameField()->text(), QStringLiteral("New Translation"));
        ASSERT_EQ(dlg.characterSetList()->count(), 2);
        EXPECT_EQ(dlg.characterSetList()->itemText(0), QStringLiteral("Default  (852 - PC DOS)"));
        EXPECT_EQ(dlg.characterSetList()->itemText(1), QStringLiteral("Cyrillic (866 - Russian DOS)"));
        dlg.characterSetList()->setCurrentIndex(1);
        dlg.nameField()->setText(QStringLiteral("Русский"));
        dlg.accept();
    });
    trigger("Translation Options...");
    // Index 1 in the list is stored as character set 1, and the name is stored in that set's
    // bytes.
    EXPECT_EQ(doc().characterSet(), 1);
    EXPECT_EQ(doc().name(), "\x90\xe3\xe1\xe1\xaa\xa8\xa9");
    EXPECT_TRUE(doc().isModified());
    // Switching the set changes the view's font at once, and row 2 now decodes as Cyrillic.
    EXPECT_EQ(view->font().families().front(), QStringLiteral("HVD 866 Bold (DOS Cyrillic)"));
    EXPECT_EQ(cell(2, 1), QStringLiteral("ПРИ"));

    // A character set a controller sent (2-4) is kept unless another is chosen.
    doc().setCharacterSet(3);
    WhenModal([](QDialog& d) {
        EXPECT_EQ(static_cast<CTransOptionsDlg&>(d).characterSetList()->currentIndex(), -1);
        static_cast<CTransOptionsDlg&>(d).accept();
    });
    trigger("Translation Options...");
    EXPECT_EQ(doc().characterSet(), 3);
}

TEST_F(TranslationFrame, FindThroughTheSearchDialogAndTheResetText)
{
    ASSERT_TRUE(doc().setText(900, "unique qqx").completed());
    doc().setModified(false);
    view->refresh();
    trigger("Find...");
    CFindDialog* find = view->findDialog();
    ASSERT_TRUE(find);
    EXPECT_TRUE(find->isVisible());
    auto search = [&](const QString& text, bool ignoreCase, bool backward = false) {
        find->searchBox()->setEditText(text);
        find->ignoreCaseBox()->setChecked(ignoreCase);
        (backward ? find->backwardButton() : find->forwardButton())->setChecked(true);
        QTest::mouseClick(find->findButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
    };
    // Ignoring case, "QQX" matches "unique qqx" in row 900.
    search(QStringLiteral("QQX"), true);
    EXPECT_EQ(view->selectedRow(), 900);
    // Searching backward from row 900 reaches row 3.
    search(QStringLiteral("Press SET"), false, true);
    EXPECT_EQ(view->selectedRow(), 3);

    ui.messages.clear();
    // Find Next goes on backward from row 3 and finds no earlier match, so the selection stays and
    // one message is shown.
    QTest::mouseClick(find->findNextButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->selectedRow(), 3);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Text Not Found");

    search(QStringLiteral("wwvsbfpjzhbmqbw"), true);
    EXPECT_EQ(cell(2, 1), QStringLiteral("PELLION READY"));
    EXPECT_EQ(cell(900, 1).isEmpty(), false);
    EXPECT_FALSE(doc().isModified());
    EXPECT_EQ(counts(), QStringLiteral(" 1574 of 1574 translated, 0 too long "));
}

TEST_F(TranslationFrame, AnOlderFileIsBackedUpAndSavedWhenOpened)
{
    CTranslation old;
    ASSERT_TRUE(old.setText(7, "Druck").completed());
    // An encoded file is patched so that it is treated as from a previous revision.
    auto bytes = EncodeTranslationFile(old);
    // The bit pattern of the float 0.01 is written over bytes 4 to 7, lowest byte first.
    const auto raw = std::bit_cast<std::uint32_t>(0.01f);
    for (int i = 0; i < 4; ++i)
        bytes[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(raw >> (8 * i));
    const QString path = dir.filePath(QStringLiteral("old.LGB"));
    ASSERT_TRUE(WriteFileAtomic(path.toStdString(), bytes).ok());

    ui.messages.clear();
    ASSERT_TRUE(app->openDocument(path));
    auto* opened = qobject_cast<CPartFrame*>(app->documentFrames().back());
    ASSERT_TRUE(opened);
    // The two messages come in this order: the update notice, then the name of the backup.
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].text, "This file is from a previous revision. It will be updated now.");
    EXPECT_EQ(ui.messages[1].text, "Original file backed up with extension .LXB");
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("old.LXB"))));
    // The converted document is saved as it opens, so the frame starts unmodified and the
    // converted flag is cleared.
    EXPECT_FALSE(opened->documentModified());
    auto& part = static_cast<CTranslationPart&>(opened->part());
    EXPECT_EQ(part.document().text(7), "Druck");
    EXPECT_FALSE(part.document().converted);
    EXPECT_EQ(opened->statusPane(CDocumentWindow::DocumentPane)->text(),
              QStringLiteral(" 1 of 1574 translated, 0 too long "));
}

TEST_F(TranslationFrame, HelpAndThePrintedList)
{
    view->setFocus();
    // F1 in the view opens the help at the translation page; F1 inside Edit Text opens the same
    // page at its own anchor.
    QTest::keyClick(view, Qt::Key_F1);
    ASSERT_TRUE(app->helpWindow());
    EXPECT_EQ(app->helpWindow()->currentPage(), QStringLiteral("translation.html"));
    view->selectRow(0);
    editSelected([](CTextEditDlg& d) {
        // The help key reaches the dialog once it is the active window.
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        d.textField()->setFocus();
        QTest::keyClick(d.textField(), Qt::Key_F1);
        d.reject();
    });
    ASSERT_TRUE(app->helpWindow());
    EXPECT_EQ(app->helpWindow()->currentPage(), QStringLiteral("translation.html#edit-text"));

    const QString pdf = dir.filePath(QStringLiteral("translation.pdf"));
    EXPECT_TRUE(frame->print(PrintAction::Direct, pdf));
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    // Prints a list of `rows` identical pairs to its own PDF and returns the page count.
    auto pages = [&](int rows) {
        return PrintedPages(dir.filePath(QStringLiteral("rows%1.pdf").arg(rows)), [&](QPrinter& printer) {
            return PaintTranslation(printer, "t.LGB",
                                    std::vector<std::pair<QString, QString>>(
                                        static_cast<std::size_t>(rows), {QStringLiteral("a"), QStringLiteral("b")}));
        });
    };
    // 52 rows fit on one page and the 53rd starts a second, which pins the page boundary exactly.
    EXPECT_EQ(pages(52), 1);
    EXPECT_EQ(pages(53), 2);
}

TEST_F(TranslationFrame, ASecondStartHandsAnLgbFileToTheRunningInstance)
{
    const QString path = dir.filePath(QStringLiteral("handed.LGB"));
    // A real file is saved first, so that the second start has an .LGB file to hand over.
    ASSERT_TRUE(SaveTranslationFile(doc(), path.toStdString()).ok());
    expectHandedOver(path, DocumentKind::Translation);
}

// Read and dump through a configuration document on TCP/IP to pellion-sim.
class TranslationOnline : public TranslationFrame {
protected:
    // The simulator's FTP root; onServer reads the language file back from it.
    QTemporaryDir ftpRoot;
    testing::SimProcess sim;

    void connect(std::vector<std::string> extra = {})
    {
        // The ports the simulator reports are written into the settings so the configuration
        // document connects to that instance; the access code matches the codes the tests queue.
        std::vector<std::string> args{"--tcp", "0", "--ftp-root", ftpRoot.path().toStdString(), "--access-code", "4711"};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(sim.start(args)) << sim.error();
        settings->setValue(settings::ControllerTcpPort, sim.tcpPort());
        settings->setValue(settings::ControllerFtpPort, sim.ftpPort());
        ASSERT_NO_FATAL_FAILURE(openTcpDocument());
        // Messages from connecting are dropped so that later checks see only those of the read or
        // dump.
        ui.messages.clear();
    }
    std::string onServer() const { return testing::ReadBytes(ftpRoot.filePath(QStringLiteral("CONFIG/LANGUAGE.CFG"))); }
};

TEST_F(TranslationOnline, DumpThenReadIntoANewWindow)
{
    connect();
    CurrentFolder folder(dir.path());
    ASSERT_TRUE(doc().setText(0, "Pellion").completed());
    ASSERT_TRUE(doc().setText(1573, "Ende").completed());

    // The queued code answers the access-code prompt for the dump.
    ui.accessCodes = {"4711"};
    trigger("Dump translated text to Pellion.net");
    EXPECT_TRUE(LastMessageBecomes(ui, "Translation transfer to Pellion.net complete."));
    NullProgress progress;
    // The file on the server must equal, byte for byte, the image built locally from the same
    // document.
    const auto image = BuildTranslationImage(doc(), progress);
    EXPECT_EQ(onServer(), std::string(image.value.begin(), image.value.end()));
    // The dump must have finished before a read is started.
    EXPECT_TRUE(WaitFor([&] { return !frame->busy(); }));

    ui.accessCodes = {"4711"};
    const int before = app->OpenDocumentCount();
    trigger("Read all translation entries from Pellion.net");
    // A read opens its result as a new document, so the test waits for the count of open documents
    // to grow by one.
    ASSERT_TRUE(WaitFor([&] { return app->OpenDocumentCount() == before + 1; }, 30000));
    auto* read = qobject_cast<CPartFrame*>(app->documentFrames().back());
    ASSERT_TRUE(read);
    auto& readPart = static_cast<CTranslationPart&>(read->part());
    EXPECT_EQ(readPart.document().texts(), doc().texts());
    // The read document has no path and counts as modified, so it still has to be saved.
    EXPECT_TRUE(read->documentModified());
    EXPECT_EQ(read->documentPath(), "");
}

TEST_F(TranslationOnline, AControllerOfAnotherRevisionIsRefused)
{
    connect({"--crc", "EB85BEA3"}); // revision 0.02
    // A copy of the server's file is taken before the attempt, to show afterwards that the dump
    // left it unchanged.
    const std::string sample = onServer();
    ASSERT_TRUE(doc().setText(0, "Pellion").completed());
    ui.accessCodes = {"4711"};
    trigger("Dump translated text to Pellion.net");
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().text,
              "Translation read/dump requires Corvane and Pellion.net be the same type/revision.");
    // The queued code is still there, so the check failed before any access code was asked for.
    EXPECT_EQ(ui.accessCodes.size(), 1u); // not asked
    EXPECT_FALSE(frame->busy());
    EXPECT_EQ(onServer(), sample);
}

// Makes the fixture constructible outside TEST_F (TestBody is empty) and makes its protected
// members public for the screenshot test.
class ScreenshotTranslation : public TranslationFrame {
public:
    void TestBody() override {}
    using TranslationFrame::doc;
    using TranslationFrame::frame;
    using TranslationFrame::SetUp;
    using TranslationFrame::TearDown;
    using TranslationFrame::view;
};

TEST(Screenshots, TranslationView)
{
    ScreenshotTranslation f;
    // Not run by the test framework, so SetUp and TearDown are called by hand, in this order.
    f.SetUp();
    const char* texts[] = {"pellion", "pellion", "pellion bereit", "SET-Taste dr\x81" "cken", "Wird jetzt gedruckt"};
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(f.doc().setText(i, texts[i]).completed());
    // A copy of the filled document is handed to the part through adopt before the screenshot is
    // taken.
    auto shown = std::make_unique<CTranslation>();
    *shown = f.doc();
    static_cast<CTranslationPart&>(f.frame->part()).adopt(std::move(shown));
    f.view->selectRow(3);
    EXPECT_TRUE(SaveAtOpenedAndLargeSize(*f.frame, "translation-view"));
    {
        // The dialog is built directly, with the original and row 3's stored text, so it can be
        // captured without opening it from the view.
        CTextEditDlg dlg("Press SET key", f.doc().text(3), 0, f.frame->interaction());
        EXPECT_TRUE(SaveShown(dlg, "translation-edit-text"));
    }
    f.TearDown();
}

} // namespace
} // namespace corvane::app::apptest
