#pragma once
// Moving program-code values and security levels between a configuration
// document and its controller: reading and dumping one folder or all.
//
// Each returns how it ended: completed ("Transfer Complete!"), failed (the
// controller did not answer, a send failed, or Abort after a port failure),
// or cancelled (the progress window's Cancel, or Cancel in a question); and
// the codes that did not move on the way (refused by the controller, passed
// over with Ignore, or read back other than written), so that a completed run
// can say it had exceptions.
//
// A dump reads back what it wrote before its "LO". A dump that stops once the
// controller is in program mode sends "LO" when the line still answers, and
// its message ends with a line that says whether the controller left it.

#include "comm/linefigures.h"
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

struct DumpOptions {
    bool verify = true; // read back each accepted write before "LO"
};

// "&Read Selected Folder": the current directory (directory 1 when none is selected).
ValueTransfer ReadSelectedFolder(CCorvaneDoc& doc, ControllerLink& link, Progress& progress);
// "Read &All".
ValueTransfer ReadAll(CCorvaneDoc& doc, ControllerLink& link, Progress& progress);
// "&Dump Selected Folder".
ValueTransfer DumpSelectedFolder(CCorvaneDoc& doc, ControllerLink& link, Progress& progress,
                                 const DumpOptions& options = {});
// "D&ump All".
ValueTransfer DumpAll(CCorvaneDoc& doc, ControllerLink& link, Progress& progress, const DumpOptions& options = {});

// The end text of a completed run: its message, the exceptions (the first
// few, then how many more), and the line's figures when the line had trouble.
std::string TransferEndText(const ValueTransfer& transfer, const LineFigures& line);

} // namespace corvane
