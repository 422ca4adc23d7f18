#pragma once
// CRC-32 of controller file images: reflected, polynomial 0xEDB88320, register
// preset to 0xFFFFFFFF, result inverted (zlib's crc32). Images carry it as a
// 4-byte big-endian trailer covering every byte before it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace corvane {

inline constexpr std::size_t kCrcTrailerSize = 4;

// Running CRC over bytes fed in blocks or one at a time.
class ImageCrc {
public:
    void start() { m_crc = 0; }

    // Feeds a block; returns the CRC of everything added since start().
    uint32_t add(std::span<const uint8_t> bytes);

    // Feeds one byte; returns the CRC of everything added since start().
    uint32_t addByte(uint8_t byte) { return add({&byte, 1}); }

    uint32_t value() const { return m_crc; }

private:
    uint32_t m_crc = 0;
};

uint32_t blockCrc(std::span<const uint8_t> bytes);

// Appends the big-endian CRC of the current contents.
void appendCrcTrailer(std::vector<uint8_t>& image);

// True when the last four bytes are the big-endian CRC of the bytes before them.
// An image shorter than the trailer never verifies.
bool verifyCrcTrailer(std::span<const uint8_t> image);

} // namespace corvane
