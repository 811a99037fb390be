#pragma once
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/UI.h"
#include "uiframework/UIAnimation.h"
#include "uiframework/UIAnimationFrame.h"
#include "uiframework/UIAnimationInitState.h"

namespace quokka::uiframework {

// A widget animation read from an animation text (a JSON object of key-frame tracks
// for position, rotation, scale and opacity, with nested child animations), bound to
// a widget found by name under a root transform.
class KeyFrameAnimation : public UIAnimation {
public:
    // The text of the resource "Animation/" + resPath, parsed and bound under root at
    // 24 frames per second; nullptr (and a log line) when it is missing or malformed.
    static std::shared_ptr<KeyFrameAnimation> Load(const std::string& resPath, engine::Transform* root);
    static std::shared_ptr<KeyFrameAnimation> LoadText(const std::string& text, engine::Transform* root);
    // A value text: "1-12" is 1 s 12 frames (36), "50%" is 0.5, else a decimal number.
    static float ParseValue(const nlohmann::json& value);

    const std::string& GetResPath() const { return resPath; }
    void Reset() override;
    bool Animate(float dt) override;
    // Binds this animation and its children, depth first.
    void Init(float fps, engine::Transform* parent, float timeLimit = 0);

    std::string nextAnimation;
    engine::Ref<engine::SceneObject> trObject;
    engine::Ref<engine::Graphic> graphic;
    engine::Ref<engine::CanvasGroup> canvasGroup;
    engine::Ref<UIAnimationInitState> initState;
    std::string animationName;
    std::string targetName;
    float frameTime = 0;
    float fps = 0;
    float startDelay = 0;
    int endTime = 0;
    bool restore_on_end = false;
    float scale_px, scale_py, rotate_px, rotate_py;
    std::vector<float> translateFrames, rotateFrames, scaleFrames, scaleXYFrames, alphaFrames;
    std::vector<std::shared_ptr<KeyFrameAnimation>> children;
    std::string resPath;

    std::unique_ptr<UIAnimationFrame> translateFrame, rotateFrame, scaleFrame, scaleXYFrame, alphaFrame;
    std::shared_ptr<const Interpolator> translateInterpolator, rotateInterpolator, scaleInterpolator,
        scaleXYInterpolator, alphaInterpolator;

    KeyFrameAnimation();

private:
    static std::shared_ptr<KeyFrameAnimation> Parse(const nlohmann::json& obj);
    engine::Transform* tr() const { return trObject ? &trObject->transform() : nullptr; }
    bool mEnded = false;
};

} // namespace quokka::uiframework
