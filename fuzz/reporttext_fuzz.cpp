// The text form of a report layout or user display (what `corvane-cli report
// import` and `display import` read) on arbitrary bytes, read both as a report
// and as a display. A text that reads is written again and must read back to
// the same .RPB / .DPB bytes.

#include "reports/report.h"
#include "reports/reportfile.h"
#include "reports/reporttext.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void RoundTrip(std::string_view text, corvane::CReport& doc, corvane::CReport& again)
{
    if (!corvane::ParseReportText(text, doc).ok())
        return;
    if (!corvane::ParseReportText(corvane::ReportText(doc), again).ok() ||
        corvane::EncodeReportFile(again) != corvane::EncodeReportFile(doc))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    corvane::CReport report;
    corvane::CReport reportAgain;
    RoundTrip(text, report, reportAgain);
    corvane::CDisplay display;
    corvane::CDisplay displayAgain;
    RoundTrip(text, display, displayAgain);
    return 0;
}
