// The runner of transfer jobs against a real FTP server on loopback: the
// progress's Cancel reaches a job at any moment before it ended, also one
// that comes while the last block goes.

#include "transferfixture.h"

#include "common/progress.h"
#include "support/forwardingftpclient.h"
#include "transfer/transferrun.h"

#include <atomic>

namespace corvane::testing {
namespace {

// Cancel as the person presses it, on the owner's thread.
class PressedProgress : public NullProgress {
public:
    // Written from the worker thread (the dialog's line callback and the client's close) and read
    // through cancelled() by the runner, hence the atomic.
    std::atomic<bool> pressed{false};
    bool cancelled() const override { return pressed; }
};

// The real client, telling when the server took a whole file of `mode`.
class ClosingClient : public testing::ForwardingFtpClient {
public:
    // The callback fires only for a file opened in `mode`, so the close of a file opened in the
    // other mode is ignored.
    ClosingClient(FtpOpenMode mode, std::function<void()> closed) : mode_(mode), closed_(std::move(closed)) {}
    int openFile(const std::string& n, FtpOpenMode m) override
    {
        open_ = m;
        return ForwardingFtpClient::openFile(n, m);
    }
    int closeFile() override
    {
        const int rc = ForwardingFtpClient::closeFile();
        // Only a close the server accepted (rc 0) counts, so the press comes after the whole file
        // went and before the job has ended.
        if (rc == 0 && open_ == mode_)
            closed_();
        return rc;
    }

private:
    FtpOpenMode mode_;
    // Holds the mode of the latest openFile; it starts as Read only so that a close without an
    // open compares against something defined.
    FtpOpenMode open_ = FtpOpenMode::Read;
    std::function<void()> closed_;
};

class TransferRunTest : public FtpServerTest {
protected:
    QTemporaryDir backups;
    PressedProgress progress;
};

TEST_F(TransferRunTest, ACancelBeforeTheJobEndedWins)
{
    enum class When { Never, BetweenBlocks, AsTheLastBlockWent };
    struct Case {
        const char* name;
        TransferDirection direction;
        When when;
    };
    const Case cases[] = {
        {"upload, never", TransferDirection::Upload, When::Never},
        {"upload, between blocks", TransferDirection::Upload, When::BetweenBlocks},
        {"upload, as the last block went", TransferDirection::Upload, When::AsTheLastBlockWent},
        {"download, never", TransferDirection::Download, When::Never},
        {"download, between blocks", TransferDirection::Download, When::BetweenBlocks},
        {"download, as the last block went", TransferDirection::Download, When::AsTheLastBlockWent},
    };
    // 3000 bytes against 200004; the "new " prefix shifts the pattern, so even the first 3000
    // bytes differ and a partly written target cannot match either image.
    const std::string previous = Pattern(3000);
    const std::string next = std::string("new ") + Pattern(200000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty owner and an unpressed Cancel, so a done notification or
        // press from the case before cannot leak in.
        owner = {};
        progress.pressed = false;
        const bool upload = c.direction == TransferDirection::Upload;
        // The controller's file and the local one: the transfer replaces one with the other.
        WriteBytes(remote("BIG.CFG"), upload ? previous : next);
        WriteBytes(QString::fromStdString(localPath("big")), upload ? next : previous);
        std::unique_ptr<CTransferThread> j;
        if (upload) {
            j = job<CUploadThread>("CONFIG/BIG.CFG", localPath("big"));
            j->backupFolder = backups.path().toStdString();
        } else {
            j = job<CDownloadThread>("CONFIG/BIG.CFG", localPath("big"));
        }
        const FtpOpenMode mode = upload ? FtpOpenMode::Write : FtpOpenMode::Read;
        // For this case the job talks through a ClosingClient, so Cancel is pressed once the last
        // block has reached its destination.
        if (c.when == When::AsTheLastBlockWent)
            j->clientFactory = [this, mode] {
                return std::make_unique<ClosingClient>(mode, [this] { progress.pressed = true; });
            };
        if (c.when == When::BetweenBlocks)
            dialog->onLine = [this](const std::string& line) {
                // The first line reaching 51200 bytes presses Cancel with most of the 200004 bytes
                // still to go.
                if (line.find("(51200 of") != std::string::npos)
                    progress.pressed = true;
            };
        const Outcome end = RunTransfer(*j, progress);
        // The dialog record is shared by every case, so the trigger is cleared before the next
        // one.
        dialog->onLine = {};
        // Copied out because StopAndDispose takes the job.
        const std::string restore = j->restoreText;
        StopAndDispose(j.release());
        if (c.when == When::Never) {
            EXPECT_EQ(end.kind, OutcomeKind::Completed) << end.message;
            EXPECT_EQ(ReadBytes(upload ? remote("BIG.CFG") : QString::fromStdString(localPath("big"))), next);
            continue;
        }
        EXPECT_EQ(end.kind, OutcomeKind::Cancelled) << end.message;
        EXPECT_EQ(end.message, upload ? "\"CONFIG/BIG.CFG\" upload cancelled." : "\"CONFIG/BIG.CFG\" download cancelled.");
        // What was there before stays, byte for byte.
        if (upload) {
            EXPECT_EQ(restore, "The upload of BIG.CFG was cancelled; the controller's previous BIG.CFG was put back.");
            EXPECT_EQ(ReadBytes(remote("BIG.CFG")), previous);
        } else {
            EXPECT_EQ(ReadBytes(QString::fromStdString(localPath("big"))), previous);
        }
        // After a cancel in either direction, no file is left behind in the backup folder.
        EXPECT_TRUE(QDir(backups.path()).entryList(QDir::Files).isEmpty());
    }
}

TEST_F(TransferRunTest, AnUploadCancelledBeforeItSentAnythingSaysTheFileIsAsItWas)
{
    WriteBytes(remote("BIG.CFG"), "previous");
    WriteBytes(QString::fromStdString(localPath("big")), Pattern(5000));
    auto j = job<CUploadThread>("CONFIG/BIG.CFG", localPath("big"));
    j->backupFolder = backups.path().toStdString();
    // Pressed while the controller's file is being kept; the worker goes on
    // once the runner passed the press on.
    CTransferThread* raw = j.get();
    // Runs on the worker: it presses Cancel while the worker is keeping a copy of the controller's
    // file. It then holds the worker up to 10 seconds until the runner has set cancelEvent, so
    // nothing can be sent before the cancel is seen.
    dialog->onLine = [this, raw](const std::string& line) {
        if (!line.starts_with("Keeping a copy of"))
            return;
        progress.pressed = true;
        EXPECT_TRUE(raw->cancelEvent.waitFor(std::chrono::seconds(10)));
    };
    const Outcome end = RunTransfer(*j, progress);
    EXPECT_EQ(end.kind, OutcomeKind::Cancelled);
    EXPECT_EQ(j->restoreText, "The upload of BIG.CFG was cancelled before anything was sent; the controller's BIG.CFG "
                              "is as it was.");
    // Nothing reached the server, which is why the restore text says the file is as it was.
    EXPECT_FALSE(j->remoteChanged);
    StopAndDispose(j.release());
    EXPECT_EQ(ReadBytes(remote("BIG.CFG")), "previous");
}

} // namespace
} // namespace corvane::testing
