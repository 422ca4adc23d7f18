// The file-transfer side of the desktop: the transfer dialog and the status
// line of a view's job on a real FTP server, the firmware upgrade against
// pellion-sim and the update check, both through the menus.

#include "appfixture.h"
#include "dialogwatch.h"
#include "transfer/transferfixture.h"

#include "configdoc/mainframe.h"
#include "device/connection.h"
#include "device/progresswnd.h"
#include "equations/equationtransfer.h"
#include "support/simprocess.h"
#include "transfer/controllerfile.h"
#include "transfer/internetsession.h"
#include "transfer/progressdlg.h"
#include "transfer/transfersettings.h"
#include "transfer/viewtransferowner.h"

#include <QAction>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>

namespace corvane::app {
namespace {

using namespace apptest;
using corvane::testing::FtpServerProcess;
using corvane::testing::ImageWithCrc;
using corvane::testing::Pattern;
using corvane::testing::ReadBytes;
using corvane::testing::SimProcess;
using corvane::testing::WriteBytes;

// The access code the FTP server and simulator are started with and the jobs log in with.
constexpr const char* kCode = "4711";
// The progress dialog's title for reading the equation file; its later titles put a percentage
// before it.
constexpr const char* kCaption = "Receiving CONFIG/EQUATION.CFG";

class TransferCommands : public AppFixture {
protected:
    // The equation file's kind supplies the remote path and the status text checked in these
    // tests.
    const ControllerFileKind& kind = EquationFile();
    std::string result;
    // -1 and 0 mean the done handler has not run yet; tests wait for doneMessage to change.
    int errorFlag = -1;
    int doneMessage = 0;

    // The owner a view gives its jobs: it disposes of the job when done.
    std::unique_ptr<ViewTransferOwner> viewOwner()
    {
        // The done handler copies the job's result and error flag and the message it ended with,
        // then disposes of the job.
        return std::make_unique<ViewTransferOwner>(*app, kind, [this](CTransferThread& job, int message, int) {
            result = job.resultText;
            errorFlag = job.errorFlag;
            doneMessage = message;
            StopAndDispose(&job);
        });
    }

    // A read job of the view, its dialog above `frame`, started.
    void startRead(TransferOwner& owner, CMainFrame* frame, std::uint16_t port, const std::string& localPath)
    {
        // Reads the file of the kind from the FTP server at the given loopback port into
        // localPath.
        auto job = MakeReadJob({"127.0.0.1", port, kCode}, kind.remotePath(), localPath);
        job->owner = &owner;
        // The progress dialog is created as a child of the given frame.
        job->ownerDialogFactory = ProgressDlgFactory(frame);
        ASSERT_TRUE(job->Start());
        // The job now belongs to the done handler; left in the unique_ptr, it would be freed a
        // second time.
        job.release(); // the done handler disposes of it
    }

    CMainFrame* startOnline(SimProcess& sim, std::vector<std::string> simArgs)
    {
        // Puts a free TCP port and the access code before the caller's own arguments.
        simArgs.insert(simArgs.begin(), {"--tcp", "0", "--access-code", kCode});
        // On failure ADD_FAILURE records why and the null return lets the caller's ASSERT_TRUE
        // stop the test.
        if (!sim.start(simArgs)) {
            ADD_FAILURE() << sim.error();
            return nullptr;
        }
        // Both ports go into the settings before the start, so the new TCP document reaches this
        // simulator.
        settings->setValue(settings::ControllerTcpPort, sim.tcpPort());
        settings->setValue(settings::ControllerFtpPort, sim.ftpPort());
        if (!start({QStringLiteral("--new-tcp"), QStringLiteral("127.0.0.1")}) || app->frames().size() != 1) {
            ADD_FAILURE() << "no frame";
            return nullptr;
        }
        return app->frames().front();
    }
};

TEST_F(TransferCommands, DownloadShowsItsDialogAndTheViewsStatus)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkdir("CONFIG"));
    // Longer than the 65535 bytes announced: the title runs past 100 and wraps.
    const std::string bytes = Pattern(70000);
    WriteBytes(root.filePath("CONFIG/EQUATION.CFG"), bytes);
    FtpServerProcess server;
    ASSERT_TRUE(server.start(root.path().toStdString(), kCode)) << server.error();
    ASSERT_TRUE(start());
    CMainFrame* frame = app->frames().front();
    auto owner = viewOwner();
    DialogWatch watch;
    const QString local = dir.filePath("equation.tmp");

    startRead(*owner, frame, server.port(), local.toStdString());
    // Waits up to 30 seconds for the done handler to run.
    ASSERT_TRUE(WaitFor([&] { return doneMessage != 0; }, 30000));
    EXPECT_EQ(doneMessage, WM_DOWNLOAD_DONE);
    EXPECT_EQ(result, "\"CONFIG/EQUATION.CFG\" successfully downloaded.");
    EXPECT_EQ(errorFlag, 0);
    EXPECT_EQ(ReadBytes(local), bytes);

    EXPECT_EQ(pane(frame, CMainFrame::MessagePane), QStringLiteral("equation file transfer status: Finished"));
    // Exactly one dialog was shown, and it was a child of the frame.
    EXPECT_EQ(watch.shown, 1);
    EXPECT_EQ(watch.parent, frame);
    ASSERT_GE(watch.titles.size(), 4);
    EXPECT_EQ(watch.titles[0], QString::fromLatin1(kCaption));
    // The first title is the bare caption, followed by the title at 0%.
    EXPECT_EQ(watch.titles[1], QStringLiteral("0% ") + kCaption);
    EXPECT_TRUE(watch.titles.contains(QStringLiteral("100% ") + kCaption));
    EXPECT_EQ(watch.titles.back(), QStringLiteral("6% ") + kCaption); // 106 reduced modulo 100
    // Seen at the last change of the title: the figures against the size announced.
    EXPECT_EQ(watch.lastFirstLine, QStringLiteral("EQUATION.CFG (69632 of 65535  bytes transferred)"));
    // The dialog goes with its worker.
    EXPECT_TRUE(WaitFor([&] { return frame->findChildren<CProgressDlg*>().isEmpty(); }));
}

TEST_F(TransferCommands, AnUploadsSecondCancelGivesUpPuttingThePreviousFileBack)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkdir("CONFIG"));
    WriteBytes(root.filePath("CONFIG/EQUATION.CFG"), "previous");
    FtpServerProcess server; // stops reading every upload after 1000 bytes
    ASSERT_TRUE(server.start(root.path().toStdString(), kCode, false, {"--stall-upload-after", "1000"}))
        << server.error();
    ASSERT_TRUE(start());
    CMainFrame* frame = app->frames().front();
    auto owner = viewOwner();
    const QString local = dir.filePath("EQUATION.CFG");
    WriteBytes(local, Pattern(200000));
    auto job = MakeDumpJob({"127.0.0.1", server.port(), kCode}, kind.remotePath(), local.toStdString(), 200000);
    // Kept to read the job's flag after release; it is read only before the done handler disposes
    // of the job.
    CTransferThread* running = job.get();
    job->owner = owner.get();
    job->ownerDialogFactory = ProgressDlgFactory(frame);
    ASSERT_TRUE(job->Start());
    job.release(); // the done handler disposes of it

    QPointer<CProgressDlg> dialog;
    // Waits until the dialog shows byte counts, so the cancels below come during the stalled
    // upload.
    ASSERT_TRUE(WaitFor([&] {
        for (CProgressDlg* d : frame->findChildren<CProgressDlg*>())
            dialog = d;
        return dialog && dialog->line(0).contains(QStringLiteral("bytes transferred"));
    }));
    dialog->cancelButton()->click();
    // The first cancel leaves the button enabled, now offering to stop putting the previous file
    // back.
    EXPECT_TRUE(dialog->cancelButton()->isEnabled());
    EXPECT_EQ(dialog->cancelButton()->text(), QStringLiteral("Stop Restoring"));
    EXPECT_FALSE(running->abandonRestore.load());
    dialog->cancelButton()->click();
    // The second cancel sets the job's abandonRestore flag and disables the button.
    EXPECT_TRUE(running->abandonRestore.load());
    EXPECT_FALSE(dialog->cancelButton()->isEnabled());
    // Waits for the done handler, so the job is disposed of before the test ends.
    ASSERT_TRUE(WaitFor([&] { return doneMessage != 0; }, 30000));
}

TEST_F(TransferCommands, CancelButtonEndsTheRetryWait)
{
    // Listening on an ephemeral port and closing it gives a port that refuses connections, so the
    // read job fails and waits to retry.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const auto closedPort = static_cast<std::uint16_t>(probe.serverPort());
    probe.close();
    ASSERT_TRUE(start());
    CMainFrame* frame = app->frames().front();
    auto owner = viewOwner();

    startRead(*owner, frame, closedPort, dir.filePath("equation.tmp").toStdString());
    QPointer<CProgressDlg> dialog;
    ASSERT_TRUE(WaitFor([&] {
        for (CProgressDlg* d : frame->findChildren<CProgressDlg*>())
            if (d->line(1).startsWith(QStringLiteral("Retrying after")))
                dialog = d;
        return dialog != nullptr;
    }));
    EXPECT_EQ(dialog->line(0), QStringLiteral("Failed to connect to 127.0.0.1 (Attempt 1 of 3)"));
    dialog->cancelButton()->click();
    EXPECT_FALSE(dialog->cancelButton()->isEnabled());
    // A done message within 2 seconds shows that the cancel cut the retry wait short.
    ASSERT_TRUE(WaitFor([&] { return doneMessage != 0; }, 2000)) << "the 3-second wait was not cut short";
    // The job keeps the retry text as its result and reports an error.
    EXPECT_EQ(result, "Retrying after 3 seconds...");
    EXPECT_EQ(errorFlag, 1);
}

// The menu's Upgrade Firmware command asks for confirmation, sends the image found in the working
// folder to the controller's FTP root and reports success.
TEST_F(TransferCommands, FirmwareUpgradeThroughTheMenu)
{
    QTemporaryDir ftpRoot;
    QTemporaryDir work;
    // The command finds ULOAD.BIN in the working folder, so it is switched to the temporary one
    // for this test.
    CurrentFolder folder(work.path());
    const std::string image = ImageWithCrc(3000, 0xDF69BBA8); // revision 0.03
    WriteBytes(work.filePath("ULOAD.BIN"), image);
    SimProcess sim;
    CMainFrame* frame = startOnline(sim, {"--crc", "EB85BEA3", "--ftp-root", ftpRoot.path().toStdString()});
    ASSERT_TRUE(frame);
    ASSERT_GT(frame->document().connectionState(), ConnectionState::Offline);
    QAction* upgrade = frame->action(QStringLiteral("Upgrade Firmware..."));
    ASSERT_TRUE(upgrade);
    frame->updateStatus();
    EXPECT_TRUE(upgrade->isEnabled());

    ui.messages.clear();
    // One OK confirms the erase warning, and the access code is given when asked for.
    ui.answers = {Answer::Ok};
    ui.accessCodes = {kCode};
    upgrade->trigger();

    const std::vector<std::string> texts = ui.texts();
    ASSERT_EQ(texts.size(), 2u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[0], "This process will erase ALL nonvolatile memory in the Pellion (configuration, reports, "
                        "equations, etc.)... continue?");
    EXPECT_EQ(texts[1], "Transfer completed. The Pellion will be factory initialized. ");
    EXPECT_EQ(ui.messages[1].caption, "Firmware Upgraded Successfully");
    EXPECT_EQ(ReadBytes(ftpRoot.filePath("ULOAD.BIN")), image);
    // The APPINFO.DAT sent matches the one written in the working folder.
    EXPECT_EQ(ReadBytes(ftpRoot.filePath("APPINFO.DAT")), ReadBytes(work.filePath("APPINFO.DAT")));
    // After the upgrade the document is offline.
    EXPECT_EQ(frame->document().connectionState(), ConnectionState::Offline);
    // The wait cursor is removed and no progress window stays visible once the command has
    // finished.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<CProgressWnd*>(w) && w->isVisible());
    // The session's receive timeout is back at its configured value.
    EXPECT_EQ(app->internet()->receiveTimeoutMs, settings->value(settings::InternetReceiveTimeout));
}

// When the simulator drops the upload after 2000 bytes, the wizard reports that the image was not
// completely sent, as an error.
TEST_F(TransferCommands, FirmwareUpgradeWhoseImageBreaksOffShowsTheFailure)
{
    QTemporaryDir ftpRoot;
    QTemporaryDir work;
    CurrentFolder folder(work.path());
    WriteBytes(work.filePath("ULOAD.BIN"), ImageWithCrc(3000, 0xDF69BBA8));
    SimProcess sim;
    CMainFrame* frame = startOnline(sim, {"--crc", "EB85BEA3", "--ftp-root", ftpRoot.path().toStdString(),
                                          "--ftp-drop-upload-after", "2000"});
    ASSERT_TRUE(frame);
    ui.messages.clear();
    ui.answers = {Answer::Ok};
    ui.accessCodes = {kCode};
    frame->action(QStringLiteral("Upgrade Firmware..."))->trigger();

    ASSERT_EQ(ui.messages.size(), 2u) << ::testing::PrintToString(ui.texts());
    EXPECT_TRUE(ui.messages[1].text.starts_with("The firmware image was not completely sent (Internet Exception "
                                                "Error 12030: "))
        << ui.messages[1].text;
    EXPECT_EQ(ui.messages[1].caption, "Firmware Upgrade Wizard");
    EXPECT_EQ(ui.messages[1].icon, MessageIcon::Error);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<CProgressWnd*>(w) && w->isVisible());
}

TEST_F(TransferCommands, UpgradeIsOfferedOnTcpIpDocuments)
{
    ASSERT_TRUE(start());
    // A document opened with the loopback address talks TCP/IP.
    auto* tcp = qobject_cast<CMainFrame*>(app->openDocument(dataFile(QStringLiteral("tcp.mlb"), 0, kLoopback)));
    ASSERT_TRUE(tcp);
    tcp->updateStatus(); // not contacted: the command needs no answering controller
    EXPECT_TRUE(tcp->action(QStringLiteral("Upgrade Firmware..."))->isEnabled());
    EXPECT_FALSE(app->frames().front()->action(QStringLiteral("Upgrade Firmware..."))->isEnabled()); // COM1
}

// If no internet session can be created, start-up reports it once and goes on; the update check is
// disabled, and the firmware upgrade reports the same error under its own caption.
TEST_F(TransferCommands, WithoutANetworkConnectionTheProgramGoesOn)
{
    app = std::make_unique<CCorvaneApp>(*settings, &ui, &shell);
    // The factory returns an empty pointer, as when no session can be made.
    app->setInternetFactory([] { return std::unique_ptr<InternetSession>(); });
    ASSERT_TRUE(app->InitInstance({QStringLiteral("--settings"), ini, dataFile(QStringLiteral("tcp.mlb"), 0, kLoopback)}));
    ASSERT_EQ(ui.texts(), std::vector<std::string>{"Error initializing network connection"});
    CMainFrame* frame = app->frames().front();
    frame->updateStatus();
    EXPECT_FALSE(frame->action(QStringLiteral("Check for Updates..."))->isEnabled());

    ui.messages.clear();
    frame->action(QStringLiteral("Upgrade Firmware..."))->trigger();
    ASSERT_EQ(ui.texts(), std::vector<std::string>{"Error initializing network connection"});
    EXPECT_EQ(ui.messages[0].caption, "Firmware Upgrade Wizard");
}

// Help's update check reads the revision file on the update server: a file giving the latest
// revision only says so, while a newer one asks, opens the installer's address and posts a quit.
TEST_F(TransferCommands, UpdateCheckThroughTheHelpMenu)
{
    QTemporaryDir root;
    QTemporaryDir work;
    CurrentFolder folder(work.path());
    ASSERT_TRUE(QDir(root.path()).mkdir("Corvane"));
    FtpServerProcess server;
    ASSERT_TRUE(server.start(root.path().toStdString(), "unused", true)) << server.error();
    // The update check is pointed at the local FTP server.
    SetStringValue(*settings, settings::UpdateServerHost, "127.0.0.1");
    settings->setValue(settings::UpdateServerPort, server.port());
    ASSERT_TRUE(start());
    CMainFrame* frame = app->frames().front();
    frame->document().setModified(true); // the quit must not ask about it
    QAction* check = frame->action(QStringLiteral("Check for Updates..."));
    frame->updateStatus();
    ASSERT_TRUE(check->isEnabled());
    // Counts quit requests without quitting the test run.
    QSignalSpy quits(app.get(), &CCorvaneApp::quitPosted);

    // A revision the check reports as the one already running: it only says so and posts no quit.
    WriteBytes(root.filePath("Corvane/REV.TXT"), "0.03\r\n");
    check->trigger();
    EXPECT_EQ(ui.texts(),
              std::vector<std::string>{"You are currently running the latest revision of Corvane for Pellion.net."});
    EXPECT_EQ(quits.count(), 0);

    ui.messages.clear();
    ui.answers = {Answer::Ok};
    // A newer revision; the OK answer accepts the upgrade.
    WriteBytes(root.filePath("Corvane/REV.TXT"), "0.04\r\n");
    check->trigger();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{
                             "A newer revision of Corvane (revision 00.04) is now available. Upgrade now?"});
    // The installer address is built from the server host and sent to the shell.
    EXPECT_EQ(shell.opened, std::vector<std::string>{"http://127.0.0.1\\Corvane\\dist\\Corvane for Pellion.net.msi"});
    EXPECT_EQ(quits.count(), 1);
    EXPECT_FALSE(QFile::exists(work.filePath("REV.TXT"))); // the working folder is left alone
    EXPECT_EQ(app->frames().size(), 1u); // nothing closed, nothing asked
    // The app records that the update check ran.
    EXPECT_TRUE(app->updateCheckFlag());
}

} // namespace
} // namespace corvane::app
