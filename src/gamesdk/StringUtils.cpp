/*
 * Stateless text helpers for placeholders, comparison, joined pairs, JSON, e-mail syntax and
 * amounts. Both ToJson overloads write through Dump and so share its handling of damaged text.
 * FormatMoney and FormatToken first round to a whole number and then share Grouped for the
 * thousands commas.
 */
#include "gamesdk/StringUtils.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <regex>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/base/ParseNumber.h"

namespace quokka::gamesdk {

namespace {
// Builds the text from the last digit forward, with a comma after each full group of three:
// 1234567 gives "1,234,567". The sign is added last, so -123 does not become "-,123".
std::string Grouped(long long whole) {
    std::string digits = std::to_string(whole < 0 ? -whole : whole);
    std::string out;
    int n = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it, ++n) {
        if (n > 0 && n % 3 == 0) out.insert(out.begin(), ',');
        out.insert(out.begin(), *it);
    }
    return whole < 0 ? "-" + out : out;
}
} // namespace

std::string StringUtils::ReplaceByDict(std::string s, const std::vector<std::string>& pairs) {
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        std::string pattern = "{" + pairs[i] + "}";
        const std::string& value = pairs[i + 1];
        // The search resumes behind the inserted value, so a value that contains its own "{name}"
        // cannot loop forever. A later pair still replaces names inside it.
        for (size_t pos = s.find(pattern); pos != std::string::npos;
             pos = s.find(pattern, pos + value.size()))
            s.replace(pos, pattern.size(), value);
    }
    return s;
}

bool StringUtils::EqualIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts matter: std::tolower is undefined for negative char values.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string StringUtils::Combine(bool quotation, std::string_view separator, std::string_view connector,
                                 const std::vector<std::string>& pairs) {
    std::string out;
    auto quoted = [&](const std::string& s) { return quotation ? "\"" + s + "\"" : s; };
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        if (i > 0) out += connector;
        out += quoted(pairs[i]);
        out += separator;
        out += quoted(pairs[i + 1]);
    }
    return out;
}

std::string StringUtils::ToJson(const std::string& key, const std::string& value) {
    nlohmann::ordered_json j;
    j[key] = value;
    return Dump(j);
}

std::string StringUtils::ToJson(const std::string& key, int64_t value) {
    nlohmann::ordered_json j;
    j[key] = value;
    return Dump(j);
}

std::string StringUtils::Dump(const nlohmann::ordered_json& json, int indent) {
    // The default error handler would throw on invalid UTF-8. The false leaves non-ASCII letters
    // unescaped.
    return json.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

bool StringUtils::IsEmail(std::string_view s) {
    static const std::regex re(R"(^[A-Za-z0-9._%+\-]+@[A-Za-z0-9.\-]+\.[A-Za-z]{2,}$)");
    return std::regex_match(s.begin(), s.end(), re);
}

std::string StringUtils::FormatMoney(double amount) {
    // Round half away from zero to cents, as the custom numeric format does, judged by the
    // decimal digits the amount reads as: 2.675 is 2.68, though its binary neighbour is below.
    long long cents =
        std::llround(engine::ParseNumber<double>(fmt::format("{:.15g}", amount * 100)).value_or(0));
    long long whole = cents / 100;
    long long frac = std::llabs(cents % 100);
    std::string out = Grouped(whole);
    // For -0.5 the whole part is 0 and has lost its sign, so it is put back here to give "-0.50".
    if (cents < 0 && whole == 0) out = "-" + out;
    if (frac == 0) return out;
    return out + "." + (frac < 10 ? "0" : "") + std::to_string(frac);
}

std::string StringUtils::FormatToken(double amount) {
    return Grouped(std::llround(amount));
}

} // namespace quokka::gamesdk
