/*
 * These tests open the two reward panels through the main menu, press their buttons and check both
 * what is shown and what LogicCtrl records as owed. The fixture builds each panel under the canvas
 * and hands it to a menu, so control runs from a reward id through the menu to a panel. Id 9 leads
 * to the chance panel, the other ids tried here to the reward panel. Time passes only through
 * Step, Run and RunUntil, which move scene frames and the simulated ad clock together.
 */
#include <gtest/gtest.h>

#include <set>

#include "scenes/PanelScenes.h"
#include "slots/LhjRewardPanel.h"
#include "slots/ShowRewardPanel.h"
#include "support/PanelFixture.h"

using namespace quokka;
using namespace quokka::engine;
using slots::LhjRewardPanel;
using slots::ShowRewardPanel;

namespace {

class RewardPanelsTest : public test::PanelFixture {
protected:
    SceneObject* rewardRoot = nullptr;
    SceneObject* chanceRoot = nullptr;
    ShowRewardPanel* reward = nullptr;
    LhjRewardPanel* chance = nullptr;
    ui::MainMenu* menu = nullptr;

    // The base SetUp must come first because it creates the canvas that both panels are built
    // under. The closing frame lets the menu start before a test uses it.
    void SetUp() override {
        PanelFixture::SetUp();
        rewardRoot = scenes::BuildShowRewardPanel(canvas);
        chanceRoot = scenes::BuildLhjRewardPanel(canvas);
        reward = rewardRoot->GetComponent<ShowRewardPanel>();
        chance = chanceRoot->GetComponent<LhjRewardPanel>();
        menu = MakeMenu([this](ui::MainMenu* m) {
            m->showRewardPanel = rewardRoot;
            m->lhjRewardPanel = chanceRoot;
        });
        Step();
    }

    // Gives the index of the active picture, or -1 when none is active. If 0 and 2 were both
    // active, the check would fail at 2 and 2 would be returned.
    int ShownPicture() const {
        int shown = -1;
        for (size_t i = 0; i < reward->rewardPartList.size(); ++i)
            if (reward->rewardPartList[i]->activeSelf()) {
                EXPECT_EQ(shown, -1) << "one picture at a time";
                shown = static_cast<int>(i);
            }
        return shown;
    }
    Button* ChanceBtn(const char* name) { return FindButton(chanceRoot, name); }
};

// Id 9 is left out because it opens the chance panel instead.
TEST_F(RewardPanelsTest, EachSlotRewardShowsItsPictureAndAmount) {
    const std::string x = "\u00d7";
    struct Case {
        int id, picture;
        std::string amount;
    } cases[] = {{1, 2, ""},       {2, 0, x + "30"}, {3, 0, x + "20"}, {4, 0, x + "10"}, {5, 1, x + "50"},
                 {6, 1, x + "30"}, {7, 1, x + "20"}, {8, 2, ""},       {0, 2, ""},       {12, 2, ""}};
    for (const Case& c : cases) {
        menu->ShowRewardPanel(c.id);
        EXPECT_TRUE(rewardRoot->activeSelf()) << c.id;
        EXPECT_EQ(reward->rewardID, c.id);
        EXPECT_EQ(ShownPicture(), c.picture) << c.id;
        EXPECT_EQ(reward->rewardText->text, c.amount) << c.id;
        EXPECT_EQ(reward->startEffect->activeSelf(), c.picture == 2) << c.id;
        EXPECT_EQ(reward->dogEffect->activeSelf(), c.picture == 2) << c.id;
        // Hidden again so that the next case proves its own call opened the panel.
        rewardRoot->SetActive(false);
    }
}

TEST_F(RewardPanelsTest, ClosingPaysTheSlotRewardOnce) {
    menu->ShowRewardPanel(5);
    Step();
    ASSERT_TRUE(FindButton(rewardRoot, "CloseBtn")->Click());
    EXPECT_FALSE(rewardRoot->activeSelf());
    EXPECT_EQ(Logic().lhjPopCoinAmount, 50);
    // A second payment would make the amount 100 instead of 50.
    EXPECT_FALSE(FindButton(rewardRoot, "CloseBtn")->Click()) << "a hidden panel takes no second tap";
    EXPECT_EQ(Logic().lhjPopCoinAmount, 50);

    menu->ShowRewardPanel(2);
    FindButton(rewardRoot, "CloseBtn")->Click();
    EXPECT_EQ(Logic().lhjPopCashAmount, 30);
}

TEST_F(RewardPanelsTest, ATaskRewardShowsTheCashBallsAndPaysNothing) {
    // Opening a slot reward first leaves an id behind, which the task reward must replace with -1
    // for closing to pay nothing.
    menu->ShowRewardPanel(3);
    menu->ShowReward4Panel(7);
    EXPECT_EQ(ShownPicture(), 3);
    EXPECT_EQ(reward->rewardText->text, "\u00d77");
    EXPECT_EQ(reward->rewardID, -1);
    EXPECT_FALSE(reward->startEffect->activeSelf());
    EXPECT_FALSE(reward->dogEffect->activeSelf());
    Step();
    FindButton(rewardRoot, "CloseBtn")->Click();
    EXPECT_EQ(Logic().lhjPopCashAmount, 0);
    EXPECT_EQ(Logic().lhjPopCoinAmount, 0);
    EXPECT_EQ(reward->rewardID, -1);
}

TEST_F(RewardPanelsTest, TheChanceIsDrawnBehindTheMaskAndTheDeclineButtonComesLater) {
    menu->ShowRewardPanel(9);
    EXPECT_TRUE(chanceRoot->activeSelf());
    EXPECT_FALSE(rewardRoot->activeSelf());
    EXPECT_TRUE(chance->Mask->activeSelf());
    EXPECT_FALSE(chance->ChancePart->activeSelf());
    // The draw has to fall between 1.45 and 1.55 seconds after opening, and the decline button has
    // to wake between 2.45 and 2.55.
    Run(1.45);
    EXPECT_FALSE(chance->ChancePart->activeSelf());
    Run(0.1);
    EXPECT_TRUE(chance->ChancePart->activeSelf());
    EXPECT_FALSE(chance->Mask->activeSelf());
    ASSERT_GE(chance->rewardAmount, 1);
    ASSERT_LE(chance->rewardAmount, 3);
    EXPECT_EQ(chance->ChanceText->text, "X" + std::to_string(chance->rewardAmount));
    EXPECT_EQ(chance->ChanceTipText->text,
              ui::LanguageCtrl::GetWordByKey(LhjRewardPanel::TipKey(chance->rewardAmount)));
    EXPECT_FALSE(ChanceBtn("NoBtn")->IsClickable());
    Run(0.9);
    EXPECT_FALSE(ChanceBtn("NoBtn")->IsClickable());
    Run(0.1);
    EXPECT_TRUE(ChanceBtn("NoBtn")->Click());
    EXPECT_FALSE(chanceRoot->activeSelf());
    EXPECT_EQ(Logic().lhjCanPlayCount, 0) << "declined: no chances";

    // The tip lines of the three numbers.
    EXPECT_EQ(LhjRewardPanel::TipKey(1), 205);
    EXPECT_EQ(LhjRewardPanel::TipKey(2), 206);
    EXPECT_EQ(LhjRewardPanel::TipKey(3), 202);
    // All three numbers come up.
    std::set<int> drawn;
    // The fixture seeds the random generator, so these 60 draws repeat from run to run.
    for (int i = 0; i < 60; ++i) {
        chance->ShowResult();
        drawn.insert(chance->rewardAmount);
    }
    EXPECT_EQ(drawn, (std::set<int>{1, 2, 3}));
}

TEST_F(RewardPanelsTest, ClosingEarlyGrantsNothingAndADrawLeftOverDoesNotLeakIntoTheNextOpening) {
    menu->ShowLhjChance();
    Run(1.0);
    ASSERT_TRUE(ChanceBtn("CloseBtn")->Click());
    EXPECT_FALSE(chanceRoot->activeSelf());
    EXPECT_EQ(Logic().lhjCanPlayCount, 0);
    menu->ShowLhjChance();
    // A surviving first draw would fire half a second into this opening and show the part by now;
    // the second draw is due only at about 1.5.
    Run(1.0);
    EXPECT_FALSE(chance->ChancePart->activeSelf()) << "the first opening's draw was cancelled";
    Run(0.55);
    EXPECT_TRUE(chance->ChancePart->activeSelf());
}

TEST_F(RewardPanelsTest, AWatchedVideoGrantsExactlyTheDrawnChances) {
    MakeAds();
    ASSERT_TRUE(RunUntil([] { return ads::AdCtrl::instance->IsLoadedContinueAd(); }));
    for (int drawn : {1, 3}) {
        // Chances add up over the passes: 0 + 1 = 1, then 1 + 3 = 4.
        int before = Logic().lhjCanPlayCount;
        menu->ShowLhjChance();
        Run(1.6);
        // Set after the draw at about 1.5 seconds, which would otherwise overwrite it.
        chance->rewardAmount = drawn;
        ASSERT_TRUE(ChanceBtn("VideoBtn")->Click());
        EXPECT_TRUE(chanceRoot->activeSelf()) << "open while the video plays";
        ASSERT_TRUE(RunUntil([this] { return !chanceRoot->activeSelf(); }, 20));
        EXPECT_EQ(Logic().lhjCanPlayCount, before + drawn);
        EXPECT_FALSE(chance->bWatchAd);
        // The next pass needs another loaded video before its button is pressed.
        ASSERT_TRUE(RunUntil([] { return ads::AdCtrl::instance->IsLoadedContinueAd(); }));
    }
}

} // namespace
