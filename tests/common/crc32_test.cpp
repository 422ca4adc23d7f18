/*
 * Checks blockCrc against fixed values and shows that ImageCrc gives the same value fed byte by
 * byte or block by block. After start(), addByte and add each return the CRC of everything fed so
 * far, and value() reads it back. The image trailer is the CRC in big-endian order appended to the
 * body; verifyCrcTrailer checks it and refuses any single flipped bit or an image too short to
 * hold a trailer.
 */
#include "common/crc32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace corvane {
namespace {

std::vector<uint8_t> bytesOf(std::string_view s)
{
    // Each character of the text becomes one byte.
    return {s.begin(), s.end()};
}

TEST(Crc32, KnownValues)
{
    struct Case {
        std::string_view text;
        uint32_t crc;
    };
    const Case cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(blockCrc(bytesOf(c.text)), c.crc) << '"' << c.text << '"';
}

TEST(Crc32, AddByteReturnsCrcOfEverythingSoFar)
{
    std::vector<uint8_t> data;
    // i*37+11 wraps modulo 256, giving 300 varied bytes.
    for (int i = 0; i < 300; ++i)
        data.push_back(static_cast<uint8_t>(i * 37 + 11));

    ImageCrc crc;
    crc.addByte(0x55); // start() must discard this
    crc.start();
    for (std::size_t i = 0; i < data.size(); ++i) {
        const uint32_t running = crc.addByte(data[i]);
        // Each running value must equal a fresh CRC over the prefix fed so far.
        ASSERT_EQ(running, blockCrc(std::span(data).first(i + 1))) << "after byte " << i;
    }
}

TEST(Crc32, BlocksOfAnySizeGiveTheCrcOfTheWhole)
{
    std::vector<uint8_t> data(70000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 131 + i / 257);
    const uint32_t whole = blockCrc(data);
    // Sizes 3 and 65536 do not divide 70000, so the last block is short: one byte for 3 and 4464
    // bytes for 65536.
    for (std::size_t block : {std::size_t{1}, std::size_t{3}, std::size_t{4096}, std::size_t{65536}, data.size()}) {
        ImageCrc crc;
        crc.start();
        uint32_t running = 0;
        for (std::size_t at = 0; at < data.size(); at += block) {
            crc.add({}); // an empty block changes nothing
            // min() trims the last block to the bytes that remain.
            running = crc.add(std::span(data).subspan(at, std::min(block, data.size() - at)));
        }
        EXPECT_EQ(running, whole) << "blocks of " << block;
        EXPECT_EQ(crc.value(), whole) << "blocks of " << block;
    }
}

TEST(Crc32, TrailerIsBigEndianAndVerifies)
{
    std::vector<uint8_t> image = bytesOf("123456789");
    appendCrcTrailer(image);
    // Nine body bytes plus a four-byte trailer make 13.
    ASSERT_EQ(image.size(), 13u);
    // The trailer is the CRC 0xCBF43926 with its most significant byte first.
    EXPECT_EQ(std::vector<uint8_t>(image.end() - 4, image.end()),
              (std::vector<uint8_t>{0xCB, 0xF4, 0x39, 0x26}));
    EXPECT_TRUE(verifyCrcTrailer(image));

    std::vector<uint8_t> empty;
    appendCrcTrailer(empty);
    EXPECT_TRUE(verifyCrcTrailer(empty)); // an empty body still carries a trailer
}

TEST(Crc32, VerifyRejectsDamage)
{
    std::vector<uint8_t> image = bytesOf("controller image");
    appendCrcTrailer(image);
    for (std::size_t i = 0; i < image.size(); ++i) {
        // The lowest and highest bit of every byte are flipped, trailer bytes included.
        for (uint8_t bit : {uint8_t(0x01), uint8_t(0x80)}) {
            std::vector<uint8_t> damaged = image;
            damaged[i] ^= bit;
            EXPECT_FALSE(verifyCrcTrailer(damaged)) << "byte " << i << " bit " << int(bit);
        }
    }
}

TEST(Crc32, TooShortNeverVerifies)
{
    // Every length below the trailer size is refused.
    for (std::size_t n = 0; n < kCrcTrailerSize; ++n)
        EXPECT_FALSE(verifyCrcTrailer(std::vector<uint8_t>(n, 0))) << n << " bytes";
}

} // namespace
} // namespace corvane
