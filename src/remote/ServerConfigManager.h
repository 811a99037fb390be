#pragma once
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace quokka::remote {

// Named configuration documents from the configuration server, each cached on the
// device ("ServerConfigs"/name, with its save time in the preference store) so it is
// fetched at most about once a day and the last good copy serves when the server fails.
//
//     ServerConfigManager::Instance().FetchConfig("shop_offers",
//         [](const std::string& name, const std::optional<std::string>& text, const nlohmann::json* value) {
//             if (value) ApplyOffers(*value);
//         });
//
// The server and the product id are settings (SetServer, or QUOKKA_CONFIG_SERVER and
// QUOKKA_CONFIG_PRODUCT_ID in the environment). A document name is escaped in the query
// and must be a plain file name: one with a path separator, "." or ".." is refused.
class ServerConfigManager {
public:
    // value: the answer's "value" member, or nullptr when there is none.
    using OnFetched = std::function<void(
        const std::string& configName, const std::optional<std::string>& text, const nlohmann::json* value)>;

    static inline bool Dbg = false;
    static inline int sTimeoutSeconds = 15;
    static constexpr const char* kSaveTimePrefix = "server_config_save_time_";

    static ServerConfigManager& Instance();
    static std::string sSaveDirectory();
    // "http://host:port" of the configuration server and the product's id there.
    static void SetServer(std::string host, std::string productId);
    static const std::string& ServerHost();
    static const std::string& ProductId();

    void Init() {}
    // Reports the document: a fresh copy at once, else after a fetch (the copy when it fails).
    void FetchConfig(const std::string& configName, OnFetched onFetched, bool forceExpired = false);
    // Reports the cached copy at once, or nothing and nothing.
    void FetchCachedConfig(const std::string& configName, const OnFetched& onFetched);
    // The "value" member of the text; nothing for an empty or unreadable text.
    static std::optional<nlohmann::json> ParseText(const std::optional<std::string>& text);
    // The request for a document.
    std::string BuildUrl(const std::string& configName) const;
    // A name that stays inside the cache directory.
    static bool IsSafeName(const std::string& configName);

    const std::string mLanguage = "en";
    const std::string mCountry = "US";
    const std::string mChannel = "200";
    const std::string mCVersionNumer = "1";

private:
    ServerConfigManager() = default;
};

} // namespace quokka::remote
