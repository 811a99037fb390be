#include "wallet/NumberFormat.h"

#include <cmath>
#include <fmt/format.h>

namespace quokka::wallet {

std::string NumberFormat::Fixed2(double value) {
    std::string s = fmt::format("{:.2f}", value);
    // No "-0.00" for a tiny negative value.
    if (s == "-0.00") s = "0.00";
    return s;
}

std::string NumberFormat::Grouped(int64_t value) {
    std::string digits =
        std::to_string(value < 0 ? -static_cast<uint64_t>(value) : static_cast<uint64_t>(value));
    std::string out;
    int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[static_cast<size_t>(i)];
    }
    return value < 0 ? "-" + out : out;
}

} // namespace quokka::wallet
