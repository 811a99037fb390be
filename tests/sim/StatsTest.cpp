// The figures behind every chart and comparison, against values worked by hand.
#include <gtest/gtest.h>

#include "sim/Stats.h"

using quokka::sim::Stats;

// Quantile q of n sorted values sits at rank q * (n - 1), counted from 0, and is interpolated
// between its neighbours. For 1 to 10 and q 0.1 the rank is 0.9, giving 1 + 0.9 * (2 - 1) = 1.9.
// An empty list gives 0.
TEST(Stats, PercentilesInterpolateBetweenOrderStatistics) {
    const std::vector<double> tens{7, 3, 10, 1, 5, 2, 9, 4, 8, 6}; // 1..10, shuffled
    struct Case {
        std::vector<double> v;
        double q, want;
    } cases[] = {
        {tens, 0.1, 1.9}, {tens, 0.5, 5.5}, {tens, 0.9, 9.1}, {tens, 0.0, 1},      {tens, 1.0, 10},
        {{42}, 0.1, 42},  {{42}, 0.5, 42},  {{42}, 0.9, 42},  {{2, 4}, 0.25, 2.5}, {{}, 0.5, 0},
    };
    for (auto& c : cases)
        EXPECT_NEAR(Stats::Percentile(c.v, c.q), c.want, 1e-12) << "q " << c.q << " of " << c.v.size();
}

TEST(Stats, BandsGiveEachDaysPercentilesAndMeanWithGaps) {
    // The middle day is empty. Percentile alone would give 0 for it, but Bands must give null, so
    // that no data is not taken for a value of zero.
    const auto b = Stats::Bands({{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {}, {4}});
    EXPECT_NEAR(b["p10"][0].get<double>(), 1.9, 1e-12);
    EXPECT_NEAR(b["p50"][0].get<double>(), 5.5, 1e-12);
    EXPECT_NEAR(b["p90"][0].get<double>(), 9.1, 1e-12);
    EXPECT_NEAR(b["mean"][0].get<double>(), 5.5, 1e-12);
    for (const char* k : {"p10", "p50", "p90", "mean"}) {
        EXPECT_TRUE(b[k][1].is_null()) << k << ": a day without values is a gap";
        EXPECT_EQ(b[k][2].get<double>(), 4) << k;
    }
}

TEST(Stats, CorrelationOfPairedValues) {
    EXPECT_NEAR(Stats::Correlation({1, 2, 3, 4}, {2, 4, 6, 8}), 1, 1e-12);
    EXPECT_NEAR(Stats::Correlation({1, 2, 3, 4}, {8, 6, 4, 2}), -1, 1e-12);
    // Σ(a−2.5)(b−2.5) = 3, Σ(a−2.5)² = Σ(b−2.5)² = 5: 0.6
    EXPECT_NEAR(Stats::Correlation({1, 2, 3, 4}, {2, 1, 4, 3}), 0.6, 1e-12);
    // A constant side has zero variance, and dividing by it would give NaN; the result is fixed at
    // 0 instead.
    EXPECT_EQ(Stats::Correlation({1, 2, 3}, {5, 5, 5}), 0) << "a side that does not vary";
}

// T975 is the factor of a two-sided 95% interval: 2.5% of the distribution lies above it. It falls
// towards 1.96 as the degrees of freedom grow.
TEST(Stats, StudentsTQuantileMatchesTheTables) {
    struct Case {
        int df;
        double want;
    } cases[] = {{1, 12.7062}, {4, 2.7764},   {30, 2.0423},  {31, 2.0395},
                 {39, 2.0227}, {100, 1.9840}, {1000, 1.9623}};
    for (auto& c : cases)
        EXPECT_NEAR(Stats::T975(c.df), c.want, 2e-4) << "df " << c.df;
}

TEST(Stats, MeanIntervalIsTheTIntervalOverTheValues) {
    // mean 3, s = sqrt(2.5), se = s / sqrt(5), t(4) = 2.7764: half-width 1.9632
    const auto i = Stats::MeanInterval({1, 2, 3, 4, 5});
    EXPECT_EQ(i.n, 5u);
    EXPECT_DOUBLE_EQ(i.estimate, 3);
    EXPECT_NEAR(i.low, 3 - 1.9632, 1e-3);
    EXPECT_NEAR(i.high, 3 + 1.9632, 1e-3);
    // One value leaves no degrees of freedom to estimate a spread, so the interval closes on the
    // value itself.
    const auto one = Stats::MeanInterval({7});
    EXPECT_EQ(one.low, 7);
    EXPECT_EQ(one.high, 7);
}

TEST(Stats, MedianBootstrapIntervalHoldsTheMedianAndRepeats) {
    std::vector<double> v;
    for (int i = 0; i < 40; ++i)
        v.push_back((i * 37) % 41); // 40 distinct values from 0 to 40
    // Two calls on the same values must agree, so the resampling may not carry random state from
    // one call to the next.
    const auto a = Stats::MedianInterval(v), b = Stats::MedianInterval(v);
    EXPECT_EQ(a.estimate, Stats::Percentile(v, 0.5));
    EXPECT_LE(a.low, a.estimate);
    EXPECT_GE(a.high, a.estimate);
    EXPECT_LT(a.low, a.high) << "spread values give an interval of some width";
    EXPECT_GT(a.low, 5) << "far narrower than the values' range";
    EXPECT_LT(a.high, 35);
    EXPECT_EQ(a.low, b.low) << "the same values give the same interval";
    EXPECT_EQ(a.high, b.high);
    // Every resample of equal values has the same median, so the interval has no width.
    const auto same = Stats::MedianInterval(std::vector<double>(12, 2.5));
    EXPECT_EQ(same.low, 2.5);
    EXPECT_EQ(same.high, 2.5);
}
