#pragma once
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

namespace quokka::sim {

// The figures behind the report's charts and comparisons, kept apart so that they are
// checked against values worked by hand.
class Stats {
public:
    // The q-th quantile (0 to 1) interpolated between the order statistics at positions
    // q·(n−1), as spreadsheets do; 0 for no values.
    static double Percentile(std::vector<double> v, double q);
    static double Mean(const std::vector<double>& v);
    // The sample standard deviation (n − 1); 0 below two values.
    static double StdDev(const std::vector<double>& v);
    // Pearson's correlation of paired values; 0 when either side does not vary.
    static double Correlation(const std::vector<double>& a, const std::vector<double>& b);
    // The 97.5th percentile of Student's t with `df` degrees of freedom: a 95% interval's
    // half-width is this times the standard error.
    static double T975(int df);

    struct Interval {
        double estimate = 0, low = 0, high = 0;
        size_t n = 0;
    };
    // The mean with its 95% t-interval, the values taken as independent.
    static Interval MeanInterval(const std::vector<double>& v);
    // The median with a 95% percentile-bootstrap interval (resampling the values with
    // replacement); the same values and seed give the same interval.
    static Interval MedianInterval(const std::vector<double>& v, int resamples = 2000, uint64_t seed = 1);

    // p10, p50, p90 and the mean of each day's values; a day without values is a gap (null).
    static nlohmann::json Bands(const std::vector<std::vector<double>>& byDay);
};

} // namespace quokka::sim
