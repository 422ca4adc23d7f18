// The read and dump pieces of controller-file documents.

#include "controllerfilefixture.h"

#include "common/crc32.h"
#include "configdoc/corvanedoc.h"
#include "device/devicefixture.h"
#include "transfer/controllerfile.h"
#include "transfer/ftpclient.h"
#include "transfer/transfersettings.h"
#include "support/filesizelimit.h"

#include <cstring>

namespace corvane::testing {
namespace {

// A document that is its image body, run through the pipeline as a kind
// with a CRC trailer.
struct Blob {
    // The document's whole content: build copies it and appends a four-byte CRC trailer, and
    // decode fills it back from the checked image bytes.
    std::vector<std::uint8_t> body;
    std::string temporaryFile;
    // Stays false after a failed read and is true after a successful FinishRead, which is what the
    // pipeline tests check.
    bool modified = false;
    void setModified(bool m) { modified = m; }
};

// Builds both descriptions on the first call and keeps them as function statics, so the returned
// reference stays valid for the rest of the run. The two copies differ only in `check`.
const ControllerFile<Blob>& BlobFile(ImageCheck check = ImageCheck::TrailerCrc)
{
    // One factory for both statics, so the unchecked description cannot drift from the one with a
    // trailer.
    static const auto make = [](ImageCheck c) {
        ControllerFile<Blob> f;
        f.id = ControllerFileId::Equation;
        f.remoteName = "EQUATION.CFG";
        f.localName = "EQUATION.CFG";
        // These texts are what the pipeline shows. The tests compare the recorded messages to
        // these fields, or to the same literals.
        f.words = {
            .readTitle = "Reading Equations...",
            .readErrorCaption = "Error retrieving equation set",
            .crcMessage = "CRC of returned equation set does not match expected value.",
            .temporaryFileError = "Unable to open temporary file",
            .emptyMessage = "No Entries Defined. Nothing to download.",
            .dumpTitle = "Downloading Equation...",
            .dumpText = "Sending...",
            .sendErrorCaption = "Error sending equation set",
            .sendDoneMessage = "Equation set transfer to Pellion.net complete.",
            .statusName = "equation file",
        };
        // The read-back cap. ReadImageFile reads one byte past it, and CheckImage rejects an image
        // whose trailer ends beyond it.
        f.readLimit = kReadBackLimit;
        f.check = c;
        f.make = [] { return std::make_unique<Blob>(); };
        // An empty body makes StartDump refuse with emptyMessage before anything else happens.
        f.isEmpty = [](const Blob& b) { return b.body.empty(); };
        // The image is the body plus four bytes. A 3000-byte body gives the expectedSize of 3004
        // checked in DumpThenReadBack.
        f.build = [](const Blob& b, Progress&) {
            std::vector<std::uint8_t> image = b.body;
            appendCrcTrailer(image);
            return OutcomeWith<std::vector<std::uint8_t>>{Outcome::Completed(), image};
        };
        // Receives the image after CheckImage. With TrailerCrc the trailer has already been cut
        // off, so the round trip gives back exactly the original body.
        f.decode = [](std::span<const std::uint8_t> bytes, Blob& b, Interaction&, Progress&) {
            b.body.assign(bytes.begin(), bytes.end());
            return Outcome::Completed();
        };
        // A member pointer, so the pipeline can record the temporary file's path in whichever
        // document it is given.
        f.temporaryFile = &Blob::temporaryFile;
        return f;
    };
    // Both descriptions are built once, however often BlobFile is called.
    static const ControllerFile<Blob> withTrailer = make(ImageCheck::TrailerCrc);
    static const ControllerFile<Blob> unchecked = make(ImageCheck::None);
    return check == ImageCheck::TrailerCrc ? withTrailer : unchecked;
}

// One byte per char, with no encoding step.
std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Returns the body followed by its CRC trailer, as a string so that single bytes can be damaged
// easily.
std::string WithTrailer(std::string body)
{
    std::vector<std::uint8_t> image = Bytes(body);
    appendCrcTrailer(image);
    return {image.begin(), image.end()};
}

TEST(TransferImageCheck, ChecksTheTrailerTheKindsWay)
{
    std::string bad = WithTrailer("some image");
    // Flips one bit in body byte 3, so the trailer no longer matches the body.
    bad[3] ^= 0x01;
    std::string swapped = WithTrailer("some image"); // trailer read little-endian would pass
    // Swaps the first and last bytes of the four-byte trailer and leaves the body alone. The case
    // expects rejection.
    std::swap(swapped[swapped.size() - 1], swapped[swapped.size() - 4]);
    // kReadBackLimit - 4 body bytes plus the trailer fill the limit exactly, so this image must
    // still pass.
    std::string longImage = WithTrailer(Pattern(kReadBackLimit - 4));
    std::string tooLong = WithTrailer(Pattern(kReadBackLimit)); // its trailer lies beyond 65000 bytes

    struct Case {
        const char* name;
        std::string file;
        bool passes;
    };
    // Inputs shorter than a trailer, here three bytes and empty, fail with the same CRC message as
    // a damaged image. An empty body with a valid trailer passes.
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
    const ControllerFile<Blob>& file = BlobFile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingInteraction ui;
        // On success the value is the image without its trailer. On failure crcMessage is shown
        // once.
        const auto image = CheckImage(file, Bytes(c.file), ui);
        EXPECT_EQ(image.completed(), c.passes);
        if (c.passes) {
            // Passing cases give back the file minus its last four bytes.
            EXPECT_EQ(std::string(image.value.begin(), image.value.end()), c.file.substr(0, c.file.size() - 4));
            EXPECT_TRUE(ui.messages.empty());
        } else {
            EXPECT_EQ(ui.texts(), (std::vector<std::string>{file.words.crcMessage}));
        }
        // A kind without a check takes the bytes as they are.
        const auto unchecked = CheckImage(BlobFile(ImageCheck::None), Bytes(c.file), ui);
        ASSERT_TRUE(unchecked.completed());
        EXPECT_EQ(unchecked.value, Bytes(c.file));
    }
}

// Reading stops one byte past readLimit, so CheckImage can still tell that an image is too long
// without reading all of it.
TEST(TransferImageFile, ReadsOneBytePastTheLimitAndSaysWhenItCannot)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("read.tmp");
    // The file is 10 bytes over the limit, yet only kReadBackLimit + 1 bytes are read.
    WriteBytes(path, Pattern(kReadBackLimit + 10));
    RecordingInteraction ui;
    const auto read = ReadImageFile(BlobFile(), path.toStdString(), ui);
    ASSERT_TRUE(read.completed());
    EXPECT_EQ(read.value.size(), kReadBackLimit + 1);

    // A file that cannot be opened fails and shows the kind's temporaryFileError text.
    const auto missing = ReadImageFile(BlobFile(), dir.filePath("none").toStdString(), ui);
    EXPECT_TRUE(missing.outcome.failed());
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Unable to open temporary file"});
}

TEST(TransferDumpImage, FullDiskKeepsTheEarlierImage)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("EQUATION.CFG").toStdString();
    WriteBytes(QString::fromStdString(path), "earlier");
    RecordingInteraction ui;
    Outcome written;
    {
        // Caps the size of files this process writes at 1000 bytes while the block lasts, so
        // writing the 3000-byte image fails with EFBIG.
        FileSizeLimit disk(1000);
        written = WriteDumpImage({Outcome::Completed(), Bytes(Pattern(3000))}, path, ui);
    }
    EXPECT_EQ(written.kind, OutcomeKind::Failed);
    // The message names the path and the system's text for EFBIG. The same text is the one message
    // shown.
    EXPECT_EQ(written.message, "Unable to write " + path + ": " + std::strerror(EFBIG));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{written.message});
    // The earlier image survives, and the folder holds no leftover partial file.
    EXPECT_EQ(ReadBytes(QString::fromStdString(path)), "earlier");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"EQUATION.CFG"});

    // A refused build is shown as a warning and writes nothing.
    ui.messages.clear();
    // A refused build is passed through as refused. Its message is shown as is, and nothing is
    // written.
    EXPECT_TRUE(WriteDumpImage({Outcome::Refused("All lines contain comments.")}, path, ui).refused());
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"All lines contain comments."});
    EXPECT_EQ(ReadBytes(QString::fromStdString(path)), "earlier");
}

using ControllerFilePipeline = ControllerFileTest;

TEST_F(ControllerFilePipeline, NeedsATargetANetworkPortAndTheAccessCode)
{
    Blob doc;
    DoneOwner jobOwner;
    // Without a target document the read is refused silently, with no message.
    EXPECT_TRUE(StartRead(BlobFile(), doc, nullptr, &jobOwner, ui, progress, store).outcome.refused());
    EXPECT_TRUE(ui.messages.empty());
    // A non-zero commPort is not a network port. The fixture uses 0 for the network case.
    controller.commPort = 1;
    const Outcome serial = StartRead(BlobFile(), doc, &controller, &jobOwner, ui, progress, store).outcome;
    EXPECT_EQ(serial.kind, OutcomeKind::Refused);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Either an Ethernet or a SLIP connection is required for this function");
    EXPECT_EQ(ui.messages[0].caption, "Cannot perform requested operation");
    // The refusal's message is the same text the user saw.
    EXPECT_EQ(serial.message, ui.messages[0].text);

    // The access code dialog cancelled: the temporary file drawn before it is gone.
    controller.commPort = 0;
    // No access code is scripted here, so the code dialog is cancelled. The temporary file path
    // has already been recorded by then.
    EXPECT_TRUE(StartRead(BlobFile(), doc, &controller, &jobOwner, ui, progress, store).outcome.cancelled());
    ASSERT_FALSE(doc.temporaryFile.empty());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(doc.temporaryFile)));

    // Nothing to send is said before anything else.
    ui.messages.clear();
    // The body is still empty, so the empty-document refusal comes before any access code request.
    const Outcome empty = StartDump(BlobFile(), doc, &controller, &jobOwner, ui, progress, store).outcome;
    EXPECT_TRUE(empty.refused());
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"No Entries Defined. Nothing to download."});
}

TEST_F(ControllerFilePipeline, DumpThenReadBack)
{
    Blob doc;
    doc.body = Bytes(Pattern(3000));
    const std::string image = localPath("EQUATION.CFG");
    DoneOwner dumpOwner;
    ui.accessCodes = {kCode};
    // Given an explicit local image path, the dump writes the image there and returns the started
    // job.
    auto dump = StartDump(BlobFile(), doc, &controller, &dumpOwner, ui, progress, store, image);
    ASSERT_TRUE(dump.completed());
    // The remote path is CONFIG/ plus remoteName. The server is the dotted form of the
    // controllerAddress the fixture sets.
    EXPECT_EQ(dump.value->remotePath, "CONFIG/EQUATION.CFG");
    EXPECT_EQ(dump.value->server, "127.0.0.1");
    // 3000 body bytes plus the four-byte trailer.
    EXPECT_EQ(dump.value->expectedSize, 3004u);
    dump.value.release(); // the done notification hands the job back
    // Blocks until the job's done notification has arrived at dumpOwner.
    dumpOwner.waitForDone();
    // A completed upload becomes a Completed outcome whose message is sendDoneMessage, shown once.
    const Outcome dumped = FinishDump(BlobFile(), dumpOwner.done, ui);
    EXPECT_EQ(dumped.kind, OutcomeKind::Completed);
    EXPECT_EQ(dumped.message, BlobFile().words.sendDoneMessage);
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{BlobFile().words.sendDoneMessage}));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(image))); // dump images stay

    ui.messages.clear();
    ui.accessCodes = {kCode};
    Blob back;
    DoneOwner readOwner;
    // With no local path the read downloads into a temporary file, whose path lands in
    // back.temporaryFile.
    auto read = StartRead(BlobFile(), back, &controller, &readOwner, ui, progress, store);
    ASSERT_TRUE(read.completed());
    read.value.release(); // the done notification hands the job back
    // By the time StartRead returns, the progress dialog has been titled with readTitle and closed
    // again.
    EXPECT_EQ(progress.title, BlobFile().words.readTitle);
    EXPECT_TRUE(progress.closed);
    readOwner.waitForDone();
    // The job reports these four statuses in order on a clean download.
    EXPECT_EQ(readOwner.statuses, (std::vector<std::string>{"Initializing", "Connecting", "Downloading", "Finished"}));
    // FinishRead checks and decodes the temporary file into `back`, marks it modified and removes
    // the file.
    ASSERT_TRUE(FinishRead(BlobFile(), readOwner.done, back, ui, progress).completed());
    EXPECT_EQ(back.body, doc.body);
    EXPECT_TRUE(back.modified);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(back.temporaryFile)));
}

TEST_F(ControllerFilePipeline, BrokenOffDumpPutsThePreviousFileBackAndSaysSo)
{
    FtpServerProcess dropping; // breaks off every upload that reaches 1000 bytes
    ASSERT_TRUE(dropping.start(root.path().toStdString(), kCode, false, {"--drop-upload-after", "1000"}))
        << dropping.error();
    // Points the pipeline at the dropping server through the same settings key the fixture uses.
    store.setValue(settings::ControllerFtpPort, dropping.port());
    // The controller's current file, which the failed upload must leave in place.
    WriteBytes(remote("EQUATION.CFG"), "previous");
    Blob doc;
    doc.body = Bytes(Pattern(3000));
    DoneOwner dumpOwner;
    ui.accessCodes = {kCode};
    auto dump = StartDump(BlobFile(), doc, &controller, &dumpOwner, ui, progress, store, localPath("EQUATION.CFG"));
    ASSERT_TRUE(dump.completed());
    dump.value.release(); // the done notification hands the job back
    dumpOwner.waitForDone();
    const Outcome dumped = FinishDump(BlobFile(), dumpOwner.done, ui);
    EXPECT_EQ(dumped.kind, OutcomeKind::Failed);
    // Two messages: the job's own error text first, then the note that the previous file was put
    // back.
    ASSERT_EQ(ui.messages.size(), 2u) << ::testing::PrintToString(ui.texts());
    EXPECT_TRUE(ui.messages[0].text.starts_with("Internet Exception Error 12030: ")) << ui.messages[0].text;
    EXPECT_EQ(ui.messages[1].text,
              "The upload of EQUATION.CFG failed; the controller's previous EQUATION.CFG was put back.");
    // Both messages carry the kind's sendErrorCaption.
    for (const auto& m : ui.messages)
        EXPECT_EQ(m.caption, BlobFile().words.sendErrorCaption);
    EXPECT_EQ(ReadBytes(remote("EQUATION.CFG")), "previous");

    // An image that cannot be written ends the dump before any transfer starts.
    ui.messages.clear();
    ui.accessCodes = {kCode};
    // The folder `missing` does not exist, so the image cannot be written.
    const std::string nowhere = local.filePath("missing/EQUATION.CFG").toStdString();
    // dumpOwner is reused. No job starts, so no done notification is expected.
    const auto unwritten = StartDump(BlobFile(), doc, &controller, &dumpOwner, ui, progress, store, nowhere);
    EXPECT_EQ(unwritten.outcome.kind, OutcomeKind::Failed);
    // A failure before the transfer returns no job.
    EXPECT_FALSE(unwritten.value);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.starts_with("Unable to write " + nowhere + ": ")) << ui.messages[0].text;
    EXPECT_EQ(ReadBytes(remote("EQUATION.CFG")), "previous");
}

TEST_F(ControllerFilePipeline, FailedReadShowsTheResultUnderTheKindsCaption)
{
    Blob doc;
    DoneOwner jobOwner;
    // A wrong code is not caught in StartRead. The server refuses the login inside the job, so the
    // job still starts.
    ui.accessCodes = {"wrong"};
    auto read = StartRead(BlobFile(), doc, &controller, &jobOwner, ui, progress, store);
    ASSERT_TRUE(read.completed());
    read.value.release(); // the done notification hands the job back
    jobOwner.waitForDone();
    const Outcome failed = FinishRead(BlobFile(), jobOwner.done, doc, ui, progress);
    EXPECT_EQ(failed.kind, OutcomeKind::Failed);
    ASSERT_EQ(ui.messages.size(), 1u);
    // The job's error text for a refused password is shown under readErrorCaption.
    EXPECT_EQ(ui.messages[0].text, InternetErrorText(kInternetIncorrectPassword));
    EXPECT_EQ(ui.messages[0].caption, BlobFile().words.readErrorCaption);
    EXPECT_EQ(failed.message, ui.messages[0].text);
    // A failed read leaves the document unmodified and still removes the temporary file.
    EXPECT_FALSE(doc.modified);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(doc.temporaryFile)));
}

} // namespace
} // namespace corvane::testing
