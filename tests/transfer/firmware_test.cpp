// The firmware upgrade against pellion-sim with its FTP side.

#include "transferfixture.h"

#include "support/filesizelimit.h"

#include "common/crc32.h"
#include "device/devicefixture.h"
#include "transfer/firmwareupgrade.h"
#include "transfer/internetsession.h"
#include "support/contactstate.h"

namespace corvane::testing {
namespace {

// CRC values that test images are forged to carry. After the upgrade tests below, a kCrc003 image
// leaves the controller at revision 0.03. The --crc EB85BEA3 argument starts the sim with
// kCrc002's value.
constexpr std::uint32_t kCrc002 = 0xEB85BEA3;
constexpr std::uint32_t kCrc003 = 0xDF69BBA8;
// The erase question, always the first message of a run that starts.
constexpr const char* kErase =
    "This process will erase ALL nonvolatile memory in the Pellion (configuration, reports, equations, etc.)... continue?";
constexpr const char* kAlreadyInstalled =
    "Upgrade aborted... the latest firmware image available is already installed in the Pellion.";
constexpr const char* kSuccess = "Transfer completed. The Pellion will be factory initialized. ";

// ImageWithCrc pads an image so that blockCrc over all of it equals the requested value.
TEST(FirmwareImage, ForgedCrcAndAppInfo)
{
    const std::string image = ImageWithCrc(4096, kCrc003);
    EXPECT_EQ(blockCrc({reinterpret_cast<const std::uint8_t*>(image.data()), image.size()}), kCrc003);
    struct Case {
        std::uint32_t length, crc;
        std::array<std::uint8_t, 8> bytes;
    };
    // AppInfoBytes is the length and then the CRC, each as four big-endian bytes. For example,
    // 65536 gives 00 01 00 00 and kCrc003 gives DF 69 BB A8.
    for (const Case& c : {Case{65536, kCrc003, {0x00, 0x01, 0x00, 0x00, 0xDF, 0x69, 0xBB, 0xA8}},
                          Case{0x01020304, 0, {1, 2, 3, 4, 0, 0, 0, 0}}})
        EXPECT_EQ(AppInfoBytes(c.length, c.crc), c.bytes);
}

// Of the two ports tried, only commPort 0 allows the upgrade.
TEST(FirmwareCommand, OnlyOnTcpIp)
{
    CCorvaneDoc doc;
    doc.commPort = 1;
    EXPECT_FALSE(CanUpgradeFirmware(doc));
    doc.commPort = 0;
    EXPECT_TRUE(CanUpgradeFirmware(doc));
}

class FirmwareUpgradeTest : public SimLinkTest {
protected:
    static constexpr const char* kCode = "4711";
    QTemporaryDir ftpRoot;
    QTemporaryDir work;
    // A single session for the fixture. upgrade() checks that the wizard gives back the receive
    // timeout it found.
    std::unique_ptr<InternetSession> internet = InternetSession::Create();

    void start(std::vector<std::string> args = {})
    {
        // Every sim run serves ftpRoot over FTP and accepts kCode, whatever case arguments come
        // before them.
        args.insert(args.end(), {"--ftp-root", ftpRoot.path().toStdString(), "--access-code", kCode});
        startTcp(args);
    }

    void writeImage(const std::string& bytes) { WriteBytes(work.filePath("ULOAD.BIN"), bytes); }

    Outcome upgrade()
    {
        internet->receiveTimeoutMs = 4321;
        FirmwareUpgrade wizard{link, doc, ui, progress, *internet};
        wizard.imagePath = work.filePath("ULOAD.BIN").toStdString();
        wizard.appInfoPath = work.filePath("APPINFO.DAT").toStdString();
        wizard.ftpPort = sim.ftpPort();
        // Shortens the reboot wait so the tests finish quickly.
        wizard.rebootWaitSeconds = 1;
        Outcome end = wizard.run();
        EXPECT_EQ(internet->receiveTimeoutMs, 4321);
        return end;
    }

    // True if the sim logged this exact command at any time in the run.
    bool sent(const std::string& command) const
    {
        const auto r = sim.requests();
        return std::find(r.begin(), r.end(), command) != r.end();
    }
    // Reads what the upgrade put on the sim's FTP root.
    std::string uploaded(const char* name) const { return ReadBytes(ftpRoot.filePath(name)); }
};

TEST_F(FirmwareUpgradeTest, SameRevisionIsNotInstalledAgain)
{
    // Without --crc the sim reports the same image as a kCrc003 file, so the wizard stops as
    // already installed.
    start();
    writeImage(ImageWithCrc(65536, kCrc003));
    ui.answers = {Answer::Ok};
    const Outcome end = upgrade();
    EXPECT_EQ(end.kind, OutcomeKind::Refused); // nothing to do
    EXPECT_EQ(end.message, kAlreadyInstalled);
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{kErase, kAlreadyInstalled}));
    EXPECT_EQ(ui.messages[0].caption, "Firmware Upgrade Wizard");
    // APPINFO.DAT is still generated before the comparison stops the run: eight bytes for 65536
    // bytes and kCrc003.
    EXPECT_EQ(ReadBytes(work.filePath("APPINFO.DAT")), std::string("\x00\x01\x00\x00\xDF\x69\xBB\xA8", 8));
    // No UF command is sent, so the controller is never touched.
    EXPECT_FALSE(sent("UF"));
    EXPECT_TRUE(progress.closed);
}

TEST_F(FirmwareUpgradeTest, OlderControllerIsUpgradedAndRestartsWithTheNewImage)
{
    start({"--crc", "EB85BEA3"});
    // 70000 bytes, more than 65536, so the image is transferred in several blocks.
    const std::string image = ImageWithCrc(70000, kCrc003);
    writeImage(image);
    ui.answers = {Answer::Ok};
    ui.accessCodes = {kCode};
    const Outcome end = upgrade();
    EXPECT_EQ(end.kind, OutcomeKind::Completed);
    EXPECT_EQ(end.message, kSuccess);
    ASSERT_EQ(ui.messages.size(), 3u) << ::testing::PrintToString(ui.texts());
    EXPECT_EQ(ui.messages[0].text, kErase);
    EXPECT_NE(ui.messages[1].text.find("older revision"), std::string::npos); // the contact's own note
    EXPECT_EQ(ui.messages[2].text, kSuccess);
    EXPECT_EQ(ui.messages[2].caption, "Firmware Upgraded Successfully");
    EXPECT_TRUE(sent("UF"));
    // The link is left offline after the upgrade until communications are retried.
    EXPECT_EQ(link.state(), ConnectionState::Offline);
    EXPECT_EQ(uploaded("ULOAD.BIN"), image);
    EXPECT_EQ(uploaded("APPINFO.DAT"), ReadBytes(work.filePath("APPINFO.DAT")));
    // The preparing step appears twice on this path. It appears only once when the controller is
    // already silent, as in SilentControllerGetsTheImageDirectly.
    const std::vector<std::string> steps{"Image information processing complete...",
                                         "Preparing Pellion.net for upgrade process...",
                                         "Preparing Pellion.net for upgrade process...",
                                         "Allowing Pellion.net to reboot into RAM executive; please wait...",
                                         "Erasing existing application memory (flash)...",
                                         "Initiating application image download...",
                                         "downloading image...",
                                         "Allowing Pellion.net to restart with new image..."};
    EXPECT_EQ(progress.texts, steps);
    EXPECT_EQ(progress.title, "Firmware Upgrade Wizard");

    (void)link.RetryCommunications(doc);
    EXPECT_GT(link.state(), ConnectionState::Offline);
    EXPECT_FLOAT_EQ(doc.controllerRevision, 0.03f);
}

TEST_F(FirmwareUpgradeTest, CancelDuringTheImageLeavesTheControllerWaitingForOne)
{
    start({"--crc", "EB85BEA3"});
    const std::string image = ImageWithCrc(70000, kCrc003);
    writeImage(image);
    ui.answers = {Answer::Ok};
    ui.accessCodes = {kCode};
    // Cancel pressed while the image is on its way, a few blocks in.
    class CancelDuringImage : public FakeProgress {
    public:
        // The `++checks_` only runs once the last progress text is the download line, because `&&`
        // stops early. So the fourth check during the download is the first to report a cancel.
        bool cancelled() const override { return !texts.empty() && texts.back() == "downloading image..." && ++checks_ > 3; }

    private:
        // Mutable because cancelled() is const.
        mutable int checks_ = 0;
    } cancelling;
    FirmwareUpgrade wizard{link, doc, ui, cancelling, *internet};
    wizard.imagePath = work.filePath("ULOAD.BIN").toStdString();
    wizard.appInfoPath = work.filePath("APPINFO.DAT").toStdString();
    wizard.ftpPort = sim.ftpPort();
    wizard.rebootWaitSeconds = 1;
    const Outcome end = wizard.run();
    const std::string text = "The firmware upgrade was cancelled before the image was complete; the controller waits in "
                             "its RAM executive for a complete image and runs no application until it gets one. Run "
                             "the upgrade again.";
    EXPECT_EQ(end.kind, OutcomeKind::Cancelled);
    EXPECT_EQ(end.message, text);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().text, text);
    // A cancelled run leaves only part of the image on the FTP root.
    EXPECT_NE(uploaded("ULOAD.BIN"), image);
    EXPECT_EQ(ContactState(link, doc, true), ConnectionState::Offline); // still waiting for a whole image
}

TEST_F(FirmwareUpgradeTest, SilentControllerGetsTheImageDirectly)
{
    // The sim starts already in its RAM executive, so the wizard sends no UF and goes straight to
    // the image.
    start({"--ram-executive"});
    const std::string image = ImageWithCrc(1000, kCrc003);
    writeImage(image);
    ui.answers = {Answer::Ok};
    ui.accessCodes = {kCode};
    EXPECT_EQ(upgrade().kind, OutcomeKind::Completed);
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{kErase, kSuccess}));
    EXPECT_FALSE(sent("UF"));
    EXPECT_EQ(uploaded("ULOAD.BIN"), image);
    EXPECT_EQ(std::count(progress.texts.begin(), progress.texts.end(), "Preparing Pellion.net for upgrade process..."), 1);
    // Once the whole image has arrived, the controller answers again with read access.
    EXPECT_EQ(ContactState(link, doc, true), ConnectionState::ReadAccess); // answering again, at 0.03
    EXPECT_FLOAT_EQ(doc.controllerRevision, 0.03f);
}

TEST_F(FirmwareUpgradeTest, ImageThatDisagreesWithItsDescriptionLeavesTheControllerSilent)
{
    start({"--ram-executive"});
    WriteBytes(ftpRoot.filePath("ULOAD.BIN"), "");
    auto ftp = internet->openFtp();
    // The test uploads by hand with the same user and code the wizard uses. 0 means success.
    ASSERT_EQ(ftp->connect({"127.0.0.1", sim.ftpPort(), "Corvane", kCode}), 0);
    const std::string image = ImageWithCrc(600, kCrc003);
    writeImage(image);
    // A length one byte short of the 600-byte image, so the description and the image disagree.
    const auto wrongInfo = AppInfoBytes(599, kCrc003);
    WriteBytes(work.filePath("APPINFO.DAT"), std::string(wrongInfo.begin(), wrongInfo.end()));
    EXPECT_EQ(ftp->putFile(work.filePath("APPINFO.DAT").toStdString(), "APPINFO.DAT"), 0);
    EXPECT_EQ(ftp->putFile(work.filePath("ULOAD.BIN").toStdString(), "ULOAD.BIN"), 0);
    ftp->disconnect();
    // The controller does not come back when the image does not match APPINFO.DAT.
    EXPECT_EQ(ContactState(link, doc, true), ConnectionState::Offline);
}

TEST_F(FirmwareUpgradeTest, RefusedAccessCodeStopsBeforeUF)
{
    start({"--crc", "EB85BEA3"});
    writeImage(ImageWithCrc(600, kCrc003));
    ui.answers = {Answer::Ok};
    // The controller refuses this code. The run fails with the connection error caption, before
    // UF.
    ui.accessCodes = {"9999"};
    EXPECT_EQ(upgrade().kind, OutcomeKind::Failed);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().text, "Invalid access code... aborting operation");
    EXPECT_EQ(ui.messages.back().caption, "Error connecting to Pellion.net");
    EXPECT_FALSE(sent("UF"));
}

TEST_F(FirmwareUpgradeTest, EndsBeforeTheControllerIsTouched)
{
    struct Case {
        const char* name;
        std::optional<std::string> image;
        std::vector<std::string> simArgs;
        std::deque<Answer> answers;
        std::vector<std::string> texts; // after the erase question
        OutcomeKind end;
    };
    // Each case ends after the erase question and any texts listed, before an access code is asked
    // for or anything is sent to the controller.
    const Case cases[] = {
        {"erase declined", ImageWithCrc(600, kCrc003), {}, {Answer::Cancel}, {}, OutcomeKind::Cancelled},
        {"no image", std::nullopt, {}, {Answer::Ok}, {"No new application image found... aborting"}, OutcomeKind::Failed},
        {"unknown image", Pattern(600), {}, {Answer::Ok},
         {"This firmware image is unrecognized by Corvane. Verify you have the most recent version of Corvane."},
         OutcomeKind::Failed},
        {"no program mode", ImageWithCrc(600, kCrc002), {"--refuse-program"}, {Answer::Ok},
         {"Upgrade aborted... Program Mode access via communications is required."}, OutcomeKind::Failed},
        {"newer controller, declined", ImageWithCrc(600, kCrc002), {}, {Answer::Ok, Answer::Cancel},
         {"WARNING... the existing firmware image is newer than the version you are attempting to download. Continue?"},
         OutcomeKind::Cancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sim is started with this case's arguments.
        start(c.simArgs);
        // Clears the previous case's image, so the no-image case really has none.
        QFile::remove(work.filePath("ULOAD.BIN"));
        if (c.image)
            writeImage(*c.image);
        ui.messages.clear();
        ui.answers = c.answers;
        ui.accessCodes = {kCode};
        // Resets the recorded progress between cases.
        progress = {};
        const Outcome end = upgrade();
        EXPECT_EQ(end.kind, c.end);
        std::vector<std::string> expected{kErase};
        expected.insert(expected.end(), c.texts.begin(), c.texts.end());
        // A failed run's message is the last text it showed.
        if (end.failed()) {
            EXPECT_EQ(end.message, expected.back());
        }
        EXPECT_EQ(ui.texts(), expected);
        EXPECT_FALSE(sent("UF"));
        EXPECT_EQ(ui.accessCodes.size(), 1u); // never asked
    }
}

TEST_F(FirmwareUpgradeTest, AppInfoThatCannotBeWrittenKeepsTheEarlierOne)
{
    start({"--crc", "EB85BEA3"});
    writeImage(ImageWithCrc(600, kCrc003));
    WriteBytes(work.filePath("APPINFO.DAT"), "earlier");
    ui.answers = {Answer::Ok};
    ui.accessCodes = {kCode};
    Outcome end;
    {
        // The limit lasts only for the block, so later file reads and listings are unaffected.
        FileSizeLimit disk(4); // less than its 8 bytes
        end = upgrade();
    }
    const char* message = "Error generating APPINFO.DAT... no write access or disk full?";
    EXPECT_EQ(end.kind, OutcomeKind::Failed);
    EXPECT_EQ(end.message, message);
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{kErase, message}));
    EXPECT_EQ(ReadBytes(work.filePath("APPINFO.DAT")), "earlier");
    // A failed write leaves no extra file next to the two that were there before.
    EXPECT_EQ(QDir(work.path()).entryList(QDir::Files), (QStringList{"APPINFO.DAT", "ULOAD.BIN"}));
    EXPECT_FALSE(sent("UF"));
}

TEST_F(FirmwareUpgradeTest, RejectedUFIsReported)
{
    // The sim rejects every UF command. Two Ok answers are scripted for the questions that come
    // before it.
    start({"--crc", "EB85BEA3", "--reject", "UF:*"});
    writeImage(ImageWithCrc(600, kCrc003));
    ui.answers = {Answer::Ok, Answer::Ok};
    ui.accessCodes = {kCode};
    EXPECT_EQ(upgrade().kind, OutcomeKind::Failed);
    ASSERT_GE(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages.back().text, "Error loading RAM executive - aborting.");
    // The image never reached the FTP root.
    EXPECT_TRUE(uploaded("ULOAD.BIN") == "<missing>");
}

} // namespace
} // namespace corvane::testing
