/*
 * Runs the controller firmware upgrade. It reads an image, writes its length and CRC to
 * APPINFO.DAT, refuses images whose CRC has no known revision, and checks the controller's access
 * state. It then optionally moves the controller into its RAM executive and uploads APPINFO.DAT
 * and then ULOAD.BIN over FTP. FirmwareUpgrade::run drives these steps in order: send pushes one
 * file in blocks, notSent reports any failure after the controller starts waiting for an image,
 * and cancelled lets the progress window take input. WizardScope puts back the receive time-out
 * and closes the progress window on every return.
 */
#include "transfer/firmwareupgrade.h"

#include "common/atomicfile.h"
#include "common/ipv4.h"
#include "common/crc32.h"
#include "common/interaction.h"
#include "common/progress.h"
#include "configdoc/corvanedoc.h"
#include "device/connection.h"
#include "transfer/controllerfile.h"
#include "transfer/internetsession.h"
#include "transfer/transferthread.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace corvane {
namespace {

constexpr const char* kWizardTitle = "Firmware Upgrade Wizard";
constexpr const char* kConnectCaption = "Error connecting to Pellion.net";
constexpr const char* kPreparing = "Preparing Pellion.net for upgrade process...";

// Restores the receive time-out and closes the progress window at every end.
struct WizardScope {
    InternetSession& internet;
    Progress& progress;
    int saved;
    ~WizardScope()
    {
        internet.receiveTimeoutMs = saved;
        progress.close();
    }
};

} // namespace

// Packs the length and then the CRC, each with the most significant byte first: length 0x00012345
// gives 00 01 23 45 in the first four bytes.
std::array<std::uint8_t, 8> AppInfoBytes(std::uint32_t length, std::uint32_t crc)
{
    std::array<std::uint8_t, 8> out{};
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
        out[4 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    }
    return out;
}

// Allowed only when the document's commPort is 0.
bool CanUpgradeFirmware(const CCorvaneDoc& doc) { return doc.commPort == 0; }

// Shows the message, then returns the same text as the failure, so the result matches what the
// user saw.
Outcome FirmwareUpgrade::fail(const std::string& text, const std::string& caption, MessageIcon icon)
{
    ui.showMessage(text, caption, icon);
    return Outcome::Failed(text);
}

bool FirmwareUpgrade::cancelled()
{
    // breathe lets the progress window handle input, so a cancel click is noticed.
    progress.breathe();
    return progress.cancelled();
}

std::string FirmwareUpgrade::send(FtpClient& ftp, std::span<const std::uint8_t> bytes, const std::string& name,
                                  bool& stopped)
{
    constexpr std::size_t kBlock = 4096;
    auto failure = [&ftp](int rc) { return InternetExceptionText(rc, ftp.lastResponse(), ftp.lastErrorCause()); };
    if (const int rc = ftp.openFile(name, FtpOpenMode::Write))
        return failure(rc);
    for (std::size_t at = 0; at < bytes.size(); at += kBlock) {
        if (cancelled()) {
            stopped = true;
            ftp.disconnect(); // broken off: closing would complete the cut file
            return "cancelled";
        }
        // The last block is shorter: a 10000-byte image goes as 4096, 4096 and 1808 bytes.
        const auto block = bytes.subspan(at, std::min(kBlock, bytes.size() - at));
        if (!ftp.write(block.data(), block.size())) {
            // A write that failed after a cancel is reported as cancelled, since the interrupt
            // check may be what stopped it.
            stopped = cancelled();
            return stopped ? "cancelled" : failure(ftp.lastError());
        }
    }
    if (const int rc = ftp.closeFile()) {
        stopped = cancelled();
        return stopped ? "cancelled" : failure(rc);
    }
    // An empty string means the whole file was sent and closed.
    return {};
}

Outcome FirmwareUpgrade::notSent(const std::string& cause, bool stopped)
{
    constexpr const char* kWaiting = "the controller waits in its RAM executive for a complete image and runs no "
                                     "application until it gets one. Run the upgrade again.";
    // A cancel gets a warning rather than an error, but both messages tell the user to run the
    // upgrade again.
    if (stopped) {
        const std::string text =
            std::string("The firmware upgrade was cancelled before the image was complete; ") + kWaiting;
        ui.showMessage(text, kWizardTitle, MessageIcon::Warning);
        return Outcome::Cancelled(text);
    }
    return fail("The firmware image was not completely sent (" + CleanResultText(cause) + "); " + kWaiting,
                kWizardTitle, MessageIcon::Error);
}

bool FirmwareUpgrade::waitSeconds(int seconds)
{
    // Wall clock in whole seconds, taking input meanwhile.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // Polls every 20 ms and returns false as soon as the user cancels; cancel is checked once more
    // after the wait.
    while (std::chrono::steady_clock::now() < end) {
        if (cancelled())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return !cancelled();
}

Outcome FirmwareUpgrade::run()
{
    if (ui.ask("This process will erase ALL nonvolatile memory in the Pellion (configuration, reports, equations, "
               "etc.)... continue?",
               kWizardTitle, Buttons::OkCancelDefaultCancel, MessageIcon::Warning) != Answer::Ok)
        return Outcome::Cancelled();

    progress.setTitle(kWizardTitle);
    // The receive time-out is saved before the wizard's value replaces it, so every return below
    // puts it back.
    WizardScope scope{internet, progress, internet.receiveTimeoutMs};
    internet.receiveTimeoutMs = kWizardReceiveTimeoutMs;

    std::vector<std::uint8_t> imageBytes;
    if (!ReadWholeFile(imagePath, imageBytes).ok())
        return fail("No new application image found... aborting", "Pellion.net Upgrade Wizard", MessageIcon::Error);
    const auto length = static_cast<std::uint32_t>(imageBytes.size());
    const std::uint32_t imageCrc = blockCrc(imageBytes);

    const auto info = AppInfoBytes(length, imageCrc);
    if (!WriteFileAtomic(appInfoPath, info).ok())
        return fail("Error generating APPINFO.DAT... no write access or disk full?", kWizardTitle, MessageIcon::Error);

    progress.setText("Image information processing complete...");
    if (cancelled())
        return Outcome::Cancelled();

    // Only images whose CRC maps to a known revision go on.
    const std::optional<float> imageRevision = RevisionForCrc(imageCrc);
    if (!imageRevision) {
        return fail("This firmware image is unrecognized by Corvane. Verify you have the most recent version of "
                    "Corvane.",
                    kWizardTitle, MessageIcon::Error);
    }

    (void)link.Contact(doc, false); // the state it ends in decides below
    const ConnectionState state = link.state();
    // Read-only access stops here. A controller in neither access state skips the revision checks.
    if (state == ConnectionState::ReadAccess) {
        return fail("Upgrade aborted... Program Mode access via communications is required.", kWizardTitle,
                    MessageIcon::Error);
    }
    if (state == ConnectionState::ProgramAccess) {
        const float controller = doc.controllerRevision;
        // Revisions within 0.001 of each other count as equal.
        if (std::fabs(controller - *imageRevision) < 0.001f) {
            const char* text = "Upgrade aborted... the latest firmware image available is already installed in the "
                               "Pellion.";
            ui.showMessage(text, kWizardTitle, MessageIcon::Information);
            return Outcome::Refused(text); // nothing to do
        }
        if (controller > *imageRevision &&
            ui.ask("WARNING... the existing firmware image is newer than the version you are attempting to "
                   "download. Continue?",
                   "Corvane Firmware Upgrade Wizard", Buttons::OkCancel, MessageIcon::Warning) != Answer::Ok)
            return Outcome::Cancelled();
    }

    const std::optional<std::string> accessCode = ui.askAccessCode();
    if (!accessCode)
        return Outcome::Cancelled();
    progress.setText(kPreparing);
    if (cancelled())
        return Outcome::Cancelled();

    // Logs in as the fixed user with the access code as the password, in active mode (passive is
    // false).
    const FtpLogin login{DottedQuad(doc.controllerAddress), ftpPort, kFtpUserName, *accessCode, false};

    // ConnectionState is compared by order: any state above Offline runs the trial login and the
    // UF step.
    if (state > ConnectionState::Offline) {
        {
            // A trial login checks the access code before the controller is told to reboot, so a
            // wrong code costs no restart.
            auto check = internet.openFtp();
            const int rc = check->connect(login);
            check->disconnect();
            if (rc == kInternetIncorrectPassword) {
                return fail("Invalid access code... aborting operation", kConnectCaption, MessageIcon::Error);
            }
            if (rc != 0) {
                return fail("Unable to establish FTP connection with Pellion.net", kConnectCaption,
                            MessageIcon::Error);
            }
        }
        progress.setText(kPreparing);
        if (cancelled())
            return Outcome::Cancelled();
        // The controller is sent "UF" and its reply is read; a rejected reply ends the upgrade.
        if (ComProtocol* protocol = link.protocol(); protocol && protocol->Send("UF")) {
            std::string reply;
            if (protocol->Receive(reply) == StatusRejected) {
                // The upgrade ends whichever button is pressed.
                (void)protocol->ReportError(ui, std::nullopt, Buttons::OkCancel);
                return fail("Error loading RAM executive - aborting.", kWizardTitle, MessageIcon::Error);
            }
            progress.setText("Allowing Pellion.net to reboot into RAM executive; please wait...");
            // A cancel during the reboot wait is reported as an incomplete image, since the
            // controller may already be waiting for one.
            if (!waitSeconds(rebootWaitSeconds))
                return notSent({}, true);
        }
    }

    // The image upload uses its own receive time-out; WizardScope still restores the saved value.
    internet.receiveTimeoutMs = kImageReceiveTimeoutMs;
    auto ftp = internet.openFtp();
    if (ftp->connect(login) != 0) {
        return fail("Unable to establish connection with Pellion.net", kWizardTitle, MessageIcon::Error);
    }
    // From here on the controller waits for a whole image: any failure says so.
    progress.setText("Erasing existing application memory (flash)...");
    if (cancelled())
        return notSent({}, true);
    // Cancel also ends a wait for the controller (a stalled transfer).
    ftp->setInterruptCheck([this] { return cancelled(); });
    // A refused delete (no image there) is no failure.
    if (const int rc = ftp->deleteFile("ULOAD.BIN"); rc != 0 && rc != kInternetExtendedError)
        return notSent(InternetExceptionText(rc, ftp->lastResponse(), ftp->lastErrorCause()), cancelled());
    bool stopped = false;
    progress.setText("Initiating application image download...");
    // APPINFO.DAT goes first and ULOAD.BIN second; a failure at either one ends with the
    // incomplete-image message.
    if (const std::string failed = send(*ftp, info, "APPINFO.DAT", stopped); !failed.empty())
        return notSent(failed, stopped);
    progress.setText("downloading image...");
    if (const std::string failed = send(*ftp, imageBytes, "ULOAD.BIN", stopped); !failed.empty())
        return notSent(failed, stopped);
    // The FTP session closes and the link goes offline before the success message is shown.
    ftp->disconnect();
    link.GoOffline(doc);
    progress.setText("Allowing Pellion.net to restart with new image...");
    const char* done = "Transfer completed. The Pellion will be factory initialized. ";
    ui.showMessage(done, "Firmware Upgraded Successfully", MessageIcon::Information);
    return Outcome::Completed(done);
}

} // namespace corvane
