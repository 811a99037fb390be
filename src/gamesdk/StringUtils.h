#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quokka::gamesdk {

class StringUtils {
public:
    // pairs is name, value, name, value…; each "{name}" is replaced, pair by pair in order.
    static std::string ReplaceByDict(std::string s, const std::vector<std::string>& pairs);
    static bool EqualIgnoreCase(std::string_view a, std::string_view b);
    // name separator value, joined by connector; names and values quoted when asked.
    static std::string Combine(bool quotation, std::string_view separator, std::string_view connector,
                               const std::vector<std::string>& pairs);
    // {"key":"value"} or {"key":123}, without blanks.
    static std::string ToJson(const std::string& key, const std::string& value);
    static std::string ToJson(const std::string& key, int64_t value);
    static bool IsEmail(std::string_view s);
    // The JSON writer's text, compact unless an indent is given. Text that is not UTF-8
    // (a damaged stored value, a foreign file) is written with each bad byte as U+FFFD,
    // so no record is refused for it.
    static std::string Dump(const nlohmann::ordered_json& json, int indent = -1);
    // "1,234.50"; a whole amount drops ".00".
    static std::string FormatMoney(double amount);
    // "1,235".
    static std::string FormatToken(double amount);
};

} // namespace quokka::gamesdk
