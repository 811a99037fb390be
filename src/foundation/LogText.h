#pragma once
#include <fmt/format.h>

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace quokka::foundation {

// The text of one log argument: strings as they are, bools as "True"/"False",
// numbers in their shortest form, anything else through fmt.
template <class T> void AppendText(std::string& out, const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        out += value ? "True" : "False";
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        out += std::string_view(value);
    } else if constexpr (std::is_same_v<T, char>) {
        out += value;
    } else {
        fmt::format_to(std::back_inserter(out), "{}", value);
    }
}

inline void AppendJoined(std::string&) {}
template <class First, class... Rest>
void AppendJoined(std::string& out, const First& first, const Rest&... rest) {
    AppendText(out, first);
    ((out += ' ', AppendText(out, rest)), ...);
}

} // namespace quokka::foundation
