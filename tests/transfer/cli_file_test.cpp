// corvane-cli file, upgrade and check-update against pellion-sim's FTP side.

#include "transferfixture.h"

#include "common/crc32.h"

#include "support/clifixture.h"
#include "support/filesizelimit.h"

#include <cstdio>
#include <random>

namespace corvane::testing {
namespace {

// Runs the corvane-cli program against the simulator, with the temporary folder as both working
// and config directory. SetUp does not start the simulator, so each test can start it with its own
// options.
class FtpCliTest : public CliSimFixture {
protected:
    // Each test starts the simulator with options of its own.
    void SetUp() override { writeSiteFiles(); }

    // With the link options of the simulator; its FTP side or the server on `ftpPort`.
    CliRun run(std::vector<std::string> args, bool link = true, std::uint16_t ftpPort = 0) const
    {
        // With link set, the simulator's TCP address, an FTP port and a timeout of 300 are
        // appended. Leaving link unset suits commands such as check-update that name their own
        // server.
        if (link) {
            args.insert(args.end(), {"--tcp", CFormat("127.0.0.1:%u", sim.tcpPort()), "--ftp-port",
                                     std::to_string(ftpPort ? ftpPort : sim.ftpPort()), "--timeout", "300"});
        }
        // The command gets no input. Relative local names and the state folder under corvane/ both
        // resolve inside the temporary folder.
        return RunCli(args, {.workingDirectory = dir.path(), .configHome = dir.path(), .input = {}});
    }
};

TEST_F(FtpCliTest, PutThenGetAControllerFile)
{
    startSim();
    const std::string bytes = Pattern(5000);
    WriteBytes(dir.filePath("report.bin"), bytes);
    // The remote name is given bare and lands in the controller's CONFIG folder, as the success
    // message and the checked path show.
    const CliRun put = run({"file", "put", path("unit.mlb"), "report.bin", "TRANSRPT.CFG", "--access-code-file", "code.txt"});
    EXPECT_EQ(put.exit, 0) << put.err;
    EXPECT_TRUE(Has(put.err, "\"CONFIG/TRANSRPT.CFG\" successfully uploaded.")) << put.err;
    EXPECT_EQ(ReadBytes(ftpRoot.filePath("CONFIG/TRANSRPT.CFG")), bytes);

    const CliRun get = run({"file", "get", path("unit.mlb"), "TRANSRPT.CFG", "copy.bin", "--access-code-file", "code.txt"});
    EXPECT_EQ(get.exit, 0) << get.err;
    EXPECT_EQ(ReadBytes(dir.filePath("copy.bin")), bytes);
    // No ".part" file is left behind; the download ends as copy.bin alone.
    EXPECT_FALSE(QFile::exists(dir.filePath("copy.bin.part")));

    // A folder as the local file is refused before the controller's file is touched.
    ASSERT_TRUE(QDir(dir.path()).mkdir("backups"));
    const CliRun folder =
        run({"file", "put", path("unit.mlb"), "backups", "TRANSRPT.CFG", "--access-code-file", "code.txt"});
    // The folder case gives exit 1 and exactly this single line on stderr, and the remote file
    // still holds the uploaded bytes.
    EXPECT_EQ(folder.exit, 1);
    EXPECT_EQ(folder.err, "Unable to open file backups: not a regular file\n");
    EXPECT_EQ(ReadBytes(ftpRoot.filePath("CONFIG/TRANSRPT.CFG")), bytes);
}

TEST_F(FtpCliTest, FailedGetLeavesTheLocalFileAlone)
{
    startSim();
    // A server that breaks every download off part-way, with more than the client buffers.
    QTemporaryDir dropRoot;
    ASSERT_TRUE(QDir(dropRoot.path()).mkdir("CONFIG"));
    // The same 1 MiB file sits on both servers, so every case that fails does so for its own
    // reason and not for a missing file.
    WriteBytes(dropRoot.filePath("CONFIG/BIG.CFG"), Pattern(1 << 20));
    WriteBytes(ftpRoot.filePath("CONFIG/BIG.CFG"), Pattern(1 << 20));
    FtpServerProcess dropping;
    // A second FTP server breaks off after 400000 bytes; only the "connection dropped" case points
    // the CLI at its port instead of the simulator's.
    ASSERT_TRUE(dropping.start(dropRoot.path().toStdString(), "4711", false, {"--drop-after", "400000"}))
        << dropping.error();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
        std::uint16_t ftpPort = 0;          // the simulator's when 0
        // The default of RLIM_INFINITY leaves file sizes unlimited.
        rlim_t sizeLimit = RLIM_INFINITY; // the disk is full beyond this
    };
    const std::vector<std::string> getBig{"file", "get", path("unit.mlb"), "BIG.CFG", "keep.bin", "--access-code-file",
                                          "code.txt"};
    // Each case must leave keep.bin untouched. The refused access code case asks for 3 attempts,
    // yet "Attempt 2" must not appear.
    const Case cases[] = {
        {"refused access code",
         {"file", "get", path("unit.mlb"), "NONE.CFG", "keep.bin", "--access-code-file", "wrong.txt", "--attempts", "3"},
         InternetErrorText(kInternetIncorrectPassword)},
        {"missing remote file", {"file", "get", path("unit.mlb"), "NONE.CFG", "keep.bin", "--access-code-file", "code.txt"},
         "Unable to open remote file NONE.CFG"},
        {"path as a name", {"file", "get", path("unit.mlb"), "../x", "keep.bin", "--access-code-file", "code.txt"},
         "CONFIG folder"},
        {"connection dropped", getBig, "Internet Exception Error 12030", dropping.port()},
        {"disk full", getBig, "File Error 27 keep.bin", 0, 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // keep.bin is reset to "old" before each case, so each case checks only its own effect.
        WriteBytes(dir.filePath("keep.bin"), "old");
        CliRun r;
        {
            // The limit is set on this process, the child started inside the block inherits it,
            // and it ends with the block.
            FileSizeLimit disk(c.sizeLimit); // the command inherits it
            r = run(c.args, true, c.ftpPort);
        }
        // Only the path case is a usage error, with exit 2; every other case exits with 1.
        const bool usage = std::string(c.name) == "path as a name"; // refused before anything is connected
        EXPECT_EQ(r.exit, usage ? 2 : 1);
        EXPECT_TRUE(Has(r.err, c.err)) << r.err;
        EXPECT_FALSE(Has(r.err, "Attempt 2")) << r.err;
        EXPECT_EQ(ReadBytes(dir.filePath("keep.bin")), "old");
        // No partial or temporary file whose name starts with keep.bin is left beside it.
        const QStringList left = QDir(dir.path()).entryList({"keep.bin*"}, QDir::Files);
        EXPECT_EQ(left, QStringList{"keep.bin"});
    }
}

TEST_F(FtpCliTest, UpgradeNeedsConfirmationThenReplacesTheFirmware)
{
    startSim({"--crc", "EB85BEA3"});
    const std::string image = ImageWithCrc(3000, 0xDF69BBA8); // revision 0.03
    WriteBytes(dir.filePath("ULOAD.BIN"), image);

    // Without --yes the upgrade stops, mentions --yes and sends nothing, so ULOAD.BIN is absent on
    // the controller.
    const CliRun refused = run({"upgrade", path("unit.mlb"), "--access-code-file", "code.txt", "--reboot-wait", "1"});
    EXPECT_EQ(refused.exit, 1);
    EXPECT_TRUE(Has(refused.err, "--yes")) << refused.err;
    EXPECT_EQ(ReadBytes(ftpRoot.filePath("ULOAD.BIN")), "<missing>");

    const CliRun done =
        run({"upgrade", path("unit.mlb"), "--yes", "--access-code-file", "code.txt", "--reboot-wait", "1"});
    EXPECT_EQ(done.exit, 0) << done.err;
    EXPECT_TRUE(Has(done.err, "Transfer completed. The Pellion will be factory initialized.")) << done.err;
    EXPECT_EQ(ReadBytes(ftpRoot.filePath("ULOAD.BIN")), image);
    // A successful upgrade also writes an 8-byte APPINFO.DAT in the working folder.
    EXPECT_EQ(ReadBytes(dir.filePath("APPINFO.DAT")).size(), 8u);
    const auto requests = sim.requests();
    // The simulator received a "UF" request during the upgrade.
    EXPECT_NE(std::find(requests.begin(), requests.end(), "UF"), requests.end());
}

TEST_F(FtpCliTest, PutThatBreaksOffPutsThePreviousFileBack)
{
    // The simulator breaks every upload off after 100000 bytes.
    startSim({"--ftp-drop-upload-after", "100000"});
    WriteBytes(dir.filePath("report.bin"), Pattern(1 << 20));
    const QString controllerFile = ftpRoot.filePath("CONFIG/PROVERPT.CFG");
    const QString backups = dir.filePath("corvane/backups");
    auto kept = [&] { return QDir(backups).entryList(QDir::Files); };
    const std::vector<std::string> put{"file", "put", path("unit.mlb"), "report.bin", "PROVERPT.CFG",
                                       "--access-code-file", "code.txt", "--attempts", "1"};

    // The controller file has content before the put, and the failed put must restore exactly
    // that.
    const std::string previous = ReadBytes(controllerFile);
    ASSERT_FALSE(previous.empty());
    const CliRun restored = run(put);
    EXPECT_EQ(restored.exit, 1);
    EXPECT_TRUE(Has(restored.err, "Internet Exception Error 12030: ")) << restored.err;
    EXPECT_TRUE(Has(restored.err, "The upload of PROVERPT.CFG failed; the controller's previous PROVERPT.CFG was put "
                                  "back.\n"))
        << restored.err;
    EXPECT_EQ(ReadBytes(controllerFile), previous);
    // A previous file that was put back leaves no copy in the backups folder.
    EXPECT_TRUE(kept().isEmpty());

    // A previous file that cannot go back either stays in the user's state folder, named in the message.
    const std::string large = Pattern(150000);
    WriteBytes(controllerFile, large);
    const CliRun lost = run(put);
    EXPECT_EQ(lost.exit, 1);
    // Exactly one copy is kept; its name is read from the folder rather than assumed.
    ASSERT_EQ(kept().size(), 1) << lost.err;
    const std::string copy = QDir(backups).filePath(kept().front()).toStdString();
    EXPECT_TRUE(Has(lost.err, "The controller's PROVERPT.CFG is incomplete: the upload failed and the previous "
                              "PROVERPT.CFG could not be put back"))
        << lost.err;
    EXPECT_TRUE(Has(lost.err, "; the previous PROVERPT.CFG is kept in " + copy + ", send it")) << lost.err;
    // The kept copy holds the full previous content.
    EXPECT_EQ(ReadBytes(QString::fromStdString(copy)), large);
}

TEST_F(FtpCliTest, CtrlCDuringAPutPutsThePreviousFileBack)
{
    // The controller stops reading the upload part-way, so that Ctrl+C comes while it waits.
    startSim({"--ftp-stall-upload-after", "100000"});
    // 32 MiB keeps the upload running when the controller stalls, so the interrupt at 1500 ms
    // arrives mid-transfer.
    WriteBytes(dir.filePath("report.bin"), Pattern(32 << 20));
    const QString controllerFile = ftpRoot.filePath("CONFIG/TRANSRPT.CFG");
    WriteBytes(controllerFile, "previous");
    // The arguments are built by hand instead of through run(), because this call needs
    // interruptAfterMs, and no --timeout is passed.
    const std::vector<std::string> args{"file", "put", path("unit.mlb"), "report.bin", "TRANSRPT.CFG",
                                        "--access-code-file", "code.txt", "--tcp",
                                        CFormat("127.0.0.1:%u", sim.tcpPort()), "--ftp-port",
                                        std::to_string(sim.ftpPort())};
    const CliRun r = RunCli(args, {.workingDirectory = dir.path(), .configHome = dir.path(), .interruptAfterMs = 1500});
    EXPECT_EQ(r.exit, 1) << r.err;
    EXPECT_TRUE(Has(r.err, "\"CONFIG/TRANSRPT.CFG\" upload cancelled.\n")) << r.err;
    EXPECT_TRUE(Has(r.err, "The upload of TRANSRPT.CFG was cancelled; the controller's previous TRANSRPT.CFG was put "
                           "back.\n"))
        << r.err;
    EXPECT_EQ(ReadBytes(controllerFile), "previous");
}

TEST_F(FtpCliTest, CtrlCAtAnyMomentOfALargePutLeavesThePreviousFile)
{
    // No fault: the put runs at full speed, and Ctrl+C comes at a random
    // moment of it (the connection, the copy of the previous file, the blocks).
    startSim();
    // 96 MiB makes the put last long enough for the interrupt to fall inside it.
    WriteBytes(dir.filePath("report.bin"), Pattern(96 << 20)); // about a second on loopback
    const QString controllerFile = ftpRoot.filePath("CONFIG/TRANSRPT.CFG");
    const std::string previous = "previous " + Pattern(20000);
    // The seed is printed and traced so that a failing run can be repeated with the same interrupt
    // times.
    const unsigned seed = std::random_device{}();
    std::printf("CtrlCAtAnyMomentOfALargePutLeavesThePreviousFile: seed %u\n", seed);
    std::mt19937 pick(seed);
    const std::vector<std::string> args{"file", "put", path("unit.mlb"), "report.bin", "TRANSRPT.CFG",
                                        "--access-code-file", "code.txt", "--tcp",
                                        CFormat("127.0.0.1:%u", sim.tcpPort()), "--ftp-port",
                                        std::to_string(sim.ftpPort())};
    for (int run = 0; run < 4; ++run) {
        // Each interrupt comes between 200 and 599 ms after the start.
        const int after = 200 + static_cast<int>(pick() % 400);
        SCOPED_TRACE(CFormat("seed %u, Ctrl+C after %d ms", seed, after));
        // The controller file is reset before each run, so every run starts from the same previous
        // content.
        WriteBytes(controllerFile, previous);
        const CliRun r =
            RunCli(args, {.workingDirectory = dir.path(), .configHome = dir.path(), .interruptAfterMs = after});
        // A put that ended before Ctrl+C came has done its work, and says so.
        if (r.exit == 0) {
            EXPECT_TRUE(Has(r.err, "\"CONFIG/TRANSRPT.CFG\" successfully uploaded.\n")) << r.err;
            // The comparison is wrapped in EXPECT_TRUE so that a mismatch prints only the short
            // message, not megabytes of data.
            EXPECT_TRUE(ReadBytes(controllerFile) == ReadBytes(dir.filePath("report.bin")))
                << "exit 0, and the controller's file is not the one sent";
            continue;
        }
        EXPECT_EQ(r.exit, 1) << r.err;
        EXPECT_TRUE(Has(r.err, "\"CONFIG/TRANSRPT.CFG\" upload cancelled.\n")) << r.err;
        // Either the previous file was put back, or the interrupt came before anything was sent;
        // both leave the previous content in place.
        EXPECT_TRUE(Has(r.err, "the controller's previous TRANSRPT.CFG was put back.\n") ||
                    Has(r.err, "before anything was sent; the controller's TRANSRPT.CFG is as it was.\n"))
            << r.err;
        EXPECT_TRUE(ReadBytes(controllerFile) == previous) << "the controller's file is not the previous one";
    }
}

TEST_F(FtpCliTest, UpgradeWhoseImageBreaksOffFails)
{
    // The simulator breaks off after 2000 bytes of the 3000-byte image.
    startSim({"--crc", "EB85BEA3", "--ftp-drop-upload-after", "2000"});
    WriteBytes(dir.filePath("ULOAD.BIN"), ImageWithCrc(3000, 0xDF69BBA8));
    const CliRun r = run({"upgrade", path("unit.mlb"), "--yes", "--access-code-file", "code.txt", "--reboot-wait", "1"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_FALSE(Has(r.err, "Transfer completed")) << r.err;
    EXPECT_TRUE(Has(r.err, "The firmware image was not completely sent (Internet Exception Error 12030: ")) << r.err;
    EXPECT_TRUE(Has(r.err, "the controller waits in its RAM executive for a complete image and runs no application "
                           "until it gets one. Run the upgrade again.\n"))
        << r.err;

    // An image that is no regular file is refused before the controller is touched.
    ASSERT_TRUE(QDir(dir.path()).mkdir("image.d"));
    const CliRun folder =
        run({"upgrade", path("unit.mlb"), "image.d", "--yes", "--access-code-file", "code.txt", "--reboot-wait", "1"});
    EXPECT_EQ(folder.exit, 1);
    EXPECT_TRUE(Has(folder.err, "No new application image found... aborting")) << folder.err;
    const auto requests = sim.requests();
    // The single UF request comes from the first upgrade, so the folder case sent nothing to the
    // controller.
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "UF"), 1);
}

TEST_F(FtpCliTest, CtrlCDuringTheImageCancelsTheUpgrade)
{
    // The controller stops reading the image part-way, so that Ctrl+C comes while it waits.
    startSim({"--crc", "EB85BEA3", "--ftp-stall-upload-after", "100000"});
    // The image is 32 MiB and the controller stalls after 100000 bytes, so the interrupt at 4000
    // ms comes while it waits.
    WriteBytes(dir.filePath("ULOAD.BIN"), ImageWithCrc(32 << 20, 0xDF69BBA8));
    const std::vector<std::string> args{"upgrade", path("unit.mlb"), "--yes", "--access-code-file", "code.txt",
                                        "--reboot-wait", "1", "--tcp", CFormat("127.0.0.1:%u", sim.tcpPort()),
                                        "--ftp-port", std::to_string(sim.ftpPort())};
    const CliRun r = RunCli(args, {.workingDirectory = dir.path(), .configHome = dir.path(), .interruptAfterMs = 4000});
    EXPECT_EQ(r.exit, 1) << r.err;
    EXPECT_FALSE(Has(r.err, "Transfer completed")) << r.err;
    EXPECT_TRUE(Has(r.err, "The firmware upgrade was cancelled before the image was complete; the controller waits in "
                           "its RAM executive for a complete image and runs no application until it gets one. Run "
                           "the upgrade again.\n"))
        << r.err;
}

TEST_F(FtpCliTest, CheckUpdateOffersANewerRelease)
{
    // A separate FTP server serves a root folder that holds Corvane/REV.TXT.
    FtpServerProcess updates;
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkdir("Corvane"));
    // The file holds "0.04" with a CRLF line end, and the offer shows it as "00.04".
    WriteBytes(root.filePath("Corvane/REV.TXT"), "0.04\r\n");
    ASSERT_TRUE(updates.start(root.path().toStdString(), "unused", true)) << updates.error();
    const std::string server = CFormat("127.0.0.1:%u", updates.port());

    // Passing false adds no simulator options; the server comes from --server.
    const CliRun asked = run({"check-update", "--server", server}, false);
    EXPECT_EQ(asked.exit, 0) << asked.err;
    EXPECT_TRUE(Has(asked.err, "A newer revision of Corvane (revision 00.04) is now available. Upgrade now?")) << asked.err;
    // The check reads REV.TXT without saving it into the working folder.
    EXPECT_EQ(ReadBytes(dir.filePath("REV.TXT")), "<missing>"); // the working folder is left alone

    const CliRun yes = run({"check-update", "--server", server, "--yes"}, false);
    // With --yes the download address goes to standard output; it uses the server's host without
    // its port and backslashes as separators.
    EXPECT_EQ(yes.out, "http://127.0.0.1\\Corvane\\dist\\Corvane for Pellion.net.msi\n");

    updates.stop();
    // Once the server has stopped, the same check fails with exit 1.
    const CliRun none = run({"check-update", "--server", server}, false);
    EXPECT_EQ(none.exit, 1);
    EXPECT_TRUE(Has(none.err, "Unable to open FTP connection to server via Internet")) << none.err;
}

} // namespace
} // namespace corvane::testing
