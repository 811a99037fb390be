/*
 * Parses floating-point text through one template for both types, accepting it only if from_chars
 * reports no error and stops at the very end, so "1.5x" is refused.
 */
#include "engine/base/ParseNumber.h"

namespace quokka::engine::detail {
namespace {
template <class T> bool FromChars(std::string_view text, T& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, std::chars_format::general);
    return ec == std::errc() && end == text.data() + text.size();
}
} // namespace

bool ParseFloating(std::string_view text, float& out) {
    return FromChars(text, out);
}

bool ParseFloating(std::string_view text, double& out) {
    return FromChars(text, out);
}

} // namespace quokka::engine::detail
