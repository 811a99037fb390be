#include <gtest/gtest.h>

#include "engine/scene/Engine.h"
#include "scenes/GameScene.h"
#include "view/GameSceneFixture.h"
#include "view/StageView.h"

using namespace quokka;
using namespace quokka::engine;
using view::StageView;

namespace {

using StageViewTest = test::GameSceneFixture;

// A front end draws the disc's holes from the geometry and colours and labels each with the
// ratio at the same place in the holes' list: both lists name the same holes, and each drawn
// hole lies over the trigger that pays it.
TEST_F(StageViewTest, TheDrawnHolesLieOverTheTriggersThatPayThem) {
    StageView stage;
    StageView::Scene scene = stage.CaptureScene();
    ASSERT_TRUE(scene.geometry);
    const StageView::Geometry& g = *scene.geometry;
    ASSERT_EQ(g.holeCentres.size(), scene.holes.size());
    ASSERT_FALSE(scene.holes.empty());
    for (size_t i = 0; i < scene.holes.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(scene.holes[i].placed);
        EXPECT_NEAR(g.holeCentres[i].x, scene.holes[i].position.x, 1e-4);
        EXPECT_NEAR(g.holeCentres[i].z, scene.holes[i].position.z, 1e-4);
    }
    EXPECT_GT(g.discRadius, g.openingRadius);
    EXPECT_GT(g.holeRadius, 0);
    EXPECT_GT(g.ballRadius, 0);
    ASSERT_TRUE(g.basketSize);
    EXPECT_GT(g.basketSize->x, 0);
}

} // namespace
