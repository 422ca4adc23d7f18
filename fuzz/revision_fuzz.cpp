// REV.TXT as the update check reads it.

#include "support.h"

#include "transfer/updatecheck.h"

#include <cstdio>

using namespace corvane;

// Writes the input as REV.TXT in the scratch folder, reads its release revision as the update
// check does, then deletes the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzz::ScratchFolder::get().file("REV.TXT");
    fuzz::WriteFileOrDie(path, data, size);
    (void)ReadReleaseRevision(path);
    std::remove(path.c_str());
    return 0;
}
