/*
 * Exercises the player's progress in LogicCtrl: counters, weighted draws, slot payouts, the gauge
 * that opens fever mode, and what a restart keeps. Progress lives partly in the controller's
 * fields and partly in PlayerPrefs, so tests write either one and check the other. Most run
 * without a game screen; those that need one call MakeGameScreen and then use Seen to read and
 * reset what a call set going. Restart drops the controller and loads it again from the stored
 * values.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <set>

#include "board/GameCtrl.h"
#include "core/GameMain.h"
#include "core/LogicCtrl.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Media.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/UI.h"
#include "engine/store/PlayerPrefs.h"
#include "gamesdk/GameSdkManager.h"
#include "gamesdk/Key.h"
#include "slots/MainSlotMachine.h"
#include "support/GameFixture.h"
#include "ui/AudioMgr.h"
#include "ui/BGMCtrl.h"
#include "ui/LanguageCtrl.h"
#include "ui/MainMenu.h"
#include "ui/TaskPanel.h"
#include "wallet/LocalWindfall.h"

using quokka::core::CLHJWeight;
using quokka::core::DataMgr;
using quokka::core::GameMain;
using quokka::core::LogicCtrl;
using quokka::engine::PlayerPrefs;

namespace {

class LogicCtrlTest : public quokka::test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        LogicCtrl::Init();
        // A music player as in the game scene, so fever music can be heard.
        auto* audio = quokka::engine::SceneObject::Create("AudioMgr");
        // The object is activated last, once its source and clip are in place, so that nothing run
        // on activation can find them unset.
        audio->SetActive(false);
        auto* mgr = audio->AddComponent<quokka::ui::AudioMgr>();
        auto* musicObj = quokka::engine::SceneObject::Create("BGM", audio);
        music = musicObj->AddComponent<quokka::engine::AudioSource>();
        mgr->bgmSources = music;
        auto* bgm = musicObj->AddComponent<quokka::ui::BGMCtrl>();
        bgm->feverBGM = std::make_shared<quokka::engine::AudioClip>();
        // Zero samples make a silent clip that still has a length to play.
        bgm->feverBGM->samples.assign(44100, 0);
        audio->SetActive(true);
    }
    // Tells fever music by a source that plays in a loop; it doesn't look at which clip is
    // playing.
    bool FeverMusic() const { return music->isPlaying() && music->loop; }
    quokka::engine::AudioSource* music = nullptr;
    // Looks the instance up on each call, because Restart replaces it. A reference kept across a
    // Restart would dangle.
    LogicCtrl& logic() { return *LogicCtrl::sInstance; }
    // Writes the balance straight to the store as text, so a test can sit exactly on a limit such
    // as 149.58. Init comes first, so nothing it stores can replace the amount.
    void SetCash(const char* text) {
        if (!quokka::wallet::LocalWindfall::Instance) quokka::wallet::LocalWindfall::Init();
        PlayerPrefs::SetString(quokka::wallet::LocalWindfall::LocalCash, text);
    }
    // Gives the distinct ids drawn, not how often each came. A masked id shows by its absence, so
    // n must be large enough for the rare ones to turn up.
    std::set<int> Draws(int n) {
        std::set<int> ids;
        for (int i = 0; i < n; ++i)
            ids.insert(logic().GetLHJRewardID());
        return ids;
    }
    // Resetting the instance drops what was held only in its fields, and Init then has just the
    // reopened preferences to load from.
    void Restart() {
        ReopenPrefs();
        LogicCtrl::sInstance.reset();
        LogicCtrl::Init();
    }

    // The game screen around the progress: a menu with its gauge text, the slot-chance
    // panel and a slot machine without reels, and a board without ball templates (owed
    // balls are counted down all the same).
    void MakeGameScreen() {
        using namespace quokka::engine;
        SceneObject* root = SceneObject::Create("MainMenu");
        // Inactive until the panel, text and machine are assigned, as with the audio object above.
        root->SetActive(false);
        menu = root->AddComponent<quokka::ui::MainMenu>();
        menu->lhjRewardPanel = SceneObject::Create("lhjRewardPanel", root);
        menu->lhjRewardPanel->SetActive(false);
        menu->dogProgressText = SceneObject::Create("dogProgressText", root)->AddComponent<Text>();
        machine = SceneObject::Create("slotMachine", root)->AddComponent<quokka::slots::MainSlotMachine>();
        menu->slotMachine = machine;
        root->SetActive(true);
        board = SceneObject::Create("GameCtrl")->AddComponent<quokka::board::GameCtrl>();
        // The frame lets the new objects start before Seen clears whatever that set going, so a
        // test's first look shows only its own calls. It also leaves lhjCanPlayCount at 1.
        Engine::Frame(0.02f);
        Seen();
    }
    // What the progress set going on the game screen since the last look: the gauge
    // redrawn, owed balls popping or a slot spin asked for, the slot-chance panel shown.
    std::vector<std::string> Seen() {
        // All three signs are read before any is reset, since the resets below wipe them. They are
        // added in a fixed order, which the expected lists must follow.
        std::vector<std::string> seen;
        if (!menu->dogProgressText->text.empty()) seen.push_back("progress");
        // Owed balls run the board's timer; with none owed, a pop shows as a spin of the machine
        // instead.
        if (board->PopRewardTimer.IsRunning() || machine->IsSpin()) seen.push_back("pop");
        if (menu->lhjRewardPanel->activeSelf()) seen.push_back("chance");
        menu->dogProgressText->text.clear();
        board->ClearRewardTimer();
        // Makes the machine ready again by hand, so a spin reported now isn't reported by the next
        // look as well.
        machine->canSpin = true;
        menu->lhjRewardPanel->SetActive(false);
        // A chance, so that a pop with nothing owed shows as a spin.
        logic().lhjCanPlayCount = 1;
        return seen;
    }
    quokka::ui::MainMenu* menu = nullptr;
    quokka::slots::MainSlotMachine* machine = nullptr;
    quokka::board::GameCtrl* board = nullptr;
};

TEST_F(LogicCtrlTest, FreshInstallDefaults) {
    // Later tests count from these values: the restart test expects 105 balls from 100 + 5, and
    // 199 cash balls from 200 - 1.
    EXPECT_EQ(logic().curStepCount, 100);
    EXPECT_EQ(logic().lhjCanPlayCount, 0);
    EXPECT_EQ(logic().GetMyCashBall(), 200);
    EXPECT_EQ(logic().GetFreeAdStepAmount(), 50);
    EXPECT_EQ(logic().gameLevel, 1);
    EXPECT_EQ(logic().userLevel, 1);
    EXPECT_EQ(logic().GetHolePlanID(), 0);
    EXPECT_EQ(logic().GetItemUseAmount(7), 3);
    EXPECT_EQ(logic().GetPassiveItemID(), 1);
    EXPECT_FALSE(logic().IsFreeMode());
}

TEST_F(LogicCtrlTest, CountersClampAtZero) {
    logic().curStepCount = 0;
    logic().UseStepCount();
    EXPECT_EQ(logic().curStepCount, 0);
    EXPECT_EQ(logic().shootBoxCount, 1) << "a paid drop counts even with no balls left";

    logic().UseLHJPlayChance();
    EXPECT_EQ(logic().lhjCanPlayCount, 0);
    logic().RemoveLHJPopCashAmount();
    logic().RemoveLHJPopCoinAmount();
    EXPECT_EQ(logic().lhjPopCashAmount, 0);
    EXPECT_EQ(logic().lhjPopCoinAmount, 0);

    // Takes the 200 of a fresh install to exactly zero, so the use that follows has nothing to
    // take.
    logic().AddMyCashBall(-200);
    logic().UseMyCashBall();
    EXPECT_EQ(logic().GetMyCashBall(), 0);
    // One more than the 50 a fresh install has, so the last call meets an empty counter.
    for (int i = 0; i < 51; ++i)
        logic().UseFreeAdStepAmount();
    EXPECT_EQ(logic().GetFreeAdStepAmount(), 0);
    logic().UseFreeTime(5);
    EXPECT_EQ(logic().freeModeTime, 0);
}

TEST_F(LogicCtrlTest, StoredCountersAtTheLimitsOfTheirTypeStayThere) {
    // Both ends matter because signed overflow is undefined in C++: adding at kMax must stay
    // there, and subtracting at kMin must end at 0 rather than wrap.
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    struct Case {
        const char* key;
        int stored;
        std::function<void(LogicCtrl&)> play;
        int expected;
    };
    const std::vector<Case> cases{
        {"cur_step_count", kMin, [](LogicCtrl& l) { l.UseStepCount(); }, 0},
        {"cur_step_count", kMax, [](LogicCtrl& l) { l.AddStepCount(5); }, kMax},
        {"lhj_can_play_count", kMax, [](LogicCtrl& l) { l.AddLHJPlayChance(1); }, kMax},
        {"lhj_can_play_count", kMin, [](LogicCtrl& l) { l.UseLHJPlayChance(); }, 0},
        {"my_cash_ball", kMax, [](LogicCtrl& l) { l.AddMyCashBall(1); }, kMax},
        {"my_cash_ball", kMin, [](LogicCtrl& l) { l.UseMyCashBall(); }, 0},
        {"throw_ball_count", kMax, [](LogicCtrl& l) { l.AddThrowBallCount(); }, kMax},
        // A full gauge starts the fever and empties.
        {"windfall_amount", kMax, [](LogicCtrl& l) { l.AddDogAmount(1); }, 0},
    };
    for (const Case& c : cases) {
        // Stored before Restart because counters such as curStepCount are loaded into fields; a
        // change to the store alone wouldn't reach them.
        PlayerPrefs::SetInt(c.key, c.stored);
        Restart();
        c.play(logic());
        // Reads the store, not the field, so the clamped value must also have been written back.
        EXPECT_EQ(PlayerPrefs::GetInt(c.key), c.expected) << c.key << " from " << c.stored;
    }

    // A stored language outside the known ones falls back to English, and the correction is stored
    // too.
    PlayerPrefs::SetInt("player_language", kMax);
    quokka::ui::LanguageCtrl::Init();
    EXPECT_EQ(quokka::ui::LanguageCtrl::GetCurLanguage(), quokka::ui::English);
    EXPECT_EQ(PlayerPrefs::GetInt("player_language"), quokka::ui::English);

    PlayerPrefs::SetInt(quokka::gamesdk::Key::PrefUserOpenCount, kMax);
    quokka::gamesdk::GameSdkManager sdk; // never started: only its counter is used
    sdk.AddUserOpenCount(1);
    EXPECT_EQ(PlayerPrefs::GetInt(quokka::gamesdk::Key::PrefUserOpenCount), kMax);
}

TEST_F(LogicCtrlTest, SlotDrawMasksOutcomeOneAndCashOutcomes) {
    // Organic players never draw 1 to 4.
    GameMain::IsMoneyUser = false;
    for (int id : Draws(2000))
        EXPECT_GE(id, 5);

    GameMain::IsMoneyUser = true;
    // The limit lies between two amounts one cent apart: at 149.58 outcomes 2 to 4 can still be
    // drawn, at 149.59 they can't. Outcome 1 stays masked for both.
    SetCash("149.58");
    std::set<int> ids = Draws(2000);
    EXPECT_EQ(ids.count(1), 0u);
    EXPECT_TRUE(ids.count(2) && ids.count(3) && ids.count(4)) << "money user at 149.58 can still win cash";

    SetCash("149.59");
    for (int id : Draws(2000))
        EXPECT_GE(id, 5);
}

TEST_F(LogicCtrlTest, AllZeroWeightsFallBackToOutcomeOne) {
    GameMain::IsMoneyUser = false;
    // Outcomes 1 to 4 weigh 50 each but are masked for an organic player, and outcome 5 weighs 0.
    // The total is therefore 0, and the draw must still return an id.
    logic().lhjWeightList.clear();
    for (int id = 1; id <= 5; ++id)
        logic().lhjWeightList.emplace_back(DataMgr::Json{{"id", id}, {"weight", id <= 4 ? 50 : 0}});
    EXPECT_EQ(logic().GetLHJRewardID(), 1);
}

TEST_F(LogicCtrlTest, DrawsFollowTheWeights) {
    GameMain::IsMoneyUser = true;
    SetCash("10");
    logic().lhjWeightList.clear();
    // Outcome 1 has the largest weight and is masked all the same, which leaves outcomes 3 and 4
    // at 3 to 1.
    int weights[] = {9, 0, 3, 1, 0};
    for (int i = 0; i < 5; ++i)
        logic().lhjWeightList.emplace_back(DataMgr::Json{{"id", i + 1}, {"weight", weights[i]}});
    std::map<int, int> seen;
    for (int i = 0; i < 4000; ++i)
        ++seen[logic().GetLHJRewardID()];
    // Checked before the line below, because operator[] on a map adds a missing id and would
    // change the size.
    EXPECT_EQ(seen.size(), 2u);
    // About 3000 draws against 1000. The ratio's standard deviation is near 0.11, so a margin of
    // 0.5 leaves chance little room to fail the test.
    EXPECT_NEAR(static_cast<double>(seen[3]) / seen[4], 3.0, 0.5);

    std::map<int, int> steps;
    for (int i = 0; i < 2000; ++i)
        ++steps[logic().GetStepRewardID()];
    // A step id is a one-based row number in freeWeightList, so both ends of the range are
    // checked.
    for (auto [id, n] : steps) {
        EXPECT_GE(id, 1);
        EXPECT_LE(id, static_cast<int>(logic().freeWeightList.size()));
    }
    EXPECT_GT(steps[1], steps[6]) << "the shipped table makes small grants common";
}

TEST_F(LogicCtrlTest, SlotPayouts) {
    struct Case {
        // The balls owed in cash and coins, and the gauge points, that the outcome with this id
        // gives; seen lists the signs expected on the screen.
        int id, cash, coin, dog;
        std::vector<std::string> seen;
    } cases[] = {
        {2, 30, 0, 0, {"pop"}},
        {3, 20, 0, 0, {"pop"}},
        {4, 10, 0, 0, {"pop"}},
        {5, 0, 50, 0, {"pop"}},
        {6, 0, 30, 0, {"pop"}},
        {7, 0, 20, 0, {"pop"}},
        {8, 0, 0, 3, {"progress", "pop"}},
        {9, 0, 0, 0, {"chance"}},
        {1, 0, 0, 0, {}},
        {10, 0, 0, 0, {}},
    };
    MakeGameScreen();
    for (const auto& c : cases) {
        // The timer stops before the counts are cleared, so balls owed by the previous case can't
        // pop into this one.
        board->ClearRewardTimer();
        logic().lhjPopCashAmount = logic().lhjPopCoinAmount = 0;
        PlayerPrefs::SetInt(LogicCtrl::LHJ_POP_CASH_AMOUNT, 0);
        PlayerPrefs::SetInt(LogicCtrl::LHJ_POP_COIN_AMOUNT, 0);
        logic().ClearDogAmount();
        // Discards what the clearing may have drawn and grants one chance. Outcome 8 owes no balls
        // and needs that chance for its pop to show as a spin.
        Seen();
        logic().GetLHJReward(c.id);
        // The board pops the first owed ball at once (cash before coins).
        int cashLeft = std::max(c.cash - 1, 0), coinLeft = c.cash > 0 ? c.coin : std::max(c.coin - 1, 0);
        // Outcome 2 owes 30 cash balls and shows 29 here; outcome 5 owes 50 coins and shows 49.
        // With nothing owed, as for outcome 8, the max above keeps the expected count at 0 instead
        // of -1.
        EXPECT_EQ(logic().lhjPopCashAmount, cashLeft) << c.id;
        EXPECT_EQ(logic().lhjPopCoinAmount, coinLeft) << c.id;
        // The stored count must follow the field at each change, including the ball that has just
        // popped.
        EXPECT_EQ(PlayerPrefs::GetInt(LogicCtrl::LHJ_POP_CASH_AMOUNT, 0), cashLeft) << c.id;
        EXPECT_EQ(PlayerPrefs::GetInt(LogicCtrl::LHJ_POP_COIN_AMOUNT, 0), coinLeft) << c.id;
        EXPECT_EQ(logic().GetDogAmount(), c.dog) << c.id;
        EXPECT_EQ(Seen(), c.seen) << c.id;
    }
    // During fever mode outcome 8 fills nothing but still pops.
    logic().OpenFreeMode();
    // Drops the signs left by opening the mode, so the next look shows the payout alone.
    Seen();
    logic().GetLHJReward(8);
    EXPECT_EQ(logic().GetDogAmount(), 0);
    EXPECT_EQ(Seen(), (std::vector<std::string>{"pop"}));
}

// With no board to pop the first ball, the full 30 and 50 stay owed, where the test above finds 29
// and 49. Outcome 9 has no panel to show and must leave the counts alone.
TEST_F(LogicCtrlTest, SlotPayoutsWithoutTheGameScreenAreOnlyOwed) {
    logic().GetLHJReward(2);
    logic().GetLHJReward(5);
    logic().GetLHJReward(9);
    EXPECT_EQ(logic().lhjPopCashAmount, 30);
    EXPECT_EQ(logic().lhjPopCoinAmount, 50);
    EXPECT_TRUE(logic().IsLHJInWork());
}

TEST_F(LogicCtrlTest, WindfallGaugeOpensFeverModeAtTen) {
    MakeGameScreen();
    // No Restart is needed here: the gauge is read from the store when used, so 8 + 1 gives 9 at
    // once.
    PlayerPrefs::SetInt("windfall_amount", 8);
    logic().AddDogAmount(1);
    EXPECT_EQ(logic().GetDogAmount(), 9);
    EXPECT_FALSE(logic().IsFreeMode());
    // Must come before Seen, which empties this text.
    EXPECT_EQ(menu->dogProgressText->text, "9/10");
    EXPECT_EQ(Seen(), (std::vector<std::string>{"progress"}));

    PlayerPrefs::SetInt("windfall_amount", 8);
    // Set to a non-zero value so that the 0 below shows that opening the mode resets it.
    logic().freeBallCount = 7;
    logic().AddDogAmount(2);
    EXPECT_EQ(logic().GetDogAmount(), 0);
    EXPECT_TRUE(logic().IsFreeMode());
    // The countdown starts at 20, and taking 5.5 from it leaves the 14.5 checked below.
    EXPECT_EQ(logic().freeModeTime, 20);
    EXPECT_EQ(logic().GetFreeBall(), 0);
    EXPECT_TRUE(menu->freeModelTimer.IsRunning()) << "the menu runs the fever countdown";
    EXPECT_TRUE(FeverMusic());

    logic().UseFreeTime(5.5f);
    EXPECT_FLOAT_EQ(logic().freeModeTime, 14.5f);
    // Clears earlier signs, so the empty list further down shows that closing the mode sets
    // nothing going.
    Seen();
    logic().CloseFreeMode();
    EXPECT_FALSE(logic().IsFreeMode());
    EXPECT_EQ(logic().freeModeTime, 0);
    EXPECT_TRUE(Seen().empty());
    EXPECT_FALSE(FeverMusic());

    // Points beyond ten are lost.
    PlayerPrefs::SetInt("windfall_amount", 9);
    // 9 + 3 makes 12; the gauge ends at 0 and doesn't carry the 2 over.
    logic().AddDogAmount(3);
    EXPECT_EQ(logic().GetDogAmount(), 0);
}

TEST_F(LogicCtrlTest, HolePlanCyclesThroughSix) {
    std::vector<int> plans;
    for (int i = 0; i < 7; ++i) {
        // Read before stepping, so the first entry is the starting plan and the seventh shows the
        // wrap from 5 to 0.
        plans.push_back(logic().GetHolePlanID());
        logic().NextHoldReward();
    }
    EXPECT_EQ(plans, (std::vector<int>{0, 1, 2, 3, 4, 5, 0}));
}

TEST_F(LogicCtrlTest, CashBallTypeFromTheCashTable) {
    // Shipped thresholds: 20, 50, 80, 100, 120, 140, 148.
    struct Case {
        const char* cash;
        int type;
    } cases[] = {{"0", 1}, {"20", 1}, {"20.01", 2}, {"99.5", 4}, {"148", 7}, {"148.5", 0}};
    // The type is the one-based place of the first threshold not below the balance. 20 is still
    // type 1 and 20.01 is type 2; 99.5 lies between 80 and 100 and gives 4. Above the last
    // threshold, 148, the type is 0.
    for (const auto& c : cases) {
        SetCash(c.cash);
        EXPECT_EQ(logic().GetRewardCashBallType(), c.type) << c.cash;
    }
}

TEST_F(LogicCtrlTest, ScoresLevelsCashBoxAndItems) {
    logic().AddCurScore(40);
    logic().AddCurScore(2);
    EXPECT_EQ(logic().GetBestScore(), 42);
    // Saving replaces the current score, where AddCurScore adds to it. A lower score leaves the
    // best at 42.
    logic().SaveCurScore(10);
    EXPECT_EQ(logic().GetCurScore(), 10);
    EXPECT_EQ(logic().GetBestScore(), 42);

    logic().NextLevel();
    EXPECT_EQ(logic().gameLevel, 2);
    logic().ClearGameLevel();
    // The fallback is 0, so reading 1 proves that the cleared level was written to the store.
    EXPECT_EQ(PlayerPrefs::GetInt("game_level", 0), 1);

    int need = logic().GetNeedExp();
    ASSERT_GT(need, 0);
    // Stops one point short, so the first TryUpdateUser must refuse and the single point added
    // after it must tip the level.
    for (int i = 0; i < need - 1; ++i)
        logic().AddExp();
    EXPECT_FALSE(logic().TryUpdateUser());
    logic().AddExp();
    EXPECT_TRUE(logic().TryUpdateUser());
    EXPECT_EQ(logic().userLevel, 2);
    EXPECT_EQ(logic().curExp, 0);
    logic().userLevel = 999;
    EXPECT_EQ(logic().GetNeedExp(), logic().levelDataList.back().exp) << "beyond the table: the last row";

    // Undoes the 999 above, so the checks that follow run at an ordinary level.
    logic().userLevel = 1;
    SetCash("50");
    EXPECT_FALSE(logic().IsHasCashBox(10));
    // The balance and the argument stay the same throughout, so the added steps alone turn the
    // answer from false to true.
    for (int i = 0; i < logic().GetNeedCashStep(); ++i)
        logic().AddCashStep();
    EXPECT_TRUE(logic().IsHasCashBox(10));
    SetCash("99.75");
    EXPECT_FALSE(logic().IsHasCashReward(5)) << "99.75 + 0.05 reaches 99.8";
    // The argument counts hundredths: 99.75 + 0.04 = 99.79 stays below the limit.
    EXPECT_TRUE(logic().IsHasCashReward(4));

    logic().UseItemUseAmount(2);
    EXPECT_EQ(logic().GetItemUseAmount(2), 2);
    std::vector<int> passive;
    for (int i = 0; i < 4; ++i) {
        logic().UpdatePassiveItemID();
        passive.push_back(logic().GetPassiveItemID());
    }
    // The id starts at 1 and is updated before each read, so the list begins at 2 and wraps after
    // 3.
    EXPECT_EQ(passive, (std::vector<int>{2, 3, 1, 2}));
}

TEST_F(LogicCtrlTest, RefreshDayRestoresVideoGrantsAndResetsTasks) {
    // Takes the grants from 50 to 49; without a use first, the 50 expected after RefreshDay would
    // prove nothing.
    logic().UseFreeAdStepAmount();
    quokka::ui::TaskPanel::GetTaskReward(2);
    logic().AddThrowBallCount();
    // Makes sure the reward counts as taken beforehand, or the false after RefreshDay could pass
    // without any reset.
    ASSERT_TRUE(quokka::ui::TaskPanel::IsGetTaskReward(2));
    logic().RefreshDay();
    EXPECT_EQ(logic().GetFreeAdStepAmount(), 50);
    EXPECT_FALSE(quokka::ui::TaskPanel::IsGetTaskReward(2));
    EXPECT_EQ(logic().GetThrowBallCount(), 0);
}

TEST_F(LogicCtrlTest, StoredCountersSurviveARestartButPendingPopsDoNot) {
    logic().AddStepCount(5);
    logic().AddLHJPlayChance(3);
    // Without an argument one chance is added, which makes the 4 expected after the restart.
    logic().AddLHJPlayChance();
    logic().AddThrowBallCount();
    logic().AddThrowBallCount();
    logic().UseMyCashBall();
    logic().UseFreeAdStepAmount();
    logic().AddCashStep();
    logic().SaveCurScore(77);
    logic().NextLevel();
    logic().AddExp();
    logic().AddDogAmount(4);
    logic().NextHoldReward();
    logic().UseItemUseAmount(1);
    logic().UpdatePassiveItemID();
    logic().AddLHJPopCashAmount(30);
    logic().AddLHJPopCoinAmount(20);
    // Adding zero must leave the count at 105.
    logic().AddStepCount(0);

    Restart();
    EXPECT_EQ(logic().curStepCount, 105);
    EXPECT_EQ(logic().lhjCanPlayCount, 4);
    EXPECT_EQ(logic().GetThrowBallCount(), 2);
    EXPECT_EQ(logic().GetMyCashBall(), 199);
    EXPECT_EQ(logic().GetFreeAdStepAmount(), 49);
    EXPECT_EQ(logic().GetCashStep(), 1);
    EXPECT_EQ(logic().curScore, 77);
    EXPECT_EQ(logic().GetBestScore(), 77);
    EXPECT_EQ(logic().gameLevel, 2);
    EXPECT_EQ(logic().curExp, 1);
    EXPECT_EQ(logic().GetDogAmount(), 4);
    EXPECT_EQ(logic().GetHolePlanID(), 1);
    EXPECT_EQ(logic().GetItemUseAmount(1), 2);
    EXPECT_EQ(logic().GetPassiveItemID(), 2);
    // These counts are written to the store as they change, yet a new start sets them to 0, so the
    // slot doesn't come up as busy with balls owed by an earlier run.
    EXPECT_EQ(logic().lhjPopCashAmount, 0);
    EXPECT_EQ(logic().lhjPopCoinAmount, 0);
    EXPECT_FALSE(logic().IsLHJInWork());

    logic().ClearThrowBallCount();
    EXPECT_EQ(logic().GetThrowBallCount(), 0);

    // A level gained is stored with its emptied experience.
    while (logic().curExp < logic().GetNeedExp())
        logic().AddExp();
    // The loop above stops as soon as the points suffice, so the level must rise here. The restart
    // then shows that the new level and the emptied points were both stored.
    ASSERT_TRUE(logic().TryUpdateUser());
    Restart();
    EXPECT_EQ(logic().userLevel, 2);
    EXPECT_EQ(logic().curExp, 0);
}

TEST_F(LogicCtrlTest, SlotIsInWorkWhileBallsAreOwed) {
    logic().AddLHJPopCoinAmount(1);
    EXPECT_TRUE(logic().IsLHJInWork());
    logic().RemoveLHJPopCoinAmount();
    EXPECT_FALSE(logic().IsLHJInWork()) << "no board: not paused";
    // Adds a board, so the answer now depends on its pause state as well as on the balls owed.
    MakeGameScreen();
    EXPECT_FALSE(logic().IsLHJInWork()) << "the board never pauses the game";
}

} // namespace
