#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Debug.h"
#include "gamesdk/GameSdkManager.h"
#include "session/Session.h"
#include "support/StatsClient.h"

using namespace quokka;
using Json = nlohmann::ordered_json;

namespace {

// A game session's statistics over real HTTP to a collector on loopback, across restarts.
class StatisticsSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("quokka-stats-session-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        engine::Debug::SetSink([](engine::Debug::Level, std::string_view) {});
        options.seed = 11;
        options.dataDir = dir.string();
    }
    void TearDown() override {
        engine::Debug::SetSink({});
        std::filesystem::remove_all(dir);
    }

    static gamesdk::GameSdkManager& Sdk() {
        gamesdk::GameSdkManager* sdk = gamesdk::GameSdkManager::Existing();
        if (!sdk) throw std::logic_error("no statistics client");
        return *sdk;
    }
    static bool AllDelivered() { return Sdk().DeliveredCount() == Sdk().QueuedCount(); }

    // Frames of the session for at least the game seconds, then on until done() holds
    // (the posts are real transfers, so this waits for them up to a wall-clock limit).
    template <class P> static bool Play(session::Session& session, double gameSeconds, P done) {
        // A game-time session's frame waits for the transfers under way, so a post is answered
        // in the frame after it went out; the millisecond a frame only leaves the server room.
        double end = session.Elapsed() + gameSeconds;
        while (session.Elapsed() < end) {
            session.Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            session.Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    static bool Always() { return true; }

    // The operation of a record: its protocol number, and for an event its operation code.
    static std::string Kind(const Json& r) {
        std::string kind = "pn" + std::to_string(r.value("pn", 0));
        if (r.contains("op")) kind += ":" + r.value("op", "");
        return kind;
    }
    static std::vector<std::string> Kinds(const std::vector<Json>& records, bool onlyOpenAndEntry) {
        std::vector<std::string> out;
        for (const auto& r : records) {
            std::string k = Kind(r);
            if (!onlyOpenAndEntry || k == "pn1" || k == "pn4:shooter_enter") out.push_back(k);
        }
        return out;
    }
    std::string QueueFile() {
        std::ifstream in(dir / "post_datas.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path dir;
    session::SessionOptions options;
};

TEST_F(StatisticsSessionTest, RecordsReachTheCollectorInOrderAndSurviveARestartWithItDown) {
    std::string error;
    auto collector = std::make_unique<test::LoopbackServer>();
    const int port = collector->port;
    ASSERT_GT(port, 0);
    test::UseStatisticsServer(dir, collector->Url());

    // A first session with the collector up: the install's open count, then the game entry.
    std::vector<Json> first;
    {
        session::Session session(options);
        ASSERT_TRUE(session.Open(error)) << error;
        session.Start();
        ASSERT_TRUE(Play(session, 30, [&] { return AllDelivered() && collector->Count() >= 3; }));
        first = collector->Records();
        EXPECT_EQ(Kinds(first, true), (std::vector<std::string>{"pn1", "pn4:shooter_enter"}));
        EXPECT_EQ(Kind(first.at(0)), "pn1");
        EXPECT_EQ(Kind(first.at(1)), "pn4:shooter_enter");
        EXPECT_EQ(static_cast<int>(collector->Count()), Sdk().DeliveredCount());
        session.Close();
    }
    collector.reset();

    // The next launch finds the collector down: its records wait in the queue file.
    int deliveredBefore = 0, queuedWhileDown = 0;
    {
        session::Session session(options);
        ASSERT_TRUE(session.Open(error)) << error;
        session.Start();
        deliveredBefore = Sdk().DeliveredCount();
        ASSERT_TRUE(Play(session, 30, Always));
        EXPECT_EQ(Sdk().DeliveredCount(), deliveredBefore);
        queuedWhileDown = Sdk().QueuedCount() - deliveredBefore;
        EXPECT_GE(queuedWhileDown, 2);
        session.Close();
    }
    EXPECT_NE(QueueFile().find("shooter_enter"), std::string::npos) << QueueFile();

    // A launch with the collector back on its port: the waiting records go first, in order, each once.
    test::LoopbackServer again(port);
    ASSERT_EQ(again.port, port);
    {
        session::Session session(options);
        ASSERT_TRUE(session.Open(error)) << error;
        session.Start();
        ASSERT_TRUE(Play(session, 5, [&] {
            return AllDelivered() && Sdk().DeliveredCount() >= deliveredBefore + queuedWhileDown + 2;
        }));
        auto second = again.Records();
        ASSERT_GE(second.size(), static_cast<size_t>(queuedWhileDown));
        EXPECT_EQ(Kinds(second, true),
                  (std::vector<std::string>{"pn1", "pn4:shooter_enter", "pn1", "pn4:shooter_enter"}));
        // What the collector got across both runs is every record once: as many posts as deliveries.
        EXPECT_EQ(static_cast<int>(first.size() + second.size()), Sdk().DeliveredCount());
        EXPECT_EQ(Sdk().QueuedCount(), Sdk().DeliveredCount());
        // Records were made in the order they arrived.
        std::string last;
        for (const auto& r : second) {
            EXPECT_LE(last, r.value("ct", "")) << r.dump();
            last = r.value("ct", "");
        }
        session.Close();
    }
}

} // namespace
