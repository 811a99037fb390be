/*
 * Builds the install-attribution data a game asks for and posts it to listener components on a
 * named scene object. Settings gather in one process-wide state; initSDK only records them and
 * marks the SDK as started, and getConversionData, which needs that mark, does the delivery. The
 * data comes from a campaign file when one is named and otherwise describes an organic install. A
 * launch marker in PlayerPrefs is kept apart from that state and decides is_first_launch.
 */
#include "platform/AppsFlyer.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "engine/base/DataFile.h"
#include "engine/base/Debug.h"
#include "engine/base/JsonReader.h"
#include "engine/base/ProcessState.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/store/PlayerPrefs.h"
#include "platform/AppsFlyerConversionListener.h"

namespace quokka::platform {

namespace {
struct State {
    std::string devKey; // kept only to start; never logged
    std::string appId;
    std::string campaignFile;
    bool debug = false;
    bool started = false;
};
State& S() {
    static State s;
    return s;
}
// The SDK's own marker of an install that has started before.
constexpr const char* kLaunchedKey = "appsflyer_sdk_launched";

bool ReadCampaignFile(const std::string& path, nlohmann::ordered_json& data, std::string& error) {
    // Named by the player, so a link is followed; a FIFO, device or oversized file is not read.
    engine::DataFile::Text file = engine::DataFile::Read(
        path, engine::JsonReader::Limit(engine::JsonKind::Campaign), engine::Links::Follow);
    if (file.state != engine::FileState::Regular) {
        error = file.error.empty() ? "cannot read the campaign file " + path
                                   : "cannot read the campaign file: " + file.error;
        return false;
    }
    std::string why;
    if (!engine::JsonReader::Parse(file.text, engine::JsonKind::Campaign, data, why)) {
        error = "the campaign file " + path + " is not a JSON object (" + why + ")";
        return false;
    }
    // ConversionData indexes the result by key, which nlohmann's json refuses with an exception on
    // an array or a number, so a root such as [1] has to be stopped here.
    if (!data.is_object()) {
        error = "the campaign file " + path + " is not a JSON object";
        return false;
    }
    return true;
}

void Deliver(const std::string& objectName) {
    std::string data, error;
    bool ok = AppsFlyer::ConversionData(data, error);
    // Set after ConversionData has read the marker, so a fresh install reports is_first_launch as
    // true once and false from then on. In the other order even the first delivery would say
    // false. A campaign file that fails to load sets the marker as well.
    engine::PlayerPrefs::SetInt(kLaunchedKey, 1);
    // The data is computed now, but the object is looked up when the posted task runs, so the
    // lambda holds copies and the target may have gone by then.
    engine::Engine::PostToMainThread([objectName, ok, data, error] {
        engine::SceneObject* target = engine::SceneObject::Find(objectName);
        if (!target) {
            engine::Debug::LogWarning("AppsFlyer: no callback object " + objectName);
            return;
        }
        for (auto* listener : target->GetComponents<AppsFlyerConversionListener>()) {
            if (ok)
                listener->didReceiveConversionData(data);
            else
                listener->didReceiveConversionDataWithError(error);
        }
    });
}
} // namespace

void AppsFlyer::setAppsFlyerKey(const std::string& devKey) {
    S().devKey = devKey;
}
void AppsFlyer::setIsDebug(bool debug) {
    S().debug = debug;
}
void AppsFlyer::setAppID(const std::string& appId) {
    S().appId = appId;
}
void AppsFlyer::initSDK(const std::string& devKey, const std::string& callbackObjectName) {
    S().devKey = devKey;
    S().started = true;
    if (S().debug)
        engine::Debug::Log("AppsFlyer: started for " + S().appId + ", callbacks on " + callbackObjectName);
}
void AppsFlyer::getConversionData(const std::string& callbackObjectName) {
    if (!S().started) {
        engine::Debug::LogWarning("AppsFlyer: getConversionData before initSDK");
        return;
    }
    Deliver(callbackObjectName);
}

void AppsFlyer::SetCampaignFile(std::string path) {
    S().campaignFile = std::move(path);
}
bool AppsFlyer::IsStarted() {
    return S().started;
}
const std::string& AppsFlyer::AppId() {
    return S().appId;
}
void AppsFlyer::Reset() {
    // The launch marker is not part of State, so once set it still makes is_first_launch false
    // after a reset.
    S() = State{};
}

bool AppsFlyer::CheckCampaignFile(const std::string& path, std::string& error) {
    nlohmann::ordered_json data;
    return ReadCampaignFile(path, data, error);
}

// Reads the launch marker without setting it, so repeated calls agree until Deliver runs. On
// failure data is left as it was.
bool AppsFlyer::ConversionData(std::string& data, std::string& error) {
    bool firstLaunch = engine::PlayerPrefs::GetInt(kLaunchedKey, 0) == 0;
    std::string file = S().campaignFile;
    if (file.empty())
        if (const char* env = std::getenv("QUOKKA_CAMPAIGN_FILE")) file = env;
    nlohmann::ordered_json j;
    if (file.empty()) {
        j["af_status"] = "Organic";
        j["af_message"] = "organic install";
        j["is_first_launch"] = firstLaunch;
    } else {
        if (!ReadCampaignFile(file, j, error)) return false;
        // A status in the file wins, while is_first_launch is overwritten below. On a fresh
        // install {"campaign":"x"} becomes
        // {"campaign":"x","af_status":"Non-organic","is_first_launch":true}.
        if (!j.contains("af_status")) j["af_status"] = "Non-organic";
        j["is_first_launch"] = firstLaunch;
    }
    data = j.dump();
    return true;
}

namespace {
const engine::ProcessState::Registration kProcessState{engine::ProcessState::Stage::Game, &AppsFlyer::Reset};
} // namespace

} // namespace quokka::platform
