#include "common/visibletext.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

TEST(VisibleText, EveryCharacterIsVisibleAndDifferentTextsStayDifferent)
{
    const struct {
        std::string text, visible, quoted;
    } cases[] = {
        {"plain text", "plain text", "\"plain text\""},
        {"two\nlines\r\tand\f", "two\\nlines\\r\\tand\\f", "\"two\\nlines\\r\\tand\\f\""},
        {"\x1B\x7F", "\\x1B\\x7F", "\"\\x1B\\x7F\""},
        {"a\\nb", "a\\\\nb", "\"a\\\\nb\""}, // a backslash and an n, not a line break
        {"say \"hi\"", "say \"hi\"", "\"say \\\"hi\\\"\""},
        {"Gr\xC3\xBC\xC3\x9F\x65 \xD0\x93", "Gr\xC3\xBC\xC3\x9F\x65 \xD0\x93", "\"Gr\xC3\xBC\xC3\x9F\x65 \xD0\x93\""},
        // Bytes that are no UTF-8: lone, cut off, overlong, a surrogate.
        {"Tr\x84ger \xC3", "Tr\\x84ger \\xC3", "\"Tr\\x84ger \\xC3\""},
        {"\xC0\xAF\xED\xA0\x80", "\\xC0\\xAF\\xED\\xA0\\x80", "\"\\xC0\\xAF\\xED\\xA0\\x80\""},
        {std::string("nul\0end", 7), "nul\\x00end", "\"nul\\x00end\""},
        // The C1 controls (a CSI, U+009B, among them) but not the letters after them.
        {"\xC2\x9B" "31m\xC2\x80\xC2\x9F\xC2\xA0", "\\u009B31m\\u0080\\u009F\xC2\xA0",
         "\"\\u009B31m\\u0080\\u009F\xC2\xA0\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VisibleText(c.text), c.visible) << c.text;
        EXPECT_EQ(QuotedText(c.text), c.quoted) << c.text;
    }
}

} // namespace
} // namespace corvane
