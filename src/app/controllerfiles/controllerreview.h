#pragma once
// The desktop's side of snapshot, compare and apply: the controller of a
// configuration document's link read into memory without touching the
// document, the document's own side of a comparison, and what the review
// window's ticked rows write to the controller or take into the document.

#include "common/outcome.h"
#include "controllerfiles/apply.h"
#include "controllerfiles/compare.h"
#include "controllerfiles/snapshot.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class QWidget;

namespace corvane {
class CCorvaneDoc;
class Interaction;
class Settings;
} // namespace corvane

namespace corvane::app {

// A document of its own with `doc`'s link settings, character set and title
// and no values: what a snapshot reads the controller into, so that `doc`
// keeps its own values.
std::unique_ptr<CCorvaneDoc> LinkSettingsCopy(const CCorvaneDoc& doc);

// `doc`'s values and levels in a document of its own, without a link.
std::unique_ptr<CCorvaneDoc> ValuesCopy(const CCorvaneDoc& doc);

// The controller of `target`'s link read as a snapshot of `parts` over that
// link, under one progress window above `parent` (titled `title`, or as the
// snapshot titles it); `target` is not changed. The access code is asked of
// `ui` when none is given and files are read.
TakenSnapshot ReadControllerSnapshot(QWidget* parent, const CCorvaneDoc& target, const SnapshotParts& parts,
                                     const std::optional<std::string>& accessCode, const Settings& settings,
                                     Interaction& ui, const std::string& title = {});

// The plan's writes narrowed to the ticked differences: a code keeps its
// value write when its value row is ticked and its level write when its
// level row is; a controller file with any ticked row is written whole.
[[nodiscard]] ApplyPlan SelectedWrites(ApplyPlan plan, std::span<const Difference> ticked);

// Copies the controller's side of the ticked configuration differences into
// `doc`: each value (the exact bytes, or no value) and each level. Returns
// how many codes changed.
int TakeConfigDifferences(CCorvaneDoc& doc, const CCorvaneDoc& controller, std::span<const Difference> ticked);

// A document compared with its controller: the part it stands for, itself as
// a snapshot of that part, and how it takes the controller's side.
class CompareSubject {
public:
    virtual ~CompareSubject() = default;
    virtual SnapshotPart part() const = 0;
    // The document as it is now, as a snapshot of its part alone.
    [[nodiscard]] virtual OutcomeWith<Snapshot> documentSide(Interaction& ui) = 0;
    // Takes the controller's side of the ticked differences into the document
    // and marks it modified.
    [[nodiscard]] virtual Outcome take(const Snapshot& controller, std::span<const Difference> ticked,
                                       Interaction& ui) = 0;
};

// A configuration document compared with its own controller.
class ConfigCompareSubject : public CompareSubject {
public:
    explicit ConfigCompareSubject(CCorvaneDoc& doc) : doc_(doc) {}
    SnapshotPart part() const override { return SnapshotPart::Config; }
    OutcomeWith<Snapshot> documentSide(Interaction& ui) override;
    Outcome take(const Snapshot& controller, std::span<const Difference> ticked, Interaction& ui) override;

private:
    CCorvaneDoc& doc_;
};

} // namespace corvane::app
