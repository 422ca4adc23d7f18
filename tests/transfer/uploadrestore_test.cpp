// An upload keeps the controller's file first and puts it back when it does
// not complete: against real FTP servers on loopback that break uploads off.

#include "transferfixture.h"

#include "transfer/uploadbackup.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace corvane::testing {
namespace {

constexpr const char* kRestored = "The upload of BIG.CFG failed; the controller's previous BIG.CFG was put back.";

// Fixture for uploads of a 1 MiB BIG.CFG into CONFIG/, each keeping the controller's copy in its
// own temporary backup folder.
class UploadRestoreTest : public FtpServerTest {
protected:
    QTemporaryDir backups;
    const std::string source = localPath("BIG.CFG");
    // 1 << 20 is 1048576 bytes, far past the 100000-byte drop threshold, so every upload to the
    // dropping server is broken off partway.
    const std::string bytes = Pattern(1 << 20);

    void SetUp() override
    {
        FtpServerTest::SetUp();
        WriteBytes(QString::fromStdString(source), bytes);
    }

    // An upload of BIG.CFG that keeps the controller's file in `backups`.
    std::unique_ptr<CUploadThread> upload(std::uint16_t port)
    {
        // Clears what the previous job reported, so each case in a loop checks only its own job's
        // result and status lines.
        owner = {};
        auto j = job<CUploadThread>("CONFIG/BIG.CFG", source);
        j->port = port;
        // Points backups at the fixture's temporary folder so that kept() sees exactly the copies
        // this job left behind.
        j->backupFolder = backups.path().toStdString();
        return j;
    }

    // Files only, so the listing counts kept copies and nothing else.
    QStringList kept() const { return QDir(backups.path()).entryList(QDir::Files); }
};

TEST_F(UploadRestoreTest, BrokenOffUploadPutsThePreviousFileBack)
{
    FtpServerProcess dropping; // breaks off every upload that reaches 100000 bytes
    // The extra arguments make this second server cut every upload at 100000 bytes, while the
    // fixture's own server completes them.
    ASSERT_TRUE(dropping.start(root.path().toStdString(), kCode, false, {"--drop-upload-after", "100000"}))
        << dropping.error();
    // 200000 bytes also passes the 100000-byte cut, so sending the previous file back breaks off
    // the same way the upload did.
    const std::string large = Pattern(200000); // too large to be put back there either
    struct Case {
        const char* name;
        std::optional<std::string> previous; // none: the controller has no BIG.CFG
        bool abandon;                        // the restore given up at once
        std::string restoreText;             // a prefix; {} for none
        std::optional<std::string> after;    // the controller's BIG.CFG; none: missing
        bool copyStays;
    };
    const Case cases[] = {
        {"previous file", std::string("previous\r\n"), false, kRestored, std::string("previous\r\n"), false},
        {"empty previous file", std::string(), false, kRestored, std::string(), false},
        {"no previous file", std::nullopt, false,
         "The upload of BIG.CFG failed; the controller had no BIG.CFG before, and the incomplete one was deleted.",
         std::nullopt, false},
        {"previous file cannot be sent back", large, false,
         "The controller's BIG.CFG is incomplete: the upload failed and the previous BIG.CFG could not be put back "
         "(Internet Exception Error 12030: ",
         std::nullopt, true},
        {"restore given up", std::string("previous"), true,
         "The controller's BIG.CFG is incomplete: the upload failed and the previous BIG.CFG could not be put back "
         "(the restore was stopped); the previous BIG.CFG is kept in ",
         std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from a controller without BIG.CFG; only cases with a previous file
        // write one.
        QFile::remove(remote("BIG.CFG"));
        if (c.previous)
            WriteBytes(remote("BIG.CFG"), *c.previous);
        auto j = upload(dropping.port());
        j->abandonRestore = c.abandon;
        run(*j);
        // Whatever happens to the restore, the job still reports the broken-off upload itself:
        // error flag set and a 12030 message with text after the prefix.
        EXPECT_EQ(owner.errorFlag, 1);
        EXPECT_TRUE(owner.result.starts_with("Internet Exception Error 12030: ")) << owner.result;
        EXPECT_GT(owner.result.size(), std::string("Internet Exception Error 12030: ").size());
        EXPECT_TRUE(j->restoreText.starts_with(c.restoreText)) << j->restoreText;
        EXPECT_EQ(j->outcome().kind, OutcomeKind::Failed);
        // When the restore failed, the controller's file is left unchecked; the kept copy is what
        // the case checks instead.
        if (c.after) {
            EXPECT_EQ(ReadBytes(remote("BIG.CFG")), *c.after);
        } else if (!c.copyStays) {
            EXPECT_FALSE(QFile::exists(remote("BIG.CFG")));
        }
        // A failed or abandoned restore keeps exactly one copy; every other case must leave the
        // folder empty.
        if (c.copyStays) {
            // The message names the kept copy, which holds the previous file byte for byte.
            ASSERT_EQ(kept().size(), 1);
            const std::string path = backups.filePath(kept().front()).toStdString();
            EXPECT_EQ(j->backupPath, path);
            EXPECT_TRUE(j->restoreText.find(path) != std::string::npos) << j->restoreText;
            EXPECT_EQ(ReadBytes(QString::fromStdString(path)), *c.previous);
            // The copy's name starts with host, port and file name; the rest of the name is not
            // checked here.
            EXPECT_TRUE(kept().front().startsWith(QString("127.0.0.1_%1-BIG.CFG-").arg(dropping.port())));
            // Removed here so that the empty-folder check just below holds for every case.
            QFile::remove(QString::fromStdString(path));
        }
        EXPECT_TRUE(kept().isEmpty());
        // release() hands the job over to StopAndDispose, which is then responsible for it.
        StopAndDispose(j.release());
    }
}

TEST_F(UploadRestoreTest, WholeUploadReplacesTheFileAndDropsTheCopy)
{
    WriteBytes(remote("BIG.CFG"), "previous");
    // The fixture's server does not drop uploads, so this one completes.
    auto j = upload(server.port());
    run(*j);
    EXPECT_EQ(owner.errorFlag, 0);
    EXPECT_EQ(owner.result, "\"CONFIG/BIG.CFG\" successfully uploaded.");
    EXPECT_TRUE(j->restoreText.empty());
    // After a whole upload the kept copy is gone and no path is left on the job.
    EXPECT_TRUE(j->backupPath.empty());
    StopAndDispose(j.release());
    // Checked after disposal, once the job has finished.
    EXPECT_EQ(ReadBytes(remote("BIG.CFG")), bytes);
    EXPECT_TRUE(kept().isEmpty());
}

TEST_F(UploadRestoreTest, CancelledUploadPutsThePreviousFileBack)
{
    WriteBytes(remote("BIG.CFG"), "previous");
    auto j = upload(server.port());
    // Raw pointer for the callback, since j keeps ownership until StopAndDispose.
    CTransferThread* raw = j.get();
    dialog->onLine = [raw](const std::string& line) {
        // Cancels once a progress line reports 51200 bytes sent, well before the 1 MiB end, so the
        // restore path runs.
        if (line.find("(51200 of") != std::string::npos)
            raw->cancelEvent.set();
    };
    run(*j);
    // A cancel is not an error: flag 0, a cancel message and a Cancelled outcome.
    EXPECT_EQ(owner.errorFlag, 0);
    EXPECT_EQ(owner.result, "\"CONFIG/BIG.CFG\" upload cancelled.");
    EXPECT_EQ(j->outcome().kind, OutcomeKind::Cancelled);
    EXPECT_EQ(j->restoreText, "The upload of BIG.CFG was cancelled; the controller's previous BIG.CFG was put back.");
    EXPECT_NE(std::find(owner.statuses.begin(), owner.statuses.end(), "Restoring"), owner.statuses.end());
    StopAndDispose(j.release());
    EXPECT_EQ(ReadBytes(remote("BIG.CFG")), "previous");
    EXPECT_TRUE(kept().isEmpty());
}

TEST_F(UploadRestoreTest, NoCopyNoUpload)
{
    // The backup folder cannot be made: nothing is sent.
    WriteBytes(remote("BIG.CFG"), "previous");
    // A plain file at "plain" means the folder plain/backups below it cannot be created.
    WriteBytes(local.filePath("plain"), "a file, not a folder");
    auto j = upload(server.port());
    j->backupFolder = local.filePath("plain/backups").toStdString();
    run(*j);
    EXPECT_EQ(owner.errorFlag, 1);
    // The failure names the folder that could not be used and states that nothing was sent.
    EXPECT_TRUE(owner.result.starts_with("The controller's BIG.CFG could not be copied before overwriting it (" +
                                         j->backupFolder))
        << owner.result;
    EXPECT_TRUE(owner.result.ends_with("; nothing was sent, try again.")) << owner.result;
    EXPECT_TRUE(j->restoreText.empty());
    StopAndDispose(j.release());
    // The controller's file is untouched because no upload began.
    EXPECT_EQ(ReadBytes(remote("BIG.CFG")), "previous");
}

TEST(UploadBackup, FolderAndNames)
{
    QTemporaryDir home;
    // Nested folders that do not exist yet; UploadBackupPath must create the whole chain.
    const std::string folder = home.filePath("state/corvane/backups").toStdString();
    std::string error;
    const std::string first = UploadBackupPath(folder, "10.0.0.5", 21, "EQUATION.CFG", error);
    ASSERT_FALSE(first.empty()) << error;
    EXPECT_TRUE(QFileInfo(QString::fromStdString(folder)).isDir());
    // The folder must not be readable by group or others.
    EXPECT_EQ(QFile::permissions(QString::fromStdString(folder)) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    const QString name = QFileInfo(QString::fromStdString(first)).fileName();
    // Name layout: host, underscore, port, dash, file name, dash, UTC time as YYYYMMDDTHHMMSSZ.
    EXPECT_TRUE(QRegularExpression("^10\\.0\\.0\\.5_21-EQUATION\\.CFG-\\d{8}T\\d{6}Z$").match(name).hasMatch()) << name.toStdString();
    // A name taken in the same second gets a number.
    WriteBytes(QString::fromStdString(first), "x");
    const std::string second = UploadBackupPath(folder, "10.0.0.5", 21, "EQUATION.CFG", error);
    EXPECT_NE(second, first);
    // UploadBackupPath only picks a free path; it does not create the file.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(second)));
}

} // namespace
} // namespace corvane::testing
