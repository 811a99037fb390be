/*
 * Fetches named JSON documents over HTTP and keeps the last usable answer for each on disk.
 * FetchConfig serves a copy that is still fresh without touching the network; otherwise it builds
 * the request, hands it to TextDownloader and finishes in the completion callback, which either
 * stores the answer or falls back to the copy. FetchCachedConfig takes only the disk half of that
 * path. A document's text and its save time live apart, in the cache directory and in PlayerPrefs,
 * and are written in that order.
 */
#include "remote/ServerConfigManager.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "engine/base/Application.h"
#include "engine/base/AtomicFile.h"
#include "engine/base/Clock.h"
#include "engine/base/DataFile.h"
#include "engine/base/JsonReader.h"
#include "engine/store/PlayerPrefs.h"
#include "foundation/Log.h"
#include "gamesdk/Cipher.h"
#include "gamesdk/StringUtils.h"
#include "remote/DateTimeManager.h"
#include "remote/TextDownloader.h"

namespace quokka::remote {

namespace fs = std::filesystem;
using foundation::Log;
using nlohmann::json;

namespace {

struct ServerSettings {
    std::string host;
    std::string productId;
    ServerSettings() {
        // getenv returns null for an unset variable, which a std::string cannot be assigned from;
        // the field then stays empty.
        if (const char* h = std::getenv("QUOKKA_CONFIG_SERVER")) host = h;
        if (const char* p = std::getenv("QUOKKA_CONFIG_PRODUCT_ID")) productId = p;
    }
};
ServerSettings& Settings() {
    // Built on first use, so the environment is read before SetServer assigns, and SetServer's
    // values win.
    static ServerSettings s;
    return s;
}

std::string EscapeQuery(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because isalnum is undefined for most negative values and a negative c >> 4 would
    // index outside hex. A space, 0x20, becomes %20.
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A cached copy, read by the data directory's rules (no link followed, bounded as an answer).
std::optional<std::string> ReadFile(const std::string& path) {
    engine::DataFile::Text file =
        engine::DataFile::Read(path, engine::JsonReader::Limit(engine::JsonKind::Answer));
    if (file.state == engine::FileState::Regular) return std::move(file.text);
    if (!file.error.empty()) engine::DataFile::Tell(file.error);
    return std::nullopt;
}

bool HaveCopy(const std::string& path) {
    return engine::DataFile::Check(path) == engine::FileState::Regular;
}

} // namespace

ServerConfigManager& ServerConfigManager::Instance() {
    static ServerConfigManager instance;
    return instance;
}

std::string ServerConfigManager::sSaveDirectory() {
    return (fs::path(engine::Application::PersistentDataPath()) / "ServerConfigs").string();
}

void ServerConfigManager::SetServer(std::string host, std::string productId) {
    Settings().host = std::move(host);
    Settings().productId = std::move(productId);
}
const std::string& ServerConfigManager::ServerHost() {
    return Settings().host;
}
const std::string& ServerConfigManager::ProductId() {
    return Settings().productId;
}

bool ServerConfigManager::IsSafeName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return true;
}

std::optional<json> ServerConfigManager::ParseText(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    json doc = engine::JsonReader::Value<json>(*text, engine::JsonKind::Answer);
    // The order of the tests matters: operator[] on a non-const json throws for an array or a
    // string and would insert a missing key, so the type and the key are checked first. A null
    // value counts as no value.
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("value") || doc["value"].is_null())
        return std::nullopt;
    return std::move(doc["value"]);
}

std::string ServerConfigManager::BuildUrl(const std::string& configName) const {
    using gamesdk::StringUtils;
    std::string client = "{" +
                         StringUtils::Combine(true, ":", ", ",
                                              {"lang", mLanguage, "country", mCountry, "channel", mChannel,
                                               "cversion_number", mCVersionNumer}) +
                         "}";
    return ServerHost() + "/api/v1/configurations?" +
           StringUtils::Combine(false, "=", "&",
                                {"product_id", ProductId(), "config_name", EscapeQuery(configName), "client",
                                 gamesdk::Cipher::ToBase64String(client, false)});
}

void ServerConfigManager::FetchConfig(const std::string& configName, OnFetched onFetched, bool forceExpired) {
    if (configName.empty()) throw std::invalid_argument("config name is null.");
    // An empty name throws, while an unsafe one is reported through the callback like a failed
    // fetch, before a path or a preference key is built from it.
    if (!IsSafeName(configName)) {
        Log::E("ServerConfigManager: refused the config name \"" + configName + "\"");
        if (onFetched) onFetched(configName, std::nullopt, nullptr);
        return;
    }
    std::string key = kSaveTimePrefix + configName;
    engine::DateTime now = engine::Clock::LocalNow();
    engine::DateTime saved = DateTimeManager::FromTickString(engine::PlayerPrefs::GetString(key, ""), false);
    bool expired = DateTimeManager::IsExpired(saved, now, 1);
    std::string savePath = (fs::path(sSaveDirectory()) / configName).string();
    bool haveCopy = HaveCopy(savePath);

    // A fresh copy ends the call here even if its text does not parse; the callback then gets the
    // text with a null value.
    if (haveCopy && !expired && !forceExpired) {
        if (onFetched) {
            auto copy = ReadFile(savePath);
            auto value = ParseText(copy);
            onFetched(configName, copy, value ? &*value : nullptr);
        }
        return;
    }
    std::string url = BuildUrl(configName);
    if (Dbg) Log::printc("FetchConfig: configName=" + configName + " url=" + url);
    // The callback captures copies and no this, since the download may finish after this call has
    // returned. The captured now is the time of the request, so a stored copy ages from the
    // request and not from the answer.
    TextDownloader::DownloadText(
        url,
        [configName, url, key, now, savePath, forceExpired,
         onFetched](const std::optional<std::string>& answer) {
            if (Dbg)
                Log::printc("OnConfigFetched: configName=" + configName + " url=" + url + "\n" +
                            answer.value_or(""));
            std::optional<std::string> text = answer;
            std::optional<json> value = ParseText(text);
            // Only an answer with a usable value replaces the copy, so an error page with no such
            // value cannot overwrite good data.
            if (value) {
                std::string why;
                // The save time is set last and only when both steps succeed; set earlier, a
                // failed write would make the old copy look fresh.
                if (engine::DataFile::EnsureDirectory(sSaveDirectory(), &why) &&
                    engine::WriteFileAtomic(savePath, *text, &why))
                    engine::PlayerPrefs::SetString(key, std::to_string(now.Ticks()));
                else
                    Log::E("ServerConfigManager: cannot write " + savePath + "; the copy is not updated (" +
                           why + ")");
            } else {
                if (!answer) Log::W("ServerConfigManager: fetching " + configName + " failed");
                // A forced fetch does not fall back: its caller gets whatever the server gave,
                // with a null value, instead of older data.
                if (!forceExpired && HaveCopy(savePath)) {
                    text = ReadFile(savePath);
                    value = ParseText(text);
                }
            }
            // The pointer refers to a local, so the callback must copy what it wants to keep.
            if (onFetched) onFetched(configName, text, value ? &*value : nullptr);
        },
        sTimeoutSeconds);
}

void ServerConfigManager::FetchCachedConfig(const std::string& configName, const OnFetched& onFetched) {
    if (!onFetched) return;
    if (!IsSafeName(configName)) {
        onFetched(configName, std::nullopt, nullptr);
        return;
    }
    auto text = ReadFile((fs::path(sSaveDirectory()) / configName).string());
    auto value = ParseText(text);
    onFetched(configName, text, value ? &*value : nullptr);
}

} // namespace quokka::remote
