/*
 * Calls GameSdkManager's Protocol19 from a loop that wakes every 60 seconds and acts when more
 * than 28800 seconds have passed since the last stamp. The stamp is kept in PlayerPrefs, so the
 * interval goes on across restarts. StartPolling begins the loop and does nothing while it is
 * already running.
 */
#include "gamesdk/Protocol19Helper.h"

#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/store/PlayerPrefs.h"
#include "gamesdk/GameSdkManager.h"
#include "gamesdk/Key.h"
#include "gamesdk/TimeUtils.h"

namespace quokka::gamesdk {

using engine::PlayerPrefs;

engine::Ref<Protocol19Helper> Protocol19Helper::sInstance;

namespace {
constexpr int64_t kPollSeconds = 60;
constexpr int64_t kSendEverySeconds = 28800;
} // namespace

Protocol19Helper* Protocol19Helper::Instance() {
    if (auto* existing = sInstance.get()) return existing;
    engine::SceneObject* obj = engine::SceneObject::Create("Protocol19Helper");
    engine::Engine::DontDestroyOnLoad(obj);
    auto* helper = obj->AddComponent<Protocol19Helper>();
    sInstance = helper;
    return helper;
}

void Protocol19Helper::StartPolling() {
    if (mPolling.IsRunning()) return;
    mPolling = StartTask(Protocol19Polling());
}

engine::Task Protocol19Helper::Protocol19Polling() {
    while (true) {
        if (IsTimeToProtocol19()) {
            GameSdkManager::Instance()->Protocol19();
            // Stamped straight after the call, whatever becomes of the record; without it the next
            // pass would send again a minute later.
            RecordProtocol19Time(-1);
        }
        co_await engine::WaitSecondsRealtime(kPollSeconds);
    }
}

void Protocol19Helper::RecordProtocol19Time(int64_t time) {
    if (time < 0) time = TimeUtils::GetTimestamp() / 1000;
    PlayerPrefs::SetInt(Key::PrefLastUploadProtocol19Time, static_cast<int>(time));
}

bool Protocol19Helper::IsTimeToProtocol19() {
    int64_t now = TimeUtils::GetTimestamp() / 1000;
    // A missing stamp reads as 0, which makes the record due on the first pass.
    return now - PlayerPrefs::GetInt(Key::PrefLastUploadProtocol19Time, 0) > kSendEverySeconds;
}

} // namespace quokka::gamesdk
