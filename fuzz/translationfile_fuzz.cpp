// The .LGB reader on arbitrary bytes. A file that reads (converted or not)
// is written again and must read back to the same translation.

#include "common/interaction.h"
#include "translation/translation.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvane::SilentInteraction ui;
    corvane::CTranslation doc;
    if (!corvane::DecodeTranslationFile({data, size}, doc, ui).ok())
        return 0;
    if (doc.texts().size() != static_cast<std::size_t>(corvane::kTranslationTexts) ||
        !doc.text(corvane::kLastLiteral).empty())
        std::abort();
    corvane::CTranslation again;
    const auto bytes = corvane::EncodeTranslationFile(doc);
    if (!corvane::DecodeTranslationFile(bytes, again, ui).ok() || again.converted || again.texts() != doc.texts() ||
        again.name() != doc.name() || again.characterSet() != doc.characterSet())
        std::abort();
    return 0;
}
