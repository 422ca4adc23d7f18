// The update check against a local anonymous FTP server.

#include "transferfixture.h"

#include "device/devicefixture.h"
#include "transfer/internetsession.h"
#include "transfer/transfersettings.h"
#include "transfer/updatecheck.h"

namespace corvane::testing {
namespace {

// Both this text and the newer-revision text are expected as the outcome message and as the only
// text shown.
constexpr const char* kLatest = "You are currently running the latest revision of Corvane for Pellion.net.";

class UpdateCheckTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    QTemporaryDir work;
    FtpServerProcess server;
    Settings store{work.filePath("corvane.ini").toStdString()};
    std::unique_ptr<InternetSession> internet = InternetSession::Create();
    RecordingInteraction ui;
    FakeProgress progress;
    FakeShell shell;
    int quits = 0;

    void SetUp() override
    {
        ASSERT_TRUE(internet);
        ASSERT_TRUE(QDir(root.path()).mkdir("Corvane"));
        ASSERT_TRUE(server.start(root.path().toStdString(), "unused", true)) << server.error();
        // The check reads the host and port from the settings, so these lines point it at the
        // loopback server.
        SetStringValue(store, settings::UpdateServerHost, "127.0.0.1");
        store.setValue(settings::UpdateServerPort, server.port());
    }

    // Run in `work` as its working folder.
    OutcomeWith<UpdateCheckEnd> check()
    {
        // The check runs with `work` as its working folder, so the tests can see whether it leaves
        // files there.
        const CurrentFolder folder(work.path());
        // The last argument is the quit request; the count shows how many times the check asked to
        // quit.
        UpdateCheck c{*internet, ui, progress, shell, store, [this] { ++quits; }};
        return c.run();
    }
};

TEST_F(UpdateCheckTest, ComparesTheReleaseWithThisRevision)
{
    struct Case {
        const char* revTxt;
        Answer answer;
        UpdateCheckEnd end;
        std::string text;
    };
    // Worked values: "0.03" and "0.031" count as not newer, while "0.0321234" counts as newer yet
    // is shown as 00.03. So the comparison uses more digits than the message shows. CRLF endings
    // are accepted.
    const Case cases[] = {
        {"0.04\r\n", Answer::Cancel, UpdateCheckEnd::Declined,
         "A newer revision of Corvane (revision 00.04) is now available. Upgrade now?"},
        {"0.03\r\n", Answer::Ok, UpdateCheckEnd::Latest, kLatest},
        {"0.031", Answer::Ok, UpdateCheckEnd::Latest, kLatest},
        {"0.0321234", Answer::Ok, UpdateCheckEnd::Installing,
         "A newer revision of Corvane (revision 00.03) is now available. Upgrade now?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.revTxt);
        WriteBytes(root.filePath("Corvane/REV.TXT"), c.revTxt);
        ui.messages.clear();
        // One answer is queued per case: Cancel on a newer release gives Declined, and Ok on one
        // gives Installing.
        ui.answers = {c.answer};
        const auto end = check();
        EXPECT_EQ(end.value, c.end);
        EXPECT_EQ(end.outcome.kind, OutcomeKind::Completed);
        EXPECT_EQ(end.outcome.message, c.text);
        EXPECT_EQ(ui.texts(), (std::vector<std::string>{c.text}));
        EXPECT_TRUE(QDir(work.path()).isEmpty()); // nothing comes into the working folder
        EXPECT_EQ(progress.title, "Check for Updates");
        EXPECT_TRUE(progress.closed);
    }
    EXPECT_EQ(ui.messages[0].caption, "Corvane for Pellion.net Upgrade Wizard");
    // Only the Installing case opens the package address, and only it asks to quit, once in all.
    EXPECT_EQ(shell.opened, (std::vector<std::string>{"http://127.0.0.1\\Corvane\\dist\\Corvane for Pellion.net.msi"}));
    EXPECT_EQ(quits, 1);
}

TEST_F(UpdateCheckTest, NoServerGivesTheFtpMessageAndNoRevision)
{
    // Files of the working folder named like the release file are the person's.
    WriteBytes(work.filePath("rev.txt"), "0.04");
    WriteBytes(work.filePath("REV.TXT"), "0.04");
    // With the server stopped, the connection fails and the check ends with NoInformation.
    server.stop();
    const auto end = check();
    EXPECT_EQ(end.value, UpdateCheckEnd::NoInformation);
    EXPECT_EQ(end.outcome.kind, OutcomeKind::Failed);
    EXPECT_EQ(end.outcome.message, "Unable to open FTP connection to server via Internet");
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Unable to open FTP connection to server via Internet"}));
    // The caption on this failure differs from the one the update prompt uses.
    EXPECT_EQ(ui.messages[0].caption, "Pellion.net Upgrade Wizard");
    EXPECT_EQ(ReadBytes(work.filePath("rev.txt")), "0.04");
    EXPECT_EQ(ReadBytes(work.filePath("REV.TXT")), "0.04");
}

TEST_F(UpdateCheckTest, MissingReleaseFile)
{
    const auto missing = check();
    EXPECT_EQ(missing.value, UpdateCheckEnd::NoInformation);
    EXPECT_EQ(missing.outcome.kind, OutcomeKind::Failed);
    EXPECT_EQ(missing.outcome.message, "Error retrieving revision information... aborting");
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Error retrieving revision information... aborting"}));
    // A server without the folder: no message at all.
    ASSERT_TRUE(QDir(root.path()).rmdir("Corvane"));
    ui.messages.clear();
    const auto noFolder = check();
    EXPECT_EQ(noFolder.value, UpdateCheckEnd::NoInformation);
    EXPECT_EQ(noFolder.outcome.kind, OutcomeKind::Failed);
    EXPECT_TRUE(ui.messages.empty());
}

TEST(UpdateCheckSettings, DefaultsNameNothingReal)
{
    QTemporaryDir dir;
    Settings store(dir.filePath("s.ini").toStdString());
    // The default host and password both end in ".example"; a value that is set is read back as
    // given.
    for (const StringSetting& key : {settings::UpdateServerHost, settings::UpdateServerPassword})
        EXPECT_TRUE(StringValue(store, key).ends_with(".example")) << key.name;
    SetStringValue(store, settings::UpdateServerHost, "updates.local");
    EXPECT_EQ(StringValue(store, settings::UpdateServerHost), "updates.local");
}

} // namespace
} // namespace corvane::testing
