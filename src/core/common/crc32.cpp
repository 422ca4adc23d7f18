/*
 * Computes zlib CRC-32 checksums over image blocks, and appends or checks one as a big-endian
 * trailer.
 */
#include "common/crc32.h"

#include "common/bytes.h"

#include <zlib.h>

namespace corvane {

// Each call continues the running CRC, so adding two blocks in turn equals adding their
// concatenation once.
uint32_t ImageCrc::add(std::span<const uint8_t> bytes)
{
    // zlib answers 0 for a null buffer: an empty block must leave the CRC alone.
    if (!bytes.empty())
        m_crc = static_cast<uint32_t>(crc32_z(m_crc, bytes.data(), bytes.size()));
    return m_crc;
}

uint32_t blockCrc(std::span<const uint8_t> bytes)
{
    ImageCrc crc;
    return crc.add(bytes);
}

void appendCrcTrailer(std::vector<uint8_t>& image)
{
    const uint32_t crc = blockCrc(image);
    image.resize(image.size() + kCrcTrailerSize);
    StoreBE(std::span(image).last(kCrcTrailerSize), crc);
}

bool verifyCrcTrailer(std::span<const uint8_t> image)
{
    if (image.size() < kCrcTrailerSize)
        return false;
    const std::size_t body = image.size() - kCrcTrailerSize;
    // The trailer must equal the CRC of everything before it.
    return blockCrc(image.first(body)) == LoadBE<uint32_t>(image.subspan(body));
}

} // namespace corvane
