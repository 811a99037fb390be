#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/base/Debug.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/store/PlayerPrefs.h"
#include "productreward/SpinDraw.h"
#include "run/RunObserver.h"
#include "run/ScriptedPlayer.h"
#include "scenes/SceneNames.h"
#include "session/Session.h"

using namespace quokka;
using namespace quokka::engine;
namespace names = scenes::names;

namespace {

bool WheelTurning() {
    for (SceneObject* o : Engine::AllObjects())
        if (!o->IsDestroyed())
            if (auto* w = o->GetComponent<productreward::SpinDraw>(); w && w->isSpining) return true;
    return false;
}

// A paid veteran who goes to the lucky spin every half minute until the day's seven spins (one
// free, six by video) are used, at most three a visit. The wheel is watched turning from outside,
// and the stored spins left tell the same story; the summary must agree with both, whatever the
// player tapped.
TEST(LuckySpin, TheSummaryCountsTheWheelsTurnsAndAVisitKeepsItsLimit) {
    const auto dir = std::filesystem::temp_directory_path() / ("quokka-lucky-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Debug::SetSink([](Debug::Level, std::string_view) {});
    const std::string campaign = (dir / "campaign.json").string();
    std::ofstream(campaign) << R"({"af_status":"Non-organic","media_source":"m","campaign":"c"})";
    session::SessionOptions o;
    o.seed = 12;
    o.dataDir = (dir / "home").string();
    o.veteran = true;
    o.install = "campaign:" + campaign;
    {
        session::Session session(o);
        std::string error;
        ASSERT_TRUE(session.Open(error)) << error;
        run::PlayerProfile profile;
        profile.errands = {names::kLuckySpinButton};
        profile.errandMin = 20;
        profile.errandMax = 30;
        run::ScriptedPlayer player(5, profile);
        run::RunObserver observer;
        observer.BeforeStart();
        session.Start();
        std::vector<int> turnsByVisit; // wheel turns seen in each visit to the lucky spin
        bool inScene = false, turning = false;
        int turns = 0, tapsWhileTurning = 0;
        int64_t frames = 0;
        while (session.Elapsed() < 300) {
            session.Frame();
            const int spinTaps = player.Count("spin"), backTaps = player.Count("leave lucky spin");
            player.Frame(session.Elapsed());
            if (turning && player.Count("spin") != spinTaps) ++tapsWhileTurning;
            if (turning && player.Count("leave lucky spin") != backTaps) ++tapsWhileTurning;
            observer.Frame();
            ++frames;
            const bool nowIn = SceneManager::ActiveSceneName() == names::kLuckySpinScene;
            if (nowIn && !inScene) turnsByVisit.push_back(0);
            inScene = nowIn;
            const bool nowTurning = WheelTurning();
            if (nowTurning && !turning) {
                ++turns;
                if (!turnsByVisit.empty()) ++turnsByVisit.back();
            }
            turning = nowTurning;
        }
        observer.EndSession(player);
        const auto totals =
            nlohmann::json::parse(observer.Finish(session.Elapsed(), frames, 1).Json())["totals"];
        const int spinsLeft = PlayerPrefs::GetInt("product_reward_spin_count", -1);

        ASSERT_GE(turnsByVisit.size(), 3u);
        EXPECT_EQ(turns, 7) << "the day's spins all used";
        EXPECT_EQ(7 - spinsLeft, turns);
        EXPECT_EQ(totals["lucky_spins"].get<int>(), turns);
        // Nothing is tapped behind the wheel's mask, so every Back leaves and a visit keeps its limit.
        EXPECT_EQ(tapsWhileTurning, 0);
        const int visits = static_cast<int>(turnsByVisit.size());
        EXPECT_EQ(player.Count("leave lucky spin"), inScene ? visits - 1 : visits);
        for (size_t i = 0; i < turnsByVisit.size(); ++i)
            EXPECT_LE(turnsByVisit[i], 3) << "visit " << i;
        EXPECT_EQ(Engine::ExceptionCount(), 0) << Engine::LastException();
        session.Close();
    }
    Debug::SetSink({});
    std::filesystem::remove_all(dir);
}

} // namespace
