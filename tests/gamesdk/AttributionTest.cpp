#include <gtest/gtest.h>

#include <fstream>

#include "engine/store/PlayerPrefs.h"
#include "gamesdk/GameSdkManager.h"
#include "gamesdk/PostScheduler.h"
#include "gamesdk/SdkTestSupport.h"
#include "platform/AppsFlyer.h"
#include "support/AndroidHost.h"

using namespace quokka;
using engine::PlayerPrefs;
using gamesdk::GameSdkManager;
using Json = nlohmann::ordered_json;

namespace {
class AttributionFlow : public test::SdkTest {
protected:
    // One launch of the application; returns the "pn" of every record it queued.
    std::vector<int> Launch(const std::string& campaignFile) {
        platform::AppsFlyer::SetCampaignFile(campaignFile);
        GameSdkManager* m = GameSdkManager::Instance();
        // Asked before any frame runs, so the answer rests on what an earlier launch stored and
        // not on this launch's data.
        organicAtStart = m->IsOrganicUser(false);
        Frames(3);
        std::vector<int> pns;
        for (auto& body : m->mScheduler->mPostQueue)
            pns.push_back(Json::parse(body)[0]["pn"].get<int>());
        for (auto& body : m->mScheduler->mWriteQueue)
            pns.push_back(Json::parse(body)[0]["pn"].get<int>());
        engine::Engine::Reset();
        // Removing the queue file and making both counts equal pretends that everything was
        // delivered. Otherwise the next launch could load these records again and its list would
        // hold more than its own.
        std::filesystem::remove(dir / "post_datas.txt");
        PlayerPrefs::SetInt("game_sdk_posted_count", PlayerPrefs::GetInt("game_sdk_scheduled_count"));
        return pns;
    }
    std::string Campaign(const Json& data) {
        // The counter gives each campaign file of a test its own name: campaign1.json, then
        // campaign2.json.
        std::string path = (dir / ("campaign" + std::to_string(++files) + ".json")).string();
        std::ofstream(path) << data.dump();
        return path;
    }
    bool organicAtStart = false;
    int files = 0;
};
} // namespace

TEST_F(AttributionFlow, OrganicIsReplacedByACampaignOnlyOnce) {
    EXPECT_EQ(Launch(""), (std::vector<int>{1, 2}));
    EXPECT_FALSE(organicAtStart); // no data yet: the caller's answer
    std::string organic = PlayerPrefs::GetString("appsflyer_data");
    EXPECT_NE(organic.find("\"af_status\":\"Organic\""), std::string::npos);
    EXPECT_EQ(PlayerPrefs::GetInt("need_upload_45"), 0);

    // The same kind of data at the next launch is not reported again.
    EXPECT_EQ(Launch(""), (std::vector<int>{1}));
    EXPECT_EQ(PlayerPrefs::GetString("appsflyer_data"), organic);
    EXPECT_TRUE(organicAtStart);

    std::string campaign =
        Campaign({{"media_source", "Facebook Ads"}, {"campaign", "c1"}, {"adset_name", "s1"}});
    EXPECT_EQ(Launch(campaign), (std::vector<int>{1, 2}));
    std::string stored = PlayerPrefs::GetString("appsflyer_data");
    EXPECT_NE(stored.find("Facebook Ads"), std::string::npos);

    // A campaign attribution is never replaced, not even by another campaign.
    EXPECT_EQ(Launch(Campaign({{"media_source", "unityads_int"}, {"pid", "u"}})), (std::vector<int>{1}));
    // An empty path produces organic data, as in the first launch, and that does not displace the
    // stored campaign either.
    EXPECT_EQ(Launch(""), (std::vector<int>{1}));
    EXPECT_EQ(PlayerPrefs::GetString("appsflyer_data"), stored);
    EXPECT_FALSE(organicAtStart);
}

TEST_F(AttributionFlow, UnreadableCampaignFileIsOnlyLogged) {
    EXPECT_EQ(Launch((dir / "missing.json").string()), (std::vector<int>{1}));
    EXPECT_TRUE(
        Logged("AppsFlyerTrackerCallbacks:: got conversion data error = cannot read the campaign file"));
    EXPECT_EQ(PlayerPrefs::GetString("appsflyer_data"), "");
}

TEST_F(AttributionFlow, DataBeforeInitFinishedIsSentAfterTheOpenCount) {
    test::AndroidHost host(R"({"country":"br","osVersion":"13"})");
    platform::AppsFlyer::SetCampaignFile(
        Campaign({{"media_source", "googleadwords_int"}, {"campaign", "c2"}}));
    GameSdkManager* m = GameSdkManager::Instance();
    Frames(3);
    // The attribution has arrived but the advertising id has not, so the data is marked as waiting
    // and neither queue holds a record yet.
    EXPECT_EQ(PlayerPrefs::GetInt("need_upload_45"), 1);
    EXPECT_TRUE(m->mScheduler->mWriteQueue.empty() && m->mScheduler->mPostQueue.empty());
    host.AnswerAdId("ad-1");
    Frames(1);
    // A record may be in either queue after this frame, so the sum is checked. The assertion also
    // guards the indexing of all[0] and all[1] below.
    ASSERT_EQ(m->mScheduler->mWriteQueue.size() + m->mScheduler->mPostQueue.size(), 2u);
    std::vector<Json> all;
    for (auto& b : m->mScheduler->mPostQueue)
        all.push_back(Json::parse(b)[0]);
    for (auto& b : m->mScheduler->mWriteQueue)
        all.push_back(Json::parse(b)[0]);
    EXPECT_EQ(all[0]["pn"], 1);
    EXPECT_EQ(all[1]["pn"], 2);
    EXPECT_EQ(all[1]["aa"], "null");
    // The record carries the id that arrived after the attribution did, so it was completed after
    // the host's answer.
    EXPECT_EQ(all[1]["ai"], "ad-1");
    EXPECT_EQ(PlayerPrefs::GetInt("need_upload_45"), 0);
}
