#pragma once
// Moving program-code values and security levels between a configuration
// document and its controller: reading and dumping one folder or all.
//
// Each returns how it ended: completed ("Transfer Complete!"), failed (the
// controller did not answer, a send failed, or Abort after a port failure),
// or cancelled (the progress window's Cancel, or Cancel in a question).

#include "common/outcome.h"

namespace corvane {

class CCorvaneDoc;
class ControllerLink;
class Progress;

// "&Read Selected Folder": the current directory (directory 1 when none is selected).
[[nodiscard]] Outcome ReadSelectedFolder(CCorvaneDoc& doc, ControllerLink& link, Progress& progress);
// "Read &All".
[[nodiscard]] Outcome ReadAll(CCorvaneDoc& doc, ControllerLink& link, Progress& progress);
// "&Dump Selected Folder".
[[nodiscard]] Outcome DumpSelectedFolder(CCorvaneDoc& doc, ControllerLink& link, Progress& progress);
// "D&ump All".
[[nodiscard]] Outcome DumpAll(CCorvaneDoc& doc, ControllerLink& link, Progress& progress);

} // namespace corvane
