#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "uiframework/KeyFrameAnimation.h"
#include "uiframework/UIAnimation.h"

namespace quokka::uiframework {

// Advances every running widget animation once per frame, in start order, and drops
// those that finished, were stopped or lost their target. Lives on the framework's
// main object "Main".
class UIAnimationManager : public engine::Component {
public:
    // The manager on the main object, attached at first use.
    static UIAnimationManager* Instance();
    // Starts the animation: rewinds it to its start delay and applies its first frame now.
    static void StartAnimation(const std::shared_ptr<UIAnimation>& anim);
    // Loads "Animation/" + resPath under root and starts it; nullptr when it is missing.
    static std::shared_ptr<KeyFrameAnimation> StartAnimation(const std::string& resPath,
                                                             engine::Transform* root);
    static std::shared_ptr<KeyFrameAnimation> StartAnimationText(const std::string& text,
                                                                 engine::Transform* root);
    static bool IsAnimating(engine::Transform* root);
    static bool IsAnimatingClick(engine::Transform* root);

    const std::vector<std::shared_ptr<UIAnimation>>& animations() const { return mAnimations; }

protected:
    void Update() override;

private:
    std::vector<std::shared_ptr<UIAnimation>> mAnimations;
};

} // namespace quokka::uiframework
