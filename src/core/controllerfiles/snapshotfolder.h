#pragma once
// A snapshot as a folder: config.mlb, images/ with each controller file
// exactly as downloaded, each decoded into its document (equations.eqb ...
// cards.txt), and manifest.json saying what was taken, when, from where,
// and each file's size and CRC-32. And the sources compare and apply take:
// such a folder, or one document file.

#include "common/checked.h"
#include "common/outcome.h"
#include "controllerfiles/snapshot.h"

#include <optional>
#include <string>
#include <vector>

namespace corvane {

class Interaction;

struct [[nodiscard]] SavedSnapshot : Outcome {
    // Images that could not be turned into their documents, "TRANSRPT.CFG: reason";
    // the images are kept all the same.
    std::vector<std::string> decodeProblems;
    // Documents whose content differs from their images' when built again,
    // "PROVERPT.CFG: prove.rpb does not build back to the image; item 6,1: ...".
    // The manifest marks every document that does not build back byte for
    // byte ("buildsBack": false, "buildDifference", "buildLosesContent").
    std::vector<std::string> buildLosses;
};

// A snapshot may go to `dir` when nothing is there or an empty folder that
// can be written to is; refused with the message otherwise. Checked before a snapshot is taken, so
// that the controller is not read for nothing, and again when it is saved.
[[nodiscard]] Checked CheckSnapshotTarget(const std::string& dir);

// Writes the folder whole under a temporary name and moves it into place: a
// failure leaves nothing under `dir`'s name. `dir` must not exist, or be an
// empty folder, which is kept as it is (permissions, owner) and gets the
// snapshot's entries. Each decoded document is built again and compared with
// its image; one that does not build back is marked in the manifest, and
// named in `buildLosses` when what differs is content.
SavedSnapshot SaveSnapshotFolder(Snapshot& snapshot, const std::string& dir, Interaction& ui);

// What a document file given alone stands for; none when its name says
// nothing known (`error` says why). A report layout (.rpb) names its kind
// with `reportType` ("transaction" or "prove"), or in its name.
std::optional<SnapshotPart> PartOfDocumentFile(const std::string& path, const std::string& reportType,
                                               std::string& error);

// A snapshot folder, or one document file (a data file, a designer document
// or a controller image) as a snapshot of that part alone. A snapshot's
// document that was edited since (its CRC-32 is not the manifest's) stands
// for its file instead of the image.
[[nodiscard]] OutcomeWith<Snapshot> LoadSnapshotSource(const std::string& path, const std::string& reportType,
                                                       Interaction& ui);

// Whether `path` is a folder (a snapshot) rather than a file.
bool IsSnapshotFolder(const std::string& path);

} // namespace corvane
