#pragma once
// A whole controller at one moment: every code's value and security level,
// and the six controller files exactly as downloaded. Taken from the
// controller in one operation, kept as a folder (snapshotfolder.h), compared
// (compare.h) and written back (apply.h).

#include "common/outcome.h"
#include "controllerfiles/controllerftp.h"
#include "controllerfiles/snapshotlayout.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

class CCorvaneDoc;
class ControllerLink;
class Interaction;
class Progress;

struct SnapshotFile {
    ControllerFileId id = ControllerFileId::Equation;
    bool present = false;            // false: the controller has no such file
    std::vector<std::uint8_t> image; // as downloaded
    // A document file that stands for the file instead of its image: a
    // snapshot's document edited since it was taken, or a document given alone.
    std::string documentPath;
    // Why the image could not be turned into its document; empty when it could.
    std::string decodeProblem;
    // What the snapshot's document could not hold of the image, "item 5,0:
    // ..."; empty when it builds back to the image byte for byte. Matters
    // when the document stands for the file: building it loses that.
    std::string buildLoss;

    bool fromDocument() const { return !documentPath.empty(); }
};

struct Snapshot {
    SnapshotParts parts = SnapshotParts::None();
    std::unique_ptr<CCorvaneDoc> config; // with Config: the values and levels, and the link settings
    std::vector<SnapshotFile> files;     // the files taken, in the registry's order

    std::string time;         // "2026-12-13T11:40:05Z"
    std::string toolRevision; // the program that took it
    std::string firmwareCrc;  // "GP"'s answer, "DF69BBA8"; empty when not known
    std::string linkPort;     // "TCP/IP" or "COMn"
    std::string linkAddress;  // the IP address, or the controller address of a COM port
    // The link as it was used, so that the snapshot can be put back over it:
    // TCP/IP with its command and FTP ports (0 when no file was taken), or a
    // COM port and the address framed on it.
    std::uint16_t linkTcpPort = 0;
    std::uint16_t linkFtpPort = 0;
    int linkComPort = 0;
    int linkFrameAddress = -1;

    Snapshot();
    ~Snapshot();
    Snapshot(Snapshot&&) noexcept;
    Snapshot& operator=(Snapshot&&) noexcept;

    const SnapshotFile* file(ControllerFileId id) const;
};

struct SnapshotRequest {
    SnapshotParts parts = SnapshotParts::All();
    std::uint16_t ftpPort = 21;
    FtpClientFactory ftpClient; // the libcurl client by default
    std::optional<std::string> accessCode; // asked of the interaction when none
};

struct [[nodiscard]] TakenSnapshot : OutcomeWith<Snapshot> {
    std::vector<std::string> exceptions; // codes the controller did not give, "Unable to read ..."
};

// Reads the controller of `doc`'s link: Read All into a fresh document with
// `doc`'s link settings (the data file itself is not changed), "GP", then the
// controller files over one FTP login (the access code asked of `ui`). The
// controller files need a TCP/IP link. One progress for the whole.
TakenSnapshot TakeSnapshot(CCorvaneDoc& doc, ControllerLink& link, const SnapshotRequest& request, Interaction& ui,
                           Progress& progress);

// "2026-12-13T11:40:05Z" of now, and "20261213T114005Z" for names.
std::string SnapshotTime();
std::string CompactSnapshotTime();

} // namespace corvane
