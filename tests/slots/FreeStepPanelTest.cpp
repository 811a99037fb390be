/*
 * Drives the free-step panel through the game's menu: a test opens it, advances simulated time,
 * taps its buttons or calls its handlers, then reads texts, button states and strip positions. The
 * fixture builds the panel and menu before each test, so the objects belong to one test, while
 * saved preferences, the ad controller and the language are reached through global access points.
 * The order of setup matters: the saved count and the language are set before the panel opens.
 * Together the tests cover having no videos left, waiting for a video, a full paid roll, picture
 * choice by language and a tap with no video ready.
 */
#include <gtest/gtest.h>

#include "engine/store/PlayerPrefs.h"
#include "scenes/PanelScenes.h"
#include "slots/FreeStepPanel.h"
#include "slots/NewColumn.h"
#include "slots/NewSlotMachine.h"
#include "support/PanelFixture.h"

using namespace quokka;
using namespace quokka::engine;
using slots::FreeStepPanel;
using slots::NewColumn;
using slots::NewSlotMachine;

namespace {

class FreeStepTest : public test::PanelFixture {
protected:
    SceneObject* root = nullptr;
    FreeStepPanel* panel = nullptr;
    ui::MainMenu* menu = nullptr;

    void SetUp() override {
        PanelFixture::SetUp();
        root = scenes::BuildFreeStepPanel(canvas);
        panel = root->GetComponent<FreeStepPanel>();
        // The menu holds the same root the tests inspect, so ShowFreeMovePanel opens this panel.
        menu = MakeMenu([this](ui::MainMenu* m) { m->freeStepPanel = root; });
        Step();
    }

    // Only this row of the free-step table can be drawn.
    void OnlyRow(int rewardID) {
        // An id that matches no row would leave every weight at 0. Ids run one ahead of list
        // positions: row 3 is freeWeightList[2].
        for (auto& row : Logic().freeWeightList)
            row.weight = row.id == rewardID ? 1 : 0;
    }
    // Counts parents too: an active object under a hidden parent is not shown.
    bool Shown(const char* name) { return FindObject(root, name)->activeInHierarchy(); }
    Button* Btn(const char* name) { return FindButton(root, name); }

    // The card that stands at the strip's base position, where the column's mask is.
    static const Image* CardAtWindow(const NewColumn& column) {
        // Adding the strip's own offset gives the card's height in the column. Despite its name,
        // startX is compared with a y value. The tolerance absorbs float rounding, and null means
        // the strip stopped between cards.
        float rootY = column.cardRoot->transform().localPosition().y;
        for (auto& card : column.cardImageList)
            if (std::abs(card->transform().localPosition().y + rootY - column.startX) < 1e-3f)
                return card.get();
        return nullptr;
    }
};

TEST_F(FreeStepTest, WithNoVideosLeftOnlyTheCloseButtonWorksAndNothingPolls) {
    PlayerPrefs::SetInt("watch_ad_add_step", 0);
    MakeAds();
    menu->ShowFreeMovePanel();
    EXPECT_TRUE(root->activeSelf());
    EXPECT_EQ(panel->remainText->text, "Videos left today: 0");
    EXPECT_FALSE(Btn("AdBtn")->IsClickable());
    EXPECT_FALSE(Btn("AdBtn2")->IsClickable());
    EXPECT_TRUE(Shown("Ready"));
    EXPECT_FALSE(Shown("Loading"));
    // A video becoming available later changes nothing: no poll is running.
    Run(5);
    // Proves a video really is ready, so the dead button below is due to the spent count and not
    // to a missing video.
    EXPECT_TRUE(ads::AdCtrl::instance->IsLoadedContinueAd());
    EXPECT_FALSE(Btn("AdBtn")->IsClickable());
    EXPECT_TRUE(Btn("CloseBtn")->Click());
    EXPECT_FALSE(root->activeSelf());
}

TEST_F(FreeStepTest, LoadingGivesWayToTheVideoButtonsWithinAPollOfTheVideoArriving) {
    MakeAds();
    menu->ShowFreeMovePanel();
    EXPECT_EQ(panel->remainText->text, "Videos left today: 50");
    // The video must still be loading here, or the Loading state could not be observed.
    ASSERT_FALSE(ads::AdCtrl::instance->IsLoadedContinueAd());
    EXPECT_TRUE(Shown("Loading"));
    EXPECT_FALSE(Shown("Ready"));
    ASSERT_TRUE(RunUntil([] { return ads::AdCtrl::instance->IsLoadedContinueAd(); }));
    double loadedAt = Time::UnscaledSinceStart();
    EXPECT_TRUE(RunUntil([this] { return Shown("Ready"); }, 1));
    // One 0.3 s poll plus two frames at 60 per second, about 0.333 s in all.
    EXPECT_LE(Time::UnscaledSinceStart() - loadedAt, 0.3 + 2.0 / 60);
    EXPECT_FALSE(Shown("Loading"));
    EXPECT_TRUE(Btn("AdBtn")->IsClickable());
}

TEST_F(FreeStepTest, AVideoCreditsTheDrawnRowAtOnceThenRollsExactlyToItsCardAndShowsTheAmount) {
    MakeAds();
    ASSERT_TRUE(RunUntil([] { return ads::AdCtrl::instance->IsLoadedContinueAd(); }));
    OnlyRow(3);
    int steps = Logic().curStepCount;
    int amount = Logic().freeWeightList[2].stepAmount;
    menu->ShowFreeMovePanel();
    Step();
    ASSERT_TRUE(Btn("AdBtn")->Click());
    ASSERT_TRUE(RunUntil([this] { return panel->bClick; }, 20));

    // Paid: credited before the roll, one video used, the buttons locked.
    EXPECT_EQ(Logic().curStepCount, steps + amount);
    EXPECT_EQ(Logic().GetFreeAdStepAmount(), 49);
    auto events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].opCode, "shooter_move_get");
    EXPECT_EQ(events[0].statisticsObject, "");
    EXPECT_FALSE(Btn("CloseBtn")->IsClickable());
    EXPECT_FALSE(Btn("AdBtn")->IsClickable());
    EXPECT_FALSE(Btn("AdBtn2")->IsClickable());
    NewSlotMachine* machine = panel->spinGame.get();
    EXPECT_TRUE(machine->IsSpin());
    // Row 3 lands on card index 2 in all three columns.
    EXPECT_EQ(machine->resultIconList, (std::vector<int>{2, 2, 2}));

    // A second payout in the same opening is ignored.
    panel->OnWatchAdSuccess();
    EXPECT_EQ(Logic().curStepCount, steps + amount);

    // Uneven frames: the strips still stop exactly, on card 2, left to right.
    float dts[] = {0.013f, 0.041f, 0.022f};
    // -1 marks a strip not yet seen at its target, so only the first arrival is recorded.
    double stoppedAt[3] = {-1, -1, -1};
    double rollStart = Time::UnscaledSinceStart();
    // Ends once the amount appears. The cap of 1000 frames, averaging about 0.025 s, allows
    // roughly 25 s before the checks below fail.
    for (int i = 0; i < 1000 && panel->stepText->text.empty(); ++i) {
        Step(dts[i % 3]);
        for (int c = 0; c < 3; ++c) {
            NewColumn* column = machine->columns[static_cast<size_t>(c)].get();
            // Exact equality is intended: a strip that merely passes near the target or overshoots
            // does not count as stopped.
            if (stoppedAt[c] < 0 &&
                column->cardRoot->transform().localPosition().y == -column->GetResultDistace(2))
                stoppedAt[c] = Time::UnscaledSinceStart() - rollStart;
        }
    }
    // Stops are noticed only after a whole frame, so the 0.05 s margin covers the longest step of
    // 0.041 s.
    EXPECT_NEAR(stoppedAt[0], 3.7, 0.05);
    EXPECT_NEAR(stoppedAt[1], 4.0, 0.05);
    EXPECT_NEAR(stoppedAt[2], 4.3, 0.05);
    for (auto& column : machine->columns) {
        EXPECT_EQ(column->cardRoot->transform().localPosition().y, -column->GetResultDistace(2))
            << column->id;
        // Checks the picture separately from the distance, since a strip could travel the expected
        // length and still show the wrong card.
        const Image* card = CardAtWindow(*column);
        ASSERT_NE(card, nullptr) << column->id;
        EXPECT_EQ(card->sprite, machine->GetSprite(2));
        EXPECT_TRUE(card->gameObject()->activeSelf());
    }
    // 150 * 20 = 3000 here and 150 * 32 = 4800 for the last column. Both 20 and 32 leave 2 when
    // divided by the six pictures, so each strip ends on picture 2.
    EXPECT_FLOAT_EQ(machine->columns[0]->GetResultDistace(2), 150.0f * (18 + 2));
    EXPECT_FLOAT_EQ(machine->columns[2]->GetResultDistace(2), 150.0f * (30 + 2));

    // After the 1 s pause the amount; the box 0.5 s later; only its button leads out.
    EXPECT_EQ(panel->stepText->text, "\u00d7" + std::to_string(amount));
    EXPECT_EQ(menu->stepText->text, std::to_string(steps + amount));
    EXPECT_EQ(panel->rewardID, -1);
    EXPECT_FALSE(Shown("GetReward"));
    // 0.45 s and then 0.55 s in total bracket the 0.5 s delay from both sides.
    Run(0.45);
    EXPECT_FALSE(Shown("GetReward"));
    Run(0.1);
    EXPECT_TRUE(Shown("GetReward"));
    EXPECT_FALSE(Btn("CloseBtn")->IsClickable());
    EXPECT_TRUE(Btn("CloseBtn2")->Click());
    EXPECT_FALSE(root->activeSelf());
    // Reads the object's own flag, because under the closed root Shown would be false even if the
    // box had been left active.
    EXPECT_FALSE(FindObject(root, "GetReward")->activeSelf());

    // The next opening starts fresh and can roll again.
    menu->ShowFreeMovePanel();
    EXPECT_EQ(panel->remainText->text, "Videos left today: 49");
    EXPECT_TRUE(Btn("CloseBtn")->interactable);
    EXPECT_FALSE(panel->bClick);
}

TEST_F(FreeStepTest, TheCardsTakeThePicturesOfTheLanguageWhenTheStripIsBuilt) {
    ui::LanguageCtrl::sInstance->ChangeLanguage(ui::Portuguese);
    menu->ShowFreeMovePanel();
    EXPECT_EQ(panel->remainText->text, "Vídeos restantes hoje: 50");
    Step();
    NewSlotMachine* machine = panel->spinGame.get();
    for (auto& column : machine->columns) {
        // Eighteen cards repeat the six pictures three times, so card 7 carries picture 1.
        ASSERT_EQ(column->cardImageList.size(), 18u);
        for (size_t i = 0; i < 18; ++i)
            EXPECT_EQ(column->cardImageList[i]->sprite, machine->itemSprsPortuguese[i % 6]);
        EXPECT_FALSE(column->cardImage->gameObject()->activeSelf()) << "the template is hidden";
    }
    // Built once: a later language change and reset keep the strip.
    ui::LanguageCtrl::sInstance->ChangeLanguage(ui::English);
    machine->ResetGame();
    EXPECT_EQ(machine->columns[1]->cardImageList.size(), 18u);
    // Cards already built keep their Portuguese pictures, while GetSprite follows the current
    // language on each call.
    EXPECT_EQ(machine->columns[1]->cardImageList[0]->sprite, machine->itemSprsPortuguese[0]);
    EXPECT_EQ(machine->GetSprite(0), machine->itemSprsEnglish[0]);
    // Valid indexes are 0 to 5, so 6 is the first one out of range.
    EXPECT_EQ(machine->GetSprite(6), "");
}

TEST_F(FreeStepTest, WithoutAReadyVideoTheTapOpensTheNetworkBoxAndThePanelStays) {
    SceneObject* box = scenes::BuildNetErrorPanel(canvas);
    MakeAds();
    menu->ShowFreeMovePanel();
    Step();
    // Guards the premise: with a video loaded, the tap would not take the error path.
    ASSERT_FALSE(ads::AdCtrl::instance->IsLoadedContinueAd());
    // The buttons are usable while loading (they sit under the hidden ready part).
    panel->OnWatchAd();
    EXPECT_TRUE(FindObject(box, "NetErrorBox")->activeSelf());
    EXPECT_FALSE(panel->bClick);
    EXPECT_TRUE(Btn("CloseBtn")->IsClickable());
    // A failed tap costs nothing: the daily count stays at 50 and the panel is left unlocked.
    EXPECT_EQ(Logic().GetFreeAdStepAmount(), 50);
}

} // namespace
