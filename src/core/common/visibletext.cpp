/*
 * Turns UTF-8 text into one printable line: valid sequences pass through, while other bytes and
 * control characters become escapes. Escaped does the walk for both VisibleText and QuotedText,
 * asking SequenceLength whether a byte of 0x80 or more starts a valid sequence.
 */
#include "common/visibletext.h"

#include "common/cformat.h"

namespace corvane {
namespace {

// The length of the valid UTF-8 sequence at `at` (shortest form, no
// surrogates, at most U+10FFFF); 0 when there is none.
std::size_t SequenceLength(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at);
    std::size_t length = 0;
    char32_t c = 0;
    // C0 and C1 are left out because any two-byte form starting with them is overlong.
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        c = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        c = first & 0x0F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        c = first & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    // Example: E0 80 80 decodes to 0 and is overlong; ED A0 80 is the surrogate U+D800; F4 90 80
    // 80 is 0x110000; each gives 0.
    const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
    if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

std::string Escaped(std::string_view text, bool quoted)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            if (const std::size_t length = SequenceLength(text, i)) {
                // U+0080 to U+009F are control characters too (a terminal may
                // take U+009B as the start of an escape sequence).
                const auto second = static_cast<unsigned char>(text[i + 1]);
                if (byte == 0xC2 && second < 0xA0)
                    out += CFormat("\\u%04X", second);
                else
                    out.append(text.substr(i, length));
                i += length;
            } else {
                // Only the one byte is escaped; the next byte is tried afresh, so E2 41 gives \xE2
                // then A.
                out += CFormat("\\x%02X", byte);
                ++i;
            }
            continue;
        }
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\f': out += "\\f"; break;
        case '"':
            // Outside quotes a double quote stays as it is.
            out += quoted ? "\\\"" : "\"";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F)
                out += CFormat("\\x%02X", byte);
            else
                out += c;
        }
        ++i;
    }
    return out;
}

} // namespace

std::string VisibleText(std::string_view utf8) { return Escaped(utf8, false); }

std::string QuotedText(std::string_view utf8) { return "\"" + Escaped(utf8, true) + "\""; }

} // namespace corvane
