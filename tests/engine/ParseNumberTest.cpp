/*
 * Runs ParseNumber over tables of texts in its two forms: Exact accepts nothing but the number,
 * while Padded also allows white space around it and a single leading plus. A text is either read
 * whole or refused with std::nullopt, so trailing characters and values out of range never give a
 * partial or clamped result. Integer cases cover bases and the limits of several types; floating
 * ones cover notation, overflow and rounding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/base/ParseNumber.h"

using quokka::engine::NumberText;
using quokka::engine::ParseNumber;

namespace {
constexpr auto kExact = NumberText::Exact;
constexpr auto kPadded = NumberText::Padded;

// Integers: what each form takes, and where a type's range ends.
TEST(ParseNumber, IntegerTexts) {
    struct Case {
        const char* text;
        int base;
        NumberText form;
        std::optional<int64_t> expected;
    };
    // Leading zeros do not switch to octal, so "007" is 7. In base 16 "ff" is 15 * 16 + 15 = 255,
    // but a "0x" prefix is refused.
    const Case cases[] = {
        {"12", 10, kExact, 12},
        {"-3", 10, kExact, -3},
        {"0", 10, kExact, 0},
        {"007", 10, kExact, 7},
        {"", 10, kExact, std::nullopt},
        {" 12", 10, kExact, std::nullopt},
        {"12 ", 10, kExact, std::nullopt},
        {"+12", 10, kExact, std::nullopt},
        {"12abc", 10, kExact, std::nullopt},
        {"1.5", 10, kExact, std::nullopt},
        {"-", 10, kExact, std::nullopt},
        {"9223372036854775807", 10, kExact, INT64_MAX},
        {"-9223372036854775808", 10, kExact, INT64_MIN},
        {"9223372036854775808", 10, kExact, std::nullopt},
        {"ff", 16, kExact, 255},
        {"0C7325", 16, kExact, 0x0C7325},
        {"0x10", 16, kExact, std::nullopt},
        {"fg", 16, kExact, std::nullopt},
        {" +12\t", 10, kPadded, 12},
        {"\n-7\r\n", 10, kPadded, -7},
        {" 12 x", 10, kPadded, std::nullopt},
        {"+-5", 10, kPadded, std::nullopt},
        {"++5", 10, kPadded, std::nullopt},
        {"+", 10, kPadded, std::nullopt},
        {"+ 5", 10, kPadded, std::nullopt},
        {"   ", 10, kPadded, std::nullopt},
        {"", 10, kPadded, std::nullopt},
    };
    // The quotes in the message make empty and padded texts visible.
    for (const Case& c : cases)
        EXPECT_EQ(ParseNumber<int64_t>(c.text, c.base, c.form), c.expected) << '"' << c.text << '"';
}

TEST(ParseNumber, NarrowAndUnsignedTypesRefuseWhatTheyCannotHold) {
    EXPECT_EQ(ParseNumber<int32_t>("2147483647"), INT32_MAX);
    EXPECT_EQ(ParseNumber<int32_t>("2147483648"), std::nullopt);
    EXPECT_EQ(ParseNumber<int32_t>("-2147483649"), std::nullopt);
    EXPECT_EQ(ParseNumber<uint8_t>("255"), 255);
    EXPECT_EQ(ParseNumber<uint8_t>("256"), std::nullopt);
    // strtoul would take "-1" as the largest value.
    EXPECT_EQ(ParseNumber<uint64_t>("-1"), std::nullopt);
    EXPECT_EQ(ParseNumber<uint64_t>("18446744073709551615"), UINT64_MAX);
    // This is 2^64, one more than the type holds; unchecked arithmetic would wrap it to 0.
    EXPECT_EQ(ParseNumber<uint64_t>("18446744073709551616"), std::nullopt);
}

TEST(ParseNumber, FloatingTexts) {
    struct Case {
        const char* text;
        NumberText form;
        std::optional<double> expected;
    };
    // "1e" must not be read as 1 with a letter left over, and "1e999" is refused rather than
    // turned into infinity.
    const Case cases[] = {
        {"2.5", kExact, 2.5},
        {"-0.125", kExact, -0.125},
        {".5", kExact, 0.5},
        {"5.", kExact, 5.0},
        {"1e3", kExact, 1000.0},
        {"1e+20", kExact, 1e20},
        {"1e", kExact, std::nullopt},
        {"0x10", kExact, std::nullopt},
        {"+2.5", kExact, std::nullopt},
        {" 2.5", kExact, std::nullopt},
        {"2.5s", kExact, std::nullopt},
        {"1,5", kExact, std::nullopt},
        {"1e999", kExact, std::nullopt},
        {"", kExact, std::nullopt},
        {" +2.5\r", kPadded, 2.5},
    };
    // Base 10 is spelled out only to reach the form argument after it.
    for (const Case& c : cases)
        EXPECT_EQ(ParseNumber<double>(c.text, 10, c.form), c.expected) << '"' << c.text << '"';
    EXPECT_TRUE(std::isinf(*ParseNumber<double>("inf")));
    // Tested with isnan because a NaN compares unequal even to itself, so the table could not hold
    // it.
    EXPECT_TRUE(std::isnan(*ParseNumber<double>("nan")));
}

// A float is read as a float, not rounded twice through a double.
TEST(ParseNumber, FloatsRoundOnce) {
    // Halfway between two floats as a double's rounding sees it, just above it in full.
    const char* text = "1.00000005960464477539062500000001";
    // The text lies just above 1 + 2^-24. A double drops the final digit and lands exactly on that
    // midpoint, which then rounds to even, 1.0f; read directly, it gives the next float up.
    EXPECT_EQ(ParseNumber<float>(text), std::nextafter(1.0f, 2.0f));
    // Fits a double but is about ten times the largest float.
    EXPECT_EQ(ParseNumber<float>("3.4e39"), std::nullopt);
    EXPECT_EQ(ParseNumber<float>("0.1"), 0.1f);
}
} // namespace
