// The CSV and PO forms `corvane-cli translation import` reads, on arbitrary
// bytes. The first byte picks the form and the character set. A text that is
// taken is exported again and must import into the same .LGB bytes.

#include "translation/translation.h"
#include "translation/translationtext.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const auto format = data[0] & 1 ? corvane::TranslationTextFormat::Po : corvane::TranslationTextFormat::Csv;
    const std::int32_t characterSet = (data[0] >> 1) % 5;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    corvane::CTranslation doc;
    doc.setCharacterSet(characterSet);
    const auto unchanged = corvane::EncodeTranslationFile(doc);
    const auto result = corvane::ImportTranslationText(text, format, doc);
    if (!result.ok()) {
        if (corvane::EncodeTranslationFile(doc) != unchanged)
            std::abort(); // a refused import changed something
        return 0;
    }
    corvane::CTranslation again;
    again.setCharacterSet(characterSet);
    const auto back = corvane::ImportTranslationText(corvane::ExportTranslationText(doc, format), format, again);
    if (!back.ok() || corvane::EncodeTranslationFile(again) != corvane::EncodeTranslationFile(doc))
        std::abort();
    return 0;
}
