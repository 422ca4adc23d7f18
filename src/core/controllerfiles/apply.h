#pragma once
// Making a controller match a snapshot: read what it holds now, keep that
// as a snapshot, and write only what differs: the codes whose value (or
// level) differs, then "LO", and the controller files whose content differs.

#include "controllerfiles/compare.h"
#include "controllerfiles/snapshot.h"
#include "transfer/transferrun.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

class CCorvaneDoc;
class ControllerLink;
class Interaction;
class Progress;

struct CodeWrite {
    std::size_t index = 0; // in the source configuration's chain
    int directory = -1;
    int code = -1;
    std::string description;
    bool value = false;  // the value differs: "PC"
    bool level = false;  // the security level differs: "XC"
    std::string before;  // the controller's value and level, for people
    std::string after;   // the source's
};

struct FileWrite {
    ControllerFileId id = ControllerFileId::Equation;
    std::vector<std::uint8_t> image; // what goes to the controller
    bool rebuilt = false;             // built anew from an edited document, not the snapshot's exact bytes
    std::string buildLoss;            // what that document could not hold of its image; empty when nothing
};

struct ApplyPlan {
    std::vector<CodeWrite> codes;
    std::vector<FileWrite> files;
    // What differs but is left as it is: identity codes, files the controller
    // has and the source has not, codes the source holds no value of.
    std::vector<std::string> leftAlone;
    // What the source asks for and the controller cannot take (a security
    // level 0): the controller goes on differing from the source there.
    std::vector<std::string> unwritable;
    // The differences the plan came from, for a review or a diff.
    Comparison comparison;

    bool empty() const { return codes.empty() && files.empty(); }
};

struct ApplyOptions {
    bool includeIdentity = false;
    bool verify = true; // read back each accepted code write before "LO"
};

// What writing `source` over `current` takes: the writes of the comparison
// of the parts both hold, `source` as A. A file whose source is its snapshot
// image goes back as those bytes; an edited document is built anew with the
// dump's checks (refused with the reason when it cannot be).
[[nodiscard]] OutcomeWith<ApplyPlan> PlanApply(const Snapshot& source, const Snapshot& current,
                                               const ApplyOptions& options, Interaction& ui);

// One line a write: "PC 3 System | 121 Position ID | value A -> B" or
// "EQUATION.CFG | 812 bytes, the snapshot's image".
std::vector<std::string> PlanLines(const ApplyPlan& plan);

// A write of the plan that reached the controller.
struct DoneWrite {
    bool file = false;
    std::size_t index = 0; // in the plan's codes, or its files
    bool value = false;    // a code: the controller took its value
    bool level = false;    // a code: the controller took its level
};

struct [[nodiscard]] AppliedWrites : Outcome {
    std::vector<std::string> exceptions; // codes the controller refused or read back other than written
    int codesWritten = 0;
    int filesWritten = 0;
    std::vector<DoneWrite> done; // in the order sent
    // Something on the controller is not as it was: a write done, or a file
    // whose upload broke off and could not be put back.
    bool changed = false;
};

// Where the files go: the link's address, the FTP port and the access code.
struct FileDestination {
    std::uint16_t ftpPort = 21;
    std::string accessCode;
    TransferRunOptions transfers{}; // how each upload is watched while it runs
};

// Sends the plan: each code's "PC" (and "XC" where the level differs), a
// read back of what the controller accepted (unless options say not to), one
// "LO", then each file by FTP, kept and put back when its upload does not
// complete. The first write is the test of program-mode access: refused with
// "Security Access Not Available", the run is refused with nothing written
// and no file sent. Stops at the first link or transfer failure, and at a
// Cancel before each code and each file (and within an upload, which then
// puts the previous file back); a stop while the controller is in program
// mode sends "LO" when the line still answers and says so in the message. A
// stop's message names what was written and what was not.
AppliedWrites WritePlan(const Snapshot& source, const ApplyPlan& plan, CCorvaneDoc& doc, ControllerLink& link,
                        const FileDestination& destination, Interaction& ui, Progress& progress,
                        const ApplyOptions& options = {});

struct ApplyRequest {
    ApplyOptions options;
    SnapshotParts parts = SnapshotParts::All(); // --only, met with what the source holds
    bool check = false;                         // write nothing: the plan alone
    std::string backupDir;                      // where the controller's state is kept first
    std::uint16_t ftpPort = 21;
    FtpClientFactory ftpClient;
    TransferRunOptions transfers{}; // how each upload is watched while it runs
};

struct [[nodiscard]] ApplyResult : AppliedWrites {
    ApplyPlan plan;
    std::string backupDir; // where the controller's state was kept; empty when nothing was written
    std::vector<std::string> readExceptions; // codes the controller did not give while it was read
};

// The whole apply: the controller read as a snapshot of the source's parts,
// the plan, and unless checking or nothing differs, the backup (which must
// be saved before anything is written) and the writes.
ApplyResult ApplySnapshot(const Snapshot& source, CCorvaneDoc& doc, ControllerLink& link, const ApplyRequest& request,
                          Interaction& ui, Progress& progress);

} // namespace corvane
