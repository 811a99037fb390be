/*
 * Runs the time manager against two local HTTP servers in place of its time services, with a
 * device clock and a stored time that the tests control. A test fills in the replies first and
 * then calls Wait, which pumps until a time is fetched. The outcome is read from mUnixTime, the
 * stored last_utc_time and the events gathered from time_fetched, where one entry means that the
 * time was announced once. The closing tests check parsing and expiry rules directly.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "LoopbackServer.h"
#include "RemoteTestBase.h"
#include "engine/base/Clock.h"
#include "engine/store/PlayerPrefs.h"
#include "foundation/EventDispatcher.h"
#include "remote/DateTimeManager.h"

using namespace quokka;
using namespace quokka::remote;
using engine::DateTime;
using quokka::testing::LoopbackServer;
using quokka::testing::PumpUntil;

namespace {

// One scripted reply; delay is in milliseconds.
struct Service {
    int status = 200;
    std::string body;
    int delay = 0;
};

class DateTimeTest : public quokka::testing::RemoteTest {
protected:
    void SetUp() override {
        RemoteTest::SetUp();
        // These settings are static and outlive a test, so they are set again here: one test turns
        // the servers off and another shortens the timeout.
        DateTimeManager::SERVER_ENABLE = true;
        DateTimeManager::sTimeoutSeconds = 5;
        Serve(one, "/api/timezone/Etc/GMT", first);
        Serve(two, "/api/json/utc/now", second);
        DateTimeManager::SetServiceHosts(one.Url(), two.Url());
        foundation::EventDispatcher<DateTime>::Add("time_fetched", nullptr,
                                                   [this](DateTime t) { events.push_back(t); });
    }
    void TearDown() override {
        DateTimeManager::SetServiceHosts("", "");
        DateTimeManager::SERVER_ENABLE = true;
        RemoteTest::TearDown();
    }
    void Serve(LoopbackServer& s, const char* path, Service& service) {
        // The service is captured by reference and read when a request arrives, so a test can fill
        // it in after SetUp.
        s.server.Get(path, [&s, &service](const httplib::Request&, httplib::Response& res) {
            // Counted before the sleep, so a test can tell that a request has arrived while its
            // answer is still pending.
            ++s.hits;
            if (service.delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(service.delay));
            res.status = service.status;
            res.set_content(service.body, "application/json");
        });
    }
    // The clock source expects local time, hence the conversion. It returns a fixed value, so the
    // device clock stands still until it is set again.
    void SetDeviceUtc(int64_t unixSeconds) {
        DateTime local = DateTime::FromUnixSeconds(static_cast<double>(unixSeconds)).ToLocalTime();
        engine::Clock::SetLocalSource([local] { return local; });
    }
    bool Wait() {
        // The limit of 8 is longer than the service timeout of 5, so a fetch that has to wait for
        // a timeout can still finish.
        return PumpUntil([] { return DateTimeManager::Instance().IsTimeFetched(); }, 8);
    }
    // Declared before the servers: a handler still sleeping when a test ends reads them.
    Service first, second;
    std::vector<DateTime> events;
    LoopbackServer one, two;
};

TEST_F(DateTimeTest, TheFirstServiceAnswersAboveTheStoredTime) {
    engine::PlayerPrefs::SetString("last_utc_time", "1600000000");
    first.body = R"({"unixtime":1700000000,"abbreviation":"GMT"})";
    second = {500, "", 0};
    ASSERT_TRUE(Wait());
    EXPECT_EQ(DateTimeManager::Instance().mUnixTime, 1700000000);
    EXPECT_EQ(engine::PlayerPrefs::GetString("last_utc_time"), "1700000000");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], DateTime::FromUnixSeconds(1700000000));
}

TEST_F(DateTimeTest, TheSecondServiceAnswersInMinutes) {
    first = {503, "busy", 0};
    second.body = R"({"currentDateTime":"2023-11-14T22:13Z","utcOffset":"00:00:00"})";
    ASSERT_TRUE(Wait());
    // 1700000000 is 22:13:20. This service gives no seconds, so the result is 22:13:00, 20 seconds
    // earlier.
    EXPECT_EQ(DateTimeManager::Instance().mUnixTime, 1699999980);
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(DateTimeTest, BothFailAndTheStoredTimeBeatsADeviceClockSetBack) {
    engine::PlayerPrefs::SetString("last_utc_time", "1700000000");
    // Two days behind the stored time. With both services failing, the later of the two values is
    // used.
    SetDeviceUtc(1700000000 - 2 * 86400);
    first = {500, "", 0};
    second.body = R"({"currentDateTime":"14/11/2023 22:13"})"; // unreadable
    ASSERT_TRUE(Wait());
    EXPECT_EQ(DateTimeManager::Instance().mUnixTime, 1700000000);
    // Keeps pumping after the result to catch a second event.
    PumpUntil([] { return false; }, 0.2);
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(DateTimeTest, ATimedOutServiceCountsAsFailed) {
    DateTimeManager::sTimeoutSeconds = 1;
    SetDeviceUtc(1750000000);
    // The answer is good but takes 1.6 seconds against a timeout of 1, so the device time is used
    // instead.
    first = {200, R"({"unixtime":1700000000})", 1600};
    second = {404, "", 0};
    ASSERT_TRUE(Wait());
    EXPECT_EQ(DateTimeManager::Instance().mUnixTime, 1750000000);
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(DateTimeTest, TheSecondGoodAnswerIsIgnored) {
    first.body = R"({"unixtime":1700000000})";
    // This time is later than the first answer, so it is ignored for arriving second and not for
    // being smaller.
    second = {200, R"({"currentDateTime":"2024-01-01T00:00Z"})", 300};
    ASSERT_TRUE(Wait());
    PumpUntil([this] { return two.hits > 0; }, 3);
    // Twice the 300 ms delay, which leaves time for the late answer to come in.
    PumpUntil([] { return false; }, 0.6); // the slow answer arrives meanwhile
    EXPECT_EQ(DateTimeManager::Instance().mUnixTime, 1700000000);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(engine::PlayerPrefs::GetString("last_utc_time"), "1700000000");
}

TEST_F(DateTimeTest, TimesPastTheYear9999AreRefused) {
    // A damaged stored time is ignored; an answer past the calendar's end counts as failed.
    engine::PlayerPrefs::SetString("last_utc_time", "1798200401798200401");
    SetDeviceUtc(1750000000);
    first.body = R"({"unixtime":1798200401798200401})";
    second = {500, "", 0};
    ASSERT_TRUE(Wait());
    EXPECT_EQ(DateTimeManager::Instance().mUnixTime, 1750000000);
    EXPECT_EQ(DateTimeManager::Instance().GetUniversalTime().Year(), 2025);
    EXPECT_EQ(engine::PlayerPrefs::GetString("last_utc_time"), "1750000000");
    // The last second of 9999 is still a time.
    EXPECT_EQ(DateTimeManager::ParseWorldTimeApi(R"({"unixtime":253402300799})"), 253402300799);
    EXPECT_EQ(DateTimeManager::ParseWorldTimeApi(R"({"unixtime":253402300800})"), 0);
}

TEST_F(DateTimeTest, RunningTimeAdvancesTheFetchedTime) {
    // Without servers the time comes from the device clock at once, so no Wait is needed.
    DateTimeManager::SERVER_ENABLE = false;
    SetDeviceUtc(1700000000);
    engine::Engine::Advance(1, 0.5f); // the fetch happens after the start of the run
    auto& m = DateTimeManager::Instance();
    ASSERT_TRUE(m.IsTimeFetched());
    EXPECT_EQ(events.size(), 1u);
    engine::Engine::Advance(90.7, 0.1f);
    // The device clock is frozen, so the 90 seconds come from the engine's running time. Whole
    // seconds drop the 0.7 that GetUniversalTime keeps.
    EXPECT_EQ(m.GetUtcSeconds(), 1700000000 + 90);
    EXPECT_NEAR((m.GetUniversalTime() - DateTime::FromUnixSeconds(1700000000)).TotalSeconds(), 90.7, 0.01);
    // The clear hook stores the latest time.
    SetDeviceUtc(1800000000);
    foundation::EventDispatcher<>::Clear();
    EXPECT_EQ(engine::PlayerPrefs::GetString("last_utc_time"), "1800000000");
}

TEST(DateTimeManagerRules, ExpiryAndTickTexts) {
    DateTime now = DateTime::FromParts(2026, 5, 2, 12, 0, 0);
    // Zero ticks count as expired.
    EXPECT_TRUE(DateTimeManager::IsExpired(DateTime(0), now, 1));
    DateTime noonYesterday = DateTime::FromParts(2026, 5, 1, 12, 0, 0);
    EXPECT_FALSE(DateTimeManager::IsExpired(noonYesterday, now, 1));
    // Exactly one day is still within the limit; a single tick more is past it.
    EXPECT_TRUE(DateTimeManager::IsExpired(noonYesterday, now.AddTicks(1), 1));
    EXPECT_EQ(DateTimeManager::FromTickString("12345", true).Ticks(), 12345);
    // Trailing characters make the whole text invalid: the result is 0, not 12.
    EXPECT_EQ(DateTimeManager::FromTickString("12x", false).Ticks(), 0);
    // The number is also accepted as a JSON string.
    EXPECT_EQ(DateTimeManager::ParseWorldTimeApi(R"({"unixtime":"17"})"), 17);
    EXPECT_EQ(DateTimeManager::ParseWorldTimeApi("not json"), 0);
    // Only the form without seconds is read; a time with seconds counts as a failure.
    EXPECT_EQ(DateTimeManager::ParseWorldClockApi(R"({"currentDateTime":"2023-11-14T22:13:05Z"})"), 0);
    // The text has the right form, but February has no 30th day.
    EXPECT_EQ(DateTimeManager::ParseWorldClockApi(R"({"currentDateTime":"2023-02-30T22:13Z"})"), 0);
}

} // namespace
