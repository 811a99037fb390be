/*
 * Pins down the text and time helpers by example: placeholder replacement, joining, JSON pairs,
 * number formats, and Beijing time taken from a clock the test controls.
 */
#include <gtest/gtest.h>

#include <regex>

#include "engine/base/Clock.h"
#include "gamesdk/StringUtils.h"
#include "gamesdk/TimeUtils.h"

using namespace quokka;
using gamesdk::StringUtils;
using gamesdk::TimeUtils;

TEST(StringUtils, ReplaceByDictPairByPair) {
    // Keys and values alternate in the list, and every occurrence of a placeholder is replaced, as
    // the two uses of {data} show.
    EXPECT_EQ(StringUtils::ReplaceByDict("curl '{server}{timestamp}' -d '{data}' {data}",
                                         {"server", "http://h/", "timestamp", "12", "data", "[1]"}),
              "curl 'http://h/12' -d '[1]' [1]");
    // An earlier value may bring a later placeholder, which is then replaced too.
    EXPECT_EQ(StringUtils::ReplaceByDict("{a}", {"a", "{b}", "b", "x"}), "x");
    // A value that holds its own placeholder does not loop.
    EXPECT_EQ(StringUtils::ReplaceByDict("{a}-{a}", {"a", "{a}"}), "{a}-{a}");
    EXPECT_EQ(StringUtils::ReplaceByDict("c={campaign}&x", {"campaign", ""}), "c=&x");
}

TEST(StringUtils, CombineAndJson) {
    // The first argument decides whether keys and values are put in quotes.
    EXPECT_EQ(StringUtils::Combine(true, ":", ",", {"a", "1", "b", "2"}), "\"a\":\"1\",\"b\":\"2\"");
    EXPECT_EQ(StringUtils::Combine(false, "=", "&", {"a", "1", "b", "2"}), "a=1&b=2");
    EXPECT_EQ(StringUtils::Combine(false, "=", "&", {}), "");
    EXPECT_EQ(StringUtils::ToJson("k", std::string("v\"w")), "{\"k\":\"v\\\"w\"}");
    EXPECT_EQ(StringUtils::ToJson("k", int64_t{1234567890123}), "{\"k\":1234567890123}");
    EXPECT_TRUE(StringUtils::EqualIgnoreCase("Facebook Ads", "facebook ADS"));
    EXPECT_FALSE(StringUtils::EqualIgnoreCase("adwords", "adword"));
}

TEST(StringUtils, NumberFormats) {
    // Money shows two decimals unless the rounded amount is whole: 999.999 rounds to 1000.00 and
    // prints "1,000". In binary, 2.675 and 1.005 lie just below the tie, yet are expected to round
    // up. Tokens round to whole numbers, and -0.25 must give "0" without a minus sign.
    struct {
        double in;
        const char* money;
        const char* token;
    } cases[] = {
        {0, "0", "0"},        {1234.5, "1,234.50", "1,235"}, {1234567.891, "1,234,567.89", "1,234,568"},
        {12, "12", "12"},     {-0.25, "-0.25", "0"},         {999.999, "1,000", "1,000"},
        {2.675, "2.68", "3"}, {0.015, "0.02", "0"},          {1.005, "1.01", "1"}};
    for (auto& c : cases) {
        EXPECT_EQ(StringUtils::FormatMoney(c.in), c.money) << c.in;
        EXPECT_EQ(StringUtils::FormatToken(c.in), c.token) << c.in;
    }
    EXPECT_TRUE(StringUtils::IsEmail("a.b@example.com"));
    EXPECT_FALSE(StringUtils::IsEmail("a.b@"));
}

TEST(TimeUtils, TimestampAndBeijingTime) {
    // 2026-03-04 20:30:15.4996 UTC, given as local time of a UTC machine is not assumed:
    // the source gives local time, so go through the conversion the clock uses.
    auto utc =
        engine::DateTime::FromParts(2026, 3, 4, 20, 30, 15, engine::DateTime::Kind::Utc).AddTicks(4'996'000);
    engine::Clock::SetLocalSource([utc] { return utc.ToLocalTime(); });
    // The time ends in 499.6 milliseconds, so 500 shows rounding to the nearest one; cutting off
    // would give 499.
    EXPECT_EQ(TimeUtils::GetTimestamp(), 1772656215500);
    // Eight hours on crosses midnight, which moves the date as well.
    EXPECT_EQ(TimeUtils::GetBeijingTime(), "2026-03-05 04:30:15");
    // Returns to the real clock, so just the shape of the text can be checked from here on.
    engine::Clock::SetLocalSource({});
    EXPECT_TRUE(
        std::regex_match(TimeUtils::GetBeijingTime(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
}
