#pragma once
// The code pages of the controller's character sets, shared by translations,
// text program codes and report and display items. Controller texts are the
// bytes the controller shows; they become Unicode only to be shown, and typed
// text becomes bytes through the same table. A character the code page cannot
// hold is refused by name, never replaced.

#include "common/outcome.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace corvane {

// 852, 866, 1251, 1250, 1253 for character sets 0 to 4; 852 for any other.
int CodePageOf(std::int32_t characterSet);

// Bytes the code page leaves undefined are shown as U+F700 + byte (private
// use), so that they survive a trip through Unicode text unchanged.
inline constexpr char32_t kUndefinedByteBase = 0xF700;

class CodePage {
public:
    static const CodePage& ForCharacterSet(std::int32_t characterSet);

    int number() const { return number_; }
    char32_t toUnicode(std::uint8_t byte) const { return toUnicode_[byte]; }
    // UTF-8 text of the bytes.
    std::string toUtf8(std::string_view bytes) const;
    // The bytes of UTF-8 text; refused, with a message naming the first
    // character the code page cannot hold (or the malformed UTF-8), when any.
    // `whose` names the character set in that message ("the translation's
    // character set" unless given).
    OutcomeWith<std::string> fromUtf8(std::string_view utf8) const;
    OutcomeWith<std::string> fromUtf8(std::string_view utf8, std::string_view whose) const;
    // The same where every character the code page cannot hold, and every
    // malformed sequence, becomes `replacement`.
    std::string fromUtf8Replacing(std::string_view utf8, char replacement) const;
    bool holds(char32_t c) const { return c < 0x80 || fromUnicode_.contains(c); }

private:
    explicit CodePage(int number);

    int number_;
    std::array<char32_t, 256> toUnicode_{};
    std::unordered_map<char32_t, std::uint8_t> fromUnicode_;
};

// The refusal of a character: the character itself and its code point.
std::string UnrepresentableMessage(char32_t c, int codePage);
std::string UnrepresentableMessage(char32_t c, int codePage, std::string_view whose);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t c);

} // namespace corvane
