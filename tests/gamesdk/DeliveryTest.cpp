#include <gtest/gtest.h>

#include <fstream>

#include "engine/base/Clock.h"
#include "engine/scene/Time.h"
#include "engine/store/PlayerPrefs.h"
#include "gamesdk/Cipher.h"
#include "gamesdk/GameSdkManager.h"
#include "gamesdk/PostScheduler.h"
#include "gamesdk/SdkTestSupport.h"
#include "platform/AppsFlyer.h"

using namespace quokka;
using engine::PlayerPrefs;
using gamesdk::Cipher;
using gamesdk::GameSdkManager;
using Json = nlohmann::ordered_json;

namespace {
// The probe server is gone when the function returns, so connections to this port are refused
// until a test starts its own server there.
int FreePort() {
    test::LoopbackServer probe;
    return probe.port;
}

class DeliveryTest : public test::SdkTest {
protected:
    // Entries of extra are assigned after the defaults and so replace those with the same name.
    // Call this before Instance(), which reads the settings. The key has eight characters, the
    // length DES needs.
    void UseServer(const std::string& url, Json extra = Json::object()) {
        Json s = {{"server", url}, {"token", "tok-123"}, {"key", "Qk8-des!"}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            s[it.key()] = it.value();
        WriteSettings(s);
    }
    static std::vector<int> Pns(const std::vector<Json>& records) {
        std::vector<int> out;
        for (auto& r : records)
            out.push_back(r["pn"].get<int>());
        return out;
    }
};
} // namespace

TEST_F(DeliveryTest, RecordsReachTheServerByteForByteInOrder) {
    test::LoopbackServer server;
    UseServer(server.Url());
    auto utc = engine::DateTime::FromParts(2026, 7, 1, 10, 0, 0, engine::DateTime::Kind::Utc);
    // The frozen clock makes both the "ct" field and the time stamp in the request path
    // predictable.
    engine::Clock::SetLocalSource([utc] { return utc.ToLocalTime(); });
    GameSdkManager* m = GameSdkManager::Instance();
    m->Protocol103(gamesdk::Protocol103Params().SetOpCode("push_slot").SetStatisticsObject("3").SetTab("1"));
    // Pumping frames is what drives delivery. The assertion stops the test here on a time-out,
    // before got[1] is read.
    ASSERT_TRUE(PumpUntil([&] { return server.Count() >= 3; }));
    auto got = server.Snapshot();
    // Open count, the game event, then the install's attribution (delivered in the next frame).
    EXPECT_EQ(Pns(server.Records()), (std::vector<int>{1, 4, 2}));
    auto& b = m->mBaseInfo;
    // The text is compared byte for byte, so the order of the fields counts as much as their
    // values. "ct" is local time, 18:00 for 10:00 UTC in the test's time zone, while fields that
    // were not set appear as empty strings.
    std::string expected = "[{\"pn\":4,\"ct\":\"2026-07-01 18:00:00\",\"pi\":" + b["packageName"].dump() +
                           ",\"ui\":" + b["userId"].dump() +
                           ",\"ai\":\"unavailable\",\"at\":\"1\",\"sm\":\"cn\"" +
                           ",\"vc\":\"1\",\"vn\":" + b["versionName"].dump() +
                           ",\"ch\":1,\"op\":\"push_slot\",\"oj\":\"3\",\"ac\":\"\",\"et\":\"\",\"sr\":\"1\","
                           "\"tb\":\"1\",\"mk\":\"\",\"ob\":\"\"}]";
    EXPECT_EQ(got[1].body, expected);
    // The path ends in the UTC time in milliseconds: 1782900000 seconds become 1782900000000.
    EXPECT_EQ(got[1].path, "/quokka-spinner/tok-123/" + std::to_string(int64_t(utc.ToUnixSeconds()) * 1000));
    // The server counts a request before the client has handled its answer, so the posted count
    // may reach 3 a little later and is awaited separately.
    ASSERT_TRUE(PumpUntil([&] { return PlayerPrefs::GetInt("game_sdk_posted_count") == 3; }));
    // The file holds the same bodies, numbered.
    std::string file = ReadQueueFile();
    // A line has the form number, ">", body, line feed. The event was scheduled second, so its
    // body follows "2>", and the extra character in the length takes in the line feed.
    EXPECT_EQ(file.substr(file.find("2>") + 2, expected.size() + 1), expected + "\n");
    EXPECT_FALSE(Logged("tok-123"));
}

TEST_F(DeliveryTest, HttpErrorAndRefusedConnectionRetryAfterThePause) {
    test::LoopbackServer server;
    server.SetHandler([](const httplib::Request&, httplib::Response& res, int index) {
        // The first request fails with status 503 and later ones are confirmed, so the second
        // arrival must be the retry.
        if (index == 0) {
            res.status = 503;
            return;
        }
        res.set_content(R"({"sc":"SUCCESS"})", "application/json");
    });
    UseServer(server.Url());
    GameSdkManager::Instance();
    ASSERT_TRUE(PumpUntil([&] { return server.Count() == 1; }, 10, 0.25f));
    // The pause is measured in engine time, which the pumped frames advance, not in time on the
    // wall clock.
    double first = engine::Time::UnscaledSinceStart();
    ASSERT_TRUE(PumpUntil([&] { return server.Count() == 2; }, 10, 0.25f));
    EXPECT_GE(engine::Time::UnscaledSinceStart() - first, 10.0);
    auto got = server.Snapshot();
    // Equal bodies show that the failed record was sent again and not skipped in favour of the
    // next one.
    EXPECT_EQ(got[0].body, got[1].body);
    EXPECT_TRUE(Logged("GameSdkManagerBase.DoPostData: error, "));
    engine::Engine::Reset();

    // Nobody listens at first; the record waits at the head of the queue.
    int port = FreePort();
    // Clearing the preferences and the queue file makes the second half start like a new install,
    // so records 1 and 2 are expected afresh.
    PlayerPrefs::DeleteAll();
    std::filesystem::remove(dir / "post_datas.txt");
    UseServer("http://127.0.0.1:" + std::to_string(port));
    GameSdkManager::Instance();
    // Either wording of the connection error is accepted. Waiting for it makes sure that one
    // attempt has failed before the server starts.
    ASSERT_TRUE(
        PumpUntil([&] { return Logged("Could not connect") || Logged("Couldn't connect"); }, 10, 0.25f));
    test::LoopbackServer late(port);
    // The settings already name this port, so the test makes sense only if the server really got
    // it.
    ASSERT_EQ(late.port, port);
    ASSERT_TRUE(PumpUntil([&] { return late.Count() >= 2; }, 15, 0.25f));
    EXPECT_EQ(Pns(late.Records()), (std::vector<int>{1, 2}));
}

TEST_F(DeliveryTest, UnconfirmedAnswerRetriesAtTheNextFrame) {
    test::LoopbackServer server;
    server.SetHandler([](const httplib::Request&, httplib::Response& res, int index) {
        // Both answers have HTTP status 200; the "sc" field alone tells the client whether the
        // record was accepted.
        res.set_content(index == 0 ? R"({"sc":"FAIL"})" : R"({"sc":"SUCCESS"})", "application/json");
    });
    UseServer(server.Url());
    GameSdkManager::Instance();
    ASSERT_TRUE(PumpUntil([&] { return server.Count() == 1; }, 10, 0.25f));
    double first = engine::Time::UnscaledSinceStart();
    ASSERT_TRUE(PumpUntil([&] { return server.Count() == 2; }, 10, 0.25f));
    // A refused record waits far less than one that met an HTTP or connection error: under 5
    // seconds here against at least 10 in the test above.
    EXPECT_LT(engine::Time::UnscaledSinceStart() - first, 5.0);
    auto got = server.Snapshot();
    EXPECT_EQ(got[0].body, got[1].body);
}

TEST_F(DeliveryTest, EncipheredBodiesDecodeToTheSameJson) {
    test::LoopbackServer server;
    // A server address ending in "/e" switches the bodies to DES in Base64, and the same prefix
    // shows up in the request path.
    UseServer(server.Url() + "/e");
    GameSdkManager* m = GameSdkManager::Instance();
    m->Protocol103(gamesdk::Protocol103Params().SetOpCode("spin").SetStatisticsObject("1"));
    ASSERT_TRUE(PumpUntil([&] { return server.Count() >= 3; }));
    auto got = server.Snapshot();
    EXPECT_EQ(got[0].path.rfind("/e/quokka-spinner/tok-123/", 0), 0u);
    // Plain bodies are JSON arrays and begin with "[", so another first character shows that the
    // text was enciphered.
    EXPECT_NE(got[1].body.front(), '[');
    auto records = server.Records("Qk8-des!");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1]["op"], "spin");
    // Enciphering the decoded record again must give the identical body. This works because
    // ordered_json keeps the order of the fields and equal text with an equal key gives equal
    // output. Records() removed the array brackets, so they are put back first.
    EXPECT_EQ(Cipher::BytesToBase64String(
                  Cipher::EncryptDES("[" + records[1].dump() + "]", std::string_view("Qk8-des!")), false),
              got[1].body);
}

TEST_F(DeliveryTest, SessionSurvivesARestartWithTheCollectorDown) {
    int port = FreePort();
    UseServer("http://127.0.0.1:" + std::to_string(port));
    GameSdkManager* m = GameSdkManager::Instance();
    for (const char* op : {"a", "b", "c"})
        m->Protocol103(gamesdk::Protocol103Params().SetOpCode(op));
    // Five records are scheduled although nothing can be delivered: the open count, three events
    // and the attribution.
    ASSERT_TRUE(PumpUntil([&] { return PlayerPrefs::GetInt("game_sdk_scheduled_count") == 5; }));
    // The bodies must be in the file before the reset, because the next launch reads them from
    // there.
    Frames(5);
    engine::Engine::Reset(); // the application ends

    // The settings still point to this port, so the second launch finds a collector where the
    // first found none.
    test::LoopbackServer server(port);
    GameSdkManager::Instance();
    ASSERT_TRUE(PumpUntil([&] { return server.Count() >= 6; }, 15));
    auto records = server.Records();
    ASSERT_EQ(records.size(), 6u);
    // The five stored records come first and in their old order, followed by the new launch's open
    // count. No second pn 2 appears, since the attribution was already handled.
    EXPECT_EQ(Pns(records), (std::vector<int>{1, 4, 4, 4, 2, 1}));
    EXPECT_EQ(records[1]["op"], "a");
    EXPECT_EQ(records[2]["op"], "b");
    EXPECT_EQ(records[3]["op"], "c");
    ASSERT_TRUE(PumpUntil([&] { return PlayerPrefs::GetInt("game_sdk_posted_count") == 6; }));
    EXPECT_EQ(PlayerPrefs::GetInt("game_sdk_scheduled_count"), 6);
}

TEST_F(DeliveryTest, EncipheredLinesSurviveARestart) {
    int port = FreePort();
    UseServer("http://127.0.0.1:" + std::to_string(port) + "/e");
    GameSdkManager::Instance()->Protocol103(gamesdk::Protocol103Params().SetOpCode("kept"));
    ASSERT_TRUE(PumpUntil([&] { return PlayerPrefs::GetInt("game_sdk_scheduled_count") == 3; }));
    Frames(5);
    engine::Engine::Reset();
    // Three records were stored, so the added line takes number 4. The next launch has to log it
    // and go on.
    std::ofstream(dir / "post_datas.txt", std::ios::app) << "4>bm90IGEgYm9keQ==\n"; // Base64, but not a body

    test::LoopbackServer server(port);
    GameSdkManager::Instance();
    ASSERT_TRUE(PumpUntil([&] { return server.Count() >= 4; }, 15));
    auto records = server.Records("Qk8-des!");
    // Three stored records and the new open count arrive; the broken line neither reaches the
    // server nor blocks what follows it.
    EXPECT_EQ(Pns(records), (std::vector<int>{1, 4, 2, 1}));
    EXPECT_TRUE(Logged("PostScheduler.HandleDataLine: broken line: 4>bm90IGEgYm9keQ=="));
}

namespace {
// Plays both services on one server: a POST is a record and gets its confirmation, and any other
// request is treated as an A/B test query whose signature is checked. The handler reads the
// members at each request, so a test can change the keys or the answer in between.
struct AbServer {
    std::string accessKey = "acc-secret", desKey = "AbDesKe1";
    Json answer;
    std::string lastQuery;
    bool signatureOk = false;
    void Install(test::LoopbackServer& server) {
        server.SetHandler([this](const httplib::Request& req, httplib::Response& res, int) {
            if (req.method == "POST") {
                res.set_content(R"({"sc":"SUCCESS"})", "application/json");
                return;
            }
            // Taken from the raw request target, because the signature covers the query exactly as
            // it was sent, before any decoding.
            lastQuery = req.target.substr(req.target.find('?') + 1);
            std::string expect = Cipher::BytesToBase64String(
                Cipher::EncryptHmacSHA256("GET\n/cfg\n" + lastQuery + "\n", accessKey), true);
            signatureOk = req.path == "/cfg" && req.get_header_value("X-Signature") == expect;
            if (!signatureOk) {
                res.status = 403;
                return;
            }
            // The answer uses the URL alphabet, unlike the record bodies, which use the standard
            // one.
            res.set_content(Cipher::BytesToBase64String(
                                Cipher::EncryptDES(answer.dump(), std::string_view(desKey)), true),
                            "text/plain");
        });
    }
};
} // namespace

TEST_F(DeliveryTest, AbTestIsSignedAndItsEncipheredAnswerStored) {
    test::LoopbackServer server;
    AbServer ab;
    ab.Install(server);
    ab.answer = {{"success", true},
                 {"status", {{"code", 0}}},
                 {"datas", {{"infos", {{"filter_id", "f9"}, {"abtest_id", "a9"}}}, {"plan", "B"}}}};
    UseServer(server.Url(), {{"abtestServer", server.Url()},
                             {"abtestAccessKey", ab.accessKey},
                             {"abtestDesKey", ab.desKey},
                             {"abtestSid", "77"}});
    GameSdkManager* m = GameSdkManager::Instance();
    // Two layers tell three states apart: the outer one is empty until the callback runs, and the
    // inner one is empty when the callback reports that there is no plan.
    std::optional<std::optional<Json>> result;
    m->AbTest(false, [&](std::optional<Json> datas) { result = datas; });
    ASSERT_TRUE(PumpUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(ab.signatureOk);
    EXPECT_EQ(ab.lastQuery.rfind("gzip=0&pkgname=" + m->mBaseInfo["packageName"].get<std::string>() +
                                     "&sid=77&cid=1&cversion=1&local=CN&",
                                 0),
              0u);
    EXPECT_NE(ab.lastQuery.find("&isupgrade=2&"), std::string::npos);
    EXPECT_NE(ab.lastQuery.find("&user_from=-1&sdk_stat=0&prodkey=quokka-spinner&campaign="),
              std::string::npos);
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((**result)["plan"], "B");
    EXPECT_EQ(PlayerPrefs::GetString("protocol104_sid"), "77");
    EXPECT_EQ(PlayerPrefs::GetString("protocol104_filterId"), "f9");
    EXPECT_EQ(PlayerPrefs::GetString("protocol104_abtestId"), "a9");
    ASSERT_TRUE(PumpUntil([&] { return server.Records().size() >= 4; }));
    auto records = server.Records();
    // The first two records belong to the launch itself, so those of the A/B test sit at index 2
    // and 3.
    EXPECT_EQ(records[2]["op"], "ab_request");
    // The status object of the answer travels as JSON text inside a string field.
    EXPECT_EQ(records[2]["ob"], "{\"code\":0}");
    EXPECT_EQ(records[3]["op"], "ab_retention");
    EXPECT_EQ(records[3]["at"], "a9");
    EXPECT_FALSE(Logged("acc-secret"));

    // Only one of the ids: both are cleared and no retention record follows.
    ab.answer["datas"]["infos"] = {{"filter_id", "f10"}};
    result.reset();
    m->AbTest(false, [&](std::optional<Json> datas) { result = datas; });
    ASSERT_TRUE(PumpUntil([&] { return result.has_value(); }));
    EXPECT_EQ(PlayerPrefs::GetString("protocol104_filterId"), "");
    EXPECT_EQ(PlayerPrefs::GetString("protocol104_abtestId"), "");
    ASSERT_TRUE(PumpUntil([&] { return server.Records().size() >= 5; }));
    // More frames give an unwanted retention record the time to arrive; without them the count of
    // 5 would prove little.
    Frames(10);
    records = server.Records();
    EXPECT_EQ(records.size(), 5u);
    EXPECT_EQ(records.back()["op"], "ab_request");

    // A wrong signature, an answer that does not decipher, and bad Base64: no plan, nothing stored.
    for (int variant = 0; variant < 3; ++variant) {
        // A marker value, so that clearing or overwriting the stored id on a failure would be
        // noticed.
        PlayerPrefs::SetString("protocol104_abtestId", "keep");
        // The changes are made on the server's side while the client keeps its settings. Variant 0
        // rejects the signature with status 403, variant 1 enciphers with a key the client does
        // not have, and variant 2 sends text that cannot be Base64.
        ab.accessKey = variant == 0 ? "other" : "acc-secret";
        ab.desKey = variant == 1 ? "WrongKey" : "AbDesKe1";
        if (variant == 2)
            server.SetHandler([](const httplib::Request&, httplib::Response& res, int) {
                res.set_content("abcde", "text/plain");
            });
        result.reset();
        m->AbTest(false, [&](std::optional<Json> datas) { result = datas; });
        // The callback must run after a failure as well, or a caller waiting for the plan would
        // never go on.
        ASSERT_TRUE(PumpUntil([&] { return result.has_value(); })) << variant;
        EXPECT_FALSE(result->has_value()) << variant;
        EXPECT_EQ(PlayerPrefs::GetString("protocol104_abtestId"), "keep") << variant;
    }
}

TEST_F(DeliveryTest, QuitWaitsForThePostInFlightAndRecordsItsConfirmation) {
    test::LoopbackServer server;
    std::atomic<int> answered{0};
    server.SetHandler([&](const httplib::Request&, httplib::Response& res, int) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        res.set_content(R"({"sc":"SUCCESS"})", "application/json");
        ++answered;
    });
    UseServer(server.Url());
    GameSdkManager::Instance();
    ASSERT_TRUE(PumpUntil([&] { return server.Count() >= 1; }));
    ASSERT_EQ(answered, 0);
    engine::Engine::Reset(); // the normal quit
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(PlayerPrefs::GetInt("game_sdk_posted_count"), 1);
}

TEST_F(DeliveryTest, QuitWaitsNoLongerThanItsBound) {
    test::LoopbackServer server;
    server.SetHandler([&](const httplib::Request&, httplib::Response& res, int) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2700));
        res.set_content(R"({"sc":"SUCCESS"})", "application/json");
    });
    UseServer(server.Url());
    GameSdkManager::Instance();
    ASSERT_TRUE(PumpUntil([&] { return server.Count() >= 1; }));
    auto start = std::chrono::steady_clock::now();
    engine::Engine::Reset();
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(waited, 1.5);
    EXPECT_LT(waited, 3.5);
    EXPECT_EQ(PlayerPrefs::GetInt("game_sdk_posted_count"), 0);
}
