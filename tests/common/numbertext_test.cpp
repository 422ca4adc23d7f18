/*
 * Checks the number rules of ParseInteger and ParseDecimal, which return a problem code with a
 * value, and IntegerIn, which returns an optional. Blanks and tabs around the number and a single
 * leading plus are allowed. Anything else, including a trailing newline, is NotANumber. A value
 * outside the limits is OutOfRange, and so is one too large for long long or double.
 */
#include "common/numbertext.h"

#include <gtest/gtest.h>

#include <string_view>

namespace corvane {
namespace {

constexpr auto kNaN = NumberProblem::NotANumber;
constexpr auto kRange = NumberProblem::OutOfRange;
constexpr auto kOk = NumberProblem::None;

TEST(NumberText, WholeNumberRule)
{
    struct Case {
        std::string_view text;
        long long lowest, highest;
        NumberProblem problem;
        long long value;
    };
    // Overflow past long long counts as OutOfRange, not NotANumber. The LLONG_MIN case shows that
    // the full negative range parses.
    const Case cases[] = {
        {"12", 0, 255, kOk, 12},
        {" 12", 0, 255, kOk, 12},
        {"12\t ", 0, 255, kOk, 12},
        {"+12", 0, 255, kOk, 12},
        {" +12 ", 0, 255, kOk, 12},
        {"007", 0, 255, kOk, 7},
        {"-12", -100, 100, kOk, -12},
        {"-0", -1, 1, kOk, 0},
        // a minus only where the limits allow a negative
        {"-12", 0, 255, kNaN, 0},
        {"-0", 0, 255, kNaN, 0},
        // nothing else before, between or after
        {"", 0, 255, kNaN, 0},
        {"  ", 0, 255, kNaN, 0},
        {"+", 0, 255, kNaN, 0},
        {"+ 12", 0, 255, kNaN, 0},
        {"++12", 0, 255, kNaN, 0},
        {"+-12", -9, 255, kNaN, 0},
        {"12abc", 0, 255, kNaN, 0},
        {"1,234", 0, 9999, kNaN, 0},
        {"1 2", 0, 255, kNaN, 0},
        {"0x10", 0, 255, kNaN, 0},
        {"1.0", 0, 255, kNaN, 0},
        {"12\n", 0, 255, kNaN, 0},
        // limits, and numbers too large for any of them
        {"255", 0, 255, kOk, 255},
        {"256", 0, 255, kRange, 256},
        {"0", 1, 99, kRange, 0},
        {"-101", -100, 100, kRange, -101},
        {"99999999999999999999", 0, 255, kRange, 0},
        {"9223372036854775807", 0, LLONG_MAX, kOk, LLONG_MAX},
        {"9223372036854775808", 0, LLONG_MAX, kRange, 0},
        {"-9223372036854775808", LLONG_MIN, 0, kOk, LLONG_MIN},
        {"-9223372036854775809", LLONG_MIN, 0, kRange, 0},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseInteger(c.text, c.lowest, c.highest);
        EXPECT_EQ(parsed.problem, c.problem) << '"' << c.text << '"';
        // The value is compared only on success, so for failing cases such as "256" the value
        // column is not checked.
        if (parsed.ok()) {
            EXPECT_EQ(parsed.value, c.value) << '"' << c.text << '"';
        }
    }
    // IntegerIn gives nullopt for either problem: 65536 is above 65535, and "x" is no number.
    EXPECT_EQ(IntegerIn(" +65535", 0, 65535), 65535);
    EXPECT_EQ(IntegerIn("65536", 0, 65535), std::nullopt);
    EXPECT_EQ(IntegerIn("x", 0, 65535), std::nullopt);
}

TEST(NumberText, DecimalRule)
{
    struct Case {
        std::string_view text;
        NumberProblem problem;
        double value;
    };
    // "3." and "+.5" are accepted, but a lone "." or an exponent without digits is not. "inf" and
    // "nan" are refused, and "1e999" overflows to OutOfRange.
    const Case cases[] = {
        {"1.5", kOk, 1.5},    {" -2.25\t", kOk, -2.25}, {"+.5", kOk, 0.5},      {"3.", kOk, 3.0},
        {"1e3", kOk, 1000.0}, {"12", kOk, 12.0},        {"", kNaN, 0},          {".", kNaN, 0},
        {"1.5x", kNaN, 0},    {"1,5", kNaN, 0},         {"1e", kNaN, 0},        {"inf", kNaN, 0},
        {"nan", kNaN, 0},     {"--1", kNaN, 0},         {"1e999", kRange, 0},   {"- 1", kNaN, 0},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseDecimal(c.text);
        EXPECT_EQ(parsed.problem, c.problem) << '"' << c.text << '"';
        if (parsed.ok()) {
            EXPECT_EQ(parsed.value, c.value) << '"' << c.text << '"';
        }
    }
    // With limits, a minus below a non-negative lowest is NotANumber, as for integers, while 10.5
    // above 10 is OutOfRange.
    EXPECT_EQ(ParseDecimal("-1", 0, 10).problem, kNaN);
    EXPECT_EQ(ParseDecimal("10.5", 0, 10).problem, kRange);
}

} // namespace
} // namespace corvane
