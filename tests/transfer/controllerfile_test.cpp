// The read and dump pieces of controller-file documents.

#include "transferfixture.h"

#include "common/crc32.h"
#include "configdoc/corvanedoc.h"
#include "device/devicefixture.h"
#include "transfer/controllerfile.h"
#include "support/filesizelimit.h"

#include <cstring>

namespace corvane::testing {
namespace {

const ControllerFileWords kWords{
    "EQUATION.CFG",
    "Reading Equations...",
    "Error retrieving equation set",
    "CRC of returned equation set does not match expected value.",
    "No Entries Defined. Nothing to download.",
    "Downloading Equation...",
    "Sending...",
    "Error sending equation set",
    "Equation set transfer to Pellion.net complete.",
    "equation file",
};

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::string WithTrailer(std::string body)
{
    std::vector<std::uint8_t> image = Bytes(body);
    appendCrcTrailer(image);
    return {image.begin(), image.end()};
}

TEST(TransferReadBack, ChecksTheTrailer)
{
    QTemporaryDir dir;
    std::string bad = WithTrailer("some image");
    bad[3] ^= 0x01;
    std::string swapped = WithTrailer("some image"); // trailer read little-endian would pass
    std::swap(swapped[swapped.size() - 1], swapped[swapped.size() - 4]);
    std::string longImage = WithTrailer(Pattern(kReadBackLimit - 4));
    std::string tooLong = WithTrailer(Pattern(kReadBackLimit)); // its trailer lies beyond 65000 bytes

    struct Case {
        const char* name;
        std::string file;
        bool passes;
    };
    const Case cases[] = {
        {"good", WithTrailer("image"), true},
        {"only a trailer", WithTrailer(""), true},
        {"damaged", bad, false},
        {"trailer in the wrong byte order", swapped, false},
        {"three bytes", std::string("\x00\x00\x00", 3), false},
        {"empty", "", false},
        {"65000 bytes", longImage, true},
        {"over 65000 bytes", tooLong, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("read.tmp");
        WriteBytes(path, c.file);
        RecordingInteraction ui;
        const auto image = ReadBackImage(path.toStdString(), kWords, ui);
        EXPECT_EQ(image.has_value(), c.passes);
        if (c.passes) {
            EXPECT_EQ(std::string(image->begin(), image->end()), c.file.substr(0, c.file.size() - 4));
            EXPECT_TRUE(ui.messages.empty());
            EXPECT_TRUE(QFile::exists(path));
        } else {
            EXPECT_EQ(ui.texts(), (std::vector<std::string>{kWords.crcMessage}));
            EXPECT_FALSE(QFile::exists(path));
        }
    }
}

TEST(TransferImageWriter, WritesTheTrailerAndStopsOnCancel)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("EQUATION.CFG").toStdString();
    const std::vector<std::uint8_t> body = Bytes("123456789");
    const std::string image("123456789\xCB\xF4\x39\x26");
    FakeProgress progress;
    ASSERT_EQ(WriteControllerImage(path, body, progress).kind, OutcomeKind::Completed);
    EXPECT_EQ(ReadBytes(QString::fromStdString(path)), image);
    EXPECT_EQ(progress.steps, 13);

    FakeProgress cancelling;
    cancelling.cancelAfter = 600;
    EXPECT_EQ(WriteControllerImage(path, Bytes(Pattern(2000)), cancelling).kind, OutcomeKind::Cancelled);
    EXPECT_EQ(cancelling.steps, 1024); // noticed after the block it happened in
    EXPECT_EQ(ReadBytes(QString::fromStdString(path)), image);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"EQUATION.CFG"});
}

TEST(TransferImageWriter, FullDiskKeepsTheEarlierImage)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("EQUATION.CFG").toStdString();
    WriteBytes(QString::fromStdString(path), "earlier");
    FakeProgress progress;
    Outcome written;
    {
        FileSizeLimit disk(1000);
        written = WriteControllerImage(path, Bytes(Pattern(3000)), progress);
    }
    EXPECT_EQ(written.kind, OutcomeKind::Failed);
    EXPECT_EQ(written.message, "Unable to write " + path + ": " + std::strerror(EFBIG));
    EXPECT_EQ(ReadBytes(QString::fromStdString(path)), "earlier");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"EQUATION.CFG"});
}

TEST(TransferTarget, NeedsANetworkPortAndTheAccessCode)
{
    QTemporaryDir dir;
    Settings store(dir.filePath("s.ini").toStdString());
    store.setValue(settings::ControllerFtpPort, 2121);
    CCorvaneDoc doc;
    doc.commPort = 1;
    RecordingInteraction ui;
    EXPECT_EQ(PrepareControllerFileTransfer(nullptr, ui, store).outcome.kind, OutcomeKind::Refused);
    EXPECT_TRUE(ui.messages.empty());
    const Outcome serial = PrepareControllerFileTransfer(&doc, ui, store).outcome;
    EXPECT_EQ(serial.kind, OutcomeKind::Refused);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Either an Ethernet or a SLIP connection is required for this function");
    EXPECT_EQ(ui.messages[0].caption, "Cannot perform requested operation");
    EXPECT_EQ(serial.message, ui.messages[0].text);

    doc.commPort = 0;
    doc.controllerAddress = 0xC0A80A05;
    // The access code dialog cancelled.
    EXPECT_EQ(PrepareControllerFileTransfer(&doc, ui, store).outcome.kind, OutcomeKind::Cancelled);
    ui.accessCodes.push_back("1234");
    const auto target = PrepareControllerFileTransfer(&doc, ui, store);
    ASSERT_TRUE(target.completed());
    EXPECT_EQ(target.value.server, "192.168.10.5");
    EXPECT_EQ(target.value.port, 2121);
    EXPECT_EQ(target.value.accessCode, "1234");
}

using FtpControllerFileTest = FtpServerTest;

TEST_F(FtpControllerFileTest, DumpThenReadBack)
{
    RecordingInteraction ui;
    FakeProgress progress;
    const ControllerFileTarget target{"127.0.0.1", server.port(), kCode};
    const std::string image = local.filePath("EQUATION.CFG").toStdString();
    const std::vector<std::uint8_t> body = Bytes(Pattern(3000));
    ASSERT_TRUE(WriteControllerImage(image, body, progress).completed());

    DoneOwner dumpOwner;
    auto dump = StartControllerFileDump(target, kWords, image, &dumpOwner, ui, progress);
    ASSERT_TRUE(dump.completed());
    dump.value.release(); // the done notification hands the job back
    dumpOwner.waitForDone();
    const Outcome dumped = FinishControllerFileDump(dumpOwner.done, kWords, ui);
    EXPECT_EQ(dumped.kind, OutcomeKind::Completed);
    EXPECT_EQ(dumped.message, kWords.sendDoneMessage);
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{kWords.sendDoneMessage}));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(image))); // dump images stay

    ui.messages.clear();
    const auto temporary = MakeTemporaryFileName(ui);
    ASSERT_TRUE(temporary.completed());
    DoneOwner readOwner;
    auto read = StartControllerFileRead(target, kWords, temporary.value, &readOwner, ui, progress);
    ASSERT_TRUE(read.completed());
    read.value.release(); // the done notification hands the job back
    EXPECT_EQ(progress.title, kWords.readTitle);
    EXPECT_TRUE(progress.closed);
    readOwner.waitForDone();
    EXPECT_EQ(readOwner.statuses, (std::vector<std::string>{"Initializing", "Connecting", "Downloading", "Finished"}));
    const auto back = FinishControllerFileRead(readOwner.done, kWords, ui);
    ASSERT_TRUE(back.completed());
    EXPECT_EQ(back.value, body);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(temporary.value)));
}

TEST_F(FtpControllerFileTest, FailedReadShowsTheResultUnderTheDocumentsCaption)
{
    RecordingInteraction ui;
    FakeProgress progress;
    const ControllerFileTarget target{"127.0.0.1", server.port(), "wrong"};
    DoneOwner documentOwner;
    auto read = StartControllerFileRead(target, kWords, localPath("t"), &documentOwner, ui, progress);
    ASSERT_TRUE(read.completed());
    read.value.release(); // the done notification hands the job back
    documentOwner.waitForDone();
    const Outcome failed = FinishControllerFileRead(documentOwner.done, kWords, ui).outcome;
    EXPECT_EQ(failed.kind, OutcomeKind::Failed);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, InternetErrorText(kInternetIncorrectPassword));
    EXPECT_EQ(ui.messages[0].caption, kWords.readErrorCaption);
    EXPECT_EQ(failed.message, ui.messages[0].text);
}

} // namespace
} // namespace corvane::testing
