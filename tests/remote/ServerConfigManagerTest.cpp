/*
 * Tests fetching, caching and fallback of server configurations against a real HTTP server on the
 * loopback address. The fixture's fields decide what the server answers, PutCopy plants a cached
 * copy of a chosen age, and Into records what the fetch callback delivers. Answers from the
 * network arrive only while frames run, so tests pump frames until the report is marked as called.
 * Local time is fixed, which makes the age of a copy exact.
 */
#include <gtest/gtest.h>

#include <nettle/base64.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "LoopbackServer.h"
#include "RemoteTestBase.h"
#include "engine/base/Clock.h"
#include "engine/store/PlayerPrefs.h"
#include "remote/ServerConfigManager.h"

using namespace quokka;
using namespace quokka::remote;
using quokka::testing::LoopbackServer;
using quokka::testing::PumpUntil;
namespace fs = std::filesystem;

namespace {

const engine::DateTime kNow =
    engine::DateTime::FromParts(2026, 3, 10, 12, 0, 0, engine::DateTime::Kind::Local);

// Separates three outcomes: no callback yet, a callback without text, and a callback with text but
// no value, which is what a forced fetch gives for an answer that lacks the value member.
struct Report {
    bool called = false;
    std::optional<std::string> text;
    std::optional<nlohmann::json> value;
};

// The callback keeps a reference, so the Report must outlive the fetch. The JSON is copied because
// the pointer is only known to be good during the call; a null pointer leaves value empty.
ServerConfigManager::OnFetched Into(Report& r) {
    return [&r](const std::string&, const std::optional<std::string>& text, const nlohmann::json* value) {
        r.called = true;
        r.text = text;
        if (value) r.value = *value;
    };
}

std::string Unbase64(const std::string& s) {
    base64_decode_ctx ctx;
    base64_decode_init(&ctx);
    // BASE64_DECODE_LENGTH is an upper bound. The decoder stores the real byte count in n, and the
    // string is cut to that afterwards.
    std::string out(BASE64_DECODE_LENGTH(s.size()), '\0');
    size_t n = out.size();
    base64_decode_update(&ctx, &n, reinterpret_cast<uint8_t*>(out.data()), s.size(), s.data());
    out.resize(n);
    return out;
}

class ServerConfigTest : public quokka::testing::RemoteTest {
protected:
    void SetUp() override {
        RemoteTest::SetUp();
        engine::Clock::SetLocalSource([] { return kNow; });
        // Static, and one test lowers it to 1, so it is set again for each test.
        ServerConfigManager::sTimeoutSeconds = 15;
        // Runs on the server's thread and reads the answer fields at request time, so a test sets
        // them before it starts a fetch.
        server.server.Get("/api/v1/configurations",
                          [this](const httplib::Request& req, httplib::Response& res) {
                              ++server.hits;
                              lastQuery = req.params;
                              if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                              res.status = status;
                              res.set_content(answer, "application/json");
                          });
        ServerConfigManager::SetServer(server.Url(), "4242");
    }
    void TearDown() override {
        ServerConfigManager::SetServer("", "");
        RemoteTest::TearDown();
    }
    fs::path CachePath(const std::string& name) { return dir / "ServerConfigs" / name; }
    // A copy consists of two parts: the file and its save time in the preferences, stored as a
    // decimal tick count. The age follows from that stored time, so a test can make a copy any age
    // without touching file dates.
    void PutCopy(const std::string& name, const std::string& text, engine::DateTime savedAt) {
        fs::create_directories(dir / "ServerConfigs");
        std::ofstream(CachePath(name), std::ios::binary) << text;
        engine::PlayerPrefs::SetString("server_config_save_time_" + name, std::to_string(savedAt.Ticks()));
    }
    std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    httplib::Params lastQuery;
    std::string answer = R"({"value":{"price":3},"note":"x"})";
    int status = 200;
    int delay = 0;
    // Last, so it stops before the fields its handler reads go away.
    LoopbackServer server;
};

TEST_F(ServerConfigTest, AGoodAnswerIsCachedByteForByte) {
    Report r;
    ServerConfigManager::Instance().FetchConfig("shop offers", Into(r));
    // Nothing is cached under this name, so the report can't come within the call; it needs frames
    // to run.
    EXPECT_FALSE(r.called);
    ASSERT_TRUE(PumpUntil([&] { return r.called; }));
    EXPECT_EQ(r.text, answer);
    ASSERT_TRUE(r.value);
    EXPECT_EQ((*r.value)["price"], 3);
    EXPECT_EQ(Read(CachePath("shop offers")), answer);
    EXPECT_EQ(engine::PlayerPrefs::GetString("server_config_save_time_shop offers"),
              std::to_string(kNow.Ticks()));
    // The name arrives whole although it holds a blank; the client block is the four fixed fields.
    EXPECT_EQ(lastQuery.find("config_name")->second, "shop offers");
    EXPECT_EQ(lastQuery.find("product_id")->second, "4242");
    // The name is percent-encoded, so a&b=c travels as a%26b%3Dc and can't split into extra query
    // parameters.
    EXPECT_EQ(
        ServerConfigManager::Instance().BuildUrl("a&b=c"),
        server.Url() + "/api/v1/configurations?product_id=4242&config_name=a%26b%3Dc&client=" +
            "eyJsYW5nIjoiZW4iLCAiY291bnRyeSI6IlVTIiwgImNoYW5uZWwiOiIyMDAiLCAiY3ZlcnNpb25fbnVtYmVyIjoiMSJ9");
    EXPECT_EQ(
        Unbase64(
            "eyJsYW5nIjoiZW4iLCAiY291bnRyeSI6IlVTIiwgImNoYW5uZWwiOiIyMDAiLCAiY3ZlcnNpb25fbnVtYmVyIjoiMSJ9"),
        R"({"lang":"en", "country":"US", "channel":"200", "cversion_number":"1"})");
}

TEST_F(ServerConfigTest, AFreshCopyIsReportedWithoutARequest) {
    // The two copies lie on either side of the age limit: 23 hours old is still served, 25 hours
    // old is fetched again.
    PutCopy("fresh", R"({"value":1})", kNow.AddHours(-23));
    Report r;
    ServerConfigManager::Instance().FetchConfig("fresh", Into(r));
    ASSERT_TRUE(r.called); // at once
    EXPECT_EQ(r.value, nlohmann::json(1));
    // The condition never holds, so this simply runs frames for 0.2 seconds, giving an unwanted
    // request time to reach the server before hits is checked.
    PumpUntil([] { return false; }, 0.2);
    EXPECT_EQ(server.hits, 0);

    PutCopy("stale", R"({"value":1})", kNow.AddHours(-25));
    Report s;
    ServerConfigManager::Instance().FetchConfig("stale", Into(s));
    EXPECT_FALSE(s.called);
    ASSERT_TRUE(PumpUntil([&] { return s.called; }));
    EXPECT_EQ(server.hits, 1);
    EXPECT_EQ(s.text, answer);
}

TEST_F(ServerConfigTest, FailuresReportTheCopyUnlessForced) {
    struct Case {
        const char* what;
        int status;
        std::string answer;
        int delay;
    };
    // Each case spoils the fetch in a different way. The last one would be a good answer, but it
    // comes after 1.5 seconds against a time-out of 1 second.
    for (const Case& c :
         {Case{"HTTP error", 500, "oops", 0}, Case{"no value member", 200, R"({"other":1})", 0},
          Case{"time-out", 200, R"({"value":2})", 1500}}) {
        status = c.status;
        answer = c.answer;
        delay = c.delay;
        ServerConfigManager::sTimeoutSeconds = 1;
        const std::string copy = R"({"value":{"old":true}})";
        // Three days old, so the copy is too stale to be served directly and is reported only
        // because the fetch failed.
        PutCopy("doc", copy, kNow.AddDays(-3));
        Report r;
        ServerConfigManager::Instance().FetchConfig("doc", Into(r));
        ASSERT_TRUE(PumpUntil([&] { return r.called; })) << c.what;
        EXPECT_EQ(r.text, copy) << c.what;
        ASSERT_TRUE(r.value) << c.what;
        EXPECT_EQ((*r.value)["old"], true) << c.what;
        EXPECT_EQ(Read(CachePath("doc")), copy) << c.what;

        // A forced fetch doesn't fall back to the copy. An HTTP error or a time-out leaves the
        // text empty as well, while a completed answer without a value member is passed on as raw
        // text. In each case the cached file stays as it was.
        Report forced;
        ServerConfigManager::Instance().FetchConfig("doc", Into(forced), true);
        ASSERT_TRUE(PumpUntil([&] { return forced.called; })) << c.what;
        EXPECT_FALSE(forced.value) << c.what;
        if (c.status == 500 || c.delay > 0)
            EXPECT_FALSE(forced.text) << c.what;
        else
            EXPECT_EQ(forced.text, c.answer) << c.what;
        EXPECT_EQ(Read(CachePath("doc")), copy) << c.what;
    }
}

TEST_F(ServerConfigTest, AnUnreachableServerWithoutACopy) {
    // Port 1 is expected to have no listener, so the connection fails without any HTTP answer.
    ServerConfigManager::SetServer("http://127.0.0.1:1", "1");
    Report r;
    ServerConfigManager::Instance().FetchConfig("nothing", Into(r));
    ASSERT_TRUE(PumpUntil([&] { return r.called; }));
    EXPECT_FALSE(r.text);
    EXPECT_FALSE(r.value);
    EXPECT_FALSE(fs::exists(CachePath("nothing")));
}

TEST_F(ServerConfigTest, CachedCopyAndUnsafeNames) {
    Report never;
    // Reads the cache only and calls back before returning, even when there is no copy.
    ServerConfigManager::Instance().FetchCachedConfig("never", Into(never));
    EXPECT_TRUE(never.called);
    EXPECT_FALSE(never.text);
    EXPECT_FALSE(never.value);

    // The name becomes a file name under ServerConfigs, so separators of either kind and the
    // parent directory are refused. The refusal is reported through the callback at once, with no
    // request sent.
    for (const char* name : {"../escape", "a/b", "..", "dir\\file"}) {
        Report r;
        ServerConfigManager::Instance().FetchConfig(name, Into(r));
        EXPECT_TRUE(r.called) << name;
        EXPECT_FALSE(r.text) << name;
    }
    PumpUntil([] { return false; }, 0.2);
    EXPECT_EQ(server.hits, 0);
    EXPECT_FALSE(fs::exists(dir / "escape"));
    // An empty name is treated as a caller's mistake and throws instead of being reported.
    EXPECT_THROW(ServerConfigManager::Instance().FetchConfig("", nullptr), std::invalid_argument);
}

} // namespace
