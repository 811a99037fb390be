/*
 * Spins a three-column slot machine built by hand and checks that each column ends on the icon of
 * the reward it was given. A reward id becomes three icon indexes, the columns scroll and stop
 * from left to right, and one second after the last stop the menu's reward panel opens. The
 * machine counts as spinning until that result has been handed over, so a further spin or an open
 * settings panel in between is tested as well. Times are measured on the scaled game clock from
 * the call to Spin.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "board/BoardFixture.h"
#include "slots/MainColumn.h"
#include "slots/MainSlotMachine.h"
#include "slots/ShowRewardPanel.h"

using namespace quokka;
using namespace quokka::engine;
using slots::MainColumn;
using slots::MainSlotMachine;

namespace {

class SlotTest : public test::BoardFixture {
protected:
    MainSlotMachine* MakeMachine() {
        SceneObject* root = SceneObject::Create("SlotMachine");
        // The root stays inactive while icons, animator, scaler and columns are attached, so that
        // no component starts on a half-built machine.
        root->SetActive(false);
        auto* m = root->AddComponent<MainSlotMachine>();
        // Icons are named from 0 while rewards count from 1, so reward 2 is expected to show
        // "icon1".
        for (int i = 0; i < 8; ++i)
            m->itemSprs.push_back("icon" + std::to_string(i));
        m->lhjAni = root->AddComponent<Animator>();
        m->canvasScaler = root->AddComponent<CanvasScaler>();
        for (int id = 0; id < 3; ++id) {
            SceneObject* col = SceneObject::Create("column" + std::to_string(id), root);
            auto* c = col->AddComponent<MainColumn>();
            c->id = id;
            c->cloneImage = SceneObject::Create("icon", col)->AddComponent<Image>();
            m->columns.emplace_back(c);
        }
        root->SetActive(true);
        return m;
    }

    // The icon objects a column shows (its template excluded).
    static std::vector<SceneObject*> Shown(MainColumn* c) {
        // Leaves out the template, hidden icons and icons already marked as destroyed, so the size
        // of the result is the number of icons a player would see.
        std::vector<SceneObject*> out;
        for (Transform* t : c->transform().children())
            if (t->gameObject() != c->cloneImage->gameObject() && t->gameObject()->activeSelf() &&
                !t->gameObject()->IsDestroyed())
                out.push_back(t->gameObject());
        return out;
    }

    static std::string SpriteOf(SceneObject* o) { return o ? o->GetComponent<Image>()->sprite : ""; }
};

TEST_F(SlotTest, RewardIconsFollowTheRewardTable) {
    // Rewards 1 to 8 give three equal icons, such as {4, 4, 4} for reward 5.
    for (int id = 1; id <= 8; ++id)
        EXPECT_EQ(MainSlotMachine::GetRewardIconList(id), std::vector<int>(3, id - 1)) << id;
    std::set<int> firsts;
    for (int n = 0; n < 400; ++n) {
        // Ids 9, 10 and 11 have no icon of their own and give three different ones, which the set
        // size of 3 proves. If the eight icons are equally likely to come first, the chance that
        // one is still missing after 400 draws is below 1e-20.
        auto icons = MainSlotMachine::GetRewardIconList(9 + n % 3);
        ASSERT_EQ(icons.size(), 3u);
        EXPECT_EQ(std::set<int>(icons.begin(), icons.end()).size(), 3u);
        for (int i : icons)
            EXPECT_TRUE(i >= 0 && i < 8);
        firsts.insert(icons[0]);
    }
    EXPECT_EQ(firsts.size(), 8u);
}

TEST_F(SlotTest, StartShowsIconZeroAndFitsTheScreen) {
    // The size is set before the machine is made, because the scaler's match value is taken from
    // the screen when the machine starts.
    Screen::SetSize(1200, 1600);
    auto* m = MakeMachine();
    Frames(1);
    for (auto& c : m->columns) {
        auto shown = Shown(c);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(SpriteOf(shown[0]), "icon0");
    }
    EXPECT_FLOAT_EQ(m->canvasScaler->matchWidthOrHeight, 0.8f);
    EXPECT_EQ(m->lhjAni->CurrentState(), MainSlotMachine::kIdle);
}

TEST_F(SlotTest, ColumnsStopLeftToRightOnTheirResultAndKeepOnlyIt) {
    auto* m = MakeMachine();
    auto* menu = MakeMenu(m);
    // The panel component is added here so the test can read which reward id reaches it; its
    // rewardID becoming 2 later marks the handover.
    auto* reward = menu->showRewardPanel->AddComponent<slots::ShowRewardPanel>();
    Frames(1);
    m->Spin(2);
    EXPECT_TRUE(m->IsSpin());
    EXPECT_EQ(sounds.back(), "slotMachine");
    double start = Time::SinceStart();
    std::vector<double> stopped(3, -1);
    size_t maxPool = 0;
    std::vector<int> copiesBefore;
    for (auto& c : m->columns)
        copiesBefore.push_back(c->CopiesMade());
    // Runs past the last expected stop at 2.2 s but ends before the panel is due at 3.2 s. The
    // pool size is sampled in each frame, since a peak in the middle of the roll would be gone at
    // the end.
    while (Time::SinceStart() - start < 2.5) {
        Frames(1);
        for (int i = 0; i < 3; ++i) {
            maxPool = std::max(maxPool, m->columns[i]->imagePoolList.size());
            if (stopped[i] < 0 && m->columns[i]->iStartState == 2) stopped[i] = Time::SinceStart() - start;
        }
    }
    EXPECT_NEAR(stopped[0], 1.6, 0.05);
    EXPECT_NEAR(stopped[1], 1.9, 0.05);
    EXPECT_NEAR(stopped[2], 2.2, 0.05);
    EXPECT_LE(maxPool, static_cast<size_t>(MainColumn::kPoolLimit));
    for (int i = 0; i < 3; ++i) {
        MainColumn* c = m->columns[i];
        // The resting copy, at most seven rows and the result icon.
        EXPECT_LE(c->CopiesMade() - copiesBefore[i], 9);
        auto shown = Shown(c);
        ASSERT_EQ(shown.size(), 1u) << i;
        EXPECT_EQ(shown[0], c->currentItem.get());
        EXPECT_EQ(SpriteOf(shown[0]), "icon1");
        // Both the icon and its column must be back at zero; two offsets that cancel out would
        // look right now but shift the next spin.
        EXPECT_EQ(shown[0]->transform().localPosition(), Vec3::Zero());
        EXPECT_EQ(c->transform().localPosition(), Vec3::Zero());
    }
    // The reward panel opens 1 s after the last column stops.
    EXPECT_TRUE(RunUntil([&] { return reward->rewardID == 2; }, 1.5));
    EXPECT_NEAR(Time::SinceStart() - start, 3.2, 0.05);
    EXPECT_TRUE(menu->showRewardPanel->activeSelf());
    EXPECT_FALSE(m->IsSpin());
}

TEST_F(SlotTest, LastRandomRowNeverShowsTheResult) {
    auto* m = MakeMachine();
    Frames(1);
    for (int round = 0; round < 12; ++round) {
        // The rounds ask for rewards 1 to 8 and then 1 to 4 again, so the rule is tried against
        // each matching icon.
        m->Spin(1 + round % 8);
        MainColumn* c = m->columns[0];
        std::string lastRow;
        RunUntil(
            [&] {
                // The row is looked up anew in each frame because the pool changes during the
                // roll; the last sprite seen under the name "item13" is kept until the result icon
                // exists.
                for (auto& img : c->imagePoolList)
                    if (img->gameObject()->name == "item13") lastRow = img->sprite;
                return c->currentItem.get() != nullptr;
            },
            2);
        // Without this check, a wait that ended before the row appeared would leave an empty name,
        // and the comparison below would pass without testing anything.
        ASSERT_FALSE(lastRow.empty());
        EXPECT_NE(lastRow, SpriteOf(c->currentItem)) << round;
        // The next round's Spin would be ignored while this one is still running.
        RunUntil([&] { return !m->IsSpin(); }, 4);
    }
}

TEST_F(SlotTest, SecondSpinIsIgnoredAndPanelDelaysTheResult) {
    auto* m = MakeMachine();
    auto* menu = MakeMenu(m);
    auto* reward = menu->showRewardPanel->AddComponent<slots::ShowRewardPanel>();
    auto shown = [&] { return menu->showRewardPanel->activeSelf(); };
    Frames(1);
    m->Spin(5);
    Frames(3);
    m->Spin(7);
    EXPECT_EQ(m->rewardID, 5);
    // Reward 5 maps to icon 4 three times. The call with 7 came three frames into the spin and
    // must change neither the id nor the icons.
    EXPECT_EQ(m->resultIconList, std::vector<int>(3, 4));
    menu->settingPanel->SetActive(true);
    // Four seconds is well past the usual 3.2 s, so it is the open settings panel that holds the
    // result back.
    Engine::Advance(4.0);
    EXPECT_FALSE(shown());
    EXPECT_EQ(reward->rewardID, -1);
    EXPECT_TRUE(m->IsSpin());
    double closed = Time::SinceStart();
    menu->settingPanel->SetActive(false);
    ASSERT_TRUE(RunUntil(shown, 1));
    EXPECT_EQ(reward->rewardID, 5);
    // The check repeats every 0.2 s, so the panel opens within one period of the close.
    EXPECT_LE(Time::SinceStart() - closed, 0.25);
    EXPECT_FALSE(m->IsSpin());
    for (auto& c : m->columns)
        EXPECT_EQ(SpriteOf(c->currentItem), "icon4");
}

TEST_F(SlotTest, LongFramesStillEndOnTheResultIcon) {
    auto* m = MakeMachine();
    Frames(1);
    // These frames are as long as or longer than the 0.3 s between two column stops, so one 0.5 s
    // frame can step over a whole stop. The end position therefore cannot depend on a frame
    // landing near it.
    for (float dt : {0.3f, 0.5f, 1.0f / 3.0f}) {
        m->Spin(6);
        RunUntil([&] { return !m->IsSpin(); }, 6, dt);
        // One more frame after the spin, so the count below sees the settled columns.
        Frames(1, dt);
        for (auto& c : m->columns) {
            auto shown = Shown(c);
            ASSERT_EQ(shown.size(), 1u) << dt;
            EXPECT_EQ(SpriteOf(shown[0]), "icon5") << dt;
            EXPECT_EQ(shown[0]->transform().localPosition(), Vec3::Zero());
        }
    }
}

TEST_F(SlotTest, RewardEffectPlaysPrizeJackpotOrIdle) {
    auto* m = MakeMachine();
    Frames(1);
    struct Case {
        int id;
        const char* state;
        double idleAfter;
    };
    for (Case c : {Case{2, MainSlotMachine::kJackpot, 9}, Case{5, MainSlotMachine::kPrize, 6},
                   Case{10, MainSlotMachine::kIdle, 0}}) {
        // The id is set directly to test the effect without a spin. Reward 2 plays the jackpot for
        // 9 s and reward 5 the prize for 6 s.
        m->rewardID = c.id;
        m->ShowRewardEffect();
        EXPECT_EQ(sounds.back(), "reward_" + std::to_string(c.id));
        EXPECT_EQ(m->lhjAni->CurrentState(), c.state);
        if (c.idleAfter > 0) {
            // Looking 0.1 s before and 0.1 s after the expected end catches a return to idle that
            // is too early or too late. Reward 10 has 0 here because it never leaves idle.
            Engine::Advance(c.idleAfter - 0.1);
            EXPECT_EQ(m->lhjAni->CurrentState(), c.state) << c.id;
            Engine::Advance(0.2);
            EXPECT_EQ(m->lhjAni->CurrentState(), MainSlotMachine::kIdle) << c.id;
        }
    }
    m->lhjAni = nullptr;
    m->ShowRewardEffect(); // without an animator only the sound plays
}

} // namespace
