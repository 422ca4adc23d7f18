// ParseImage of reports and displays on arbitrary bytes: as they come (almost
// always a CRC mismatch) and with a valid CRC appended, so the decoder itself
// is reached. What was read back must build and save again.

#include "common/crc32.h"
#include "common/interaction.h"
#include "common/progress.h"
#include "reports/report.h"
#include "reports/reporttransfer.h"
#include "reports/reportfile.h"
#include "reports/reportimage.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<corvane::CReport> Make(bool display)
{
    if (display)
        return std::make_unique<corvane::CDisplay>();
    return std::make_unique<corvane::CReport>();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvane::SilentInteraction ui;
    corvane::NullProgress progress;
    std::vector<uint8_t> image(data, data + size);
    corvane::appendCrcTrailer(image);
    for (bool display : {false, true}) {
        (void)corvane::ParseImage({data, size}, *Make(display), ui, progress);
        auto doc = Make(display);
        if (corvane::ParseImage(image, *doc, ui, progress).completed()) {
            (void)corvane::BuildReportImage(*doc, progress);
            (void)corvane::EncodeReportFile(*doc);
        }
    }
    return 0;
}
