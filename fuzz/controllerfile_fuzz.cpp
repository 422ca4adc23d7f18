// The read-back check of a controller file and the CRC-32 trailer it relies on.

#include "support.h"

#include "common/crc32.h"
#include "common/interaction.h"
#include "equations/equationtransfer.h"
#include "transfer/controllerfile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace corvane;

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);

    // Fed whole or in two blocks, the running CRC is the block CRC.
    ImageCrc crc;
    crc.start();
    const std::size_t half = size / 2;
    crc.add(input.first(half));
    if (crc.add(input.subspan(half)) != blockCrc(input))
        Fail("the running CRC differs from the block CRC");
    std::vector<std::uint8_t> sealed(data, data + size);
    appendCrcTrailer(sealed);
    if (!verifyCrcTrailer(sealed))
        Fail("an image with its own trailer does not verify");

    const std::string path = fuzz::ScratchFolder::get().file("IMAGE.CFG");
    fuzz::WriteFileOrDie(path, data, size);
    SilentInteraction ui;
    const ControllerFileKind& kind = EquationFile();
    const auto read = ReadImageFile(kind, path, ui);
    if (!read.completed())
        Fail("a readable image file was not read");
    const auto image = CheckImage(kind, read.value, ui);
    // Only the first kReadBackLimit bytes are looked at.
    const auto kept = input.first(std::min(size, kReadBackLimit));
    if (image.completed() != verifyCrcTrailer(kept))
        Fail("the read-back check disagrees with the trailer");
    if (image.completed() &&
        !std::equal(image.value.begin(), image.value.end(), kept.begin(), kept.end() - kCrcTrailerSize))
        Fail("the read-back image is not the file without its trailer");
    std::remove(path.c_str());
    return 0;
}
