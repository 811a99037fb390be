/*
 * Runs a UTC clock that starts from one accepted time and then advances with the engine's running
 * time. The first Instance() call runs Init, which requests the time from two services; each
 * answer is parsed to Unix seconds and handed to OnTimeFetched, where zero or less means failure.
 * The first positive value wins, and the device clock steps in once the outstanding requests have
 * failed. Accepted and device times alike pass through LimitUtcTime, which shares one PlayerPrefs
 * entry across runs. GetUtcSeconds and GetUniversalTime then add the time elapsed since
 * acceptance.
 */
#include "remote/DateTimeManager.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/base/Clock.h"
#include "engine/base/JsonReader.h"
#include "engine/base/ParseNumber.h"
#include "engine/base/ProcessState.h"
#include "engine/scene/Time.h"
#include "engine/store/PlayerPrefs.h"
#include "foundation/EventDispatcher.h"
#include "foundation/Log.h"
#include "remote/TextDownloader.h"

namespace quokka::remote {

using engine::DateTime;
using foundation::Log;
using nlohmann::json;

const DateTime DateTimeManager::UTC_START = DateTime(engine::kUnixEpochTicks, DateTime::Kind::Utc);
const DateTime DateTimeManager::ZERO_TIME = DateTime(0);

namespace {

// The environment is read once, when TheHosts() first runs. SetServiceHosts goes through
// TheHosts() too, so its values replace the environment's.
struct Hosts {
    std::string worldTimeApi;
    std::string worldClockApi;
    Hosts() {
        if (const char* h = std::getenv("QUOKKA_TIME_SERVICE_1")) worldTimeApi = h;
        if (const char* h = std::getenv("QUOKKA_TIME_SERVICE_2")) worldClockApi = h;
    }
};
Hosts& TheHosts() {
    static Hosts h;
    return h;
}

// The time service's answer and the times stored from it: blanks around the digits and a '+'
// are taken, as another program may pad its number.
bool ParseInt64(const std::string& s, int64_t& out) {
    // On failure out keeps its earlier value, so callers set it beforehand or overwrite it when
    // false comes back.
    std::optional<int64_t> v = engine::ParseNumber<int64_t>(s, 10, engine::NumberText::Padded);
    if (v) out = *v;
    return v.has_value();
}

// 9999-12-31T23:59:59Z, the calendar's last second: a later time has no date and its
// ticks would overflow.
constexpr int64_t kLatestUnixTime = 253'402'300'799;

// The clear hook refreshes the stored latest time.
foundation::EventFunc<> gClearHook;

} // namespace

// Gives access to the slot without filling it. The download callbacks and the clear hook use this
// rather than Instance(), so a late answer after Reset() does not create a new manager and start
// new requests.
std::unique_ptr<DateTimeManager>& DateTimeManager::sInstance() {
    static std::unique_ptr<DateTimeManager> instance;
    return instance;
}

DateTimeManager& DateTimeManager::Instance() {
    auto& inst = sInstance();
    if (!inst) {
        // The slot is filled before Init runs, because Init can reach OnTimeFetched and its
        // listeners at once; a listener that calls Instance() must find this object, not build a
        // second one.
        inst.reset(new DateTimeManager());
        inst->Init();
    }
    return *inst;
}

void DateTimeManager::Reset() {
    foundation::EventDispatcher<>::RemoveOnClear(gClearHook);
    sInstance().reset();
}

void DateTimeManager::SetServiceHosts(std::string worldTimeApi, std::string worldClockApi) {
    TheHosts().worldTimeApi = std::move(worldTimeApi);
    TheHosts().worldClockApi = std::move(worldClockApi);
}
const std::string& DateTimeManager::WorldTimeApiHost() {
    return TheHosts().worldTimeApi;
}
const std::string& DateTimeManager::WorldClockApiHost() {
    return TheHosts().worldClockApi;
}

void DateTimeManager::Init() {
    if (SERVER_ENABLE) {
        FetchTimeFromWorldTimeApi();
        FetchTimeFromWorldClockApi();
    } else {
        OnTimeFetched(GetLocalUtcTime());
    }
    // Removing the previous hook first keeps a repeated Init from leaving two registered.
    foundation::EventDispatcher<>::RemoveOnClear(gClearHook);
    gClearHook = [] {
        // The result is dropped on purpose: the call matters because LimitUtcTime stores the time
        // when it is later than the stored one.
        if (auto& inst = sInstance()) inst->GetLocalUtcTime();
    };
    foundation::EventDispatcher<>::AddOnClear(nullptr, gClearHook);
}

double DateTimeManager::RunningTime() const {
    return engine::Time::UnscaledSinceStart();
}

void DateTimeManager::FetchTimeFromWorldTimeApi() {
    if (IsTimeFetched()) return;
    // Counted before the request starts, so that a failure reported through OnTimeFetched has its
    // own count to take away.
    ++mServerVisitCount;
    TextDownloader::DownloadText(
        WorldTimeApiHost() + "/api/timezone/Etc/GMT",
        [](const std::optional<std::string>& text) {
            int64_t value = text ? ParseWorldTimeApi(*text) : 0;
            if (sDbg)
                Log::printc("DateTimeManager.FetchTimeFromWorldTimeApi: " + text.value_or("") + " -> " +
                            std::to_string(value));
            if (auto& inst = sInstance()) inst->OnTimeFetched(value);
        },
        sTimeoutSeconds);
}

void DateTimeManager::FetchTimeFromWorldClockApi() {
    if (IsTimeFetched()) return;
    ++mServerVisitCount;
    TextDownloader::DownloadText(
        WorldClockApiHost() + "/api/json/utc/now",
        [](const std::optional<std::string>& text) {
            int64_t value = text ? ParseWorldClockApi(*text) : 0;
            if (sDbg)
                Log::printc(
                    "DateTimeManager.FetchTimeFromWorldClockApi: " + text.value_or("") + " -> " +
                    (value > 0 ? UTC_START.AddSeconds(static_cast<double>(value)).ToString() : "none"));
            if (auto& inst = sInstance()) inst->OnTimeFetched(value);
        },
        sTimeoutSeconds);
}

int64_t DateTimeManager::ParseWorldTimeApi(const std::string& text) {
    json doc = engine::JsonReader::Value<json>(text, engine::JsonKind::Answer);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("unixtime")) return 0;
    const json& v = doc["unixtime"];
    // Takes the number bare or quoted: 1700000000 and "1700000000" both become the same digits. A
    // negative number is returned as it is, and OnTimeFetched counts it as a failure.
    std::string s = v.is_string() ? v.get<std::string>() : v.dump();
    int64_t out = 0;
    if (!ParseInt64(s, out)) return 0;
    if (out > kLatestUnixTime) {
        Log::W("DateTimeManager: the time service's time " + s +
               " is past the year 9999; the answer is refused");
        return 0;
    }
    return out;
}

int64_t DateTimeManager::ParseWorldClockApi(const std::string& text) {
    json doc = engine::JsonReader::Value<json>(text, engine::JsonKind::Answer);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("currentDateTime") ||
        !doc["currentDateTime"].is_string())
        return 0;
    std::string s = doc["currentDateTime"].get<std::string>();
    // Exactly "yyyy-MM-ddTHH:mmZ".
    if (s.size() != 17 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != 'Z')
        return 0;
    // With digits required at each of these places, no sign or blank can reach the field parser
    // below.
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15})
        if (!std::isdigit(static_cast<unsigned char>(s[static_cast<size_t>(i)]))) return 0;
    auto field = [&s](size_t at, size_t n) { return engine::ParseNumber<int>(s.substr(at, n)).value_or(0); };
    int year = field(0, 4), month = field(5, 2), day = field(8, 2), hour = field(11, 2),
        minute = field(14, 2);
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59) return 0;
    DateTime t = DateTime::FromParts(year, month, day, hour, minute, 0, DateTime::Kind::Utc);
    if (t.Day() != day) return 0; // 31 April and the like
    // Whole seconds since the epoch: "1970-01-02T00:01Z" gives 86,400 + 60 = 86,460. Four year
    // digits cannot pass 9999, so the limit used for the other service needs no check here.
    return (t.Ticks() - UTC_START.Ticks()) / engine::kTicksPerSecond;
}

void DateTimeManager::OnTimeFetched(int64_t unixTime) {
    if (mUnixTime > 0) return;
    if (unixTime <= 0) {
        // Holds the count before the decrement. With two requests out, the first failure sees 2
        // and waits, the second sees 1 and falls back to the device clock. The nested call then
        // sees 0 at most, so it cannot fall back again even if the device time is not positive.
        int32_t before = mServerVisitCount--;
        if (before == 1) {
            if (sDbg) Log::printc("DateTimeManager: all server failed, use local UTC time instead.");
            OnTimeFetched(GetLocalUtcTime());
        }
        return;
    }
    int64_t t = LimitUtcTime(unixTime);
    mUnixTime = t;
    mUtcTime = DateTime(UTC_START.Ticks() + t * engine::kTicksPerSecond, DateTime::Kind::Utc);
    // The start mark must be set before the event goes out, since listeners may read the clock
    // straight away.
    mStartUpSeconds = RunningTime();
    if (sDbg) Log::printc("DateTimeManager.OnTimeFetched: utc time=" + mUtcTime.ToString());
    foundation::EventDispatcher<DateTime>::Trigger(kTimeFetchedEvent, mUtcTime);
}

// Returns the latest of the given time, the running clock and the stored time, and writes only
// when the stored one is passed. With 1,000 stored and no clock running yet, 900 returns 1,000 and
// writes nothing, while 1,200 is stored and returned.
int64_t DateTimeManager::LimitUtcTime(int64_t unixTime) {
    int64_t t = std::max(unixTime, GetUtcSeconds());
    int64_t last = 0;
    // A stored time past the calendar's end is damaged: it would hold the clock there for ever.
    if (!ParseInt64(engine::PlayerPrefs::GetString(kLastUtcTimeKey, ""), last) || last > kLatestUnixTime)
        last = 0;
    if (last < t) {
        engine::PlayerPrefs::SetString(kLastUtcTimeKey, std::to_string(t));
        return t;
    }
    return last;
}

int64_t DateTimeManager::GetLocalUtcTime() {
    int64_t ticks = engine::Clock::UtcNow().Ticks() - UTC_START.Ticks();
    return LimitUtcTime(ticks / engine::kTicksPerSecond);
}

// Rounds the elapsed time down: accepted time 1,000 at running time 2.5 reads 1,002 at running
// time 5.0. A start mark of zero or less counts as unset and is taken at this read, which is why
// the method is not const.
int64_t DateTimeManager::GetUtcSeconds() {
    if (mUnixTime <= 0) return 0;
    if (mStartUpSeconds <= 0) mStartUpSeconds = RunningTime();
    return mUnixTime + static_cast<int64_t>(std::floor(RunningTime() - mStartUpSeconds));
}

// Returns ZERO_TIME until a time is accepted. Unlike GetUtcSeconds, it passes on the elapsed
// seconds without rounding them down.
DateTime DateTimeManager::GetUniversalTime() {
    if (mUnixTime <= 0) return ZERO_TIME;
    if (mStartUpSeconds <= 0) mStartUpSeconds = RunningTime();
    return mUtcTime.AddSeconds(RunningTime() - mStartUpSeconds);
}

// Only registers the callback. OnTimeFetched triggers the event once, possibly already inside
// Init, so a caller should also check IsTimeFetched().
void DateTimeManager::AddOnTimeFetchedListener(engine::SceneObject* owner,
                                               std::function<void(DateTime)> callback) {
    foundation::EventDispatcher<DateTime>::Add(kTimeFetchedEvent, owner, std::move(callback));
}

// Unreadable or negative text becomes tick 0, which IsExpired reports as expired.
DateTime DateTimeManager::FromTickString(const std::string& s, bool utc) {
    int64_t ticks = 0;
    if (!ParseInt64(s, ticks) || ticks < 0) ticks = 0;
    return DateTime(ticks, utc ? DateTime::Kind::Utc : DateTime::Kind::Local);
}

// The limit itself is not yet expired: with a base of 1 March 00:00 and 1 day, 2 March 00:00 gives
// false and a second later gives true. A base of zero ticks is expired whatever the current time.
bool DateTimeManager::IsExpired(DateTime baseTime, DateTime curTime, double days) {
    if (baseTime.Ticks() <= 0) return true;
    return baseTime.AddDays(days) < curTime;
}

namespace {
// Built during static initialisation, so Reset is registered even when Instance() is never called;
// resetting the empty slot then does nothing.
const engine::ProcessState::Registration kProcessState{engine::ProcessState::Stage::Game,
                                                       &DateTimeManager::Reset};
} // namespace

} // namespace quokka::remote
