// The browser build's floating-point parse: its libc++ has no floating-point
// std::from_chars, so the C library parses, held to from_chars' general form (no blanks,
// no '+', no hexadecimal, the whole text, nothing out of range).
#include "engine/base/ParseNumber.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace quokka::engine::detail {
namespace {
bool GeneralForm(std::string_view text) {
    std::string_view digits = text.substr(text[0] == '-' ? 1 : 0);
    if (digits.empty()) return false;
    const char c = digits[0];
    if (!(c >= '0' && c <= '9') && c != '.' && c != 'i' && c != 'I' && c != 'n' && c != 'N') return false;
    return !(digits.size() > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'));
}

template <class T> bool Parse(std::string_view text, T& out, T (*parse)(const char*, char**)) {
    if (text.empty() || !GeneralForm(text)) return false;
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    const T value = parse(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return false;
    // Out of range: an overflow, or an underflow to zero (a subnormal result is a value).
    if (errno == ERANGE && (std::isinf(value) || value == 0)) return false;
    out = value;
    return true;
}
} // namespace

bool ParseFloating(std::string_view text, float& out) {
    return Parse<float>(text, out, std::strtof);
}

bool ParseFloating(std::string_view text, double& out) {
    return Parse<double>(text, out, std::strtod);
}

} // namespace quokka::engine::detail
