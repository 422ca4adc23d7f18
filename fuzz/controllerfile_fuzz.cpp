// The read-back check of a controller file and the CRC-32 trailer it relies on.

#include "support.h"

#include "common/crc32.h"
#include "common/interaction.h"
#include "transfer/controllerfile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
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
    ControllerFileWords words;
    words.crcMessage = "CRC of returned image does not match expected value.";
    const auto image = ReadBackImage(path, words, ui);
    // Only the first kReadBackLimit bytes are read.
    const auto kept = input.first(std::min(size, kReadBackLimit));
    if (image.has_value() != verifyCrcTrailer(kept))
        Fail("the read-back check disagrees with the trailer");
    if (image && !std::equal(image->begin(), image->end(), kept.begin(), kept.end() - kCrcTrailerSize))
        Fail("the read-back image is not the file without its trailer");
    struct stat st {};
    if (!image && ::stat(path.c_str(), &st) == 0)
        Fail("a file that failed the check was kept");
    std::remove(path.c_str());
    return 0;
}
