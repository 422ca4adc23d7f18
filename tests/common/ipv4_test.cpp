#include "common/ipv4.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(Ipv4, AddressesTakeDottedQuadOrDecimal)
{
    struct Case {
        const char* text;
        std::optional<std::uint32_t> address;
    } cases[] = {
        {"192.168.1.5", 0xC0A80105u}, {"3232235781", 0xC0A80105u}, {"0.0.0.0", 0u},
        {"255.255.255.255", 0xFFFFFFFFu}, {"4294967295", 0xFFFFFFFFu}, {" 10.0.0.1 ", 0x0A000001u},
        {"4294967296", std::nullopt}, {"256.0.0.1", std::nullopt}, {"1.2.3", std::nullopt},
        {"1.2.3.4.5", std::nullopt}, {"1..2.3", std::nullopt}, {"1.2.3.0004", std::nullopt},
        {"a.b.c.d", std::nullopt}, {"", std::nullopt}, {"-1", std::nullopt},
    };
    // Parts above 255, more than three digits, an empty part, the wrong count of parts, a sign or
    // any value past 32 bits all give no address.
    for (const Case& c : cases)
        EXPECT_EQ(ParseIPAddress(c.text), c.address) << c.text;
    // A dotted quad alone takes no plain number and no blanks.
    EXPECT_EQ(ParseDottedQuad("127.0.0.1"), 0x7F000001u);
    EXPECT_EQ(ParseDottedQuad("2130706433"), std::nullopt);
    EXPECT_EQ(ParseDottedQuad(" 127.0.0.1"), std::nullopt);
    EXPECT_EQ(DottedQuad(0xC0A80105u), "192.168.1.5");
    EXPECT_EQ(DottedQuad(0xFFFFFFFFu), "255.255.255.255");
}

} // namespace
} // namespace corvane
