// The .EQB loader on arbitrary bytes; a loaded set is also refreshed and compiled.

#include "common/progress.h"
#include "equations/equationdoc.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvane::CEquationDoc doc;
    if (corvane::DecodeEquationFile(std::span(data, size), doc).ok()) {
        corvane::NullProgress progress;
        (void)corvane::BuildEquationImage(doc, progress);
    }
    return 0;
}
