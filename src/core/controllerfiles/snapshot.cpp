/*
 * Takes a snapshot of a controller. TakeSnapshot refuses file parts on a COM link, then either
 * reads every value into doc or only makes contact when Config is not asked for. It then records
 * the firmware CRC and the link details, fetches the requested controller files over FTP and
 * stores them as SnapshotFile entries in registry order. StageProgress wraps the caller's Progress
 * so that the steps' own title, finish and close calls leave one window open. For that reason
 * TakeSnapshot closes the real progress itself on every return after the title is set.
 */
#include "controllerfiles/snapshot.h"

#include "comm/comprotocol.h"
#include "comm/portstatus.h"
#include "common/cformat.h"
#include "common/interaction.h"
#include "common/ipv4.h"
#include "common/progress.h"
#include "common/revision.h"
#include "configdoc/corvanedoc.h"
#include "configdoc/datafile.h"
#include "configdoc/valuerecords.h"
#include "controllerfiles/registry.h"
#include "controllerfiles/review.h"
#include "device/connection.h"
#include "device/readdump.h"

#include <QDateTime>

namespace corvane {
namespace {

// One progress window for the whole snapshot: a step's own end does not
// close it or wait for the person.
class StageProgress : public ForwardingProgress {
public:
    using ForwardingProgress::ForwardingProgress;
    void setTitle(const std::string&) override {}
    // finish only shows its text in the window that ForwardingProgress holds, leaving the window
    // open for the next step.
    void finish(const std::string& text) override { window_.setText(text); }
    void close() override {}
};

// The CRC "GP" answers, as its digits; empty when it does not answer.
std::string FirmwareCrc(ControllerLink& link)
{
    // Sends GP and keeps the reply after its first three characters, with trailing spaces, CR and
    // LF removed. For example, three leading characters followed by "DF69BBA8\r\n" give
    // "DF69BBA8". A missing protocol, a failed send or receive, or a reply of three characters or
    // fewer gives an empty string.
    ComProtocol* protocol = link.protocol();
    std::string reply;
    if (!protocol || !protocol->Send("GP") || protocol->Receive(reply) != StatusOk || reply.size() <= 3)
        return {};
    std::string digits = reply.substr(3);
    while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\r' || digits.back() == '\n'))
        digits.pop_back();
    return digits;
}

} // namespace

Snapshot::Snapshot() = default;
Snapshot::~Snapshot() = default;
Snapshot::Snapshot(Snapshot&&) noexcept = default;
Snapshot& Snapshot::operator=(Snapshot&&) noexcept = default;

// A linear search by id; nullptr when the snapshot holds no entry of that kind.
const SnapshotFile* Snapshot::file(ControllerFileId id) const
{
    for (const SnapshotFile& f : files)
        if (f.id == id)
            return &f;
    return nullptr;
}

std::string SnapshotTime()
{
    // UTC time with a trailing Z. The compact form drops the separators so it can be used in
    // names.
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).toStdString();
}

std::string CompactSnapshotTime()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmssZ")).toStdString();
}

TakenSnapshot TakeSnapshot(CCorvaneDoc& doc, ControllerLink& link, const SnapshotRequest& request, Interaction& ui,
                           Progress& progress)
{
    TakenSnapshot taken;
    Snapshot& snapshot = taken.value;
    snapshot.parts = request.parts;
    snapshot.time = SnapshotTime();
    snapshot.toolRevision = kToolVersion;
    // linkPort and linkAddress take the data file's own texts for the "port" and "address"
    // settings; other settings are skipped.
    for (const LinkSettingText& setting : LinkSettingTexts(doc)) {
        if (std::string_view(setting.name) == "port")
            snapshot.linkPort = setting.text;
        else if (std::string_view(setting.name) == "address")
            snapshot.linkAddress = setting.text;
    }
    const bool files = request.parts.anyFile();
    // Checked before any contact. Files travel by FTP, and a nonzero commPort means a COM link, so
    // the request is refused at once, naming the link's port text.
    if (files && doc.commPort != 0) {
        taken.outcome = Outcome::Refused(
            "The controller files travel by FTP, which needs a TCP/IP link; this link is " + snapshot.linkPort + ".");
        return taken;
    }

    progress.setTitle("Backing Up Pellion.net...");
    // ReadAll runs through stage. The FTP range, step and fetch below go to progress directly.
    StageProgress stage(progress);
    if (request.parts.has(SnapshotPart::Config)) {
        // Values are cleared first, so a code that ReadAll does not fill is left without a value
        // instead of keeping an old one. doc then holds what was read, and a copy of it becomes
        // snapshot.config.
        doc.clearValues();
        ValueTransfer read = ReadAll(doc, link, stage);
        if (!read.completed()) {
            // A failed or cancelled read ends the snapshot with the read's outcome. progress is
            // closed here because stage ignores close.
            taken.outcome = read;
            progress.close();
            return taken;
        }
        taken.exceptions = std::move(read.exceptions);
        snapshot.config = ValuesCopy(doc);
    } else if (const Outcome contacted = link.Contact(doc, true); !contacted.completed()) {
        taken.outcome = contacted;
        progress.close();
        return taken;
    }
    snapshot.firmwareCrc = FirmwareCrc(link);
    // commPort 0 means TCP/IP. The TCP port is recorded, and the FTP port only when files are
    // taken, so it stays 0 otherwise. On a COM link the port number and, when there is a protocol,
    // its framed address are recorded.
    if (doc.commPort == 0) {
        snapshot.linkTcpPort = link.tcpPort();
        if (files)
            snapshot.linkFtpPort = request.ftpPort;
    } else {
        snapshot.linkComPort = doc.commPort;
        if (link.protocol())
            snapshot.linkFrameAddress = link.protocol()->address();
    }

    if (files) {
        // The request's access code is used when it has one. Otherwise ui is asked, and no answer
        // cancels the snapshot.
        const std::optional<std::string> accessCode = request.accessCode ? request.accessCode : ui.askAccessCode();
        if (!accessCode) {
            taken.outcome = Outcome::Cancelled();
            progress.close();
            return taken;
        }
        // One name for each requested file part, in registry order, so the fetched list comes back
        // in that order.
        std::vector<std::string> names;
        for (const ControllerFileEntry& entry : ControllerFiles())
            if (request.parts.has(PartOfFile(entry.kind.id).part))
                names.emplace_back(entry.kind.remoteName);
        // One step per name. FetchControllerFiles steps once for each file, whether present or
        // absent.
        progress.setRange(0, static_cast<int>(names.size()));
        progress.setStep(1);
        progress.setPosition(0);
        // DottedQuad turns the document's controller address into the server text that FTP
        // connects to.
        const ControllerFileTarget target{DottedQuad(doc.controllerAddress), request.ftpPort, *accessCode};
        auto fetched = FetchControllerFiles(target, names, progress, request.ftpClient);
        if (!fetched.completed()) {
            taken.outcome = fetched.outcome;
            progress.close();
            return taken;
        }
        for (FetchedFile& f : fetched.value) {
            // Each fetched name is matched back to its kind by case-insensitive name. Presence and
            // bytes move into the snapshot, and the document path, decode problem and build loss
            // start empty.
            const ControllerFileEntry* entry = FindControllerFile(f.name);
            snapshot.files.push_back({entry->kind.id, f.present, std::move(f.bytes), {}, {}, {}});
        }
    }
    progress.close();
    return taken;
}

} // namespace corvane
