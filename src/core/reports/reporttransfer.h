#pragma once
// Reports and the user display on the controller: CONFIG/TRANSRPT.CFG,
// CONFIG/PROVERPT.CFG and CONFIG/USERDISP.CFG, read and dumped through the
// controller-file pipeline (transfer/controllerfile.h). A report asks
// "Select Report Type" at its step; a display has one file.

#include "reports/report.h"
#include "reports/reportimage.h"
#include "transfer/controllerfilekind.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace corvane {

class Interaction;
class Progress;
template <class Doc>
struct FileChoice;

const ControllerFile<CReport>& ReportFile(ReportDestination destination);

// "TRANSRPT.CFG", "PROVERPT.CFG", "USERDISP.CFG": the local image file and,
// under "CONFIG/", the controller file.
std::string ReportImageName(ReportDestination destination);

// The "Select Report Type" question (transaction preselected), asked through
// the interaction; none when cancelled.
std::optional<ReportDestination> ChooseReportDestination(Interaction& ui);

// The file a read or dump of `doc` moves: the display's, the destination's
// when it is given, or the one "Select Report Type" answers at its step.
FileChoice<CReport> ReportFileChoice(const CReport& doc, std::optional<ReportDestination> destination = {});

// A returned image (CRC trailer included) checked and decoded into `doc`:
// a CRC mismatch shows the report's or the display's message and fails.
Outcome ParseImage(std::span<const std::uint8_t> image, CReport& doc, Interaction& ui, Progress& progress);

} // namespace corvane
