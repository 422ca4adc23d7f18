// The designers' clipboard entry ("CorvaneReportEntry") on arbitrary bytes,
// as another program may put them on the clipboard. An entry that decodes
// must encode and decode again to the same bytes.

#include "reports/reportclipboard.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto item = corvane::DecodeReportEntry(std::span(data, size));
    if (!item)
        return 0;
    const auto bytes = corvane::EncodeReportEntry(*item);
    const auto again = corvane::DecodeReportEntry(bytes);
    if (!again || corvane::EncodeReportEntry(*again) != bytes || again->isDisplayItem() != item->isDisplayItem())
        std::abort();
    return 0;
}
