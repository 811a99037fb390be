/*
 * Builds the configuration in layers, where a later layer wins: packaged resource, settings file,
 * environment. A value must match the kind already present, otherwise it is logged by key and
 * skipped. Only a missing or malformed packaged resource stops the load with an exception.
 */
#include "gamesdk/GameSdkConfig.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "engine/base/Application.h"
#include "engine/base/JsonReader.h"
#include "engine/base/Resources.h"
#include "foundation/Log.h"

namespace quokka::gamesdk {

using nlohmann::ordered_json;

namespace {
bool SameKind(const ordered_json& a, const ordered_json& b) {
    // nlohmann gives signed, unsigned and floating numbers separate types, so 5 and 2.5 would
    // differ by type() alone.
    return a.type() == b.type() || (a.is_number() && b.is_number());
}

// The settings' values replace the packaged ones of the same kind; a value of another kind is
// named and left out, as a malformed environment value is. Moved, not copied.
void Overlay(ordered_json& config, ordered_json& settings, const std::string& path) {
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        auto known = config.find(it.key());
        // A key that is new, or null in the packaged file, has no kind to keep and takes any
        // value.
        if (known != config.end() && !known->is_null() && !SameKind(*known, it.value())) {
            foundation::Log::W("GameSdkConfig: " + path + ": field \"" + it.key() +
                               "\" does not hold a value of the right kind, ignored");
            continue;
        }
        // Leaves the settings value moved-from, so settings must not be read after this.
        config[it.key()] = std::move(it.value());
    }
}

std::string EnvName(const std::string& key) {
    // The key "abtestSid" becomes QUOKKA_GAMESDK_ABTESTSID. Keys that differ only in case would
    // share one variable.
    std::string name = "QUOKKA_GAMESDK_";
    for (char c : key)
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}
} // namespace

std::string GameSdkConfig::SettingsFilePath() {
    // A variable that is set but empty counts as unset.
    if (const char* p = std::getenv("QUOKKA_GAMESDK_SETTINGS"); p && *p) return p;
    return (std::filesystem::path(engine::Application::PersistentDataPath()) / "gamesdk_settings.json")
        .string();
}

bool GameSdkConfig::IsSecret(const std::string& key) {
    // Names match exactly, case included; a new secret key has to be added here to be recognised.
    return key == "token" || key == "key" || key == "appsflyerDevKey" || key == "abtestAccessKey" ||
           key == "abtestDesKey";
}

ordered_json GameSdkConfig::Load() {
    auto text = engine::Resources::LoadText("config");
    if (!text) throw engine::ResourceError("Cannot load GameSDK/Resources/config.json");
    std::string why;
    ordered_json config = engine::JsonReader::Value<ordered_json>(*text, engine::JsonKind::Config, &why);
    if (!config.is_object())
        throw engine::ResourceError("GameSDK/Resources/config.json is not a JSON object" +
                                    (why.empty() ? std::string() : ": " + why));

    // The file in the data directory is held to its rules; one named in the environment may be a link.
    const char* named = std::getenv("QUOKKA_GAMESDK_SETTINGS");
    std::string path = SettingsFilePath();
    ordered_json settings;
    bool missing = false;
    if (engine::JsonReader::ReadFile(path, engine::JsonKind::Settings, settings, why,
                                     named && *named ? engine::Links::Follow : engine::Links::Refuse,
                                     &missing)) {
        if (settings.is_object())
            Overlay(config, settings, path);
        else
            foundation::Log::W("GameSdkConfig: settings file is not a JSON object, ignored: " + path);
    } else if (!missing) {
        // A missing file is normal and passes silently; any other read failure is logged and the
        // packaged values stay.
        foundation::Log::W("GameSdkConfig: settings file ignored: " + why);
    }

    // Walks the keys gathered so far, so a variable can override a key from either earlier layer
    // but cannot add one.
    for (auto it = config.begin(); it != config.end(); ++it) {
        const char* env = std::getenv(EnvName(it.key()).c_str());
        if (!env) continue;
        if (it.value().is_string()) {
            // Text is taken as it stands, without JSON quotes: 123 for a string key gives "123",
            // and an empty variable gives an empty string.
            it.value() = std::string(env);
            continue;
        }
        // Other kinds are parsed as JSON: for a number key, 30 is accepted, while "30" in quotes
        // or a word is refused.
        ordered_json v = engine::JsonReader::Value<ordered_json>(env, engine::JsonKind::Settings);
        if (v.is_discarded() || !SameKind(v, it.value()))
            foundation::Log::W("GameSdkConfig: " + EnvName(it.key()) +
                               " does not hold a value of the right kind, ignored");
        else
            it.value() = std::move(v);
    }
    return config;
}

} // namespace quokka::gamesdk
