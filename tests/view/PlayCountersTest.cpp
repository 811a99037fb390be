#include <gtest/gtest.h>

#include "board/BallObj.h"
#include "engine/TestSupport.h"
#include "engine/base/ProcessState.h"
#include "engine/scene/SceneObject.h"
#include "view/PlayCounters.h"

using namespace quokka;
using namespace quokka::engine;
using board::BallObj;

namespace {

using PlayCountersTest = test::EngineTest;

// The counters hold the board's hook for as long as they live: through the reset each launch of
// a `--sessions` run starts with, and not a moment after. Each ball that ends counts once, by
// kind and by where it ended, whatever it touched on the way out.
TEST_F(PlayCountersTest, CountEachEndedBallOnceAcrossLaunchesAndLetTheHookGo) {
    {
        view::PlayCounters counters;
        ProcessState::Reset();
        ASSERT_TRUE(BallObj::sOnEnd) << "a launch's reset took the counters' hook";
        SceneObject* coin = SceneObject::Create("coin");
        SceneObject* windfall = SceneObject::Create("windfall");
        SceneObject* cashZero = SceneObject::Create("cash");
        SceneObject* basket = SceneObject::Create("basket");
        SceneObject* lost = SceneObject::Create("lost");
        const struct {
            SceneObject* ball;
            int type; // 0 a coin ball, 1 a cash ball
            BallObj::End end;
            int ratio;
        } ends[] = {
            {coin, 0, BallObj::End::Hole, 5},
            {coin, 0, BallObj::End::CatchAll, 0}, // the same ball falling on: already counted
            {windfall, 0, BallObj::End::Hole, 0},
            {cashZero, 1, BallObj::End::Hole, 0}, // a cash ball pays no windfall
            {basket, 1, BallObj::End::Basket, 0},
            {lost, 0, BallObj::End::CatchAll, 0},
        };
        for (const auto& e : ends)
            BallObj::sOnEnd(e.ball, e.type, e.end, e.ratio);
        const view::PlayCounters::Counts n = counters.Totals();
        EXPECT_EQ(n.coinBalls, 3);
        EXPECT_EQ(n.cashBalls, 2);
        EXPECT_EQ(n.holesByRatio, (std::map<int, int64_t>{{0, 2}, {5, 1}}));
        EXPECT_EQ(n.windfallHoles, 1);
        EXPECT_EQ(n.basket, 1);
        EXPECT_EQ(n.catchAll, 1);
    }
    EXPECT_FALSE(BallObj::sOnEnd) << "the board still calls counters that are gone";
}

} // namespace
