// Reading and dumping the card database through an FTP server on loopback:
// the order of the read's steps, its messages, and the temporary file.

#include "carddb/cardtransfer.h"
#include "configdoc/corvanedoc.h"
#include "transfer/controllerfile.h"
#include "device/devicefixture.h"
#include "transfer/ftpclient.h"
#include "transfer/controllerfilefixture.h"

namespace corvane::testing {
namespace {

using CardTransfer = ControllerFileTest;

TEST_F(CardTransfer, ReadChecksTheLinkThenMakesItsFileThenAsksForTheCode)
{
    CDatabase doc;
    DoneOwner reader;
    // A serial controller: the warning, no file, no code asked.
    controller.commPort = 1;
    ui.accessCodes = {kCode};
    EXPECT_TRUE(StartRead(CardFile(), doc, &controller, &reader, ui, progress, store).outcome.refused());
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Either an Ethernet or a SLIP connection is required for this function"});
    EXPECT_TRUE(doc.transient.empty());
    EXPECT_EQ(ui.accessCodes.size(), 1u);

    // The code dialog cancelled: the temporary file made before it is gone again.
    controller.commPort = 0;
    ui.accessCodes.clear();
    EXPECT_TRUE(StartRead(CardFile(), doc, &controller, &reader, ui, progress, store).outcome.cancelled());
    ASSERT_FALSE(doc.transient.empty());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(doc.transient)));

    // A refused code: the transfer's text under "Error retrieving database", and no file left.
    ui.messages.clear();
    ui.accessCodes = {"wrong"};
    auto started = StartRead(CardFile(), doc, &controller, &reader, ui, progress, store);
    ASSERT_TRUE(started.completed());
    EXPECT_EQ(progress.title, "Reading Database...");
    started.value.release(); // the done notification hands the job back
    reader.waitForDone();
    const Outcome read = FinishRead(CardFile(), reader.done, doc, ui, progress);
    EXPECT_TRUE(read.failed());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, InternetErrorText(kInternetIncorrectPassword));
    EXPECT_EQ(ui.messages[0].caption, "Error retrieving database");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(doc.transient)));
    EXPECT_EQ(doc.Count(), 0);
}

TEST_F(CardTransfer, DumpThenReadBack)
{
    CDatabase doc;
    for (const char* record : {"B,two,,,0002", "A,one,,,0001"})
        doc.InsertRecord(record);
    DoneOwner dumpOwner;
    ui.accessCodes = {kCode};
    const std::string image = localPath("CARDDATA.CFG");
    auto dump = StartDump(CardFile(), doc, &controller, &dumpOwner, ui, progress, store, image);
    ASSERT_TRUE(dump.completed());
    EXPECT_EQ(progress.upper, 2); // a step per card
    dump.value.release();
    dumpOwner.waitForDone();
    EXPECT_TRUE(FinishDump(CardFile(), dumpOwner.done, ui).completed());
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Database transfer to Pellion.net complete."});
    const std::vector<std::uint8_t> expected = BuildCardImage(doc);
    EXPECT_EQ(ReadBytes(remote("CARDDATA.CFG")), std::string(expected.begin(), expected.end()));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(image)));

    CDatabase back;
    DoneOwner readOwner;
    ui.messages.clear();
    ui.accessCodes = {kCode};
    auto read = StartRead(CardFile(), back, &controller, &readOwner, ui, progress, store);
    ASSERT_TRUE(read.completed());
    read.value.release();
    readOwner.waitForDone();
    EXPECT_EQ(readOwner.statuses, (std::vector<std::string>{"Initializing", "Connecting", "Downloading", "Finished"}));
    ASSERT_TRUE(FinishRead(CardFile(), readOwner.done, back, ui, progress).completed());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(back.records(), doc.records());
    EXPECT_TRUE(back.isModified());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(back.transient)));
}

} // namespace
} // namespace corvane::testing
