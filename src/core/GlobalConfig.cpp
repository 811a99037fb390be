/*
 * Supplies the build settings from one table that is filled on first use. Each getter goes through
 * Get, which runs Load once; Load takes the JSON text from ReadSettingsText, fills the rows from
 * the environment or the JSON, and applies each row's form check. A failed check only warns, so
 * callers can receive an empty or malformed value. Reload fills the same strings in place, so
 * references obtained earlier show the new values.
 */
#include "core/GlobalConfig.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "engine/base/DataFile.h"
#include "engine/base/JsonReader.h"
#include "engine/base/Resources.h"
#include "foundation/Log.h"

namespace quokka::core {

namespace {

// A form check names the setting when it fails, never the value.
using FormCheck = std::function<bool(const std::string&)>;

// Captures the length by value, so the returned check outlives this call. An empty value fails on
// length alone.
FormCheck UpperAlnum(size_t length) {
    return [length](const std::string& v) {
        if (v.size() != length) return false;
        // The unsigned type matters: the character tests are undefined for negative values other
        // than EOF, which a plain char can hold.
        for (unsigned char c : v)
            if (!std::isdigit(c) && !std::isupper(c)) return false;
        return true;
    };
}

// The id stays text, so leading zeros survive: "0123456789" passes.
bool IsDigits10(const std::string& v) {
    if (v.size() != 10) return false;
    for (unsigned char c : v)
        if (!std::isdigit(c)) return false;
    return true;
}

// Searching backwards from position 0 can match only at the start, which makes this a prefix test;
// what follows the scheme is not examined.
bool IsWebAddress(const std::string& v) {
    return v.rfind("https://", 0) == 0 || v.rfind("http://", 0) == 0;
}
// Asks for text on both sides of the first @: "a@b" passes, "@b" and "a@" fail.
bool IsMailAddress(const std::string& v) {
    auto at = v.find('@');
    return at != std::string::npos && at > 0 && at + 1 < v.size();
}
bool IsNonEmpty(const std::string& v) {
    return !v.empty();
}

// One row: the name is both the JSON key and the label in warnings, and env is the variable that
// takes precedence over it.
struct Setting {
    const char* name;
    const char* env;
    FormCheck check;
    std::string value;
};

// The order must match the rows of Settings::items, since Get uses these values as positions; a
// row moved on one side alone would make a getter return another setting. kCount sizes the array
// and must stay last.
enum Index {
    kProKey,
    kAccessKey,
    kWindfallKey,
    kWindfallSecret,
    kPolicy,
    kTerms,
    kMail,
    kStore,
    kPack,
    kAppId,
    kCount
};

struct Settings {
    Setting items[kCount] = {
        {"PRO_KEY", "QUOKKA_PRO_KEY", UpperAlnum(24), {}},
        {"ACCESS_KEY", "QUOKKA_ACCESS_KEY", UpperAlnum(32), {}},
        {"WINDFALL_KEY", "QUOKKA_WINDFALL_KEY", UpperAlnum(25), {}},
        {"WINDFALL_SECRET", "QUOKKA_WINDFALL_SECRET", UpperAlnum(32), {}},
        {"policyLink", "QUOKKA_POLICY_LINK", IsWebAddress, {}},
        {"termsUseLink", "QUOKKA_TERMS_USE_LINK", IsWebAddress, {}},
        {"contactEmail", "QUOKKA_CONTACT_EMAIL", IsMailAddress, {}},
        {"storeDetailsLink", "QUOKKA_STORE_DETAILS_LINK", IsWebAddress, {}},
        {"packName", "QUOKKA_PACK_NAME", IsNonEmpty, {}},
        {"APP_ID", "QUOKKA_APP_ID", IsDigits10, {}},
    };
    // Derived from packName in Load, so it has no row, variable or check of its own.
    std::string testPackName;
    bool loaded = false;
};

Settings& State() {
    static Settings s;
    return s;
}

std::optional<std::string> ReadSettingsText() {
    // A variable set to an empty string counts as unset and leads to the packaged settings.
    if (const char* path = std::getenv("QUOKKA_SETTINGS"); path && *path) {
        engine::DataFile::Text file = engine::DataFile::Read(
            path, engine::JsonReader::Limit(engine::JsonKind::Config), engine::Links::Follow);
        if (file.state != engine::FileState::Regular) {
            foundation::Log::E("GlobalConfig: cannot read the settings file named by QUOKKA_SETTINGS:",
                               file.error.empty() ? std::string(path) : file.error);
            // A named file that cannot be read does not fall back to the packaged settings; Load
            // then has the environment alone.
            return std::nullopt;
        }
        // The move is needed because a member of a local is not moved implicitly on return.
        return std::move(file.text);
    }
    return engine::Resources::LoadText("settings");
}

void Load() {
    auto& s = State();
    // Stays an empty object when reading or parsing fails, so the loop below still runs and
    // environment overrides still apply.
    nlohmann::json section = nlohmann::json::object();
    if (auto text = ReadSettingsText()) {
        std::string why;
        auto doc = engine::JsonReader::Value<nlohmann::json>(*text, engine::JsonKind::Config, &why);
        if (doc.is_discarded() || !doc.is_object())
            foundation::Log::E("GlobalConfig: the settings file is not a JSON object" +
                               (why.empty() ? std::string() : ": " + why));
        else if (doc.contains("GlobalConfig") && doc["GlobalConfig"].is_object())
            section = std::move(doc["GlobalConfig"]);
        else
            foundation::Log::E("GlobalConfig: the settings file has no \"GlobalConfig\" object");
    } else {
        foundation::Log::E("GlobalConfig: no settings file");
    }
    for (auto& item : s.items) {
        // Clearing first keeps a reload from retaining a value that its source no longer gives. A
        // JSON number or other non-string is ignored, leaving the value empty for the check to
        // report.
        item.value.clear();
        if (const char* env = std::getenv(item.env); env && *env)
            item.value = env;
        else if (section.contains(item.name) && section[item.name].is_string())
            item.value = section[item.name].get<std::string>();
        if (!item.check(item.value))
            foundation::Log::W("GlobalConfig: setting", item.name, "is missing or malformed");
    }
    // Rebuilt on each load to follow packName; with an empty packName it is just ".test".
    s.testPackName = s.items[kPack].value + ".test";
    // Set even after a failure, so a bad file is read and logged once rather than at each getter
    // call; Reload tries again.
    s.loaded = true;
}

const std::string& Get(Index i) {
    if (!State().loaded) Load();
    return State().items[i].value;
}

} // namespace

const std::string& GlobalConfig::PRO_KEY() {
    return Get(kProKey);
}
const std::string& GlobalConfig::ACCESS_KEY() {
    return Get(kAccessKey);
}
const std::string& GlobalConfig::WINDFALL_KEY() {
    return Get(kWindfallKey);
}
const std::string& GlobalConfig::WINDFALL_SECRET() {
    return Get(kWindfallSecret);
}
const std::string& GlobalConfig::policyLink() {
    return Get(kPolicy);
}
const std::string& GlobalConfig::termsUseLink() {
    return Get(kTerms);
}
const std::string& GlobalConfig::contactEmail() {
    return Get(kMail);
}
const std::string& GlobalConfig::storeDetailsLink() {
    return Get(kStore);
}
const std::string& GlobalConfig::packName() {
    return Get(kPack);
}
const std::string& GlobalConfig::APP_ID() {
    return Get(kAppId);
}
const std::string& GlobalConfig::testPackName() {
    // Called for its side effect: it makes sure Load has run before the derived name is read.
    Get(kPack);
    return State().testPackName;
}

void GlobalConfig::Reload() {
    Load();
}

} // namespace quokka::core
