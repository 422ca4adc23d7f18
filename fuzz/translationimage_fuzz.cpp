// ProcessReturnedImage of LANGUAGE.CFG on arbitrary bytes: as they come and
// with a valid CRC appended, so that the text walk itself is reached. An
// image that reads is built again and must read back to the same texts.

#include "common/crc32.h"
#include "common/interaction.h"
#include "common/progress.h"
#include "translation/translation.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvane::SilentInteraction ui;
    corvane::NullProgress progress;
    {
        corvane::CTranslation doc;
        (void)corvane::ProcessReturnedImage({data, size}, doc, ui, progress);
    }
    std::vector<uint8_t> image(data, data + size);
    corvane::appendCrcTrailer(image);
    corvane::CTranslation doc;
    if (!corvane::ProcessReturnedImage(image, doc, ui, progress).completed())
        return 0;
    const auto built = corvane::BuildTranslationImage(doc, progress);
    if (!built.completed())
        return 0; // every text empty, or one no dump sends
    corvane::CTranslation back;
    if (!corvane::ProcessReturnedImage(built.value, back, ui, progress).completed() || back.texts() != doc.texts() ||
        back.characterSet() != doc.characterSet())
        std::abort();
    return 0;
}
