#pragma once
#include <vector>

#include "engine/scene/AnimationCurve.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Task.h"
#include "engine/scene/UI.h"

namespace quokka::slots {

// One column of the free-step slot machine: a strip of eighteen cards (three
// rounds of the six pictures) that rolls down along a curve and stops exactly on
// its result card.
class NewColumn : public engine::Component {
public:
    static constexpr int kCardKinds = 6;
    static constexpr int kCardCount = 18;
    // A card that has rolled below this (strip position plus roll) goes back to the top.
    static constexpr float kWrapBelow = -500;

    int id = 0;
    float gameTime = 4;
    int circleCount = 4;
    engine::AnimationCurve rollCurves = engine::AnimationCurve::EaseInOut(0, 0, 1, 1);
    engine::Ref<engine::Image> cardImage;
    engine::Ref<engine::SceneObject> cardRoot;
    float spaceWidth = 150;
    float startX = 0;
    std::vector<engine::Ref<engine::Image>> cardImageList;
    int resultIconIndex = 0;

    // Builds the strip on first use and puts every card at its base position.
    void ResetGame();
    void Spin();
    void SetResult(int index) { resultIconIndex = index; }
    float GetResultDistace(int resultID) const;
    float RollSeconds() const { return gameTime + static_cast<float>(id - 1) * 0.3f; }

protected:
    void Start() override;

private:
    engine::Task Roll();
    void Wrap();
};

} // namespace quokka::slots
