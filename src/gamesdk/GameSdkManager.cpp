/*
 * Builds the statistics records and the signed A/B test request. Each Protocol method fills a JSON
 * record, largely from mBaseInfo, and passes it to SchedulePostData; AbTest sends a request of its
 * own and decodes the encrypted answer. The single manager is made by the first Instance() call,
 * and listeners wait until mInitFinished is set. Attribution text in PlayerPrefs decides whether a
 * user counts as organic, which affects both the A/B test record and whether new conversion data
 * is accepted.
 */
#include "gamesdk/GameSdkManager.h"

#include "engine/base/Debug.h"
#include "engine/base/JsonReader.h"
#include "engine/base/ParseNumber.h"
#include "engine/net/WebRequest.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/store/PlayerPrefs.h"
#include "foundation/Log.h"
#include "gamesdk/Cipher.h"
#include "gamesdk/Key.h"
#include "gamesdk/PostScheduler.h"
#include "gamesdk/Protocol104Helper.h"
#include "gamesdk/StringUtils.h"
#include "gamesdk/TimeUtils.h"

namespace quokka::gamesdk {

using engine::PlayerPrefs;

// Null until the first Instance() call.
engine::Ref<GameSdkManager> GameSdkManager::sIntance;

namespace {
// A member as text: strings as they are, other values in JSON form, missing or null as "".
std::string Text(const GameSdkManagerBase::Json& data, const std::string& key) {
    if (!data.is_object() || !data.contains(key)) return "";
    const auto& v = data[key];
    if (v.is_null()) return "";
    if (v.is_string()) return v.get<std::string>();
    return StringUtils::Dump(v);
}

// Accepts a flag written in several ways: true, "TRUE" and 1 all count as true, while the text
// "1", null, arrays and objects count as false.
bool AsBool(const GameSdkManagerBase::Json& v) {
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_string()) return StringUtils::EqualIgnoreCase(v.get<std::string>(), "true");
    if (v.is_number()) return v.get<double>() != 0;
    return false;
}

GameSdkManagerBase::Json Member(const GameSdkManagerBase::Json& data, const char* key) {
    // Checks contains() first because operator[] on a const nlohmann object requires the key to
    // exist. A missing member becomes JSON null, so the record still carries its key.
    return data.contains(key) ? data[key] : GameSdkManagerBase::Json();
}

std::string AbTestId() {
    std::string id = PlayerPrefs::GetString(Key::Protocol104AbtestId, "");
    // Records carry "1" until an A/B test id has been stored.
    return id.empty() ? "1" : id;
}
} // namespace

GameSdkManager* GameSdkManager::Existing() {
    // Unlike Instance(), creates nothing, so callers must handle null.
    return sIntance.get();
}

GameSdkManager* GameSdkManager::Instance() {
    if (GameSdkManager* existing = sIntance.get()) return existing;
    engine::SceneObject* obj = engine::SceneObject::Create("GameSdkManager");
    // The manager has to survive scene changes, since its queue and listeners belong to the whole
    // run.
    engine::Engine::DontDestroyOnLoad(obj);
    GameSdkManager* manager = obj->AddComponent<GameSdkManager>();
    // Set before Init(), so that code reached from Init() which calls Instance() gets this object
    // and does not create a second one.
    sIntance = manager;
    manager->Init();
    return manager;
}

void GameSdkManager::AddInitFinishedListener(std::function<void()> listener) {
    // Stored before the flag is tested, so a listener added after initialisation runs at once
    // through OnSdkInitFinished. An empty function is dropped, because calling it would throw.
    if (listener) mOnInitFinishedListener.push_back(std::move(listener));
    if (mInitFinished) OnSdkInitFinished();
}

int32_t GameSdkManager::QueuedCount() const {
    if (!mScheduler) return 0;
    // Adds the scheduler's own count to the entries still in its write queue: 3 and 2 give 5.
    // Without a scheduler the answer is 0.
    return mScheduler->mScheduleCount + static_cast<int32_t>(mScheduler->mWriteQueue.size());
}

int32_t GameSdkManager::DeliveredCount() const {
    return mScheduler ? mScheduler->mPostedCount : 0;
}

void GameSdkManager::OnSdkInitFinished() {
    if (mScheduler) mScheduler->CheckSpecialProtocols();
    // A listener may add another; that one runs through AddInitFinishedListener.
    auto listeners = std::move(mOnInitFinishedListener);
    // The list was moved into a local, so each listener runs once and one that adds another cannot
    // disturb the loop. The clear gives the moved-from vector a definite empty state.
    mOnInitFinishedListener.clear();
    for (auto& l : listeners)
        l();
}

// Common start of the event records. The pn argument is the record's serial, which differs from
// the number in the method name: Protocol105 passes 3, Protocol103 passes 4, Protocol59 passes 5
// and Protocol104 passes 6.
GameSdkManager::Json GameSdkManager::EventHead(int pn) {
    Json r = Json::object();
    r[Key::LogSerial] = pn;
    r[Key::DateTime] = TimeUtils::GetBeijingTime();
    r[Key::PackageName] = Member(mBaseInfo, "packageName");
    r[Key::UserId] = Member(mBaseInfo, "userId");
    r[Key::AdId] = Member(mBaseInfo, "adId");
    r[Key::AbTestId] = AbTestId();
    r[Key::Country] = Member(mBaseInfo, "country");
    r[Key::VersionCode] = Member(mBaseInfo, "versionCode");
    r[Key::VersionName] = Member(mBaseInfo, "versionName");
    r[Key::Channel] = 1;
    return r;
}

void GameSdkManager::Protocol19() {
    // The record is built on the first call and kept; later calls refresh its time.
    if (!mData19) {
        Json r = Json::object();
        r[Key::LogSerial] = 1;
        r[Key::AbTestId] = AbTestId();
        r[Key::UserOpenCount] = GetUserOpenCount();
        r[Key::Channel] = 1;
        r[Key::PackageName] = Member(mBaseInfo, "packageName");
        r[Key::UserId] = Member(mBaseInfo, "userId");
        r[Key::AdId] = Member(mBaseInfo, "adId");
        r[Key::OsVersion] = Member(mBaseInfo, "osVersion");
        r[Key::Rom] = Member(mBaseInfo, "rom");
        r[Key::PhoneModel] = Member(mBaseInfo, "phoneModel");
        r[Key::PhoneOrTablet] = Member(mBaseInfo, "phoneOrTablet");
        r[Key::Country] = Member(mBaseInfo, "country");
        r[Key::Language] = Member(mBaseInfo, "language");
        r[Key::VersionCode] = Member(mBaseInfo, "versionCode");
        r[Key::VersionName] = Member(mBaseInfo, "versionName");
        // Placeholder that creates the key; the real time is written below on every call, the
        // first included.
        r[Key::DateTime] = "";
        mData19 = std::move(r);
    }
    (*mData19)[Key::DateTime] = TimeUtils::GetBeijingTime();
    SchedulePostData(*mData19);
    ResetUserOpenCount();
}

void GameSdkManager::Protocol45(const std::string& conversionData) {
    Json data = engine::JsonReader::Value<Json>(conversionData, engine::JsonKind::Campaign);
    if (!data.is_object()) {
        foundation::Log::W("GameSdk Protocol45: conversion data is not a JSON object: " +
                           conversionData.substr(0, 200));
        // The record is still sent for unreadable data: the fields read from it come out null or
        // blank, and the raw text travels in AppsFlyerData.
        data = Json::object();
    }
    foundation::Log::I("[Notice] GameSdk Protocol45: isFirstLaunch=" + Text(data, "is_first_launch"));
    Json r = Json::object();
    r[Key::LogSerial] = 2;
    r[Key::Channel] = 1;
    r[Key::PackageName] = Member(mBaseInfo, "packageName");
    r[Key::UserId] = Member(mBaseInfo, "userId");
    r[Key::AdId] = Member(mBaseInfo, "adId");
    r[Key::Country] = Member(mBaseInfo, "country");
    r[Key::VersionCode] = Member(mBaseInfo, "versionCode");
    r[Key::VersionName] = Member(mBaseInfo, "versionName");
    r[Key::DateTime] = TimeUtils::GetBeijingTime();
    // Must come before the agency is read below, because getUtmSource may write "null" into
    // data["agency"] for Google campaigns.
    r[Key::UtmSource] = getUtmSource(data);
    r[Key::Agency] = Member(data, "agency");
    r[Key::Referer] = Member(data, "referrer");
    engine::Debug::Log("Protocol45: data(conversionData excluded)=" + StringUtils::Dump(r, 2));
    engine::Debug::Log("Protocol45: conversionData=" + StringUtils::Dump(data, 2));
    // Added after the dump above, so the first log line stays free of the raw text. The string is
    // sent exactly as received, without the change getUtmSource may make to data.
    r[Key::AppsFlyerData] = conversionData;
    SchedulePostData(r);
}

namespace {
// The members the event records 103, 104 and 59 share, in their order, after the head.
template <class Record, class Params> void EventMembers(Record& r, const Params& p) {
    // The parameter structs are separate types; the template needs only that they share these
    // member names.
    r[Key::OpCode] = p.OpCode;
    r[Key::StatisticsObject] = p.StatisticsObject;
    r[Key::Position] = p.Position;
    r[Key::Entrance] = p.Entrance;
    r[Key::OpResult] = p.OpResult;
    r[Key::Tab] = p.Tab;
    r[Key::Mark] = p.Mark;
    r[Key::RelevanceObject] = p.RelevanceObject;
}
} // namespace

void GameSdkManager::Protocol103(const Protocol103Params& p) {
    Json r = EventHead(4);
    EventMembers(r, p);
    SchedulePostData(r);
}

void GameSdkManager::Protocol104(const Protocol104Params& p) {
    Json r = EventHead(6);
    EventMembers(r, p);
    SchedulePostData(r);
}

void GameSdkManager::Protocol59(const Protocol59Params& p) {
    Json r = EventHead(5);
    EventMembers(r, p);
    // The one member that this record has beyond the shared event members.
    r[Key::OrderType] = p.OrderType;
    SchedulePostData(r);
}

void GameSdkManager::Protocol105(const Protocol105Params& p) {
    // Shares the head with the other events but has advertising fields of its own, so EventMembers
    // is not used.
    Json r = EventHead(3);
    r[Key::AdIdFor105Protocol] = p.AdIdFor105Protocol;
    r[Key::AdId2For105Protocol] = p.AdId2For105Protocol;
    r[Key::Position] = p.Position;
    r[Key::StatisticsEvent] = p.StatisticsEvent;
    r[Key::EventResult] = p.EventResult;
    r[Key::AdSource] = p.AdSource;
    r[Key::ThirdPartyId] = p.ThirdPartyId;
    SchedulePostData(r);
}

// Decides whether new data may replace the stored data. The first data is taken, an identical
// string is refused, and after that only a change from organic to non-organic passes. A user once
// tied to a campaign therefore keeps that campaign.
bool GameSdkManager::ShouldUseThisConversionData(const std::string& conversionData) {
    std::string stored = PlayerPrefs::GetString(Key::PrefAppsFlyerData, "");
    if (stored.empty()) return true;
    if (stored == conversionData) return false;
    return IsOrganicUser(stored) && !IsOrganicUser(conversionData);
}

bool GameSdkManager::DidReceiveAppsFlyerData() {
    // An empty stored string means the same as none.
    return !PlayerPrefs::GetString(Key::PrefAppsFlyerData, "").empty();
}

// The argument is the answer for a user without attribution data. Take care with the overloads: a
// string literal would convert to bool and land here, so pass a std::string to examine attribution
// text.
bool GameSdkManager::IsOrganicUser(bool returnValueIfDidNotReceiveAppsFlyerData) {
    if (!DidReceiveAppsFlyerData()) return returnValueIfDidNotReceiveAppsFlyerData;
    return IsOrganicUser(PlayerPrefs::GetString(Key::PrefAppsFlyerData, ""));
}

bool GameSdkManager::IsOrganicUser(const std::string& appsFlyerData) {
    if (appsFlyerData.empty()) return true;
    Json data = engine::JsonReader::Value<Json>(appsFlyerData, engine::JsonKind::Campaign);
    if (!data.is_object()) {
        foundation::Log::W("GameSdkManager.IsOrganicUser: attribution data is not a JSON object: " +
                           appsFlyerData.substr(0, 200));
        // Unreadable data counts as organic, so when stored it can still be replaced by campaign
        // data, and when new it cannot displace data already stored.
        return true;
    }
    std::string q = getUtmSource(data);
    // Ensures an end mark for the cut below: "utm_source=google-play" gains a "&", and
    // "utm_source=fb&utm_medium=banner" is cut to "utm_source=fb".
    if (q.find('&') == std::string::npos) q += "&";
    std::string source = q.substr(0, q.find('&'));
    // A blank source, as from data with no media source, pid or agency, is organic, and so is
    // google-play.
    return source == "utm_source=" || source == "utm_source=google-play";
}

std::string GameSdkManager::getConversionField(const Json& data, const std::string& key,
                                               const std::string& alterKey) {
    // The second key is used when the first is missing, null or an empty string.
    std::string v = Text(data, key);
    return v.empty() ? Text(data, alterKey) : v;
}

// Turns attribution data into a utm query string. The order of the tests matters: Facebook first,
// then Google or an agency without a media source, then no source at all, then any other network.
// The argument is changed in places, so callers that read it afterwards see the result.
std::string GameSdkManager::getUtmSource(Json& data) {
    if (!data.is_object()) data = Json::object();
    std::string mediaSource = Text(data, "media_source");
    std::string agency = Text(data, "agency");
    bool isFb = data.contains("is_fb") && AsBool(data["is_fb"]);
    // The flag alone is enough, whatever the media source says.
    if (isFb || StringUtils::EqualIgnoreCase(mediaSource, Key::PublisherIdFacebook)) {
        return StringUtils::ReplaceByDict("utm_source=fb&utm_medium=banner&utm_campaign={campaign}&ckey_"
                                          "channel={channel}&tkey_click_id={clickId}",
                                          {"campaign", Text(data, "campaign"), "channel",
                                           getConversionField(data, "adset", "adset_name"), "clickId",
                                           getConversionField(data, "adgroup", "adgroup_name")});
    }
    if (StringUtils::EqualIgnoreCase(mediaSource, Key::PublisherIdGoogle) ||
        StringUtils::EqualIgnoreCase(mediaSource, Key::PublisherIdGoogle2) ||
        (mediaSource.empty() && !agency.empty())) {
        // Marks a Google campaign that names no agency; Protocol45 then sends this text in its
        // agency field.
        if (agency.empty()) data["agency"] = "null";
        return StringUtils::ReplaceByDict(
            "utm_source={utmSource}&utm_medium=banner&utm_campaign={campaign}&ckey_channel=&tkey_click_id=",
            {"utmSource", "adwords", "campaign", Text(data, "campaign")});
    }
    // The agency is empty too by now, or the branch above would have returned. As media_source is
    // empty, the value comes from pid.
    if (mediaSource.empty())
        return StringUtils::ReplaceByDict("utm_source={utmSource}",
                                          {"utmSource", getConversionField(data, "media_source", "pid")});
    // Here pid is preferred and media_source is the fallback, the reverse of the branch above.
    return StringUtils::ReplaceByDict("utm_source={utmSource}&utm_medium=banner&utm_campaign={campaign}&tkey_"
                                      "click_id={clickId}&ckey_channel={channel}",
                                      {"utmSource", getConversionField(data, "pid", "media_source"),
                                       "campaign", Text(data, "campaign"), "clickId",
                                       Text(data, "transaction_id"), "channel", Text(data, "channel")});
}

void GameSdkManager::AbTest(bool isUpgradeUser, AbTestCallback callback) {
    // Built once; later calls sign and send the same members again.
    if (!mDataAbTest) {
        Json r = Json::object();
        r["gzip"] = 0;
        r["pkgname"] = Member(mBaseInfo, "packageName");
        r["sid"] = Member(mConfig, "abtestSid");
        r["cid"] = Member(mConfig, "abtestCid");
        // The host's answer: a whole number, maybe padded; anything else is sent as 0.
        r["cversion"] =
            engine::ParseNumber<int>(Text(mBaseInfo, "versionCode"), 10, engine::NumberText::Padded)
                .value_or(0);
        std::string local = StringUtils::Dump(Member(mBaseInfo, "country"));
        // The dump of a string country has quotes around it; with them removed and the letters
        // raised, "us" is sent as US.
        std::erase(local, '"');
        for (char& c : local)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        r["local"] = local;
        r["utm_source"] = "";
        r["entrance"] = 1;
        r["cdays"] = PlayerPrefs::GetInt(Key::PrefInstallDays, 0);
        r["isupgrade"] = isUpgradeUser ? 1 : 2;
        r["aid"] = Member(mBaseInfo, "userId");
        r["idfa"] = Member(mBaseInfo, "adId");
        // With no attribution data yet, the user counts as organic and -1 is sent; campaign users
        // give 9.
        r["user_from"] = IsOrganicUser(true) ? -1 : 9;
        r["sdk_stat"] = 0;
        r["prodkey"] = Member(mConfig, "abtestProdKey");
        r["campaign"] = "";
        mDataAbTest = std::move(r);
    }
    std::string query;
    for (auto it = mDataAbTest->begin(); it != mDataAbTest->end(); ++it) {
        if (!query.empty()) query += "&";
        // Strings go in bare, since a JSON dump would put quotes around them; numbers use their
        // JSON form, as in entrance=1.
        query += it.key() + "=" +
                 (it.value().is_string() ? it.value().get<std::string>() : StringUtils::Dump(it.value()));
    }
    // The signature covers the method, the path and the query, so the path and query here must
    // match the URL below byte for byte. Any change to one has to be made to the other.
    std::string toSign = "GET\n/cfg\n" + query + "\n";
    // URL-safe Base64 without padding turns the 32-byte HMAC into 43 characters.
    std::string signature = Cipher::BytesToBase64String(
        Cipher::EncryptHmacSHA256(toSign, Text(mConfig, "abtestAccessKey")), true);
    std::string url = Text(mConfig, "abtestServer") + "/cfg?" + query;
    StartTask(AbTestRequest(url, signature, std::move(callback)));
}

std::optional<GameSdkManager::AbTestAnswer> GameSdkManager::ReadAbTestAnswer(const std::string& text,
                                                                             std::string_view desKey) {
    std::string plain;
    try {
        Bytes bytes = Cipher::BytesFromBase64String(text, true);
        // DecryptDES does not throw: a bad key or bad input gives empty bytes, which then fail the
        // object test below. The catch is for text that is not Base64.
        plain = Cipher::GetString(Cipher::DecryptDES(bytes, desKey));
    } catch (const std::exception& e) {
        // A broken answer is no answer: the caller still hears of it.
        foundation::Log::W(std::string("GameSdkManager.AbTestRequest: ") + e.what());
        return std::nullopt;
    }
    Json node = engine::JsonReader::Value<Json>(plain, engine::JsonKind::Answer);
    // An answer without a true success member is treated like an unreadable one.
    if (!node.is_object() || !node.contains("success") || !AsBool(node["success"])) return std::nullopt;
    foundation::Log::I("GameSdkManager.AbTestRequest: JSONN=" + StringUtils::Dump(node));
    AbTestAnswer answer;
    answer.datas = Member(node, "datas");
    answer.status = StringUtils::Dump(Member(node, "status"));
    // Missing or malformed infos leave both ids empty, yet the answer still counts and its status
    // is kept.
    Json infos = answer.datas.is_object() ? Member(answer.datas, "infos") : Json();
    answer.filterId = Text(infos, "filter_id");
    answer.abtestId = Text(infos, "abtest_id");
    // The two ids are valid only as a pair: filter "12" without a test id gives two empty strings.
    if (answer.filterId.empty() || answer.abtestId.empty()) answer.filterId = answer.abtestId = "";
    return answer;
}

// The arguments are taken by value because the coroutine uses them after its caller has returned;
// references to the caller's temporaries would dangle.
engine::Task GameSdkManager::AbTestRequest(std::string url, std::string signature, AbTestCallback callback) {
    auto request = engine::WebRequest::Get(url);
    request->SetRequestHeader("Content-Type", "application/json");
    request->SetRequestHeader("X-Signature", signature);
    request->timeoutSeconds = mPostDataTimeoutSeconds;
    foundation::Log::I("GameSdkManager.AbTestRequest: start... url=" + url);
    co_await request->Send();
    // Stays empty on a transport error, a status other than 200, an empty body or a refused
    // answer.
    std::optional<Json> datas;
    if (request->IsHttpError() || request->IsNetworkError()) {
        std::string err = request->error;
        if (err.empty())
            err = std::string("HttpError=") + (request->IsHttpError() ? "True" : "False") +
                  " NetworkError=" + (request->IsNetworkError() ? "True" : "False");
        foundation::Log::W("GameSdkManager.AbTestRequest: error=" + err);
    } else if (request->responseCode == 200 && !request->downloadedText.empty()) {
        if (auto answer = ReadAbTestAnswer(request->downloadedText, Text(mConfig, "abtestDesKey"))) {
            datas = answer->datas;
            std::string sid = Text(mConfig, "abtestSid");
            // The request event is reported even when the answer has no datas. The ids are saved
            // before the retention event is started.
            Protocol104Helper::Instance()->Protocol104ForRequest(sid, answer->status, "");
            Protocol104Helper::Instance()->SaveDataForRetention(sid, answer->filterId, answer->abtestId);
            Protocol104Helper::Instance()->Protocol104ForRetention();
        }
    }
    // A null datas is turned into no value, so the callback has a single form of "nothing" to test
    // for.
    if (datas && datas->is_null()) datas.reset();
    if (datas) foundation::Log::I("GameSdkManager.AbTestRequest: datas=" + datas->dump(2));
    // Reached after failures as well, so the caller hears the outcome either way.
    if (callback) callback(datas);
}

} // namespace quokka::gamesdk
