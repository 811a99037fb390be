#pragma once
#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace quokka::engine {

// How much a caller takes around the number.
enum class NumberText {
    // The number alone: "12", "-3", "ff" (base 16), "2.5".
    Exact,
    // As the C library's parsers take a field: blanks (spaces, tabs, line ends) before and
    // after, and a '+' before the digits: " +12\n". For text that older writers or other
    // programs padded.
    Padded,
};

namespace detail {
// The one floating-point parse: some standard libraries still lack floating-point
// std::from_chars (libc++ 13, which a WebAssembly build uses), so the fallback goes here.
bool ParseFloating(std::string_view text, float& out);
bool ParseFloating(std::string_view text, double& out);
} // namespace detail

// The number that the whole text is, or nothing: empty text, any other character, or a value
// out of T's range (a float's too, an overflow or an underflow to zero) gives nothing.
// Integers: an optional '-' (signed T only), then digits of the base (2 to 36, letters in
// either case); no "0x" prefix. Floating point (base unused): from_chars' general form,
// "1.5", "-2e3", ".5", "5.", "inf", "nan"; no hexadecimal.
template <class T>
std::optional<T> ParseNumber(std::string_view text, int base = 10, NumberText form = NumberText::Exact) {
    static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);
    if (form == NumberText::Padded) {
        constexpr std::string_view kBlanks = " \t\n\v\f\r";
        size_t first = text.find_first_not_of(kBlanks);
        if (first == std::string_view::npos) return std::nullopt;
        text = text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
        if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    T value{};
    if constexpr (std::is_floating_point_v<T>) {
        (void)base;
        if (!detail::ParseFloating(text, value)) return std::nullopt;
    } else {
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
        if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    }
    return value;
}

} // namespace quokka::engine
