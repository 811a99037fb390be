/*
 * Sends two kinds of A/B record through GameSdkManager: request results at once when
 * Protocol104ForRequest is called, and retention reports from a loop begun by StartPolling. The
 * loop wakes every 60 seconds and acts when more than 28800 seconds have passed since the stored
 * stamp. The stamp and the three retention ids live in PlayerPrefs, so SaveDataForRetention can
 * run long before the report that uses them.
 */
#include "gamesdk/Protocol104Helper.h"

#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/store/PlayerPrefs.h"
#include "gamesdk/GameSdkManager.h"
#include "gamesdk/Key.h"
#include "gamesdk/TimeUtils.h"

namespace quokka::gamesdk {

using engine::PlayerPrefs;

engine::Ref<Protocol104Helper> Protocol104Helper::sInstance;

namespace {
constexpr int64_t kPollSeconds = 60;
constexpr int64_t kSendEverySeconds = 28800;
} // namespace

Protocol104Helper* Protocol104Helper::Instance() {
    if (auto* existing = sInstance.get()) return existing;
    engine::SceneObject* obj = engine::SceneObject::Create("Protocol104Helper");
    engine::Engine::DontDestroyOnLoad(obj);
    auto* helper = obj->AddComponent<Protocol104Helper>();
    sInstance = helper;
    return helper;
}

void Protocol104Helper::StartPolling() {
    // A second loop would overwrite the first one's handle and poll the same stamp beside it.
    if (mPolling.IsRunning()) return;
    mPolling = StartTask(Protocol104Polling());
}

engine::Task Protocol104Helper::Protocol104Polling() {
    while (true) {
        if (IsTimeToProtocol104()) {
            Protocol104ForRetention();
            // The stamp is renewed even when an id is empty and nothing was sent, so ids saved
            // just after this pass wait for the next interval.
            RecordProtocol104Time(-1);
        }
        co_await engine::WaitSecondsRealtime(kPollSeconds);
    }
}

void Protocol104Helper::RecordProtocol104Time(int64_t time) {
    if (time < 0) time = TimeUtils::GetTimestamp() / 1000;
    PlayerPrefs::SetInt(Key::PrefLastUploadProtocol104Time, static_cast<int>(time));
}

bool Protocol104Helper::IsTimeToProtocol104() {
    int64_t now = TimeUtils::GetTimestamp() / 1000;
    // With no stamp stored the default 0 makes the first check due at once. The comparison is
    // strict: for a stamp of 1000, second 29800 is not yet due and 29801 is.
    return now - PlayerPrefs::GetInt(Key::PrefLastUploadProtocol104Time, 0) > kSendEverySeconds;
}

void Protocol104Helper::Protocol104ForRequest(const std::string& sId, const std::string& statusCode,
                                              const std::string& exceptionInfo) {
    Protocol104Params p;
    // The general event fields are reused here: the id travels as entrance, the status code as
    // relevance object and the exception text as mark.
    p.SetEntrance(sId).SetMark(exceptionInfo).SetRelevanceObject(statusCode).SetOpCode("ab_request");
    GameSdkManager::Instance()->Protocol104(p);
}

bool Protocol104Helper::NeedProtocol104ForRetention() {
    // One empty id is enough to hold the report back.
    return !PlayerPrefs::GetString(Key::Protocol104Sid, "").empty() &&
           !PlayerPrefs::GetString(Key::Protocol104FilterId, "").empty() &&
           !PlayerPrefs::GetString(Key::Protocol104AbtestId, "").empty();
}

void Protocol104Helper::Protocol104ForRetention() {
    if (!NeedProtocol104ForRetention()) return;
    Protocol104Params p;
    p.SetEntrance(PlayerPrefs::GetString(Key::Protocol104Sid, ""))
        .SetTab(PlayerPrefs::GetString(Key::Protocol104AbtestId, ""))
        .SetPosition(PlayerPrefs::GetString(Key::Protocol104FilterId, ""))
        .SetOpCode("ab_retention");
    GameSdkManager::Instance()->Protocol104(p);
}

void Protocol104Helper::SaveDataForRetention(const std::string& sid, const std::string& filterId,
                                             const std::string& abtestId) {
    PlayerPrefs::SetString(Key::Protocol104Sid, sid);
    PlayerPrefs::SetString(Key::Protocol104FilterId, filterId);
    PlayerPrefs::SetString(Key::Protocol104AbtestId, abtestId);
}

} // namespace quokka::gamesdk
