/*
 * Drives the main menu through hand-made scenes: balls that come back with time, fever mode, slot
 * spins, rating prompts and the panels behind the buttons. Two clocks matter. Frames move the
 * timers on, while the refresh time is measured against SecureClock, which reads the fixture's
 * now; Pass moves both, and changing now alone plays a game left in the background. What an
 * earlier session stored has to be in place before MakeMenu is called.
 */
#include <gtest/gtest.h>

#include "board/BoardFixture.h"
#include "board/GameCtrl.h"
#include "board/UIEffectCtrl.h"
#include "engine/base/Clock.h"
#include "engine/store/PlayerPrefs.h"
#include "productreward/ProductRewardCtrl.h"
#include "slots/MainColumn.h"
#include "ui/MainMenu.h"
#include "ui/RatingPanel.h"

using namespace quokka;
using namespace quokka::engine;
using ui::MainMenu;

namespace {

class MenuTest : public test::BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        now = DateTime::FromParts(2026, 5, 1, 12, 0, 0, DateTime::Kind::Local);
        // The lambda reads now at each call, so changing the field is enough to move the clock.
        SecureClock::SetSource([this] { return now; });
    }
    // Frames of 0.1 s with the tamper-resistant clock moving along.
    void Pass(double seconds) {
        // The small margin absorbs rounding: ten additions of 0.1 give 0.9999999999999999, so
        // Pass(1.0) would run an eleventh frame without it.
        for (double t = 0; t < seconds - 1e-9; t += 0.1) {
            now = now.AddSeconds(0.1);
            Engine::Frame(0.1f);
        }
    }
    // Writes the refresh time an earlier session would have left, as ticks in text. Call it before
    // MakeMenu.
    void Stamp(double secondsAgo) {
        PlayerPrefs::SetString(MainMenu::kRefreshTimeKey,
                               std::to_string(now.AddSeconds(-secondsAgo).Ticks()));
    }
    slots::MainSlotMachine* Machine() {
        SceneObject* o = SceneObject::Create("machine");
        return o->AddComponent<slots::MainSlotMachine>();
    }
    DateTime now;
};

TEST_F(MenuTest, OfflineCatchUpStopsAtTheCap) {
    Logic().curStepCount = 49;
    // 5 min 59 s holds five whole minutes: 49 + 5 would be 54, and the cap makes it 50.
    Stamp(5 * 60 + 59);
    auto* m = MakeMenu();
    Frames(1);
    EXPECT_EQ(Logic().curStepCount, 50);
    // The default "x" tells a stored empty string from a missing key. At the cap there is nothing
    // to count down to, so the time is cleared and the timer stays off.
    EXPECT_EQ(PlayerPrefs::GetString(MainMenu::kRefreshTimeKey, "x"), "");
    EXPECT_FALSE(m->freeCoinTimer.IsRunning());
    EXPECT_EQ(m->stepText->text, "50");
}

TEST_F(MenuTest, ShortAbsenceGivesNothingAndAFullMinuteCountdown) {
    Logic().curStepCount = 10;
    Stamp(59);
    auto* m = MakeMenu();
    Frames(1);
    EXPECT_EQ(Logic().curStepCount, 10);
    EXPECT_TRUE(m->freeCoinTimer.IsRunning());
    // The 59 s away are not credited: the stored time becomes now and a full minute starts.
    EXPECT_EQ(PlayerPrefs::GetString(MainMenu::kRefreshTimeKey), std::to_string(now.Ticks()));
    // Whole seconds are truncated: the ball comes on the first tick less than 1 s before it is due.
    Pass(58.8);
    EXPECT_EQ(Logic().curStepCount, 10);
    Pass(0.6);
    EXPECT_EQ(Logic().curStepCount, 11);
    EXPECT_EQ(m->stepText->text, "11");
}

TEST_F(MenuTest, BallsMissedInTheBackgroundComeAtOnce) {
    Logic().curStepCount = 10;
    auto* m = MakeMenu();
    Frames(1);
    ASSERT_TRUE(m->freeCoinTimer.IsRunning());
    // Three and a half minutes past the due ball, with no frames in between.
    now = now.AddSeconds(60 + 210);
    Pass(0.4);
    // The 270 s hold the ball that was due and three whole minutes after it, so 10 becomes 14.
    EXPECT_EQ(Logic().curStepCount, 14);
    // The odd 30 s are dropped, not carried over: 60 s after the jump there is still no further
    // ball, and it comes within the next second.
    Pass(59.6);
    EXPECT_EQ(Logic().curStepCount, 14);
    Pass(1.0);
    EXPECT_EQ(Logic().curStepCount, 15);
}

TEST_F(MenuTest, FeverCountdownPausesForPanelsAndEnds) {
    auto* m = MakeMenu();
    SceneObject* fx = SceneObject::Create("fx");
    fx->SetActive(false);
    auto* effects = fx->AddComponent<board::UIEffectCtrl>();
    effects->tapFigureObj = SceneObject::Create("tapFigure", fx);
    effects->tapFigureObj->SetActive(false);
    fx->SetActive(true);
    Frames(1);
    // Nine of ten fill the bar to 0.9; the tenth starts fever mode, which hides the bar and blanks
    // the step count.
    Logic().AddDogAmount(9);
    EXPECT_EQ(m->dogProgressText->text, "9/10");
    EXPECT_FLOAT_EQ(m->dogProgress->fillAmount, 0.9f);
    Logic().AddDogAmount(1);
    ASSERT_TRUE(Logic().isFreeMode);
    EXPECT_TRUE(m->freeModelTimer.IsRunning());
    EXPECT_FALSE(m->dogProgress->gameObject()->activeSelf());
    EXPECT_EQ(m->stepText->text, "");
    Pass(1.5);
    EXPECT_FALSE(effects->tapFigureObj->activeSelf());
    Pass(1.0);
    EXPECT_TRUE(effects->tapFigureObj->activeSelf()); // idle for more than 2 s
    m->OnDropBall();
    EXPECT_FALSE(effects->tapFigureObj->activeSelf());
    EXPECT_EQ(Logic().freeBallCount, 1);
    float left = Logic().freeModeTime;
    // An open panel stops the countdown: 5 s of frames leave the time where it was.
    m->settingPanel->SetActive(true);
    Pass(5);
    EXPECT_FLOAT_EQ(Logic().freeModeTime, left);
    m->settingPanel->SetActive(false);
    EXPECT_EQ(m->freeModeTimeText->text, MainMenu::GetLeftTimeStr(static_cast<int>(left)));
    Pass(left + 0.3);
    EXPECT_FALSE(Logic().isFreeMode);
    EXPECT_FALSE(m->freeModelTimer.IsRunning());
    EXPECT_TRUE(m->dogProgress->gameObject()->activeSelf());
    EXPECT_EQ(m->dogProgressText->text, "0/10");
}

TEST_F(MenuTest, SlotGamesStartOnlyWhenTheScreenIsFree) {
    auto* machine = Machine();
    auto* m = MakeMenu(machine);
    Frames(1);
    // One obstacle at a time is set up and then removed, so a refusal has a single cause: no
    // chance, an open panel, coins still to pop, and last a running spin. A refused start uses up
    // no chance.
    EXPECT_FALSE(m->StartLHJGame()); // no chance
    Logic().lhjCanPlayCount = 2;
    m->settingPanel->SetActive(true);
    EXPECT_FALSE(m->StartLHJGame());
    m->settingPanel->SetActive(false);
    Logic().lhjPopCoinAmount = 1;
    EXPECT_FALSE(m->StartLHJGame());
    Logic().lhjPopCoinAmount = 0;
    EXPECT_TRUE(m->StartLHJGame());
    EXPECT_EQ(Logic().lhjCanPlayCount, 1);
    EXPECT_TRUE(machine->IsSpin());
    EXPECT_FALSE(m->StartLHJGame()); // spinning
    EXPECT_EQ(Logic().lhjCanPlayCount, 1);
}

TEST_F(MenuTest, SlotBadgeHidesAtOnceWithoutChances) {
    auto* m = MakeMenu();
    Frames(1);
    SceneObject* badge = m->lhjCountText->transform().parent()->gameObject();
    EXPECT_FALSE(badge->activeSelf());
    // C3 97 is the UTF-8 form of the multiplication sign. The literal is split because the hex
    // escape would otherwise take in the digit after it.
    EXPECT_EQ(m->lhjCountText->text, "\xC3\x97"
                                     "0");
    m->AddLhjCount(3);
    EXPECT_TRUE(badge->activeSelf());
    EXPECT_EQ(badge->GetComponent<Animator>()->CurrentState(), "leftShopBtn_Appear");
    EXPECT_EQ(m->lhjCountText->text, "\xC3\x97"
                                     "3");
}

TEST_F(MenuTest, ClosingPanelsDecidesWhatComesNext) {
    auto* m = MakeMenu();
    SceneObject* game = SceneObject::Create("game");
    auto* gc = game->AddComponent<board::GameCtrl>();
    Frames(1);
    PlayerPrefs::SetString(wallet::LocalWindfall::LocalCash, "25");
    // Settings closed while the reward panel still shows: nothing happens.
    m->showRewardPanel->SetActive(true);
    Logic().lhjPopCoinAmount = 2;
    m->OnCloseUIPanel();
    EXPECT_FALSE(m->ratingPanel->activeSelf());
    EXPECT_FALSE(gc->PopRewardTimer.IsRunning());
    // The last panel closed: the first rating prompt, then the owed coins pop.
    m->showRewardPanel->SetActive(false);
    m->OnCloseUIPanel();
    EXPECT_TRUE(m->ratingPanel->activeSelf());
    EXPECT_EQ(PlayerPrefs::GetInt(MainMenu::kFirstRatingKey), 1);
    EXPECT_TRUE(gc->PopRewardTimer.IsRunning());
    // Later prompts need more than two cash rewards and the rating panel's consent
    // (no grade given yet).
    m->ratingPanel->SetActive(false);
    // Three calls raise the count by just two: one of them leads to lhjRewardPanel, which then has
    // to be closed as well.
    for (int id : {2, 3, 9})
        m->ShowRewardPanel(id);
    EXPECT_EQ(m->cashRewardCount, 2);
    EXPECT_TRUE(m->lhjRewardPanel->activeSelf());
    m->showRewardPanel->SetActive(false);
    m->lhjRewardPanel->SetActive(false);
    m->OnCloseUIPanel();
    EXPECT_FALSE(m->ratingPanel->activeSelf());
    PlayerPrefs::SetInt(ui::RatingPanel::kGradeKey, 4);
    m->ShowRewardPanel(4);
    m->showRewardPanel->SetActive(false);
    m->OnCloseUIPanel();
    EXPECT_FALSE(m->ratingPanel->activeSelf()) << "a graded game is not asked again";
    // The refusal keeps the count at 3, so removing the grade is enough for the next close to ask;
    // asking sets it back to 0.
    EXPECT_EQ(m->cashRewardCount, 3);
    PlayerPrefs::SetInt(ui::RatingPanel::kGradeKey, 0);
    m->OnCloseUIPanel();
    EXPECT_TRUE(m->ratingPanel->activeSelf());
    EXPECT_EQ(m->cashRewardCount, 0);
}

TEST_F(MenuTest, ButtonsRouteToPanelsAndTheTaskPanelOpensOncePerLaunch) {
    // A fresh install's first task is finished and waits to be claimed.
    core::GameMain::IsMoneyUser = true;
    auto clicks = [this] { return std::count(sounds.begin(), sounds.end(), "click"); };
    auto* m = MakeMenu();
    Frames(1);
    EXPECT_TRUE(m->taskPanel->activeSelf());
    EXPECT_TRUE(m->taskBtn->gameObject()->activeSelf());
    EXPECT_TRUE(m->taskRedPoint->activeSelf());
    EXPECT_FALSE(MainMenu::isAutoShow);
    m->taskPanel->SetActive(false);
    m->settingBtn->Click();
    EXPECT_TRUE(m->settingPanel->activeSelf());
    EXPECT_EQ(clicks(), 1);
    m->ShowLanguagePanel();
    EXPECT_FALSE(m->settingPanel->activeSelf());
    EXPECT_TRUE(m->langPanel->activeSelf());
    Logic().curStepCount = 0;
    m->dropBtn->Click();
    EXPECT_TRUE(m->freeStepPanel->activeSelf());
    // The drop button without balls opens the panel but adds no click, so the count is still 1.
    EXPECT_EQ(clicks(), 1);
    // A menu made again in the same launch does not open the task panel by itself.
    Engine::Destroy(m->gameObject());
    auto* again = MakeMenu();
    Frames(1);
    EXPECT_FALSE(again->taskPanel->activeSelf());
}

TEST_F(MenuTest, FeverModeEndsAfterMoreThanAThousandFreeDrops) {
    auto* m = MakeMenu();
    Frames(1);
    Logic().AddDogAmount(10);
    ASSERT_TRUE(Logic().isFreeMode);
    // No frame runs in this loop, so the time cannot run out and the number of drops alone
    // decides. The 1001st ends the mode.
    for (int i = 0; i < 1000; ++i)
        m->OnDropBall();
    EXPECT_TRUE(Logic().isFreeMode) << "1000 drops are still fever mode";
    m->OnDropBall();
    EXPECT_FALSE(Logic().isFreeMode);
    // The drop ends the mode at once; the menu's timer and bar are given two frames to follow.
    Pass(0.2);
    EXPECT_FALSE(m->freeModelTimer.IsRunning());
    EXPECT_TRUE(m->dogProgress->gameObject()->activeSelf());
    EXPECT_EQ(m->stepText->text, std::to_string(Logic().curStepCount));
}

TEST_F(MenuTest, TheLuckySpinButtonIsForMoneyUsersOfTheEarlierVersionWithProductsLeft) {
    productreward::ProductRewardCtrl::Init();
    auto* m = MakeMenu();
    Frames(1);
    struct Case {
        bool money;
        int gameVersion;
        bool collected; // every product collected to its limit
        bool shown;
    } cases[] = {
        {false, 1, false, false}, {true, 2, false, false}, {true, 1, false, true}, {true, 1, true, false}};
    // The cases share one menu and one product controller. The collected case comes last because
    // its products stay collected.
    for (const Case& c : cases) {
        core::GameMain::IsMoneyUser = c.money;
        PlayerPrefs::SetInt("game_version", c.gameVersion);
        if (c.collected)
            for (int id = 2; id <= 8; ++id)
                productreward::ProductRewardCtrl::Instance()->AddsProductAmount(id, 1000);
        m->UpdateBtns();
        EXPECT_EQ(m->rrBtn->gameObject()->activeSelf(), c.shown)
            << c.money << " " << c.gameVersion << " " << c.collected;
    }
    // The controller outlives the test, so it is reset for the ones that follow.
    productreward::ProductRewardCtrl::Reset();
}

TEST_F(MenuTest, RegeneratedBallsAndSlotSpinsAreReported) {
    auto* machine = Machine();
    Logic().curStepCount = 10;
    auto* m = MakeMenu(machine);
    Frames(1);
    Pass(60.1);
    ASSERT_EQ(Logic().curStepCount, 11);
    Logic().lhjCanPlayCount = 1;
    ASSERT_TRUE(m->StartLHJGame());
    std::vector<std::string> got;
    // One string for each event, so the comparison covers order and number too: the ball's event,
    // then the spin's, and nothing else.
    for (const auto& e : test::QueuedEvents103())
        got.push_back(e.opCode + "|" + e.statisticsObject + "|" + e.entrance + "|" + e.tab);
    EXPECT_EQ(got, (std::vector<std::string>{"push_coins_get|1||",
                                             "push_slot|" + std::to_string(machine->rewardID) + "||1"}));
}

// Hours appear from 3600 s on and do not roll over into days: 90061 = 25 * 3600 + 60 + 1 gives
// 25:01:01.
TEST(MainMenu, LeftTimeText) {
    EXPECT_EQ(MainMenu::GetLeftTimeStr(0), "00:00");
    EXPECT_EQ(MainMenu::GetLeftTimeStr(75), "01:15");
    EXPECT_EQ(MainMenu::GetLeftTimeStr(3599), "59:59");
    EXPECT_EQ(MainMenu::GetLeftTimeStr(3600), "01:00:00");
    EXPECT_EQ(MainMenu::GetLeftTimeStr(90061), "25:01:01");
}

} // namespace
