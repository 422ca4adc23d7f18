#pragma once
// The firmware upgrade of a controller on TCP/IP: the image "ULOAD.BIN" is
// identified by its CRC-32, described in "APPINFO.DAT" (length and CRC,
// big-endian), the controller is switched into its RAM executive with "UF",
// and both files go to its FTP root. Runs on the calling thread, under the
// progress window; every question and message goes through the interaction.

#include "common/outcome.h"

#include <array>
#include <cstdint>
#include <span>
#include <functional>
#include <optional>
#include <string>

namespace corvane {

class CCorvaneDoc;
class ControllerLink;
class FtpClient;
class InternetSession;
class Interaction;
class Progress;
enum class MessageIcon;

inline constexpr int kWizardReceiveTimeoutMs = 1500;
inline constexpr int kImageReceiveTimeoutMs = 65335;

// The 8 bytes of "APPINFO.DAT": the image length and its CRC-32, big-endian.
std::array<std::uint8_t, 8> AppInfoBytes(std::uint32_t length, std::uint32_t crc);

// "&Upgrade Firmware..." is offered only for documents on TCP/IP.
bool CanUpgradeFirmware(const CCorvaneDoc& doc);

struct FirmwareUpgrade {
    ControllerLink& link;
    CCorvaneDoc& doc;
    Interaction& ui;
    Progress& progress;
    InternetSession& internet;

    std::string imagePath = "ULOAD.BIN";     // the new image (the current directory's)
    std::string appInfoPath = "APPINFO.DAT"; // written next to it
    std::uint16_t ftpPort = 21;
    // The wait for the controller to reboot into its RAM executive.
    int rebootWaitSeconds = 3;

    // Completed when the files went whole to the controller; cancelled at a
    // question or by the progress window; refused when the image is installed
    // already; failed with the step's message. Once the controller may be
    // waiting for an image (after "UF", or when it did not answer), a failed or
    // cancelled transfer says so and how to go on.
    Outcome run();

private:
    // Shows the message and ends failed with it.
    Outcome fail(const std::string& text, const std::string& caption, MessageIcon icon);
    bool cancelled();
    bool waitSeconds(int seconds);
    // Sends `bytes` as the remote file `name` in blocks, Cancel breaking it
    // off: empty when it arrived whole, else what went wrong; `stopped` when cancelled.
    std::string send(FtpClient& ftp, std::span<const std::uint8_t> bytes, const std::string& name, bool& stopped);
    // The end of an upgrade that left the controller waiting for an image.
    Outcome notSent(const std::string& cause, bool stopped);
};

} // namespace corvane
