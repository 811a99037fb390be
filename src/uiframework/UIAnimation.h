#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"

namespace quokka::engine {
class Graphic;
class CanvasGroup;
class Transform;
} // namespace quokka::engine

namespace quokka::uiframework {

class UIAnimationListener;

// Base of widget animations run by UIAnimationManager.
class UIAnimation : public std::enable_shared_from_this<UIAnimation> {
public:
    using Listener = std::function<void(UIAnimation*)>;
    virtual ~UIAnimation() = default;

    Listener startListener;
    Listener endListener;
    Listener animationListener;
    bool isClickAnimation = false;
    bool stopped = false;
    std::string name;
    engine::Ref<engine::SceneObject> go;
    engine::Ref<UIAnimationListener> uiAnimationListener;

    // Advances by dt seconds; true when finished.
    virtual bool Animate(float) { return true; }
    virtual bool IsTargetEnabled() const;
    virtual void Reset() {}
    // The manager drops the animation at its next frame.
    void Stop() { stopped = true; }

    // Turns (x, y) by degrees; with center, gives the displacement of turning about the point.
    static void Rotate(float degrees, float& x, float& y, bool center = false);
    // Scales (x, y); with center, gives the displacement of scaling about the point.
    static void Scale(float sx, float sy, float& x, float& y, bool center = false);
    static void GetAlphaComponent(engine::Transform& tr, engine::Graphic*& graphic,
                                  engine::CanvasGroup*& canvasGroup);
    static float GetAlphaFromComponent(engine::Transform& tr);
    static void ApplyAlphaToComponent(engine::Graphic* graphic, engine::CanvasGroup* canvasGroup, float a);
};

} // namespace quokka::uiframework
