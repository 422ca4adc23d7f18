#pragma once
// Moving program-code values and security levels between a configuration
// document and its controller: reading and dumping one folder or all.
//
// Each returns how it ended: completed ("Transfer Complete!"), failed (the
// controller did not answer, a send failed, or Abort after a port failure),
// or cancelled (the progress window's Cancel, or Cancel in a question); and
// the codes that did not move on the way (refused by the controller, or
// passed over with Ignore), so that a completed run can say it had exceptions.

#include "common/outcome.h"

#include <string>
#include <vector>

namespace corvane {

class CCorvaneDoc;
class ControllerLink;
class Progress;

struct [[nodiscard]] ValueTransfer : Outcome {
    // "Unable to write 512 BP Percent Reduction", one a code, in order.
    std::vector<std::string> exceptions;
};

// "&Read Selected Folder": the current directory (directory 1 when none is selected).
ValueTransfer ReadSelectedFolder(CCorvaneDoc& doc, ControllerLink& link, Progress& progress);
// "Read &All".
ValueTransfer ReadAll(CCorvaneDoc& doc, ControllerLink& link, Progress& progress);
// "&Dump Selected Folder".
ValueTransfer DumpSelectedFolder(CCorvaneDoc& doc, ControllerLink& link, Progress& progress);
// "D&ump All".
ValueTransfer DumpAll(CCorvaneDoc& doc, ControllerLink& link, Progress& progress);

} // namespace corvane
