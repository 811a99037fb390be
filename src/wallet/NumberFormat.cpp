#include "wallet/NumberFormat.h"

#include <cmath>
#include <fmt/format.h>

namespace quokka::wallet {

namespace {
// shortest: the shortest text that reads back as the value. Correctly rounded
// binary output would send an exact half to the even neighbour (12.125 to 12.12);
// players read the decimal digits, so a text ending in a half rounds away from zero.
std::string Fixed2From(double value, const std::string& shortest) {
    size_t dot = shortest.find('.');
    bool halfCent = shortest.find_first_of("eE") == std::string::npos && dot != std::string::npos &&
                    shortest.size() - dot == 4 && shortest.back() == '5';
    std::string s;
    if (halfCent) {
        s = shortest.substr(0, shortest.size() - 1);
        size_t i = s.size();
        bool carry = true;
        while (carry && i > 0) {
            char& c = s[--i];
            if (c == '.') continue;
            if (c < '0' || c > '9') {
                ++i;
                break;
            }
            carry = c == '9';
            c = carry ? '0' : static_cast<char>(c + 1);
        }
        if (carry) s.insert(i, "1");
    } else {
        s = fmt::format("{:.2f}", value);
    }
    // No "-0.00" for a tiny negative value.
    if (s == "-0.00") s = "0.00";
    return s;
}
} // namespace

std::string NumberFormat::Fixed2(double value) {
    return Fixed2From(value, fmt::format("{}", value));
}

std::string NumberFormat::Fixed2(float value) {
    return Fixed2From(static_cast<double>(value), fmt::format("{}", value));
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
