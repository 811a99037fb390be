#include "gamesdk/GameSdkConfig.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/base/Application.h"
#include "engine/base/Resources.h"
#include "foundation/Log.h"

namespace quokka::gamesdk {

using nlohmann::ordered_json;

namespace {
void Overlay(ordered_json& config, const ordered_json& settings) {
    for (auto it = settings.begin(); it != settings.end(); ++it)
        config[it.key()] = it.value();
}

std::string EnvName(const std::string& key) {
    std::string name = "QUOKKA_GAMESDK_";
    for (char c : key)
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}
} // namespace

std::string GameSdkConfig::SettingsFilePath() {
    if (const char* p = std::getenv("QUOKKA_GAMESDK_SETTINGS"); p && *p) return p;
    return (std::filesystem::path(engine::Application::PersistentDataPath()) / "gamesdk_settings.json")
        .string();
}

bool GameSdkConfig::IsSecret(const std::string& key) {
    return key == "token" || key == "key" || key == "appsflyerDevKey" || key == "abtestAccessKey" ||
           key == "abtestDesKey";
}

ordered_json GameSdkConfig::Load() {
    auto text = engine::Resources::LoadText("config");
    if (!text) throw engine::ResourceError("Cannot load GameSDK/Resources/config.json");
    ordered_json config = ordered_json::parse(*text, nullptr, false);
    if (!config.is_object())
        throw engine::ResourceError("GameSDK/Resources/config.json is not a JSON object");

    std::string path = SettingsFilePath();
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        std::ifstream in(path);
        std::stringstream ss;
        ss << in.rdbuf();
        ordered_json settings = ordered_json::parse(ss.str(), nullptr, false);
        if (settings.is_object())
            Overlay(config, settings);
        else
            foundation::Log::W("GameSdkConfig: settings file is not a JSON object, ignored: " + path);
    }

    for (auto it = config.begin(); it != config.end(); ++it) {
        const char* env = std::getenv(EnvName(it.key()).c_str());
        if (!env) continue;
        if (it.value().is_string()) {
            it.value() = std::string(env);
            continue;
        }
        ordered_json v = ordered_json::parse(env, nullptr, false);
        bool sameKind = v.type() == it.value().type() || (v.is_number() && it.value().is_number());
        if (v.is_discarded() || !sameKind)
            foundation::Log::W("GameSdkConfig: " + EnvName(it.key()) +
                               " does not hold a value of the right kind, ignored");
        else
            it.value() = v;
    }
    return config;
}

} // namespace quokka::gamesdk
