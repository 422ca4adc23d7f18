// ProcessReturnedImage on arbitrary bytes: as they come (almost always a CRC
// mismatch) and with a valid CRC appended, so the decoder itself is reached.

#include "common/crc32.h"
#include "common/interaction.h"
#include "common/progress.h"
#include "equations/equationdoc.h"
#include "equations/equationtransfer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvane::SilentInteraction ui;
    corvane::NullProgress progress;
    {
        corvane::CEquationDoc doc;
        (void)corvane::ProcessReturnedImage({data, size}, doc, ui, progress);
    }
    std::vector<uint8_t> image(data, data + size);
    corvane::appendCrcTrailer(image);
    corvane::CEquationDoc doc;
    if (corvane::ProcessReturnedImage(image, doc, ui, progress).completed()) {
        // What was read back must build again without trouble.
        (void)corvane::BuildEquationImage(doc, progress);
    }
    return 0;
}
