// A report dumped to and read back from a real FTP server on loopback, as a
// view does it: Start, the done notification, Finish.

#include "reports/reportimage.h"
#include "reportsfixture.h"

#include "common/settings.h"
#include "configdoc/corvanedoc.h"
#include "device/devicefixture.h"
#include "reports/reporttransfer.h"
#include "transfer/controllerfile.h"
#include "transfer/transferfixture.h"

namespace corvane::testing {
namespace {

using ReportFtpTest = FtpServerTest;

// The report takes the same path as in a view: Start, then release of the job so that the done
// notification can hand it back, then Finish, which reads the outcome from the owner's done once
// waitForDone returns.
TEST_F(ReportFtpTest, ALongReportDumpsAndReadsBackWhole)
{
    Settings store(local.filePath("s.ini").toStdString());
    // The FTP port comes from the settings store, and the document's address points the link at
    // the loopback server of the fixture.
    store.setValue(settings::ControllerFtpPort, server.port());
    CCorvaneDoc target;
    target.commPort = 0;
    target.controllerAddress = kLoopback;

    // Longer than the 65000 bytes a read once took back.
    CReport doc;
    doc.endWithFormFeed = 0;
    for (int i = 0; i < 1500; ++i)
        doc.addItem(Text(i / 40, (i % 40) * 2, std::to_string(i % 10)));
    doc.addItem(Item(ItemType::DataValue, InstancedFloat(), 3, 59, 0));
    ASSERT_GT(ReportImageLength(doc), 65000u);

    ChoosingInteraction ui;
    FakeProgress progress;
    ui.choices = {1};
    ui.accessCodes = {kCode};
    FileChoice<CReport> destination = ReportFileChoice(doc);
    DoneOwner dumpOwner;
    const std::string image = localPath("PROVERPT.CFG");
    auto dump = StartDump(destination, doc, &target, &dumpOwner, ui, progress, store, image);
    ASSERT_TRUE(dump.completed()) << dump.outcome.message;
    ASSERT_EQ(destination.file, &ReportFile(ReportDestination::Prove));
    dump.value.release(); // the done notification hands the job back
    dumpOwner.waitForDone();
    const Outcome dumped = FinishDump(*destination.file, dumpOwner.done, ui);
    EXPECT_TRUE(dumped.completed()) << dumped.message;
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Report transfer to Pellion.net complete.");
    EXPECT_EQ(ReadBytes(remote("PROVERPT.CFG")), ReadBytes(QString::fromStdString(image)));
    EXPECT_EQ(ReadBytes(remote("PROVERPT.CFG")).size(), ReportImageLength(doc));

    ui.messages.clear();
    ui.choices = {1};
    ui.accessCodes = {kCode};
    CReport back;
    FileChoice<CReport> readDestination = ReportFileChoice(back);
    DoneOwner readOwner;
    auto read = StartRead(readDestination, back, &target, &readOwner, ui, progress, store);
    ASSERT_TRUE(read.completed()) << read.outcome.message;
    EXPECT_EQ(read.value->remotePath, "CONFIG/PROVERPT.CFG");
    read.value.release();
    readOwner.waitForDone();
    const Outcome got = FinishRead(*readDestination.file, readOwner.done, back, ui, progress);
    ASSERT_TRUE(got.completed()) << got.message;
    // A successful read shows no message, unlike the dump, which shows its completion message.
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(progress.title, "Reading Report...");
    EXPECT_EQ(progress.texts.back(), "Processing report ...");
    EXPECT_TRUE(back.isModified());
    // The temporary file the read used no longer exists after Finish.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(back.temporaryFile)));
    ASSERT_EQ(back.itemCount(), doc.itemCount());
    EXPECT_EQ(back.items().back()->registerId, doc.items().back()->registerId);
    EXPECT_EQ(back.items()[1499]->text, doc.items()[1499]->text);
    EXPECT_EQ(back.endWithFormFeed, 0);

    // The transaction report is not there: the transfer's error under the report's caption.
    ui.choices = {0};
    ui.accessCodes = {kCode};
    CReport missing;
    FileChoice<CReport> transaction = ReportFileChoice(missing);
    DoneOwner missingOwner;
    auto none = StartRead(transaction, missing, &target, &missingOwner, ui, progress, store);
    // Start still completes, because the missing file only shows up through the done notification;
    // FinishRead then fails and shows one message.
    ASSERT_TRUE(none.completed());
    none.value.release();
    missingOwner.waitForDone();
    EXPECT_FALSE(FinishRead(*transaction.file, missingOwner.done, missing, ui, progress).completed());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "Error Retrieving Report");
}

} // namespace
} // namespace corvane::testing
