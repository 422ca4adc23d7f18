/*
 * Finds and names control characters in text and builds the refusal message for text that holds
 * one. FindControlCharacter gives the index of the first byte below a space, or DEL, and nothing
 * for any other byte. ControlCharacterName gives a mnemonic with its hex code, or the bare hex
 * code for characters without a mnemonic.
 */
#include "common/controltext.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace corvane {
namespace {

using namespace std::string_view_literals;

TEST(ControlText, FindsTheFirstControlCharacterAndNamesIt)
{
    struct Case {
        std::string_view text;
        std::optional<std::size_t> at;
        const char* name; // of the character found
    };
    const Case cases[] = {
        {"OK\n*01XC SY 111 3", 2, "LF (0x0A)"},
        {"\r\n", 0, "CR (0x0D)"},
        {"a\x02" "b\x03", 1, "STX (0x02)"},
        {"ab\x03", 2, "ETX (0x03)"},
        {"\x1B[7m", 0, "ESC (0x1B)"},
        {"x\0y"sv, 1, "NUL (0x00)"},
        {"a\tb", 1, "TAB (0x09)"},
        {"end\x7F", 3, "DEL (0x7F)"},
        {"\x01", 0, "0x01"},
        {"form\x0C", 4, "0x0C"},
        {"unit\x1F", 4, "0x1F"},
        // The edges of the range, and bytes above it, are text.
        {" ~", std::nullopt, nullptr},
        {"Z\x81rich \x80\xFF\xA0", std::nullopt, nullptr},
        {"", std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        const std::optional<std::size_t> at = FindControlCharacter(c.text);
        ASSERT_EQ(at, c.at);
        if (at) {
            EXPECT_EQ(ControlCharacterName(c.text[*at]), c.name);
        }
    }
}

TEST(ControlText, RefusalNamesTheSubjectAndTheFirstCharacter)
{
    // Only the first control character is named: here it is TAB, not the later LF.
    const Checked refused = CheckNoControlCharacter("a\tb\nc", "The item text");
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.message, "The item text holds the control character TAB (0x09), which the controller cannot "
                               "take; the text was not stored.");
    EXPECT_TRUE(CheckNoControlCharacter("Batch 12", "The item text").ok());
}

} // namespace
} // namespace corvane
