/*
 * Checks the byte-order helpers on fixed arrays and a vector. Loads read from the start of a span,
 * and a span too short for the type loads as zero. Stores write at the start of a span and write
 * nothing if it is too short. Appends grow a vector by the type's width.
 */
#include "common/bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace corvane {
namespace {

TEST(Bytes, BigEndianLoadAndStore)
{
    const std::array<std::uint8_t, 5> raw = {0x12, 0x34, 0x56, 0x78, 0x9A};
    EXPECT_EQ(LoadBE<std::uint32_t>(raw), 0x12345678u);
    EXPECT_EQ(LoadBE<std::uint16_t>(std::span(raw).subspan(3)), 0x789Au);
    EXPECT_EQ(LoadBE<std::uint8_t>(raw), 0x12u);
    // subspan(2) leaves three bytes, one short of a uint32, so the load gives zero.
    EXPECT_EQ(LoadBE<std::uint32_t>(std::span(raw).subspan(2)), 0u); // too short
    EXPECT_EQ(LoadLE<std::uint32_t>(raw), 0x78563412u);

    std::array<std::uint8_t, 6> out{};
    StoreBE<std::uint32_t>(std::span(out).subspan(1), 0xA1B2C3D4u);
    StoreBE<std::uint16_t>(std::span(out).subspan(4), 0xFFEEu); // overwrites the low bytes
    EXPECT_EQ(out, (std::array<std::uint8_t, 6>{0x00, 0xA1, 0xB2, 0xC3, 0xFF, 0xEE}));
    // subspan(3) of six bytes leaves three, so out[3] keeps the 0xC3 from the first store.
    StoreBE<std::uint32_t>(std::span(out).subspan(3), 0x01020304u); // too short: nothing written
    EXPECT_EQ(out[3], 0xC3);
    // The round trip covers zero, one, the top bit alone, all ones and alternating bytes.
    for (const std::uint32_t v : {0u, 1u, 0x80000000u, 0xFFFFFFFFu, 0x00FF00FFu}) {
        std::array<std::uint8_t, 4> b{};
        StoreBE(std::span(b), v);
        EXPECT_EQ(LoadBE<std::uint32_t>(b), v);
    }

    std::vector<std::uint8_t> appended{0x7F};
    AppendBE<std::uint16_t>(appended, 0x0102);
    AppendBE<std::uint32_t>(appended, 0xA1B2C3D4u);
    EXPECT_EQ(appended, (std::vector<std::uint8_t>{0x7F, 0x01, 0x02, 0xA1, 0xB2, 0xC3, 0xD4}));
}

} // namespace
} // namespace corvane
