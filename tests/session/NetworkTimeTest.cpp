/*
 * Times the network clock lookup against two loopback servers, each of which either answers at
 * once or holds its request back. Three cases cover one silent service, the other, and both. The
 * limits on elapsed time are what tell a parallel lookup from one that asks in turn.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "remote/DateTimeManager.h"
#include "remote/LoopbackServer.h"
#include "session/NetworkTime.h"

using namespace quokka;
using quokka::testing::LoopbackServer;
using remote::DateTimeManager;

namespace {
constexpr int64_t kUnix = 1798790400; // 2027-01-01 08:00 UTC
}

// Both services are asked at once: one that swallows the request costs one time-out at
// most, and the other's answer is taken as soon as it comes.
TEST(NetworkTime, BothServicesAtOnceTheFirstGoodAnswerWithinOneTimeOut) {
    struct Case {
        const char* what;
        bool firstAnswers, secondAnswers;
        bool expectTime;
        // With the time-out at 2 s, a limit of 1 s shows that the silent service was not waited
        // for. The 3 s limit allows one time-out plus slack, but not two in a row, which would
        // take 4 s.
        double mostSeconds;
    };
    const Case cases[] = {
        {"the first swallows the request", false, true, true, 1.0},
        {"the second swallows the request", true, false, true, 1.0},
        {"both swallow it", false, false, false, 3.0},
    };
    const int saved = DateTimeManager::sTimeoutSeconds;
    DateTimeManager::sTimeoutSeconds = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Outlive the servers: a swallowing handler still waits on them as they stop.
        std::mutex m;
        std::condition_variable cv;
        bool release = false;
        auto swallow = [&] {
            std::unique_lock lock(m);
            // Six seconds outlast the 2 s time-out, so the client gives up first. The release flag
            // ends the wait early, and as the predicate it also covers a handler that starts
            // waiting after the notify.
            cv.wait_for(lock, std::chrono::seconds(6), [&] { return release; });
        };
        {
            LoopbackServer one, two;
            one.server.Get("/api/timezone/Etc/GMT", [&](const httplib::Request&, httplib::Response& res) {
                if (!c.firstAnswers) swallow();
                res.set_content("{\"unixtime\":" + std::to_string(kUnix) + "}", "application/json");
            });
            two.server.Get("/api/json/utc/now", [&](const httplib::Request&, httplib::Response& res) {
                if (!c.secondAnswers) swallow();
                // The same instant as kUnix in the other service's format, so the equality below
                // holds whichever answer wins.
                res.set_content("{\"currentDateTime\":\"2027-01-01T08:00Z\"}", "application/json");
            });
            DateTimeManager::SetServiceHosts(one.Url(), two.Url());
            auto start = std::chrono::steady_clock::now();
            std::optional<engine::DateTime> got = session::FetchNetworkTime();
            double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            EXPECT_LT(took, c.mostSeconds);
            ASSERT_EQ(got.has_value(), c.expectTime);
            if (got) EXPECT_EQ(*got, engine::DateTime::FromUnixSeconds(static_cast<double>(kUnix)));
            {
                std::lock_guard lock(m);
                // Must come before the servers go out of scope, or their shutdown would sit out
                // the handlers' wait.
                release = true;
            }
            cv.notify_all();
        }
        DateTimeManager::SetServiceHosts("", "");
    }
    DateTimeManager::sTimeoutSeconds = saved;
}
