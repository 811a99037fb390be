/*
 * Keeps the list of running animations and advances it from Update. The loading overloads all end
 * in the StartAnimation that takes an animation, which appends it and evaluates it at once. The
 * IsAnimating queries don't consult that list: they read flags from the UIAnimationInitState on
 * the root object.
 */
#include "uiframework/UIAnimationManager.h"

#include "engine/scene/SceneObject.h"
#include "engine/scene/Time.h"
#include "uiframework/LayerManager.h"
#include "uiframework/UIAnimationInitState.h"

namespace quokka::uiframework {

UIAnimationManager* UIAnimationManager::Instance() {
    engine::SceneObject* main = LayerManager::MainObject();
    auto* m = main->GetComponent<UIAnimationManager>();
    return m ? m : main->AddComponent<UIAnimationManager>();
}

void UIAnimationManager::StartAnimation(const std::shared_ptr<UIAnimation>& anim) {
    if (!anim) return;
    UIAnimationManager* m = Instance();
    m->mAnimations.push_back(anim);
    anim->stopped = false;
    anim->Reset();
    // The result is ignored: an animation that is already finished stays listed until Update drops
    // it.
    anim->Animate(0);
}

std::shared_ptr<KeyFrameAnimation> UIAnimationManager::StartAnimation(const std::string& resPath,
                                                                      engine::Transform* root) {
    auto anim = KeyFrameAnimation::Load(resPath, root);
    // A failed load passes null here, which is ignored, and the caller gets the null back.
    StartAnimation(anim);
    return anim;
}

std::shared_ptr<KeyFrameAnimation> UIAnimationManager::StartAnimationText(const std::string& text,
                                                                          engine::Transform* root) {
    auto anim = KeyFrameAnimation::LoadText(text, root);
    StartAnimation(anim);
    return anim;
}

bool UIAnimationManager::IsAnimating(engine::Transform* root) {
    if (!root) return false;
    auto* s = root->gameObject()->GetComponent<UIAnimationInitState>();
    return s && s->animating;
}

bool UIAnimationManager::IsAnimatingClick(engine::Transform* root) {
    if (!root) return false;
    auto* s = root->gameObject()->GetComponent<UIAnimationInitState>();
    return s && s->animating && s->isClickAnimation;
}

void UIAnimationManager::Update() {
    float dt = engine::Time::DeltaTime();
    // Animate may start further animations, which are appended; fixing n leaves them for the next
    // frame.
    size_t n = mAnimations.size();
    std::vector<bool> drop(n, false);
    bool any = false;
    for (size_t i = 0; i < n; ++i) {
        // The copy keeps the animation alive and reachable if such an append reallocates the
        // vector.
        std::shared_ptr<UIAnimation> a = mAnimations[i];
        // The order matters: a lost target or a stop request skips Animate.
        if (!a->IsTargetEnabled() || a->stopped || a->Animate(dt)) {
            drop[i] = true;
            any = true;
        }
    }
    if (!any) return;
    std::vector<std::shared_ptr<UIAnimation>> kept;
    // Entries from n on have no drop flag and are kept: with n = 3 and one started meanwhile,
    // index 3 survives.
    for (size_t i = 0; i < mAnimations.size(); ++i)
        if (i >= n || !drop[i]) kept.push_back(mAnimations[i]);
    mAnimations = std::move(kept);
}

} // namespace quokka::uiframework
