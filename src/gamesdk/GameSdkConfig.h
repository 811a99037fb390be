#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace quokka::gamesdk {

// The client's configuration: the packaged "config" resource, then the members of a
// deployment's settings file, then QUOKKA_GAMESDK_<KEY> environment variables
// (key in upper case: QUOKKA_GAMESDK_TOKEN, QUOKKA_GAMESDK_ABTESTACCESSKEY…).
// The settings file is $QUOKKA_GAMESDK_SETTINGS, else "gamesdk_settings.json" in the
// persistent data directory when it exists. Secrets are never logged.
class GameSdkConfig {
public:
    // Throws std::runtime_error "Cannot load GameSDK/Resources/config.json" when the resource is missing.
    static nlohmann::ordered_json Load();
    // The keys whose values are secrets.
    static bool IsSecret(const std::string& key);
    static std::string SettingsFilePath();
};

} // namespace quokka::gamesdk
