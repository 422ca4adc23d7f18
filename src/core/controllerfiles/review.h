#pragma once
// What a review of the differences between a document and its controller
// does with the rows a person ticked: write them to the controller (a plan
// narrowed to them) or take the controller's side into the document.

#include "controllerfiles/apply.h"
#include "controllerfiles/compare.h"

#include <memory>
#include <span>
#include <string>

namespace corvane {

class CCorvaneDoc;

// A document of its own with `doc`'s link settings, character set and title
// and no values: what a snapshot reads the controller into, so that `doc`
// keeps its own values.
std::unique_ptr<CCorvaneDoc> LinkSettingsCopy(const CCorvaneDoc& doc);

// `doc`'s values and levels in a document of its own, without a link.
std::unique_ptr<CCorvaneDoc> ValuesCopy(const CCorvaneDoc& doc);

// What a row is, apart from what each side holds there: the same code's
// value or level (document, directory, code, field), or the same content
// line (document, change, each side's key and text). A later comparison's
// row with the same identity is the same row, so a person's tick stays on it.
[[nodiscard]] std::string RowIdentity(const Difference& d);

// Whether a review ticks the row before the person chooses: not an identity
// code, which apply leaves alone unless asked, nor a row it cannot write.
[[nodiscard]] bool TickedByDefault(const Difference& d);

// The plan's writes narrowed to the ticked differences: a code keeps its
// value write when its value row is ticked and its level write when its
// level row is; a controller file with any ticked row is written whole.
[[nodiscard]] ApplyPlan SelectedWrites(ApplyPlan plan, std::span<const Difference> ticked);

// Copies the controller's side of the ticked configuration differences into
// `doc`: each value (the exact bytes, or no value) and each level. Returns
// how many codes changed.
int TakeConfigDifferences(CCorvaneDoc& doc, const CCorvaneDoc& controller, std::span<const Difference> ticked);

} // namespace corvane
