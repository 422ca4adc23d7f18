// Back Up Controller and Compare with Controller against pellion-sim: the
// data file's own values untouched by either, the review window's ticked rows
// written to the controller or taken into the document, and a designer
// document compared as its whole controller file.

#include "app/appfixture.h"
#include "comm/comprotocol.h"
#include "comm/portstatus.h"
#include "common/cformat.h"
#include "common/progress.h"
#include "configdoc/datafile.h"
#include "controllerfiles/comparewindow.h"
#include "designer/designercompare.h"
#include "device/connection.h"
#include "device/readdump.h"
#include "dictionary/dbparam.h"
#include "equations/equationdoc.h"
#include "equations/equationpart.h"
#include "equations/equationtext.h"
#include "equations/equationtransfer.h"
#include "support/simprocess.h"
#include "support/testfiles.h"
#include "transfer/controllerfile.h"
#include "translation/translation.h"
#include "translation/translationpart.h"
#include "translation/translationtransfer.h"

#include <QPushButton>
#include <QTreeWidget>

namespace corvane::app::apptest {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;

// Runs `act` on the review window once it is up, then closes it.
class ReviewWatch {
public:
    // Polls every 10 ms for the modal review window that the compare action opens, so the watch
    // must be built before that action is triggered. The timer stops before act runs, so act can
    // press buttons and compare again without being entered twice. Accepting afterwards lets the
    // triggering call return, and seen tells the test that act ran at all.
    explicit ReviewWatch(std::function<void(CCompareWindow&)> act) : act_(std::move(act))
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* window = qobject_cast<CCompareWindow*>(QApplication::activeModalWidget());
            if (!window)
                return;
            timer_.stop();
            seen = true;
            act_(*window);
            window->accept();
        });
        timer_.start();
    }
    bool seen = false;

private:
    std::function<void(CCompareWindow&)> act_;
    QTimer timer_;
};

// Each top-level row becomes its cells joined by " | " in column order, the form the tests'
// regular expressions and expected lists use.
QStringList RowTexts(const CCompareWindow& window)
{
    QStringList rows;
    for (int r = 0; r < window.rows()->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* item = window.rows()->topLevelItem(r);
        QStringList cells;
        for (int c = 0; c < window.rows()->columnCount(); ++c)
            cells << item->text(c);
        rows << cells.join(QStringLiteral(" | "));
    }
    return rows;
}

class ControllerCompare : public PartFrameFixture<CTranslationPart> {
protected:
    // The simulator serves its controller files from this directory, so tests can read or replace
    // them directly.
    QTemporaryDir ftpRoot;
    testing::SimProcess sim;
    CMainFrame* config = nullptr;

    // pellion-sim with its controller files, and a saved data file on TCP/IP to it.
    void connect()
    {
        // Port 0 for TCP lets the system pick a free port. The ports the simulator actually got
        // are written into the settings before the app starts and the TCP/IP document opens.
        ASSERT_TRUE(sim.start({"--tcp", "0", "--ftp-root", ftpRoot.path().toStdString(), "--access-code", "4711"}))
            << sim.error();
        settings->setValue(settings::ControllerTcpPort, sim.tcpPort());
        settings->setValue(settings::ControllerFtpPort, sim.ftpPort());
        ASSERT_TRUE(start());
        ASSERT_NO_FATAL_FAILURE(openTcpDocument());
        // The first frame holds the data file that is compared. Startup messages are dropped so
        // each test sees only its own.
        config = app->frames().front();
        ui.messages.clear();
    }
    CCorvaneDoc& configDoc() { return config->document(); }

    // The data file holds what the controller holds, as after Read All and Save.
    void readControllerIntoTheFile()
    {
        NullProgress quiet;
        // Clearing the modified flag makes the document look freshly saved, so later checks can
        // tell whether the review changed it.
        ASSERT_TRUE(ReadAll(configDoc(), *LinkOf(configDoc()), quiet).completed());
        configDoc().setModified(false);
    }

    // A change made on the controller, as a person at its keypad would.
    void change(const std::string& command)
    {
        // The command goes over the document's own link straight to the simulator, so the
        // controller changes while the document knows nothing of it. In the review rows, "PC"
        // commands show up as value changes and "XC" commands as security-level changes.
        ComProtocol* protocol = LinkOf(configDoc())->protocol();
        ASSERT_TRUE(protocol && protocol->Send(command)) << command;
        std::string reply;
        ASSERT_EQ(protocol->Receive(reply), StatusOk) << command;
    }

    // What the controller was asked to change, in order.
    std::vector<std::string> writes() const
    {
        // Only PC and XC commands and the LO that ends a write are kept, so the reads a compare
        // makes do not appear in what the tests expect.
        std::vector<std::string> out;
        for (const std::string& r : sim.requests())
            if (r.starts_with("PC") || r.starts_with("XC") || r == "LO")
                out.push_back(r);
        return out;
    }

    const DBParam& code(int directory, int number)
    {
        // A linear search by directory and code number. On a miss the failure is recorded and the
        // first entry is returned, so the caller still gets a reference.
        for (const DBParam& p : configDoc().chain().all())
            if (p.directory() == directory && p.CommandCode() == number)
                return p;
        ADD_FAILURE() << "no code " << directory << " " << number;
        return configDoc().chain().all()[0];
    }

    // The data file's own code, to change what the file holds.
    DBParam& fileCode(int directory, int number)
    {
        // The same search as code(), but the reference is mutable so a test can make the file
        // differ from the controller.
        for (DBParam& p : configDoc().chain().all())
            if (p.directory() == directory && p.CommandCode() == number)
                return p;
        ADD_FAILURE() << "no code " << directory << " " << number;
        return configDoc().chain().all()[0];
    }

    QString served() const { return ftpRoot.filePath(QStringLiteral("CONFIG/LANGUAGE.CFG")); }
};

// The row of a code's value or level ("Value", "Security level").
QTreeWidgetItem* CodeRow(const CCompareWindow& window, int code, const char* differsIn = "Value")
{
    // Column 1 holds the code number and column 3 what differs. A code whose value and level both
    // differ therefore has two rows, told apart by differsIn. Returns null when there is no such
    // row.
    for (int r = 0; r < window.rows()->topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = window.rows()->topLevelItem(r);
        if (item->text(1) == QString::number(code) && item->text(3) == QLatin1String(differsIn))
            return item;
    }
    return nullptr;
}

// The codes of the ticked rows, in row order.
QStringList TickedCodes(const CCompareWindow& window)
{
    // Column 0 carries the tick, and each entry reads as the code and what differs, for example
    // "104 Value".
    QStringList codes;
    for (int r = 0; r < window.rows()->topLevelItemCount(); ++r)
        if (const QTreeWidgetItem* item = window.rows()->topLevelItem(r); item->checkState(0) == Qt::Checked)
            codes << item->text(1) + QLatin1Char(' ') + item->text(3);
    return codes;
}

TEST_F(ControllerCompare, BackUpWritesTheSnapshotFolderAndLeavesTheDataFileAlone)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    // The encoded file from before the backup, to show the backup leaves it byte for byte.
    const std::vector<std::uint8_t> before = EncodeDataFile(configDoc());
    const QString folder = dir.filePath(QStringLiteral("unit-backup"));
    // The scripted interaction answers the folder prompt and the access code prompt.
    ui.fileNames = {folder.toStdString()};
    ui.accessCodes = {"4711"};
    config->action(QStringLiteral("Back Up Controller..."))->trigger();

    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().text, "Snapshot written to " + folder.toStdString() + ".");
    ASSERT_FALSE(ui.fileRequests.empty());
    EXPECT_TRUE(QString::fromStdString(ui.fileRequests.back().defaultName).startsWith(dir.filePath("tcp-snapshot-")))
        << ui.fileRequests.back().defaultName;
    // The folder holds a manifest, a data file of what was read, and a copy of the served
    // controller files, checked here with LANGUAGE.CFG.
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/manifest.json")));
    EXPECT_GT(ReadBytes(folder + QStringLiteral("/config.mlb")).size(), 0u);
    EXPECT_EQ(ReadBytes(folder + QStringLiteral("/images/LANGUAGE.CFG")), ReadBytes(served()));
    EXPECT_EQ(EncodeDataFile(configDoc()), before);
    EXPECT_FALSE(configDoc().isModified());
    EXPECT_EQ(configDoc().valueCount(), 0);

    // A folder that holds something is refused and kept as it is.
    ui.fileNames = {folder.toStdString()};
    config->action(QStringLiteral("Back Up Controller..."))->trigger();
    EXPECT_EQ(ui.messages.back().text, folder.toStdString() + " already exists; give a new folder for the snapshot.");
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/manifest.json")));
}

TEST_F(ControllerCompare, TheTicksChosenStayOnTheirRowsThroughAWriteATakeAndACompare)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    // The level for 102 is moved to 2 before the read, so the file holds 2. The three later
    // changes make the controller differ in three rows. Clearing the requests keeps only what the
    // review writes.
    ASSERT_NO_FATAL_FAILURE(change("XC CF 102 2"));
    ASSERT_NO_FATAL_FAILURE(readControllerIntoTheFile());
    for (const char* command : {"PC CF 101 1", "XC CF 102 3", "PC CF 104 2500"})
        ASSERT_NO_FATAL_FAILURE(change(command));
    sim.clearRequests();

    ReviewWatch review([&](CCompareWindow& w) {
        const QStringList rows = RowTexts(w);
        ASSERT_EQ(rows.size(), 3) << rows.join("\n").toStdString();
        EXPECT_TRUE(rows.contains(QRegularExpression("^1 .* \\| 101 \\| .* \\| Value \\| 0 No \\| 1 Yes$")))
            << rows.join("\n").toStdString();
        EXPECT_TRUE(rows.contains(QRegularExpression("^1 .* \\| 102 \\| .* \\| Security level \\| 2 \\| 3$")))
            << rows.join("\n").toStdString();
        EXPECT_EQ(TickedCodes(w), (QStringList{"101 Value", "102 Security level", "104 Value"}));
        CodeRow(w, 102, "Security level")->setCheckState(0, Qt::Unchecked);
        CodeRow(w, 104)->setCheckState(0, Qt::Unchecked);

        // With only 101 ticked, the write sends the file's value 0 for it, then LO. The
        // confirmation is answered yes by the scripted interaction.
        ui.answers = {Answer::Yes};
        w.writeButton()->click();
        EXPECT_EQ(w.statusText(), QStringLiteral("Wrote 1 code(s) and 0 file(s) to the controller."));
        EXPECT_EQ(writes(), (std::vector<std::string>{"PC CF 101 0", "LO"}));
        // Compared again: the rows left out are still unticked.
        ASSERT_EQ(RowTexts(w).size(), 2) << RowTexts(w).join("\n").toStdString();
        EXPECT_EQ(TickedCodes(w), QStringList());

        // Taking 104 brings 2500 into the document. The taken row disappears, and the remaining
        // level row keeps its untick.
        CodeRow(w, 104)->setCheckState(0, Qt::Checked);
        w.takeButton()->click();
        ASSERT_EQ(RowTexts(w).size(), 1) << RowTexts(w).join("\n").toStdString();
        EXPECT_EQ(TickedCodes(w), QStringList());

        // A difference new at the next read starts ticked; the unticked row stays so.
        ASSERT_NO_FATAL_FAILURE(change("PC CF 105 1"));
        ASSERT_TRUE(w.compare(true));
        ASSERT_EQ(RowTexts(w).size(), 2) << RowTexts(w).join("\n").toStdString();
        EXPECT_EQ(TickedCodes(w), QStringList{"105 Value"});

        // A row that goes and comes back is new: it takes the default.
        ASSERT_NO_FATAL_FAILURE(change("XC CF 102 2"));
        ASSERT_TRUE(w.compare(true));
        ASSERT_NO_FATAL_FAILURE(change("XC CF 102 3"));
        ASSERT_TRUE(w.compare(true));
        EXPECT_EQ(TickedCodes(w), (QStringList{"102 Security level", "105 Value"}));
    });
    config->action(QStringLiteral("Compare with Controller"))->trigger();
    EXPECT_TRUE(review.seen);
    // The level row was never taken, so the document still holds 2. The taken value for 104 is now
    // 2500, and the document is marked modified.
    EXPECT_EQ(configDoc().securityLevel(code(1, 102)), 2);
    EXPECT_EQ(configDoc().valueText(code(1, 104)), "2500");
    EXPECT_TRUE(configDoc().isModified());
}

TEST_F(ControllerCompare, ReadAllThenDumpAllLeavesNothingToCompare)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(readControllerIntoTheFile());
    NullProgress quiet;
    // Dumping right after a fresh read sends every code back, so afterwards the controller should
    // match the file exactly.
    const ValueTransfer dumped = DumpAll(configDoc(), *LinkOf(configDoc()), quiet);
    EXPECT_TRUE(dumped.completed()) << dumped.message;
    // The read-only codes go too and come back refused: named at the end, no box each.
    EXPECT_EQ(ui.texts(), std::vector<std::string>{});
    ASSERT_FALSE(dumped.exceptions.empty());
    // Each exception must mention the description of some code, and that code must be read-only.
    // An exception naming no code fails too.
    for (const std::string& e : dumped.exceptions) {
        const auto code = std::find_if(configDoc().chain().all().begin(), configDoc().chain().all().end(),
                                       [&](const DBParam& p) { return e.find(p.description()) != std::string::npos; });
        EXPECT_TRUE(code != configDoc().chain().all().end() && code->isReadOnly()) << e;
    }

    ConfigCompareSubject subject(configDoc());
    // The window is only built, not shown modally, so compare is called on it directly.
    CCompareWindow w(configDoc(), subject, *settings, ui, std::nullopt, config);
    ASSERT_TRUE(w.compare(true));
    EXPECT_EQ(w.rows()->topLevelItemCount(), 0) << RowTexts(w).join("\n").toStdString();
    EXPECT_TRUE(w.countText().startsWith(QStringLiteral("No differences: "))) << w.countText().toStdString();
}

TEST_F(ControllerCompare, IdentityAndUnwritableRowsStartUntickedAndAreNotWritten)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    // The file is read with level 2 for 102. The controller's identity code 121 and value 101 then
    // change, and the file's level for 102 is set to 0, which gives three rows.
    ASSERT_NO_FATAL_FAILURE(change("XC CF 102 2"));
    ASSERT_NO_FATAL_FAILURE(readControllerIntoTheFile());
    ASSERT_NO_FATAL_FAILURE(change("PC SY 121 PUMP7"));
    ASSERT_NO_FATAL_FAILURE(change("PC CF 101 1"));
    // The file asks for a level the controller cannot be set to.
    fileCode(1, 102).SetSecurityLevel(configDoc().images(), 0);
    sim.clearRequests();

    ReviewWatch review([&](CCompareWindow& w) {
        ASSERT_EQ(RowTexts(w).size(), 3) << RowTexts(w).join("\n").toStdString();
        QTreeWidgetItem* identity = CodeRow(w, 121);
        QTreeWidgetItem* level = CodeRow(w, 102, "Security level");
        ASSERT_TRUE(identity && level) << RowTexts(w).join("\n").toStdString();
        // Identity rows are marked by a description suffix, italics and a tooltip. Like the
        // unwritable level row, they start unticked.
        EXPECT_TRUE(identity->text(2).endsWith(QStringLiteral(" (identity)"))) << identity->text(2).toStdString();
        EXPECT_TRUE(identity->font(2).italic());
        EXPECT_EQ(identity->toolTip(2), QStringLiteral("This code identifies the controller."));
        EXPECT_EQ(level->text(4) + " " + level->text(5), QStringLiteral("0 2"));
        EXPECT_EQ(level->toolTip(0),
                  QStringLiteral("Not written to the controller: the controller sets levels 1-3 only."));
        EXPECT_EQ(TickedCodes(w), QStringList{"101 Value"});

        // Ticked, the unwritable row is left out of the write and said so.
        level->setCheckState(0, Qt::Checked);
        ui.answers = {Answer::Yes};
        w.writeButton()->click();
        EXPECT_EQ(ui.messages.back().text, "Write 1 value(s) and 0 file(s) to Pellion.net 127.0.0.1?\n"
                                           "1 ticked row(s) cannot be written and are left out.");
        // After the write the 101 row is gone, and the identity and level rows remain with the
        // level still ticked.
        ASSERT_EQ(RowTexts(w).size(), 2) << RowTexts(w).join("\n").toStdString();
        EXPECT_EQ(TickedCodes(w), QStringList{"102 Security level"});

        // With nothing writable ticked, nothing is asked or written.
        ui.messages.clear();
        w.writeButton()->click();
        EXPECT_EQ(ui.texts(), std::vector<std::string>{"None of the ticked rows can be written to the controller:\n"
                                                       "1 Pulse Outputs | 102 Pulse Out 1 Pulses/Amount | security "
                                                       "level: the controller sets levels 1-3 only"});
        // It can still be taken into the file.
        w.takeButton()->click();
        EXPECT_EQ(RowTexts(w).size(), 1) << RowTexts(w).join("\n").toStdString();
    });
    config->action(QStringLiteral("Compare with Controller"))->trigger();
    EXPECT_TRUE(review.seen);
    // Only the single write of 101 reached the controller. The level went the other way, into the
    // document.
    EXPECT_EQ(writes(), (std::vector<std::string>{"PC CF 101 0", "LO"}));
    EXPECT_EQ(configDoc().securityLevel(code(1, 102)), 2);
}

TEST_F(ControllerCompare, TheCountsAreCodesAndWritingAsksFirst)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(change("XC CF 102 2"));
    ASSERT_NO_FATAL_FAILURE(readControllerIntoTheFile());
    ConfigCompareSubject subject(configDoc());
    CCompareWindow w(configDoc(), subject, *settings, ui, std::nullopt, config);
    ASSERT_TRUE(w.compare(true));
    // The equal count from a comparison with no differences is kept, so the later count can be
    // checked against it.
    const QRegularExpressionMatch none =
        QRegularExpression("^No differences: (\\d+) code\\(s\\) equal\\.$").match(w.countText());
    ASSERT_TRUE(none.hasMatch()) << w.countText().toStdString();
    const int codes = none.captured(1).toInt();

    // A code whose value and level both differ is one code, and two writes.
    for (const char* command : {"PC CF 101 1", "PC CF 102 5.5", "XC CF 102 3", "PC CF 104 2500"})
        ASSERT_NO_FATAL_FAILURE(change(command));
    // The value and level of 102 give two rows, so four rows come from three codes. The count text
    // takes three from the equal codes.
    ASSERT_TRUE(w.compare(true));
    EXPECT_EQ(w.rows()->topLevelItemCount(), 4);
    EXPECT_EQ(w.countText().toStdString(), CFormat("3 code(s) differ, %d equal.", codes - 3));

    sim.clearRequests();
    ui.messages.clear();
    // Answering No to the confirmation must leave the controller untouched, the rows in place and
    // the status text empty.
    ui.answers = {Answer::No};
    w.writeButton()->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Write 4 value(s) and 0 file(s) to Pellion.net 127.0.0.1?");
    EXPECT_EQ(ui.messages[0].caption, "Compare with Controller");
    EXPECT_EQ(writes(), std::vector<std::string>{});
    EXPECT_EQ(w.rows()->topLevelItemCount(), 4);
    EXPECT_TRUE(w.statusText().isEmpty());
}

TEST_F(ControllerCompare, ADesignerDocumentIsWrittenAndTakenAsItsWholeFile)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(openNew(DocumentKind::Translation));
    // The served LANGUAGE.CFG before anything is written, put back later to test taking it into
    // the document.
    const std::string original = ReadBytes(served());
    // Text 0 is changed and the document saved, so it differs from the controller's file and has a
    // path to keep.
    ASSERT_TRUE(doc().setText(0, "Verglichen").completed());
    const QString path = dir.filePath(QStringLiteral("mine.lgb"));
    ASSERT_TRUE(part().save(path.toStdString()).ok());

    ui.accessCodes = {"4711"}; // asked once for the whole review
    ReviewWatch review([&](CCompareWindow& w) {
        // A file comparison shows four columns, fewer than the code rows of a data file.
        EXPECT_EQ(w.rows()->columnCount(), 4);
        ASSERT_GE(w.rows()->topLevelItemCount(), 1) << w.countText().toStdString();
        ui.answers = {Answer::Yes};
        w.writeButton()->click();
        EXPECT_EQ(ui.messages.back().text, "Write 0 value(s) and 1 file(s) to Pellion.net 127.0.0.1?");
        EXPECT_EQ(w.statusText(), QStringLiteral("Wrote 0 code(s) and 1 file(s) to the controller."));
        NullProgress quiet;
        // The bytes the write put on the controller must equal the image built from the document.
        const auto image = BuildTranslationImage(doc(), quiet);
        EXPECT_EQ(ReadBytes(served()), std::string(image.value.begin(), image.value.end()));
        EXPECT_EQ(w.rows()->topLevelItemCount(), 0) << RowTexts(w).join("\n").toStdString();

        // The controller's file as it was, taken into the document whole.
        WriteBytes(served(), original);
        ASSERT_TRUE(w.compare(true));
        ASSERT_GE(w.rows()->topLevelItemCount(), 1);
        w.takeButton()->click();
        EXPECT_EQ(w.rows()->topLevelItemCount(), 0) << RowTexts(w).join("\n").toStdString();
    });
    trigger("Compare with Controller");
    EXPECT_TRUE(review.seen);
    // The single scripted access code was used up, so the review asked only once.
    EXPECT_TRUE(ui.accessCodes.empty());

    CTranslation expected;
    NullProgress quiet;
    // The original bytes decoded into a fresh translation give what the document must hold after
    // the take. The document stays modified and keeps its saved path.
    const std::vector<std::uint8_t> bytes(original.begin(), original.end());
    ASSERT_TRUE(DecodeImage(TranslationFile(), bytes, expected, ui, quiet).completed());
    EXPECT_EQ(doc().texts(), expected.texts());
    EXPECT_TRUE(frame->documentModified());
    EXPECT_EQ(QString::fromStdString(frame->documentPath()), path);
}

TEST_F(ControllerCompare, AnEquationSetShowsItsAlignedLinesAndIsWrittenWhole)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(openNew(DocumentKind::EquationSet));
    // The part is cast to CEquationPart to reach the equation set being edited.
    CEquationDoc& set = static_cast<CEquationPart&>(frame->part()).document();
    // The controller's set, and a name no image carries.
    const QString servedSet = ftpRoot.filePath(QStringLiteral("CONFIG/EQUATION.CFG"));
    const std::string served = ReadBytes(servedSet);
    NullProgress quiet;
    // The document starts as the controller's own set, so the first compare finds every line
    // equal.
    ASSERT_TRUE(DecodeImage(EquationFile(), std::vector<std::uint8_t>(served.begin(), served.end()), set, ui, quiet)
                    .completed());
    ASSERT_GE(set.lines().size(), 3u);
    // The rename changes the document without adding a row, since the first compare still must
    // find no differences.
    set.setName("Blend line 2");
    CEquationDoc extra;
    // A one-line set parsed from text supplies the line to insert.
    ASSERT_TRUE(ParseEquationSetText("corvane-equations 1\nTIMER2 = 45\n", extra).ok());

    ui.accessCodes = {"4711"};
    ReviewWatch review([&](CCompareWindow& w) {
        const QRegularExpressionMatch none =
            QRegularExpression("^No differences: (\\d+) line\\(s\\) equal\\.$").match(w.countText());
        ASSERT_TRUE(none.hasMatch()) << w.countText().toStdString();

        // A line inserted into the controller's set is one row; the lines after it only moved.
        CEquationDoc theirs;
        ASSERT_TRUE(
            DecodeImage(EquationFile(), std::vector<std::uint8_t>(served.begin(), served.end()), theirs, ui, quiet)
                .completed());
        ASSERT_TRUE(theirs.insertAfter(1, extra.lines().front()));
        const auto inserted = BuildEquationImage(theirs, quiet);
        ASSERT_TRUE(inserted.completed());
        WriteBytes(servedSet, std::string(inserted.value.begin(), inserted.value.end()));
        ASSERT_TRUE(w.compare(true));
        EXPECT_EQ(RowTexts(w), QStringList{QStringLiteral("line 3 | added | (none) | TIMER2 = 45")});
        EXPECT_EQ(w.rows()->topLevelItem(0)->toolTip(1), QStringLiteral("Only the controller has this line."));
        EXPECT_EQ(w.countText(), QStringLiteral("1 line(s) differ, %1 equal.").arg(none.captured(1)));

        ui.answers = {Answer::Yes};
        w.writeButton()->click();
        EXPECT_EQ(ui.messages.back().text, "Write 0 value(s) and 1 file(s) to Pellion.net 127.0.0.1?");
        // The write sends the document's whole set, so the served file becomes the image built
        // from it and no rows remain.
        const auto image = BuildEquationImage(set, quiet);
        ASSERT_TRUE(image.completed());
        EXPECT_EQ(ReadBytes(servedSet), std::string(image.value.begin(), image.value.end()));
        EXPECT_EQ(w.rows()->topLevelItemCount(), 0) << RowTexts(w).join("\n").toStdString();
    });
    trigger("Compare with Controller");
    EXPECT_TRUE(review.seen);
}

class ScreenshotCompare : public ControllerCompare {
public:
    // An empty TestBody makes the fixture constructible outside TEST_F, and the using declarations
    // make its protected members reachable. SetUp and TearDown are then called by hand.
    void TestBody() override {}
    using ControllerCompare::change;
    using ControllerCompare::config;
    using ControllerCompare::configDoc;
    using ControllerCompare::connect;
    using ControllerCompare::readControllerIntoTheFile;
    using ControllerCompare::SetUp;
    using ControllerCompare::TearDown;
    using ControllerCompare::ui;
    using ControllerCompare::settings;
    using ControllerCompare::doc;
    using ControllerCompare::openNew;
};

TEST(Screenshots, CompareWithController)
{
    ScreenshotCompare f;
    f.SetUp();
    ASSERT_NO_FATAL_FAILURE(f.connect());
    // The file is read first and then four controller codes change, which gives value, level and
    // identity rows to draw.
    ASSERT_NO_FATAL_FAILURE(f.readControllerIntoTheFile());
    // The file's level 0 of 102 is one the controller cannot be set to: a grey row.
    for (const char* command : {"PC CF 101 1", "XC CF 102 2", "PC CF 104 2500", "PC SY 121 PUMP7"})
        ASSERT_NO_FATAL_FAILURE(f.change(command));
    {
        ConfigCompareSubject subject(f.configDoc());
        // Scoped so each window is destroyed before the next part runs.
        CCompareWindow window(f.configDoc(), subject, *f.settings, f.ui, std::nullopt, f.config);
        ASSERT_TRUE(window.compare(true));
        window.show();
        EXPECT_TRUE(SaveAtOpenedAndLargeSize(window, "compare-with-controller"));
    }
    ASSERT_NO_FATAL_FAILURE(f.openNew(DocumentKind::Translation));
    const char* texts[] = {"Pellion bereit", "Zaehler", "Bitte Karte einlegen"};
    // Texts go to indices 0, 40 and 80, so the file differs from the controller's in several
    // places.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(f.doc().setText(i * 40, texts[i]).completed());
    {
        // The subject reads the document through the getter and ignores what a take would hand it.
        // The access code is given to the window up front, so no prompt appears while drawing.
        DesignerCompareSubject<CTranslation, &SaveTranslationFile> subject(
            TranslationFile(), [&]() -> CTranslation& { return f.doc(); }, [](std::unique_ptr<CTranslation>) {});
        CCompareWindow window(f.configDoc(), subject, *f.settings, f.ui, std::string("4711"), f.config);
        ASSERT_TRUE(window.compare(true));
        window.show();
        EXPECT_TRUE(SaveAtOpenedAndLargeSize(window, "compare-with-controller-file"));
    }
    // TearDown is called by hand because no test harness owns this fixture.
    f.TearDown();
}

} // namespace
} // namespace corvane::app::apptest
