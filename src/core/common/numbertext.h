#pragma once
// Numbers typed or read as text, where the whole text must be the number:
// blanks (spaces, tabs) around it are ignored; one sign may stand directly
// before the digits, '+' always and '-' only when the lowest allowed value is
// negative; nothing else may stand before, between or after ("12abc", "1,234",
// "1 2" and the empty text are not numbers). A number outside the limits is a
// failure of its own, so that callers can say which one it was.

#include <cfloat>
#include <climits>
#include <optional>
#include <string_view>

namespace corvane {

enum class NumberProblem { None, NotANumber, OutOfRange };

template <typename T> struct [[nodiscard]] ParsedNumber {
    T value{};
    NumberProblem problem = NumberProblem::None;

    bool ok() const { return problem == NumberProblem::None; }
    // The value when it was a number within the limits.
    std::optional<T> number() const { return ok() ? std::optional<T>(value) : std::nullopt; }
};

// A decimal whole number in [lowest, highest].
[[nodiscard]] ParsedNumber<long long> ParseInteger(std::string_view text, long long lowest = LLONG_MIN,
                                                   long long highest = LLONG_MAX);

// The same for callers that treat both failures alike.
[[nodiscard]] std::optional<int> IntegerIn(std::string_view text, int lowest, int highest);

// A decimal number ("12", "-1.5", ".5", "2.", "1e-3") in [lowest, highest];
// no "inf", "nan" or hexadecimal. A value too large for a double is out of range.
[[nodiscard]] ParsedNumber<double> ParseDecimal(std::string_view text, double lowest = -DBL_MAX,
                                                double highest = DBL_MAX);

} // namespace corvane
