#include <gtest/gtest.h>

#include "sim/RunResult.h"

using quokka::sim::RunResult;

namespace {

// A series cell is a number, maybe padded (blanks, a CRLF file's carriage return); a cell with text
// after its number used to be read as the number and is refused now.
TEST(RunResultSeries, CellsAreWholeNumbers) {
    struct Case {
        std::string cell;
        std::optional<double> coins;
    };
    for (const Case& c :
         {Case{"120", 120}, Case{"12.5", 12.5}, Case{" 7 ", 7}, Case{"30\r", 30}, Case{"-4", -4},
          Case{"12 coins", std::nullopt}, Case{"", std::nullopt}, Case{"0x10", std::nullopt}}) {
        RunResult r;
        std::string error;
        bool ok = r.ParseSeries("coins,minute\n" + c.cell + ",1\n", error);
        EXPECT_EQ(ok, c.coins.has_value()) << '"' << c.cell << '"';
        if (ok && c.coins) {
            ASSERT_EQ(r.series.size(), 1u);
            EXPECT_EQ(r.series[0].coins, *c.coins);
        } else if (!ok) {
            EXPECT_EQ(error, "series row 2: \"" + c.cell + "\" is not a number");
        }
    }
}

// Coins paid by a hole are booked under the ratio its hits are counted under: an entry keyed
// by something other than a ratio carries its own, and one with neither is left out (it used
// to go to ratio 0, the windfall holes).
TEST(RunResultSummary, HoleCoinsFollowTheHitsRatio) {
    RunResult r;
    std::string error;
    ASSERT_TRUE(r.ParseSummary(R"({"holes":{"holes_by_ratio":{
        "5":{"count":3,"coins":150},
        "big":{"ratio":10,"count":1,"coins":100},
        "lost":{"count":2,"coins":40}}}})",
                               error))
        << error;
    EXPECT_EQ(r.holeHits, (std::map<int, int>{{5, 3}, {10, 1}}));
    EXPECT_EQ(r.holeCoins, (std::map<int, int64_t>{{5, 150}, {10, 100}}));
}

} // namespace
