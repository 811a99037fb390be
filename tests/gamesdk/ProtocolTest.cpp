/*
 * Checks the statistics records that GameSdkManager schedules, mostly as exact text, so field
 * order and defaults count as much as values. The fixture sets the clock and gives the scheduler a
 * poster that never answers, which leaves the records in its queues for Scheduled() to take out.
 * Further tests cover the eight-hour poller and the retention helper, both of which feed the same
 * queues. The campaign rules are tested last, on a bare component without the fixture.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/base/Clock.h"
#include "engine/store/PlayerPrefs.h"
#include "gamesdk/GameSdkManager.h"
#include "gamesdk/PostScheduler.h"
#include "gamesdk/Protocol104Helper.h"
#include "gamesdk/Protocol19Helper.h"
#include "gamesdk/SdkTestSupport.h"
#include "gamesdk/TimeUtils.h"
#include "platform/AppsFlyer.h"

using namespace quokka;
using engine::PlayerPrefs;
using gamesdk::GameSdkManager;
using Json = nlohmann::ordered_json;

namespace {
class ProtocolTest : public test::SdkTest {
protected:
    // The base class goes first: it names the settings file and resets the engine before
    // Instance() is called. The clock is set before that call too, so whatever the manager does
    // with time on the way up already sees the fixed moment.
    void SetUp() override {
        SdkTest::SetUp();
        SetUtc(2026, 5, 6, 1, 2, 3);
        m = GameSdkManager::Instance();
        // Records stay queued: nothing is posted, and each test reads what was scheduled.
        m->mScheduler->SetPoster([](const std::string&, gamesdk::PostScheduler::PostCallback) {});
        m->mScheduler->mWriteQueue.clear(); // the start's own records
    }
    // The source reads the member on every call, so calling this again moves the clock. Going from
    // UTC to local time keeps the moment the same whatever time zone the machine is in.
    void SetUtc(int y, int mo, int d, int h, int mi, int s) {
        utc = engine::DateTime::FromParts(y, mo, d, h, mi, s, engine::DateTime::Kind::Utc);
        engine::Clock::SetLocalSource([this] { return utc.ToLocalTime(); });
    }
    // The records scheduled since the last call, unwrapped from their one-element arrays.
    std::vector<std::string> Scheduled() {
        std::vector<std::string> out;
        auto& s = *m->mScheduler;
        // Bodies in mPostQueue were taken from mWriteQueue earlier, so appending the write queue
        // behind them gives the order of scheduling.
        s.mPostQueue.insert(s.mPostQueue.end(), s.mWriteQueue.begin(), s.mWriteQueue.end());
        for (auto& body : s.mPostQueue) {
            EXPECT_EQ(body.front(), '[');
            EXPECT_EQ(body.back(), ']');
            // Drops the two brackets checked above: "[{...}]" becomes "{...}".
            out.push_back(body.substr(1, body.size() - 2));
        }
        // Both queues are emptied, as the write queue was copied and not moved; otherwise the next
        // call would report the same records again.
        s.mWriteQueue.clear();
        s.mPostQueue.clear();
        return out;
    }
    // Values that depend on the machine or the install come from the manager's own base info.
    // dump() adds the quotes and escapes, so the pieces can be joined into the expected text as
    // they are.
    std::string Common() {
        auto& b = m->mBaseInfo;
        return "\"pi\":" + b["packageName"].dump() + ",\"ui\":" + b["userId"].dump() +
               ",\"ai\":\"unavailable\"";
    }
    // Begins with a comma because it follows the "at" field, whose value differs between records.
    std::string Tail() {
        auto& b = m->mBaseInfo;
        return ",\"sm\":\"cn\",\"vc\":\"1\",\"vn\":" + b["versionName"].dump() + ",\"ch\":1";
    }
    engine::DateTime utc;
    GameSdkManager* m = nullptr;
};
} // namespace

TEST_F(ProtocolTest, EventRecordsMemberByMemberWithDefaults) {
    // Only the operation code is given, so the record shows the defaults: the other text fields
    // are empty and "sr" is "1". Protocol59 below differs with "et" at "0" and an extra "od".
    m->Protocol103(gamesdk::Protocol103Params().SetOpCode("shooter_enter"));
    m->Protocol59(gamesdk::Protocol59Params());
    m->Protocol105(gamesdk::Protocol105Params()
                       .SetAdIdFor105Protocol("10")
                       .SetAdId2For105Protocol("1")
                       .SetPosition("reward")
                       .SetStatisticsEvent("f_ad_d")
                       .SetEventResult("1")
                       .SetAdSource(5)
                       .SetThirdPartyId("unit-7"));
    // Stored after the first three records were scheduled, so those keep "at" as "1" while the 104
    // record carries "ab-9".
    PlayerPrefs::SetString("protocol104_abtestId", "ab-9");
    m->Protocol104(gamesdk::Protocol104Params().SetOpCode("ab_request").SetRelevanceObject("{\"c\":0}"));
    auto r = Scheduled();
    ASSERT_EQ(r.size(), 4u);
    // The clock stands at 01:02:03 UTC and the records give Beijing time, eight hours ahead:
    // 09:02:03.
    std::string head = ",\"ct\":\"2026-05-06 09:02:03\"," + Common();
    EXPECT_EQ(r[0],
              "{\"pn\":4" + head + ",\"at\":\"1\"" + Tail() +
                  ",\"op\":\"shooter_enter\",\"oj\":\"\",\"ac\":\"\",\"et\":\"\",\"sr\":\"1\",\"tb\":\"\","
                  "\"mk\":\"\",\"ob\":\"\"}");
    EXPECT_EQ(r[1],
              "{\"pn\":5" + head + ",\"at\":\"1\"" + Tail() +
                  ",\"op\":\"\",\"oj\":\"\",\"ac\":\"\",\"et\":\"0\",\"sr\":\"1\",\"tb\":\"\",\"mk\":\"\","
                  "\"ob\":\"\",\"od\":1}");
    EXPECT_EQ(r[2],
              "{\"pn\":3" + head + ",\"at\":\"1\"" + Tail() +
                  ",\"ap\":\"10\",\"ad\":\"1\",\"ac\":\"reward\",\"se\":\"f_ad_d\",\"sr\":\"1\",\"sa\":5,"
                  "\"pt\":\"unit-7\"}");
    // The relevance object travels as a string, so its inner quotes are escaped and it does not
    // become a nested object.
    EXPECT_EQ(r[3], "{\"pn\":6" + head + ",\"at\":\"ab-9\"" + Tail() +
                        ",\"op\":\"ab_request\",\"oj\":\"\",\"ac\":\"\",\"et\":\"\",\"sr\":\"1\",\"tb\":\"\","
                        "\"mk\":\"\",\"ob\":\"{\\\"c\\\":0}\"}");
}

TEST_F(ProtocolTest, OpenCountRecordKeepsItsCountAndRenewsItsTime) {
    // Drops the record kept from earlier, so that the first Protocol19 call builds a new one with
    // the count of 3.
    m->mData19.reset();
    m->AddUserOpenCount(3);
    m->Protocol19();
    SetUtc(2026, 5, 6, 1, 2, 9);
    // These two opens do not show in the second record: it is the kept one, still with "uo" at 3,
    // and only its "ct" moves on by six seconds.
    m->AddUserOpenCount(2);
    m->Protocol19();
    auto r = Scheduled();
    ASSERT_EQ(r.size(), 2u);
    auto& b = m->mBaseInfo;
    std::string body = "{\"pn\":1,\"at\":\"1\",\"uo\":3,\"ch\":1," + Common() +
                       ",\"os\":\"macOS\",\"rm\":\"macOS\",\"md\":" + b["phoneModel"].dump() +
                       ",\"mp\":1,\"sm\":\"cn\",\"la\":\"zh\",\"vc\":\"1\",\"vn\":" + b["versionName"].dump();
    EXPECT_EQ(r[0], body + ",\"ct\":\"2026-05-06 09:02:03\"}");
    EXPECT_EQ(r[1], body + ",\"ct\":\"2026-05-06 09:02:09\"}");
    // Sending empties the count, including the two opens added after the record was built.
    EXPECT_EQ(m->GetUserOpenCount(), 0);
}

TEST_F(ProtocolTest, AttributionRecordReportsTheCampaignQuery) {
    // The source and campaign become the "ga" query, with the keys that have no data left blank.
    // The received text also goes out whole, as an escaped string in "af".
    m->Protocol45(R"({"media_source":"googleadwords_int","campaign":"c2","is_first_launch":true})");
    auto r = Scheduled();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(
        r[0],
        "{\"pn\":2,\"ch\":1," + Common() + ",\"sm\":\"cn\"" +
            ",\"vc\":\"1\",\"vn\":" + m->mBaseInfo["versionName"].dump() +
            ",\"ct\":\"2026-05-06 09:02:03\",\"ga\":\"utm_source=adwords&utm_medium=banner&utm_"
            "campaign=c2&ckey_channel=&tkey_click_id=\",\"aa\":\"null\",\"re\":null,\"af\":"
            "\"{\\\"media_source\\\":\\\"googleadwords_int\\\",\\\"campaign\\\":\\\"c2\\\",\\\"is_first_"
            "launch\\\":true}\"}");
    EXPECT_TRUE(Logged("[Notice] GameSdk Protocol45: isFirstLaunch=true"));
}

TEST_F(ProtocolTest, PollersSendOnlyAfterEightHours) {
    auto* h19 = gamesdk::Protocol19Helper::Instance();
    // The timestamp is in milliseconds while the preference holds seconds in an int, hence the
    // division.
    int64_t now = gamesdk::TimeUtils::GetTimestamp() / 1000;
    PlayerPrefs::SetInt("last_upload_protocol19_time", static_cast<int>(now - 1000));
    EXPECT_FALSE(h19->IsTimeToProtocol19());
    SetUtc(2026, 5, 6, 8, 45, 23); // 27800 s later: 28800 since the last send
    // Exactly 28800 seconds is not yet enough; the limit has to be passed, which one second more
    // does.
    EXPECT_FALSE(h19->IsTimeToProtocol19());
    SetUtc(2026, 5, 6, 8, 45, 24);
    EXPECT_TRUE(h19->IsTimeToProtocol19());

    // The running poller checks every minute. (The install's attribution report arrives too.)
    auto openCounts = [&] {
        // Counting also empties the queues, so each call covers just the time since the one
        // before. The prefix picks out the open-count records and skips the attribution report.
        auto r = Scheduled();
        return std::count_if(r.begin(), r.end(), [](auto& x) { return x.rfind("{\"pn\":1,", 0) == 0; });
    };
    // Called for its side effect: it throws away what was queued so far.
    openCounts();
    // One-second steps past the first minute, enough for one check. The wall clock stays at
    // 08:45:24, where sending is due.
    engine::Engine::Advance(61, 1.0f);
    EXPECT_EQ(openCounts(), 1);
    engine::Engine::Advance(120, 1.0f);
    // Two more minutes bring further checks but no record, so the first send must have renewed the
    // stored time.
    EXPECT_EQ(openCounts(), 0);
}

TEST_F(ProtocolTest, RetentionNeedsAllThreeAbValues) {
    auto* h = gamesdk::Protocol104Helper::Instance();
    // The third value is empty, so the helper holds the record back altogether instead of sending
    // it with a gap.
    h->SaveDataForRetention("1001", "f1", "");
    h->Protocol104ForRetention();
    EXPECT_TRUE(Scheduled().empty());
    h->SaveDataForRetention("1001", "f1", "a1");
    h->Protocol104ForRetention();
    auto r = Scheduled();
    ASSERT_EQ(r.size(), 1u);
    // Parsed here, since just the placing of the values matters: the first goes to "et", the
    // second to "ac", and the third to both "tb" and "at".
    auto j = Json::parse(r[0]);
    EXPECT_EQ(j["op"], "ab_retention");
    EXPECT_EQ(j["et"], "1001");
    EXPECT_EQ(j["tb"], "a1");
    EXPECT_EQ(j["ac"], "f1");
    EXPECT_EQ(j["at"], "a1");
}

TEST(Attribution, CampaignQueryTemplates) {
    // The rows cover fallbacks as well as templates. A null "adset" gives way to "adset_name", so
    // the first row yields s1; "is_fb" selects the Facebook form without a media source; "pid"
    // comes before the media source, so the last row yields u1. A google-play source counts as
    // organic even though its query is filled in.
    struct Case {
        const char* data;
        const char* query;
        bool organic;
    } cases[] = {
        {R"({"media_source":"Facebook Ads","campaign":"c1","adset":null,"adset_name":"s1","adgroup":"g1"})",
         "utm_source=fb&utm_medium=banner&utm_campaign=c1&ckey_channel=s1&tkey_click_id=g1", false},
        {R"({"is_fb":true,"campaign":"c1","adgroup_name":"g2"})",
         "utm_source=fb&utm_medium=banner&utm_campaign=c1&ckey_channel=&tkey_click_id=g2", false},
        {R"({"af_status":"Organic"})", "utm_source=", true},
        {R"({"pid":"p7"})", "utm_source=p7", false},
        {R"({"media_source":"googleadwords_int","campaign":"c2"})",
         "utm_source=adwords&utm_medium=banner&utm_campaign=c2&ckey_channel=&tkey_click_id=", false},
        {R"({"agency":"ag","campaign":"c3"})",
         "utm_source=adwords&utm_medium=banner&utm_campaign=c3&ckey_channel=&tkey_click_id=", false},
        {R"({"media_source":"google-play"})",
         "utm_source=google-play&utm_medium=banner&utm_campaign=&tkey_click_id=&ckey_channel=", true},
        {R"({"media_source":"unityads_int","pid":"u1","campaign":"c4","transaction_id":"t1","channel":"ch"})",
         "utm_source=u1&utm_medium=banner&utm_campaign=c4&tkey_click_id=t1&ckey_channel=ch", false},
    };
    engine::SceneObject* obj = engine::SceneObject::Create("probe");
    auto* m = obj->AddComponent<GameSdkManager>(); // not started: the rules need no state
    for (const auto& c : cases) {
        Json data = Json::parse(c.data);
        // The query is built from parsed data, while the organic check takes the raw text and does
        // its own reading.
        EXPECT_EQ(m->getUtmSource(data), c.query) << c.data;
        EXPECT_EQ(m->IsOrganicUser(std::string(c.data)), c.organic) << c.data;
    }
    EXPECT_TRUE(m->IsOrganicUser(""));
    // This test uses no fixture, so nothing else would remove the object it created before the
    // next test.
    engine::Engine::Reset();
}
