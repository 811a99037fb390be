/*
 * Drops balls one after another onto the real main scene and checks that they spread over holes,
 * basket and catch-all and that rewards follow. The fixture loads the scene and runs one frame, so
 * the test finds its singletons in place. Play then drives drops on game time and sorts them by
 * the sounds recorded meanwhile.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "board/BoardFixture.h"
#include "board/GameCtrl.h"
#include "board/MotorCtrl.h"
#include "board/RewardCollect.h"
#include "engine/scene/Engine.h"
#include "engine/store/PlayerPrefs.h"
#include "scenes/GameScene.h"
#include "slots/MainSlotMachine.h"
#include "ui/MainMenu.h"

using namespace quokka;
using namespace quokka::engine;

namespace {

// The default is 120 drops. The test's lower bounds need at least 27, with no ball left: 13 holes,
// 7 basket and 7 catch-all.
int DropCount() {
    const char* n = std::getenv("QUOKKA_SCENE_DROPS");
    return n ? std::atoi(n) : 120;
}

class GameSceneTest : public test::BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        scenes::GameScene::Register();
        SceneManager::LoadScene("main");
        Frames(1);
    }

    struct Outcome {
        int drops = 0, holes = 0, basket = 0, gone = 0, left = 0;
    };

    // Drops a ball every interval and counts where each went (by the collectors' sounds).
    Outcome Play(int drops, double interval, double settle) {
        Outcome o;
        auto* game = board::GameCtrl::sInstance;
        sounds.clear();
        double next = Time::SinceStart();
        while (o.drops < drops) {
            if (Time::SinceStart() >= next) {
                // Refilled before each drop, so the length of the run does not hang on the balls
                // the player has.
                Logic().curStepCount = 50;
                game->DoDropBall();
                ++o.drops;
                // Steps from the due time, not from the current one, so a late frame does not slow
                // the rate: at 0.25 s, drop 120 is due 29.75 s after the first.
                next += interval;
            }
            Frames(1);
        }
        Engine::Advance(settle);
        for (auto& s : sounds) {
            if (s == "numberHole" || s == "dogHole") ++o.holes;
            if (s == "slotHole") ++o.basket;
        }
        o.left = game->BallCount();
        // No sound is counted for the catch-all, so it gets the remainder: 120 drops with 70
        // holes, 30 basket and 0 left give 20.
        o.gone = o.drops - o.holes - o.basket - o.left;
        return o;
    }
};

TEST_F(GameSceneTest, DroppedBallsReachHolesBasketAndCatchAll) {
    auto* menu = ui::MainMenu::sInstance;
    ASSERT_TRUE(menu);
    ASSERT_TRUE(board::GameCtrl::sInstance);
    ASSERT_TRUE(slots::MainSlotMachine::instance);
    int coins = Wallet().GetCoin();
    Outcome o = Play(DropCount(), 0.25, 6.0);
    RecordProperty("holes", o.holes);
    RecordProperty("basket", o.basket);
    RecordProperty("catchAll", o.gone);
    std::printf("holes %d basket %d catch-all %d left %d\n", o.holes, o.basket, o.gone, o.left);
    // Every ball has left the board within a few seconds.
    EXPECT_EQ(o.left, 0);
    EXPECT_GT(o.holes, 12);
    EXPECT_GT(o.basket, 6);
    EXPECT_GT(o.gone, 6);
    // The holes paid coins or filled the gauge, the basket's chances spun the machine.
    EXPECT_GT(Wallet().GetCoin(), coins);
    EXPECT_TRUE(Logic().GetDogAmount() > 0 || Logic().isFreeMode ||
                std::count(sounds.begin(), sounds.end(), "dogHole") > 0);
    EXPECT_TRUE(Logic().lhjCanPlayCount > 0 || slots::MainSlotMachine::instance->IsSpin() ||
                menu->showRewardPanel->activeSelf() || menu->lhjRewardPanel->activeSelf());
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "slotMachine") > 0, true);
}

} // namespace
