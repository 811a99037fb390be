#pragma once
#include <cstdint>
#include <string>

namespace quokka::wallet {

// The number patterns of the money screens, with "." as the decimal and "," as
// the thousands separator in every language.
class NumberFormat {
public:
    // "#0.00" and "F2": at least one integer digit and exactly two decimals.
    static std::string Fixed2(double value);
    // "N0": a whole number with thousands separators.
    static std::string Grouped(int64_t value);
};

} // namespace quokka::wallet
