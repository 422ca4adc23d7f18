#pragma once
// The desktop's side of snapshot, compare and apply: the controller of a
// configuration document's link read into memory without touching the
// document, the document's own side of a comparison, and what the review
// window's ticked rows write to the controller or take into the document.

#include "common/outcome.h"
#include "controllerfiles/apply.h"
#include "controllerfiles/compare.h"
#include "controllerfiles/review.h"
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

// The controller of `target`'s link read as a snapshot of `parts` over that
// link, under one progress window above `parent` (titled `title`, or as the
// snapshot titles it); `target` is not changed. The access code is asked of
// `ui` when none is given and files are read.
TakenSnapshot ReadControllerSnapshot(QWidget* parent, const CCorvaneDoc& target, const SnapshotParts& parts,
                                     const std::optional<std::string>& accessCode, const Settings& settings,
                                     Interaction& ui, const std::string& title = {});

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
