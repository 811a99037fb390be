/*
 * Carries the statistics client from start-up to quit. Init records the install facts, loads the
 * settings, then collects device data and the advertising id; the start counts as finished once
 * OnGoogleAdId brings a usable id. From then on Update drives the PostScheduler, which hands
 * bodies back through PostData, and the callback of DoPostData tells it whether the body may leave
 * its queue. The post under way is shared through mInFlight, so that either the coroutine or
 * OnDestroy can settle it, but not both.
 */
#include "gamesdk/GameSdkManagerBase.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "engine/base/Application.h"
#include "engine/base/Clock.h"
#include "engine/base/JsonReader.h"
#include "engine/base/Math.h"
#include "engine/base/ParseNumber.h"
#include "engine/net/WebRequest.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Time.h"
#include "engine/store/PlayerPrefs.h"
#include "foundation/Log.h"
#include "gamesdk/AppsFlyerTrackerCallbacks.h"
#include "gamesdk/Cipher.h"
#include "gamesdk/GameSdkConfig.h"
#include "gamesdk/GameSdkManager.h"
#include "gamesdk/Key.h"
#include "gamesdk/PostScheduler.h"
#include "gamesdk/StringUtils.h"
#include "gamesdk/TimeUtils.h"
#include "platform/AppsFlyer.h"

namespace quokka::gamesdk {

using engine::PlayerPrefs;

namespace {
std::string Seconds() {
    return fmt::format("{}", static_cast<float>(engine::Time::SinceStart()));
}
const char* TrueFalse(bool b) {
    return b ? "True" : "False";
}

// Reads month/day/year: "3/15/2024" gives m=3, d=15, y=2024. All five conversions must succeed, so
// a date with other separators or a missing part yields nothing.
std::optional<engine::DateTime> ParseShortDate(const std::string& s) {
    int m = 0, d = 0, y = 0;
    char a = 0, b = 0;
    if (std::sscanf(s.c_str(), "%d%c%d%c%d", &m, &a, &d, &b, &y) != 5 || a != '/' || b != '/')
        return std::nullopt;
    if (m < 1 || m > 12 || d < 1 || d > 31 || y < 1) return std::nullopt;
    return engine::DateTime::FromParts(y, m, d);
}

// A member as text: strings as they are, other values in JSON form, missing as "".
std::string MemberText(const GameSdkManagerBase::Json& j, const char* key) {
    // The contains test has to come first: on a const Json, operator[] with a missing key is
    // undefined behaviour.
    if (!j.is_object() || !j.contains(key) || j[key].is_null()) return "";
    return j[key].is_string() ? j[key].get<std::string>() : StringUtils::Dump(j[key]);
}
} // namespace

// Constructor and destructor are defined here because the header only forward-declares
// PostScheduler, and the unique_ptr needs the complete type to delete it.
GameSdkManagerBase::GameSdkManagerBase() = default;
GameSdkManagerBase::~GameSdkManagerBase() = default;

std::string GameSdkManagerBase::Loggable(std::string text) const {
    // Only the token's own path segment: a short token also occurs in other words of the address.
    if (mToken.empty()) return text;
    // The search resumes behind the inserted mask. With a token of "***" the mask equals the path,
    // and searching from p again would never end.
    for (size_t p = text.find(mServerPath); p != std::string::npos;
         p = text.find(mServerPath, p + mMaskedServerPath.size()))
        text.replace(p, mServerPath.size(), mMaskedServerPath);
    return text;
}

void GameSdkManagerBase::Init() {
    if (mInitStarted) return;
    foundation::Log::I("[Notice] ----------- GameSdk Init Started ----------- time=" + Seconds());
    foundation::Log::I("persistentDataPath=" + engine::Application::PersistentDataPath());
    AddUserOpenCount(1);
    // Set before GameSdkManager::Instance() is called below, so an Init reached again from there
    // returns at once.
    mInitStarted = true;
    // The engine's frame loop does not stop in the background; nothing to ask for.
    mScheduler = std::make_unique<PostScheduler>(GameSdkManager::Instance());
    CheckInstallInfo();
    // The settings must be loaded before OnInit, which needs the library root for the host class
    // name, the id timeout and the AppsFlyer key.
    GetConfig();
    // Decides between the host and the fixed branch in GetBaseInfo and GetAdId, so it has to be
    // known before OnInit.
    mOnAndroid = platform::HostBridge::HostAnswers();
    OnInit();
}

// The order matters: GetBaseInfo replaces mBaseInfo as a whole, GetAdId then writes "adId" into
// it, and InitAppsFlyer reads "packageName" from it. Off Android GetAdId finishes the start at
// once, so OnSdkInitFinished runs before InitAppsFlyer.
void GameSdkManagerBase::OnInit() {
    GetBaseInfo();
    GetAdId();
    InitAppsFlyer();
}

// Keeps the first, previous and current version codes and the day count of the install. The first
// code and the install date are written once and then left alone.
void GameSdkManagerBase::CheckInstallInfo() {
    int32_t code = GetAppVersionCode(engine::Application::Version());
    if (!PlayerPrefs::HasKey(Key::PrefFirstAppVersionCode))
        PlayerPrefs::SetInt(Key::PrefFirstAppVersionCode, code);
    int32_t current = PlayerPrefs::GetInt(Key::PrefCurrentAppVersionCode, 0);
    // Going from 1.2.3 to 1.3.0 stores 1002003 as the last code and 1003000 as the current one. On
    // the very first run the last code becomes 0.
    if (code != current) {
        PlayerPrefs::SetInt(Key::PrefLastAppVersionCode, current);
        PlayerPrefs::SetInt(Key::PrefCurrentAppVersionCode, code);
    }
    std::string today = engine::Clock::LocalNow().ToShortDateString();
    std::string stored = PlayerPrefs::GetString(Key::PrefInstallDate, "");
    if (stored.empty()) {
        PlayerPrefs::SetString(Key::PrefInstallDate, today);
        stored = today;
    }
    auto s = ParseShortDate(stored);
    auto t = ParseShortDate(today);
    if (!s || !t) {
        foundation::Log::W("GameSdkManagerBase.CheckInstallInfo: unreadable install date " + stored);
        return;
    }
    // The install day itself counts as day 1: installed on 3/1/2024 and opened on 3/4/2024 gives 3
    // + 1 = 4.
    int days = (*t - *s).Days() + 1;
    int installDays = PlayerPrefs::GetInt(Key::PrefInstallDays, 0);
    // The count is only raised, so a device clock set back does not lower it.
    if (days > installDays) PlayerPrefs::SetInt(Key::PrefInstallDays, days);
}

// Folds the dotted parts into one number, three decimal digits a part: "1.2.3" goes 1, 1002,
// 1002003. Codes compare sensibly only between names with equally many parts, since "1.2" gives
// just 1002.
int32_t GameSdkManagerBase::GetAppVersionCode(const std::string& versionName) {
    int32_t code = 0;
    size_t start = 0;
    while (true) {
        size_t dot = versionName.find('.', start);
        std::string part =
            versionName.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // Blanks around the digits are allowed, as the usual integer parse allows them; a part
        // that is no number counts as 0.
        int32_t value = engine::ParseNumber<int32_t>(part, 10, engine::NumberText::Padded).value_or(0);
        // Computed unsigned because a long name can leave the int32 range, where signed overflow
        // would be undefined; here it wraps.
        code = static_cast<int32_t>(static_cast<uint32_t>(code) * 1000u + static_cast<uint32_t>(value));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return code;
}

// A stored decision wins, so the answer for a key and base version stays the same over later
// launches. Game history answers true without storing anything.
bool GameSdkManagerBase::IsUpgradeUser(const std::string& key, const std::string& baseVersionName,
                                       bool hasGameHistory) {
    std::string k = "upgrade_" + key + "_" + baseVersionName;
    if (PlayerPrefs::HasKey(k)) return PlayerPrefs::GetInt(k, 0) != 0;
    if (hasGameHistory) return true;
    // Without a recorded first version the default 0 below would rank under any positive base code
    // and make a new user an upgrader.
    if (!PlayerPrefs::HasKey(Key::PrefFirstAppVersionCode)) CheckInstallInfo();
    // Strictly below: a first install of 1.1.0 (1001000) is an upgrade for base 1.2.0 (1002000), a
    // first install of 1.2.0 is not.
    bool result = PlayerPrefs::GetInt(Key::PrefFirstAppVersionCode, 0) < GetAppVersionCode(baseVersionName);
    PlayerPrefs::SetInt(k, result ? 1 : 0);
    return result;
}

int32_t GameSdkManagerBase::ConfigInt(const Json& config, const char* key, int32_t fallback) {
    if (!config.is_object() || !config.contains(key)) return fallback;
    const Json& v = config[key];
    if (!v.is_number()) return fallback;
    // Converting a number outside the type's range is undefined: it is refused instead.
    bool inRange = false;
    // Tested before is_number_integer, which is true for unsigned values too; a huge one read as
    // int64_t could turn negative and slip through the range test.
    if (v.is_number_unsigned()) {
        inRange = v.get<uint64_t>() <= static_cast<uint64_t>(INT32_MAX);
    } else if (v.is_number_integer()) {
        int64_t i = v.get<int64_t>();
        inRange = i >= INT32_MIN && i <= INT32_MAX;
    } else {
        double d = v.get<double>();
        // The limits lie one outside the range because the cast cuts off the fraction:
        // 2147483647.5 becomes 2147483647 and passes, 2147483648.0 is refused.
        inRange = d > INT32_MIN - 1.0 && d < INT32_MAX + 1.0; // false for NaN
    }
    if (!inRange) {
        foundation::Log::E("GameSdkConfig: setting \"" + std::string(key) + "\" is out of range (" +
                           v.dump() + "); " + std::to_string(fallback) + " is used");
        return fallback;
    }
    return v.is_number_float() ? static_cast<int32_t>(v.get<double>())
                               : static_cast<int32_t>(v.get<int64_t>());
}

// A missing or wrongly typed setting does not stop the start: texts become empty, flags false, and
// numbers take the default given here.
void GameSdkManagerBase::GetConfig() {
    mConfig = GameSdkConfig::Load();
    auto str = [&](const char* k) {
        return mConfig.contains(k) && mConfig[k].is_string() ? mConfig[k].get<std::string>() : "";
    };
    auto num = [&](const char* k, int32_t d) { return ConfigInt(mConfig, k, d); };
    auto flag = [&](const char* k) {
        return mConfig.contains(k) && mConfig[k].is_boolean() && mConfig[k].get<bool>();
    };
    mServer = str("server");
    mToken = str("token");
    // DoPostData appends a timestamp directly, hence the closing slash. The masked twin must keep
    // the same shape, as Loggable swaps one for the other.
    mServerPath = mServer + "/" + str("project") + "/" + mToken + "/";
    mMaskedServerPath = mServer + "/" + str("project") + "/***/";
    mDesKey = str("key");
    mPostDataTimeoutSeconds = num("postTimeout", 10);
    mGoogleAdIdTimeoutSeconds = num("googleAdIdTimeout", 5);
    mMultipleDataLimit = num("multipleDataLimit", 20);
    mAndroidLibraryRoot = str("androidLibraryRoot");
    mAppsflyerDevKey = str("appsflyerDevKey");
    mAppsFlyerDebug = flag("appsflyerDebug");
    mSdkPackageName = str("androidSdkPackageName");
    mInitWindfallAuto = flag("initWindfallAuto");
    mShowGameSdkUnencryptedData = flag("showGameSdkUnencryptedData");
}

void GameSdkManagerBase::GetBaseInfo() {
    if (mOnAndroid) {
        platform::HostValue answer = platform::HostBridge::CallStatic(
            PhoneInfoClass(), "getBaseInfos", {platform::HostBridge::CurrentActivity()});
        std::string text = platform::HostBridge::As<std::string>(answer, "base infos");
        mBaseInfo = engine::JsonReader::Value<Json>(text, engine::JsonKind::Answer);
        if (!mBaseInfo.is_object()) {
            // The records still need their members: the engine's facts, the system unknown.
            foundation::Log::E(
                "GameSdkManagerBase.GetBaseInfo: the host's base infos are not a JSON object: " + text);
            FixedBaseInfo();
            mBaseInfo["osVersion"] = "";
            mBaseInfo["rom"] = "";
        }
        // Runs for the fallback record as well: a host answer of "14" becomes "android-14", an
        // unknown system just "android-".
        mBaseInfo["osVersion"] = "android-" + MemberText(mBaseInfo, "osVersion");
    } else {
        FixedBaseInfo();
    }
    // A configured package name overrides the detected one on every platform, and InitAppsFlyer
    // later passes it on as the app id.
    if (!mSdkPackageName.empty()) mBaseInfo["packageName"] = mSdkPackageName;
}

void GameSdkManagerBase::FixedBaseInfo() {
    // Every client off Android reports the same country, language and system.
    mBaseInfo = Json::object();
    mBaseInfo["country"] = "cn";
    mBaseInfo["language"] = "zh";
    mBaseInfo["osVersion"] = "macOS";
    mBaseInfo["rom"] = "macOS";
    mBaseInfo["userId"] = engine::SystemInfo::DeviceUniqueIdentifier();
    mBaseInfo["phoneModel"] = engine::SystemInfo::DeviceModel();
    mBaseInfo["phoneOrTablet"] = 1;
    mBaseInfo["adId"] = Key::AdIdUnavailable;
    mBaseInfo["packageName"] = engine::Application::Identifier();
    mBaseInfo["versionName"] = engine::Application::Version();
    mBaseInfo["versionCode"] = "1";
}

void GameSdkManagerBase::GetAdId() {
    if (!mOnAndroid) {
        OnGoogleAdId(Key::AdIdUnavailable);
        return;
    }
    // Placeholders until the host answers, so the base info has an "adId" during the wait.
    mGoogleId = Key::AdIdUnavailable;
    mBaseInfo["adId"] = Key::AdIdUnavailable;
    foundation::Log::I("Start to get google ad id, time=" + Seconds());
    // The host answers later through the bridge, by name on this object (OnHostMessage).
    platform::HostBridge::CallStatic(PhoneInfoClass(), "requestGoogleAdId",
                                     {platform::HostBridge::CurrentActivity(), std::string("GameSdkManager"),
                                      std::string("OnGoogleAdId")});
    // The start does not depend on the host answering: when the time is up, OnGoogleAdIdTimeout
    // supplies the unavailable id.
    Invoke("OnGoogleAdIdTimeout", static_cast<float>(mGoogleAdIdTimeoutSeconds),
           &GameSdkManagerBase::OnGoogleAdIdTimeout);
}

void GameSdkManagerBase::OnGoogleAdIdTimeout() {
    // An empty answer of the host would otherwise keep the start from ever finishing.
    if (!DidInitGoogleAdId || (!mInitFinished && mGoogleId.empty())) OnGoogleAdId(Key::AdIdUnavailable);
}

// May run more than once, for instance when the host answers after the timeout: the later id
// replaces the earlier one, but the start is not finished a second time. On Android an empty id is
// stored and leaves the start pending until the timeout.
void GameSdkManagerBase::OnGoogleAdId(const std::string& id) {
    foundation::Log::I("[Notice] ----------- GameSdk OnGoogleAdId ----------- id=" + id +
                       " time=" + Seconds());
    mGoogleId = id;
    DidInitGoogleAdId = true;
    mBaseInfo["adId"] = id;
    CheckSdkInitFinished();
}

// The name must match the one GetAdId hands to the host; false reports a message this object does
// not handle.
bool GameSdkManagerBase::OnHostMessage(const std::string& method, const std::string& text) {
    if (method != "OnGoogleAdId") return false;
    OnGoogleAdId(text);
    return true;
}

void GameSdkManagerBase::CheckSdkInitFinished() {
    if ((mOnAndroid && mGoogleId.empty()) || mInitFinished) return;
    // Set before the hook, so code run from OnSdkInitFinished already sees a finished start and
    // cannot trigger it again.
    mInitFinished = true;
    foundation::Log::I("[Notice] ----------- GameSdk Init Finished ----------- time=" + Seconds());
    OnSdkInitFinished();
}

void GameSdkManagerBase::InitAppsFlyer() {
    AppsFlyerTrackerCallbacks::sLogEnabled = mAppsFlyerDebug;
    // The object is created under the very name given to initSDK and getConversionData below, and
    // before those calls, so the receiver exists when they are made.
    engine::SceneObject* obj = engine::SceneObject::Create("AppsFlyerTrackerCallbacks");
    engine::Engine::DontDestroyOnLoad(obj);
    obj->AddComponent<AppsFlyerTrackerCallbacks>();
    platform::AppsFlyer::setAppsFlyerKey(mAppsflyerDevKey);
    platform::AppsFlyer::setIsDebug(mAppsFlyerDebug);
    platform::AppsFlyer::setAppID(mBaseInfo.value("packageName", ""));
    platform::AppsFlyer::initSDK(mAppsflyerDevKey, "AppsFlyerTrackerCallbacks");
    platform::AppsFlyer::getConversionData("AppsFlyerTrackerCallbacks");
}

// The server address picks the body format: one ending in "/e" gets DES and Base64, others plain
// JSON. PostScheduler::IsCompleteBody undoes the same steps with mDesKey to check reloaded lines,
// so both must change together.
std::string GameSdkManagerBase::EncryptData(const std::string& data) {
    if (mShowGameSdkUnencryptedData) foundation::Log::I("unencrypted data=  " + data);
    if (mServer.size() >= 2 && mServer.compare(mServer.size() - 2, 2, "/e") == 0)
        return Cipher::BytesToBase64String(Cipher::EncryptDES(data, std::string_view(mDesKey)), false);
    return data;
}

std::string GameSdkManagerBase::JsonToData(const Json& json) {
    return EncryptData("[" + StringUtils::Dump(json) + "]");
}

// Exactly mMultipleDataLimit records still pass, one more throws; an empty list gives "[]". The
// separator puts line breaks into a plain body, while the queue file holds one body a line, so
// SchedulePostData uses the single-record form.
std::string GameSdkManagerBase::JsonToData(const std::vector<Json>& jsons) {
    if (static_cast<int64_t>(jsons.size()) > mMultipleDataLimit)
        throw std::invalid_argument(
            fmt::format("Too much data: count={}, the limit is {}", jsons.size(), mMultipleDataLimit));
    std::string text = "[";
    for (size_t i = 0; i < jsons.size(); ++i) {
        if (i > 0) text += ",\n";
        text += StringUtils::Dump(jsons[i]);
    }
    return EncryptData(text + "]");
}

// The body is built and enciphered on queueing, so the queue file holds exactly what is posted
// later. Before Init there is no scheduler and the record is dropped.
void GameSdkManagerBase::SchedulePostData(const Json& json) {
    if (mScheduler) mScheduler->SchedulePostData(JsonToData(json));
}

void GameSdkManagerBase::CheckSpecialProtocols() {
    if (mScheduler) mScheduler->CheckSpecialProtocols();
}

void GameSdkManagerBase::PostData(const std::string& data, PostCallback callback) {
    StartTask(DoPostData(data, std::move(callback)));
}

// Owned jointly by the coroutine and mInFlight, so FinishPostInFlight can reach the request, body
// and callback while the coroutine is suspended.
struct GameSdkManagerBase::InFlightPost {
    std::shared_ptr<engine::WebRequest> request;
    std::string data;
    PostCallback callback; // empty once the post has been settled
};

// Both halves are needed: a 200 whose answer does not report success leaves the body in the queue.
bool GameSdkManagerBase::PostConfirmed(const engine::WebRequest& request) {
    return request.responseCode == 200 && IsSuccessAnswer(request.downloadedText);
}

// Body and callback are taken by value because the coroutine is still using them after the caller
// has returned.
engine::Task GameSdkManagerBase::DoPostData(std::string data, PostCallback callback) {
    std::string url = mServerPath + std::to_string(TimeUtils::GetTimestamp());
    auto request = engine::WebRequest::Post(url, data, "application/json");
    request->timeoutSeconds = mPostDataTimeoutSeconds;
    auto post = std::make_shared<InFlightPost>(InFlightPost{request, data, std::move(callback)});
    mInFlight = post;
    foundation::Log::I("GameSdkManagerBase.DoPostData start... url=" + Loggable(url) + " data=" + data);
    co_await request->Send();
    if (!post->callback) co_return; // settled at quit
    if (request->IsHttpError() || request->IsNetworkError()) {
        std::string err = request->error;
        if (err.empty())
            err = std::string("HttpError=") + TrueFalse(request->IsHttpError()) +
                  " NetworkError=" + TrueFalse(request->IsNetworkError());
        foundation::Log::W("GameSdkManagerBase.DoPostData: error, " + Loggable(err));
        // The failure is reported only after this pause. The scheduler starts no other post before
        // the callback, so an unreachable server is tried about every ten seconds, not every
        // frame.
        co_await engine::WaitSecondsRealtime(10);
        // Cleared only while it still refers to this post, so a newer one is not forgotten.
        if (mInFlight == post) mInFlight.reset();
        // Emptying the callback before calling it marks the post as settled, so it cannot be
        // reported twice.
        if (auto cb = std::exchange(post->callback, nullptr)) cb(std::nullopt);
        co_return;
    }
    const std::string& text = request->downloadedText;
    bool success = PostConfirmed(*request);
    foundation::Log::I(fmt::format("GameSdkManagerBase.DoPostData: responseCode={} text={} success={}",
                                   request->responseCode, text, TrueFalse(success)));
    if (mInFlight == post) mInFlight.reset();
    // Success hands the body itself back; the scheduler compares it with the front of its queue
    // before removing it and raising the posted counter.
    if (auto cb = std::exchange(post->callback, nullptr))
        cb(success ? std::optional<std::string>(data) : std::nullopt);
}

// Blocks the calling thread for at most wallSeconds. The steady clock keeps that limit independent
// of changes to the system time.
void GameSdkManagerBase::FinishPostInFlight(double wallSeconds) {
    std::shared_ptr<InFlightPost> post = std::exchange(mInFlight, nullptr);
    if (!post || !post->callback) return;
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    while (!post->request->IsDone() && std::chrono::steady_clock::now() < end) {
        // The frame loop stands still while this loop waits, so the requests have to be polled
        // here to make progress.
        engine::WebRequest::PollAll();
        if (!post->request->IsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The callback is left uncalled, so the posted counter stays below this body's number and the
    // reloaded queue line is posted again.
    if (!post->request->IsDone()) {
        foundation::Log::W(
            "GameSdkManagerBase: a post was still in flight at quit; it is sent again next time");
        return;
    }
    bool success = PostConfirmed(*post->request);
    foundation::Log::I(std::string("GameSdkManagerBase.DoPostData: settled at quit, success=") +
                       TrueFalse(success));
    if (auto cb = std::exchange(post->callback, nullptr))
        cb(success ? std::optional<std::string>(post->data) : std::nullopt);
}

bool GameSdkManagerBase::IsSuccessAnswer(const std::string& text) {
    if (text.empty()) return false;
    Json answer = engine::JsonReader::Value<Json>(text, engine::JsonKind::Answer);
    return answer.is_object() && answer.contains(Key::ResponseResult) &&
           answer[Key::ResponseResult] == Key::ResponseResultSuccess;
}

// The body is built as JsonToData builds it, but the address is masked: the real token has to be
// put in before the command can run.
void GameSdkManagerBase::LogCurlCommand(const Json& json) {
    std::string body = EncryptData("[" + StringUtils::Dump(json) + "]");
    int64_t t = TimeUtils::GetTimestamp();
    std::string command = StringUtils::ReplaceByDict(
        "curl '{server}{timestamp}' -X POST -H 'Content-Type:application/json' -d '{data}' -v",
        {"server", Loggable(mServerPath), "timestamp", std::to_string(t), "data", body});
    foundation::Log::I("curl command:\n" + command);
}

// Saturating, so the count stays at its limit and does not wrap to a negative number.
void GameSdkManagerBase::AddUserOpenCount(int32_t addCount) {
    PlayerPrefs::SetInt(Key::PrefUserOpenCount,
                        engine::SaturatingAdd(PlayerPrefs::GetInt(Key::PrefUserOpenCount, 0), addCount));
}
void GameSdkManagerBase::ResetUserOpenCount() {
    PlayerPrefs::SetInt(Key::PrefUserOpenCount, 0);
}
int32_t GameSdkManagerBase::GetUserOpenCount() {
    return PlayerPrefs::GetInt(Key::PrefUserOpenCount, 0);
}

void GameSdkManagerBase::Update() {
    if (mScheduler) mScheduler->DoSchedule();
}

// The post is settled first because its callback changes the scheduler's queue and posted counter;
// CloseFileStream then lets the writing thread finish and stores the scheduled counter.
void GameSdkManagerBase::OnDestroy() {
    FinishPostInFlight(2.0);
    if (mScheduler) mScheduler->CloseFileStream();
}

} // namespace quokka::gamesdk
