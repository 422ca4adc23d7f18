/*
 * Converts between the single-byte code pages of the controller's character sets and Unicode. Each
 * CodePage builds a 256-entry byte-to-code-point table from iconv when it is constructed, and
 * builds the reverse map from that table. ForCharacterSet builds the five pages once and hands out
 * references to them. toUtf8 reads through the table, while fromUtf8 and fromUtf8Replacing decode
 * UTF-8 with NextCodePoint and look each non-ASCII code point up in the reverse map; the first
 * refuses on the first miss and the second substitutes.
 */
#include "common/codepage.h"

#include "common/cformat.h"

#include <iconv.h>

#include <optional>

namespace corvane {
namespace {

constexpr int kCodePages[] = {852, 866, 1251, 1250, 1253};

constexpr std::string_view kTranslationCharSet = "the translation's character set";

// The code point of one byte in a code page through iconv; none when the code
// page leaves it undefined (or iconv does not know the code page).
std::optional<char32_t> Decode(iconv_t cd, std::uint8_t byte)
{
    char in[1] = {static_cast<char>(byte)};
    char32_t out[2] = {};
    char* inPtr = in;
    std::size_t inLeft = 1;
    char* outPtr = reinterpret_cast<char*>(out);
    std::size_t outLeft = sizeof out;
    // Calling iconv with null input resets its shift state, so a byte is never read in a state
    // that the previous byte left behind.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // A defined byte must be consumed whole and must produce exactly one 4-byte UTF-32 unit, so
    // outLeft falls from 8 to 4.
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0 ||
        outLeft != sizeof out - sizeof(char32_t))
        return std::nullopt;
    return out[0];
}

// One UTF-8 sequence at `at`; none when malformed (then `at` is unchanged).
std::optional<char32_t> NextCodePoint(std::string_view s, std::size_t& at)
{
    // The caller keeps `at` below s.size().
    const auto b0 = static_cast<unsigned char>(s[at]);
    std::size_t length = 0;
    char32_t c = 0;
    if (b0 < 0x80) {
        ++at;
        return b0;
    }
    if ((b0 & 0xE0) == 0xC0) {
        length = 2;
        c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3;
        c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4;
        c = b0 & 0x07;
    } else {
        return std::nullopt;
    }
    if (at + length > s.size())
        return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(s[at + i]);
        if ((b & 0xC0) != 0x80)
            return std::nullopt;
        c = c << 6 | (b & 0x3F);
    }
    // Indexed by sequence length, this gives the smallest code point each length may carry.
    // Example: C0 80 decodes to 0, which is below 0x80, so that overlong form is refused;
    // surrogates and anything past U+10FFFF are refused too.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return std::nullopt;
    at += length;
    return c;
}

} // namespace

int CodePageOf(std::int32_t characterSet)
{
    // Any out-of-range set, negative ones included, maps to the first code page.
    if (characterSet < 0 || characterSet >= static_cast<std::int32_t>(std::size(kCodePages)))
        return kCodePages[0];
    return kCodePages[characterSet];
}

CodePage::CodePage(int number) : number_(number)
{
    const std::string name = "CP" + std::to_string(number);
    // If iconv does not know the name, cd is (iconv_t)-1 and every byte from 0x80 up becomes a
    // private-use code point.
    iconv_t cd = iconv_open("UTF-32LE", name.c_str());
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        std::optional<char32_t> c;
        if (b < 0x80)
            c = static_cast<char32_t>(b); // every one of these code pages is ASCII below 0x80
        else if (cd != reinterpret_cast<iconv_t>(-1))
            c = Decode(cd, byte);
        // Undefined bytes get U+F700 + byte, so each byte has a distinct code point and the
        // reverse map can give it back.
        toUnicode_[byte] = c.value_or(kUndefinedByteBase + byte);
        // emplace keeps the first byte stored for a code point, so if iconv maps two bytes to one
        // character, the lower byte is the one written back.
        fromUnicode_.emplace(toUnicode_[byte], byte);
    }
    if (cd != reinterpret_cast<iconv_t>(-1))
        iconv_close(cd);
}

const CodePage& CodePage::ForCharacterSet(std::int32_t characterSet)
{
    // Built only on the first call, by a static initialisation; the references handed out stay
    // valid for the rest of the process.
    static const std::array<CodePage, std::size(kCodePages)> pages = {
        CodePage(kCodePages[0]), CodePage(kCodePages[1]), CodePage(kCodePages[2]), CodePage(kCodePages[3]),
        CodePage(kCodePages[4])};
    const int number = CodePageOf(characterSet);
    for (const CodePage& page : pages)
        if (page.number() == number)
            return page;
    return pages[0];
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // Example: U+00E9 becomes C3 A9.
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string UnrepresentableMessage(char32_t c, int codePage)
{
    return UnrepresentableMessage(c, codePage, kTranslationCharSet);
}

std::string UnrepresentableMessage(char32_t c, int codePage, std::string_view whose)
{
    std::string shown;
    // Control characters are left out of the quoted text and are named only by their U+ code.
    if (c >= 0x20 && c != 0x7F)
        AppendUtf8(shown, c);
    return CFormat("The character \"%s\" (U+%04X) is not in code page %d, the code page of %s; the text was not "
                   "stored.",
                   shown.c_str(), static_cast<unsigned>(c), codePage, std::string(whose).c_str());
}

std::string CodePage::toUtf8(std::string_view bytes) const
{
    std::string out;
    // This is a hint only: undefined bytes become three-byte sequences for U+F7xx.
    out.reserve(bytes.size() * 2);
    for (char b : bytes) {
        const char32_t c = toUnicode_[static_cast<std::uint8_t>(b)];
        if (c < 0x80)
            out += static_cast<char>(c);
        else
            AppendUtf8(out, c);
    }
    return out;
}

OutcomeWith<std::string> CodePage::fromUtf8(std::string_view utf8) const { return fromUtf8(utf8, kTranslationCharSet); }

OutcomeWith<std::string> CodePage::fromUtf8(std::string_view utf8, std::string_view whose) const
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t at = 0;
    while (at < utf8.size()) {
        const std::size_t start = at;
        const auto c = NextCodePoint(utf8, at);
        if (!c)
            return {Outcome::Refused(
                CFormat("The text is not valid UTF-8 (byte %zu); the text was not stored.", start + 1))};
        if (*c < 0x80) {
            out += static_cast<char>(*c);
            continue;
        }
        // A U+F7xx code point produced by toUtf8 finds its original byte here, so undefined bytes
        // survive the round trip.
        const auto found = fromUnicode_.find(*c);
        if (found == fromUnicode_.end())
            return {Outcome::Refused(UnrepresentableMessage(*c, number_, whose))};
        out += static_cast<char>(found->second);
    }
    return {Outcome::Completed(), std::move(out)};
}

std::string CodePage::fromUtf8Replacing(std::string_view utf8, char replacement) const
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t at = 0;
    while (at < utf8.size()) {
        const auto c = NextCodePoint(utf8, at);
        if (!c) {
            // NextCodePoint left `at` unchanged. Each following continuation byte then fails on
            // its own, so a truncated E2 82 yields two replacements.
            ++at; // one byte of the malformed sequence at a time
            out += replacement;
            continue;
        }
        if (*c < 0x80) {
            out += static_cast<char>(*c);
            continue;
        }
        const auto found = fromUnicode_.find(*c);
        out += found != fromUnicode_.end() ? static_cast<char>(found->second) : replacement;
    }
    return out;
}

} // namespace corvane
