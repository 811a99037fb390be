/*
 * Computes the summary figures and intervals of a study from plain vectors of values, keeping no
 * state between calls. Percentile and Mean are the base: the intervals and the daily bands are
 * built on them. Too few values give 0 or an interval of no width instead of an error, so callers
 * should look at n; Bands marks an empty day with null.
 */
#include "sim/Stats.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "sim/Profile.h"

namespace quokka::sim {

// Takes a copy because it sorts. The values must not hold NaN, which breaks the ordering std::sort
// relies on.
double Stats::Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // For 10, 20, 30, 40 and q = 0.9, pos is 2.7, so the result lies 0.7 of the way from 30 to 40:
    // 37.
    const double pos = std::clamp(q, 0.0, 1.0) * static_cast<double>(v.size() - 1);
    const size_t lo = static_cast<size_t>(std::floor(pos));
    // At q = 1 lo is already the last index, and the cap keeps hi inside the vector.
    const size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (pos - static_cast<double>(lo));
}

double Stats::Mean(const std::vector<double>& v) {
    if (v.empty()) return 0;
    double s = 0;
    for (double x : v)
        s += x;
    return s / static_cast<double>(v.size());
}

double Stats::StdDev(const std::vector<double>& v) {
    if (v.size() < 2) return 0;
    const double m = Mean(v);
    double s = 0;
    for (double x : v)
        s += (x - m) * (x - m);
    // For 2, 4, 6 the squares sum to 8; divided by 2 that is 4, and the result is 2.
    return std::sqrt(s / static_cast<double>(v.size() - 1));
}

double Stats::Correlation(const std::vector<double>& a, const std::vector<double>& b) {
    const size_t n = std::min(a.size(), b.size());
    if (n < 2) return 0;
    const double ma = Mean(a), mb = Mean(b);
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < n; ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    // The sums need no division by n, as it would cancel out. The test avoids dividing by zero.
    return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0;
}

double Stats::T975(int df) {
    static constexpr std::array<double, 30> kTable{
        12.7062, 4.3027, 3.1824, 2.7764, 2.5706, 2.4469, 2.3646, 2.3060, 2.2622, 2.2281,
        2.2010,  2.1788, 2.1604, 2.1448, 2.1314, 2.1199, 2.1098, 2.1009, 2.0930, 2.0860,
        2.0796,  2.0739, 2.0687, 2.0639, 2.0595, 2.0555, 2.0518, 2.0484, 2.0452, 2.0423};
    if (df < 1) return 0;
    // Entry 0 belongs to one degree of freedom, hence df - 1.
    if (df <= 30) return kTable[static_cast<size_t>(df - 1)];
    // Cornish-Fisher expansion about the normal quantile: within 1e-4 from 30 degrees on.
    const double z = 1.959963984540054, n = df;
    const double z3 = z * z * z, z5 = z3 * z * z, z7 = z5 * z * z;
    // For df = 100 the terms are about 1.9600 + 0.0237 + 0.0003, giving 1.9840.
    return z + (z3 + z) / (4 * n) + (5 * z5 + 16 * z3 + 3 * z) / (96 * n * n) +
           (3 * z7 + 19 * z5 + 17 * z3 - 15 * z) / (384 * n * n * n);
}

Stats::Interval Stats::MeanInterval(const std::vector<double>& v) {
    Interval r;
    r.n = v.size();
    r.estimate = Mean(v);
    // For 2, 4, 6 this is 4.3027 · 2 / √3, about 4.97 either side of 4. A single value has no
    // spread to estimate and gets 0.
    const double half = v.size() > 1 ? T975(static_cast<int>(v.size()) - 1) * StdDev(v) /
                                           std::sqrt(static_cast<double>(v.size()))
                                     : 0;
    r.low = r.estimate - half;
    r.high = r.estimate + half;
    return r;
}

Stats::Interval Stats::MedianInterval(const std::vector<double>& v, int resamples, uint64_t seed) {
    Interval r;
    r.n = v.size();
    r.estimate = Percentile(v, 0.5);
    // The interval returned when there is too little to resample.
    r.low = r.high = r.estimate;
    if (v.size() < 2 || resamples < 2) return r;
    SplitMix rng(seed);
    std::vector<double> medians, draw(v.size());
    medians.reserve(static_cast<size_t>(resamples));
    for (int b = 0; b < resamples; ++b) {
        for (double& x : draw)
            x = v[static_cast<size_t>(rng.Int(0, static_cast<int>(v.size()) - 1))];
        medians.push_back(Percentile(draw, 0.5));
    }
    // With 2000 medians the bounds fall at positions 49.975 and 1949.025 of the sorted list.
    r.low = Percentile(medians, 0.025);
    r.high = Percentile(medians, 0.975);
    return r;
}

nlohmann::json Stats::Bands(const std::vector<std::vector<double>>& byDay) {
    using nlohmann::json;
    json p10 = json::array(), p50 = json::array(), p90 = json::array(), mean = json::array();
    for (auto& v : byDay) {
        if (v.empty()) {
            // All four arrays get the null, so an index means the same day in each; Percentile and
            // Mean would give a 0 that looks like a real value.
            for (json* a : {&p10, &p50, &p90, &mean})
                a->push_back(nullptr);
            continue;
        }
        p10.push_back(Percentile(v, 0.1));
        p50.push_back(Percentile(v, 0.5));
        p90.push_back(Percentile(v, 0.9));
        mean.push_back(Mean(v));
    }
    return {{"p10", p10}, {"p50", p50}, {"p90", p90}, {"mean", mean}};
}

} // namespace quokka::sim
