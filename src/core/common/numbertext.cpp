/*
 * Parses whole-text integers and decimals against limits, telling a malformed text apart from one
 * out of range. Both trim with Trimmed, take at most one sign through TakeSign, then parse the
 * magnitude with std::from_chars and apply the sign and limits last.
 */
#include "common/numbertext.h"

#include "common/asciitext.h"

#include <algorithm>
#include <charconv>

namespace corvane {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Takes the sign off `text`; false when there is a sign the limits refuse.
bool TakeSign(std::string_view& text, bool negativeAllowed, bool& negative)
{
    negative = false;
    if (text.empty() || (text.front() != '+' && text.front() != '-'))
        return true;
    negative = text.front() == '-';
    text.remove_prefix(1);
    // A '-' when negatives are not allowed makes the text NotANumber, not OutOfRange: "-5" with
    // lowest 0 fails that way.
    return !negative || negativeAllowed;
}

} // namespace

ParsedNumber<long long> ParseInteger(std::string_view text, long long lowest, long long highest)
{
    text = Trimmed(text);
    bool negative = false;
    // The digit check rejects a second sign or inner blanks before from_chars, which would
    // otherwise stop early without failing.
    if (!TakeSign(text, lowest < 0, negative) || text.empty() || !std::all_of(text.begin(), text.end(), IsDigit))
        return {0, NumberProblem::NotANumber};
    unsigned long long magnitude = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    (void)end;
    // The negative limit is 2^63, one more than LLONG_MAX, so "-9223372036854775808" still parses.
    const unsigned long long limit = negative ? 0ull - static_cast<unsigned long long>(LLONG_MIN)
                                              : static_cast<unsigned long long>(LLONG_MAX);
    if (ec != std::errc() || magnitude > limit)
        return {0, NumberProblem::OutOfRange};
    // Negating in unsigned arithmetic avoids overflow for 2^63, which converts to LLONG_MIN.
    const long long value = negative ? static_cast<long long>(0ull - magnitude) : static_cast<long long>(magnitude);
    // The value comes back with OutOfRange so a caller can name it in a message.
    if (value < lowest || value > highest)
        return {value, NumberProblem::OutOfRange};
    return {value, NumberProblem::None};
}

std::optional<int> IntegerIn(std::string_view text, int lowest, int highest)
{
    const auto parsed = ParseInteger(text, lowest, highest);
    return parsed.ok() ? std::optional<int>(static_cast<int>(parsed.value)) : std::nullopt;
}

ParsedNumber<double> ParseDecimal(std::string_view text, double lowest, double highest)
{
    text = Trimmed(text);
    bool negative = false;
    // Requiring a digit or '.' first keeps from_chars from accepting "inf", "nan" or a second
    // sign.
    if (!TakeSign(text, lowest < 0, negative) || text.empty() || !(IsDigit(text.front()) || text.front() == '.'))
        return {0, NumberProblem::NotANumber};
    double magnitude = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // Text left after the number makes it NotANumber; a magnitude too large for a double is
    // reported as OutOfRange below.
    if (end != text.data() + text.size() || (ec != std::errc() && ec != std::errc::result_out_of_range))
        return {0, NumberProblem::NotANumber};
    if (ec == std::errc::result_out_of_range)
        return {0, NumberProblem::OutOfRange};
    const double value = negative ? -magnitude : magnitude;
    if (value < lowest || value > highest)
        return {value, NumberProblem::OutOfRange};
    return {value, NumberProblem::None};
}

} // namespace corvane
