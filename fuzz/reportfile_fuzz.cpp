// The .RPB and .DPB loaders on arbitrary bytes. A file that loads must save
// and load again to the same bytes, and build its image without trouble.

#include "common/progress.h"
#include "reports/report.h"
#include "reports/reportfile.h"
#include "reports/reportimage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

namespace {

void Check(const uint8_t* data, size_t size, bool display)
{
    std::unique_ptr<corvane::CReport> doc = display ? std::make_unique<corvane::CDisplay>()
                                                    : std::make_unique<corvane::CReport>();
    if (!corvane::DecodeReportFile(std::span(data, size), *doc).ok())
        return;
    const auto saved = corvane::EncodeReportFile(*doc);
    std::unique_ptr<corvane::CReport> again = display ? std::make_unique<corvane::CDisplay>()
                                                      : std::make_unique<corvane::CReport>();
    if (!corvane::DecodeReportFile(saved, *again).ok() || corvane::EncodeReportFile(*again) != saved)
        std::abort();
    corvane::NullProgress progress;
    (void)corvane::BuildReportImage(*doc, progress);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Check(data, size, false);
    Check(data, size, true);
    return 0;
}
