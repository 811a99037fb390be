#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "ads/AdCtrl.h"
#include "core/LogicCtrl.h"
#include "engine/base/Debug.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/UI.h"
#include "platform/AdNetwork.h"
#include "run/RunObserver.h"
#include "run/ScriptedPlayer.h"
#include "scenes/SceneNames.h"
#include "session/Session.h"
#include "slots/FreeStepPanel.h"
#include "slots/LhjRewardPanel.h"
#include "ui/MainMenu.h"
#include "view/WidgetView.h"

using namespace quokka;
using namespace quokka::engine;
namespace names = scenes::names;

namespace {

class VideoKinds : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("quokka-video-kinds-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        Debug::SetSink([](Debug::Level, std::string_view) {});
        options.seed = 11;
        options.dataDir = dir.string();
    }
    void TearDown() override {
        Debug::SetSink({});
        std::filesystem::remove_all(dir);
    }
    template <class T> static T* Panel(const char* name) {
        for (SceneObject* o : Engine::AllObjects())
            if (o->name == name && !o->IsDestroyed())
                if (auto* p = o->GetComponent<T>()) return p;
        return nullptr;
    }
    std::filesystem::path dir;
    session::SessionOptions options;
};

// Each video counts once, for the panel that offered it: the one in front when its button was
// tapped. The test taps the buttons itself, so it knows every video's kind, and sees each video
// give what it was watched for.
TEST_F(VideoKinds, EachVideoCountsForThePanelItWasWatchedFrom) {
    session::Session session(options);
    std::string error;
    ASSERT_TRUE(session.Open(error)) << error;
    run::RunObserver observer;
    observer.BeforeStart();
    session.Start();
    int64_t frames = 0;
    auto play = [&](double seconds, const std::function<bool()>& until = {}) {
        const double end = session.Elapsed() + seconds;
        while (session.Elapsed() < end && !(until && until())) {
            session.Frame();
            observer.Frame();
            ++frames;
        }
    };
    auto videoReady = [] { return ads::AdCtrl::instance && ads::AdCtrl::instance->IsLoadedContinueAd(); };
    auto& ads = platform::AdNetwork::Instance();
    // Shows the video the button offers and plays until it has closed and the next is loaded.
    auto watch = [&](Button* button) {
        const int before = ads.RewardedShown();
        ASSERT_TRUE(button && button->Click());
        ASSERT_EQ(ads.RewardedShown(), before + 1) << "the video went on screen";
        play(30, [&] { return !ads.IsFullScreenShowing() && videoReady(); });
        play(1);
    };
    play(30, videoReady);
    ASSERT_TRUE(videoReady());
    ui::MainMenu* menu = ui::MainMenu::sInstance;
    auto* freeStep = Panel<slots::FreeStepPanel>(names::kFreeStepPanel);
    auto* chance = Panel<slots::LhjRewardPanel>(names::kLhjRewardPanel);
    ASSERT_TRUE(menu && freeStep && chance);
    auto& logic = core::LogicCtrl::sInstance;

    // A free-step video: the day's grants go down by one.
    menu->ShowFreeMovePanel();
    play(0.5);
    const int grants = logic->GetFreeAdStepAmount();
    watch(freeStep->adBtn.get());
    EXPECT_EQ(logic->GetFreeAdStepAmount(), grants - 1);
    freeStep->OnClosePanel();
    play(1);

    // A slot-chance video, its button shown once the draw is: the extra chances come.
    menu->ShowLhjChance();
    play(2);
    auto spins = [&] {
        int64_t n = 0;
        for (auto& [id, k] : observer.Finish(0, 0, 0).counts.slotSpins)
            n += k;
        return n;
    };
    const int chances = logic->lhjCanPlayCount, won = chance->rewardAmount;
    const int64_t spinsBefore = spins();
    ASSERT_GE(won, 1);
    watch(chance->videoBtn.get());
    EXPECT_EQ(logic->lhjCanPlayCount + (spins() - spinsBefore), chances + won) << "the video's chances came";

    // Both panels open: the one in front takes the tap, and the video is its kind.
    menu->ShowFreeMovePanel();
    menu->ShowLhjChance();
    play(2);
    const view::WidgetView v = view::WidgetView::Capture();
    ASSERT_GE(v.front, 0);
    const std::string front = v.panels[static_cast<size_t>(v.front)].id;
    ASSERT_TRUE(front == names::kFreeStepPanel || front == names::kLhjRewardPanel) << front;
    watch(front == names::kFreeStepPanel ? freeStep->adBtn.get() : chance->videoBtn.get());
    if (chance->gameObject()->activeSelf()) chance->OnClosePanel();
    if (freeStep->gameObject()->activeSelf()) freeStep->OnClosePanel();
    play(1);

    // A video no panel offered.
    const int before = ads.RewardedShown();
    ads::AdCtrl::instance->ShowContinueAds([] {});
    ASSERT_EQ(ads.RewardedShown(), before + 1);
    play(30, [&] { return !ads.IsFullScreenShowing() && videoReady(); });

    run::ScriptedPlayer idle;
    observer.EndSession(idle);
    const auto totals = nlohmann::json::parse(observer.Finish(session.Elapsed(), frames, 1).Json())["totals"];
    const bool freeInFront = front == names::kFreeStepPanel;
    EXPECT_EQ(totals["videos"], 4);
    EXPECT_EQ(totals["videos_free_step"], freeInFront ? 2 : 1);
    EXPECT_EQ(totals["videos_chance"], freeInFront ? 1 : 2);
    EXPECT_EQ(totals["videos_other"], 1);
    EXPECT_EQ(Engine::ExceptionCount(), 0) << Engine::LastException();
    session.Close();
}

// The slot-chance panel's video button comes with the draw, after the first tap a player makes. A
// player who means to watch waits for it, one who does not closes at once, and one who waits for a
// button that never comes still closes the panel.
TEST_F(VideoKinds, ScriptedPlayerWaitsForTheChanceVideoItMeansToWatch) {
    session::Session session(options);
    std::string error;
    ASSERT_TRUE(session.Open(error)) << error;
    session.Start();
    auto videoReady = [] { return ads::AdCtrl::instance && ads::AdCtrl::instance->IsLoadedContinueAd(); };
    auto play = [&](double seconds, const std::function<bool()>& until,
                    run::ScriptedPlayer* player = nullptr) {
        const double end = session.Elapsed() + seconds;
        while (session.Elapsed() < end && !until()) {
            session.Frame();
            if (player) player->Frame(session.Elapsed());
        }
    };
    play(30, videoReady);
    ui::MainMenu* menu = ui::MainMenu::sInstance;
    auto* chance = Panel<slots::LhjRewardPanel>(names::kLhjRewardPanel);
    ASSERT_TRUE(menu && chance);
    auto& ads = platform::AdNetwork::Instance();
    const struct {
        double watch;
        bool buttonComes;
        int videos;
        double closedWithin; // seconds after opening, video included
    } cases[] = {{1.0, true, 1, 40}, {0.0, true, 0, 1}, {1.0, false, 0, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "watch " << c.watch << (c.buttonComes ? "" : ", no button"));
        play(30, [&] { return !ads.IsFullScreenShowing() && videoReady(); });
        ASSERT_TRUE(videoReady());
        run::PlayerProfile profile;
        profile.watchChanceVideo = c.watch;
        run::ScriptedPlayer player(5, profile);
        menu->ShowLhjChance();
        if (!c.buttonComes) chance->videoBtn->gameObject()->SetActive(false);
        session.Frame();
        const view::WidgetView v = view::WidgetView::Capture();
        ASSERT_GE(v.front, 0);
        ASSERT_EQ(v.panels[static_cast<size_t>(v.front)].id, names::kLhjRewardPanel);
        const int shown = ads.RewardedShown();
        const double opened = session.Elapsed();
        play(
            60, [&] { return !chance->gameObject()->activeSelf(); }, &player);
        EXPECT_FALSE(chance->gameObject()->activeSelf()) << "the player left the panel open";
        EXPECT_LT(session.Elapsed() - opened, c.closedWithin);
        EXPECT_EQ(ads.RewardedShown() - shown, c.videos);
        EXPECT_EQ(player.Count("video"), c.videos);
        chance->videoBtn->gameObject()->SetActive(true);
    }
    EXPECT_EQ(Engine::ExceptionCount(), 0) << Engine::LastException();
    session.Close();
}

// The lucky spin is for money users of the earlier version: a campaign install's player goes there
// and its video spins count as videos no panel offered; an organic one never sees the button.
TEST_F(VideoKinds, APaidVeteransPlayerSpinsTheLuckySpinWithVideos) {
    for (const bool paid : {false, true}) {
        SCOPED_TRACE(paid ? "paid" : "organic");
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        const std::string campaign = (dir / "campaign.json").string();
        std::ofstream(campaign) << R"({"af_status":"Non-organic","media_source":"m","campaign":"c"})";
        session::SessionOptions o = options;
        o.dataDir = (dir / "home").string();
        o.veteran = true;
        if (paid) o.install = "campaign:" + campaign;
        session::Session session(o);
        std::string error;
        ASSERT_TRUE(session.Open(error)) << error;
        run::PlayerProfile profile;
        profile.errands = {names::kLuckySpinButton};
        profile.errandMin = 20;
        profile.errandMax = 30;
        run::ScriptedPlayer player(3, profile);
        run::RunObserver observer;
        observer.BeforeStart();
        session.Start();
        int64_t frames = 0;
        while (session.Elapsed() < 300) {
            session.Frame();
            player.Frame(session.Elapsed());
            observer.Frame();
            ++frames;
        }
        observer.EndSession(player);
        const auto totals =
            nlohmann::json::parse(observer.Finish(session.Elapsed(), frames, 1).Json())["totals"];
        const std::string open = std::string("open ") + names::kLuckySpinButton;
        if (paid) {
            EXPECT_GE(player.Count(open), 2);
            EXPECT_GE(totals["videos_other"].get<int>(), 1) << "a spin paid by a video";
        } else {
            EXPECT_EQ(player.Count(open), 0);
            EXPECT_EQ(totals["videos_other"], 0);
        }
        EXPECT_EQ(Engine::ExceptionCount(), 0) << Engine::LastException();
        session.Close();
    }
}

} // namespace
