#pragma once
#include <cstdint>
#include <string>

namespace quokka::wallet {

// The number patterns of the money screens, with "." as the decimal and "," as
// the thousands separator in every language.
class NumberFormat {
public:
    // "#0.00" and "F2": at least one integer digit and exactly two decimals. A value
    // that reads as a half cent rounds away from zero (12.125 shows 12.13), whatever
    // its binary neighbour is; the float form judges that by the float's own digits.
    static std::string Fixed2(double value);
    static std::string Fixed2(float value);
    // "N0": a whole number with thousands separators.
    static std::string Grouped(int64_t value);
};

} // namespace quokka::wallet
