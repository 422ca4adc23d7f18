// The text form of an equation set (what `corvane-cli equations import` reads)
// on arbitrary bytes. A text that reads is written again and must read back to
// the same .EQB bytes.

#include "equations/equationdoc.h"
#include "equations/equationtext.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    corvane::CEquationDoc doc;
    if (!corvane::ParseEquationSetText(text, doc).ok())
        return 0;
    corvane::CEquationDoc again;
    if (!corvane::ParseEquationSetText(corvane::EquationSetText(doc), again).ok() ||
        corvane::EncodeEquationFile(again) != corvane::EncodeEquationFile(doc))
        std::abort();
    return 0;
}
