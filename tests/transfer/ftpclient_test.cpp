// The libcurl FTP client against a real server.

#include "transfer/curlftpclient.h"
#include "transferfixture.h"

#include "support/filesizelimit.h"

namespace corvane::testing {
namespace {

using FtpClientTest = FtpServerTest;

TEST_F(FtpClientTest, FoldersFilesAndReplies)
{
    WriteBytes(remote("A.CFG"), "alpha");
    WriteBytes(root.filePath("TOP.BIN"), "top");
    auto ftp = MakeCurlFtpClient();
    // Three timeouts in milliseconds, so a hung server fails the test instead of blocking it.
    ftp->setTimeouts({3000, 3000, 3000});
    // Before connect, commands fail with kInternetNotConnected and do not try to reach the server.
    EXPECT_EQ(ftp->setCurrentDirectory("CONFIG"), kInternetNotConnected);
    ASSERT_EQ(ftp->connect({"127.0.0.1", server.port(), "Corvane", kCode}), 0);
    // After login the server's last reply is kept.
    EXPECT_FALSE(ftp->lastResponse().empty());

    // A server error reply gives kInternetExtendedError, and lastResponse holds the reply itself.
    EXPECT_EQ(ftp->setCurrentDirectory("NOPE"), kInternetExtendedError);
    EXPECT_TRUE(ftp->lastResponse().starts_with("550")) << ftp->lastResponse();
    ASSERT_EQ(ftp->setCurrentDirectory("CONFIG"), 0);
    // A failed change leaves the current folder at CONFIG, which the next getFile relies on.
    EXPECT_EQ(ftp->setCurrentDirectory("NOPE"), kInternetExtendedError); // stays in CONFIG
    EXPECT_EQ(ftp->getFile("A.CFG", localPath("a")), 0);
    EXPECT_EQ(ReadBytes(QString::fromStdString(localPath("a"))), "alpha");

    EXPECT_EQ(ftp->deleteFile("A.CFG"), 0);
    EXPECT_FALSE(QFile::exists(remote("A.CFG")));
    // Deleting a file that is gone, or opening it, fails with the server's error code.
    EXPECT_EQ(ftp->deleteFile("A.CFG"), kInternetExtendedError);
    EXPECT_EQ(ftp->openFile("A.CFG", FtpOpenMode::Read), kInternetExtendedError);

    ASSERT_EQ(ftp->setCurrentDirectory("/"), 0);
    EXPECT_EQ(ftp->getFile("TOP.BIN", localPath("top")), 0);
    EXPECT_EQ(ReadBytes(QString::fromStdString(localPath("top"))), "top");
    ftp->disconnect();
    EXPECT_FALSE(ftp->connected());
}

TEST_F(FtpClientTest, PassiveModeAndReconnection)
{
    const std::string bytes = Pattern(100000);
    WriteBytes(QString::fromStdString(localPath("big")), bytes);
    auto ftp = MakeCurlFtpClient();
    // The same client connects again for each mode without a disconnect in between.
    for (const bool passive : {true, false}) {
        SCOPED_TRACE(passive);
        ASSERT_EQ(ftp->connect({"127.0.0.1", server.port(), "Corvane", kCode, passive}), 0);
        ASSERT_EQ(ftp->setCurrentDirectory("CONFIG"), 0);
        EXPECT_EQ(ftp->putFile(localPath("big"), "BIG.CFG"), 0);
        EXPECT_EQ(ReadBytes(remote("BIG.CFG")), bytes);
        EXPECT_EQ(ftp->getFile("BIG.CFG", localPath("back")), 0);
        EXPECT_EQ(ReadBytes(QString::fromStdString(localPath("back"))), bytes);
    }
    // An abandoned read does not spoil the next operation.
    ASSERT_EQ(ftp->openFile("BIG.CFG", FtpOpenMode::Read), 0);
    char block[512];
    EXPECT_EQ(ftp->read(block, sizeof block), 512);
    EXPECT_EQ(ftp->closeFile(), 0);
    EXPECT_EQ(ftp->getFile("BIG.CFG", localPath("again")), 0);
    EXPECT_EQ(ReadBytes(QString::fromStdString(localPath("again"))), bytes);
}

TEST_F(FtpClientTest, GetFileBrokenOffPartWayKeepsTheEarlierFile)
{
    // 1 MiB, so the drop at 400000 bytes comes part way through.
    WriteBytes(remote("BIG.CFG"), Pattern(1 << 20));
    FtpServerProcess dropping;
    ASSERT_TRUE(dropping.start(root.path().toStdString(), kCode, false, {"--drop-after", "400000"})) << dropping.error();
    struct Case {
        const char* name;
        std::uint16_t port;
        rlim_t sizeLimit; // the disk is full beyond this
        int code;
    };
    // A dropped connection and a full local disk give different codes.
    const Case cases[] = {
        {"connection dropped", dropping.port(), RLIM_INFINITY, kInternetConnectionAborted},
        {"disk full", server.port(), 3000, kInternetInternalError},
    };
    const std::string target = localPath("BIG.CFG");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(QString::fromStdString(target), "earlier");
        auto ftp = MakeCurlFtpClient();
        ASSERT_EQ(ftp->connect({"127.0.0.1", c.port, "Corvane", kCode}), 0);
        ASSERT_EQ(ftp->setCurrentDirectory("CONFIG"), 0);
        {
            FileSizeLimit disk(c.sizeLimit);
            EXPECT_EQ(ftp->getFile("BIG.CFG", target), c.code);
        }
        // Both failures leave the earlier local file untouched, with no partial file beside it.
        EXPECT_EQ(ReadBytes(QString::fromStdString(target)), "earlier");
        EXPECT_EQ(QDir(local.path()).entryList(QDir::Files), QStringList{"BIG.CFG"});
    }
}

} // namespace
} // namespace corvane::testing
