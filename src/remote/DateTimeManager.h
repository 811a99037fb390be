#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/base/DateTime.h"

namespace quokka::engine {
class SceneObject;
}

namespace quokka::remote {

// A UTC clock the player cannot wind back: at first use it asks two time services,
// takes the first good answer (the device clock when both fail), never goes below the
// latest time it ever stored ("last_utc_time"), and then advances with the running time.
// "time_fetched" (date-time registry) announces the time once.
//
//     DateTimeManager::Instance().AddOnTimeFetchedListener(go, [](engine::DateTime utc) { ... });
//     int64_t now = DateTimeManager::Instance().GetUtcSeconds(); // 0 until known
//
// The services' hosts are settings: SetServiceHosts, or QUOKKA_TIME_SERVICE_1 and
// QUOKKA_TIME_SERVICE_2 ("http://host:port") in the environment.
class DateTimeManager {
public:
    static inline bool SERVER_ENABLE = true;
    static inline bool sDbg = false;
    static inline int sTimeoutSeconds = 5;
    static constexpr const char* kLastUtcTimeKey = "last_utc_time";
    static constexpr const char* kTimeFetchedEvent = "time_fetched";
    static const engine::DateTime UTC_START;
    static const engine::DateTime ZERO_TIME;

    static DateTimeManager& Instance();
    // Forgets the instance (tests, restart); the next Instance() asks the services again.
    static void Reset();
    static void SetServiceHosts(std::string worldTimeApi, std::string worldClockApi);
    static const std::string& WorldTimeApiHost();
    static const std::string& WorldClockApiHost();

    void Init();
    void FetchTimeFromWorldTimeApi();
    void FetchTimeFromWorldClockApi();
    void OnTimeFetched(int64_t unixTime);
    int64_t LimitUtcTime(int64_t unixTime);
    int64_t GetLocalUtcTime();
    int64_t GetUtcSeconds();
    engine::DateTime GetUniversalTime();
    bool IsTimeFetched() const { return mUnixTime > 0; }
    void AddOnTimeFetchedListener(engine::SceneObject* owner, std::function<void(engine::DateTime)> callback);

    static engine::DateTime FromTickString(const std::string& s, bool utc);
    static bool IsExpired(engine::DateTime baseTime, engine::DateTime curTime, double days);
    // The answers of the two services as Unix seconds; 0 when unreadable.
    static int64_t ParseWorldTimeApi(const std::string& text);
    static int64_t ParseWorldClockApi(const std::string& text);

    int64_t mUnixTime = 0;
    engine::DateTime mUtcTime = ZERO_TIME;
    double mStartUpSeconds = 0;
    int32_t mServerVisitCount = 0;

private:
    DateTimeManager() = default;
    double RunningTime() const;
    static std::unique_ptr<DateTimeManager>& sInstance();
};

} // namespace quokka::remote
