/*
 * Shared helpers for widget animations: a check that the target still exists, offset arithmetic
 * for turning and scaling, and access to a widget's alpha. GetAlphaComponent picks where alpha is
 * written, and its two results are meant to be passed to ApplyAlphaToComponent.
 */
#include "uiframework/UIAnimation.h"

#include <cmath>

#include "engine/base/Math.h"
#include "engine/scene/UI.h"

namespace quokka::uiframework {

// Activity is not checked, so a hidden widget still counts as enabled.
bool UIAnimation::IsTargetEnabled() const {
    engine::SceneObject* o = go.get();
    return o && !o->IsDestroyed();
}

void UIAnimation::Rotate(float degrees, float& x, float& y, bool center) {
    float a = degrees * engine::kDeg2Rad;
    float c = std::cos(a), s = std::sin(a);
    float rx = x * c - y * s, ry = x * s + y * c;
    // Point minus turned point is how far the origin moves when the point stays fixed: (1, 0) by
    // 90 degrees gives (1, -1).
    if (center) {
        x -= rx;
        y -= ry;
    } else {
        x = rx;
        y = ry;
    }
}

void UIAnimation::Scale(float sx, float sy, float& x, float& y, bool center) {
    if (center) {
        x *= 1 - sx;
        y *= 1 - sy;
    } else {
        x *= sx;
        y *= sy;
    }
}

void UIAnimation::GetAlphaComponent(engine::Transform& tr, engine::Graphic*& graphic,
                                    engine::CanvasGroup*& canvasGroup) {
    engine::SceneObject* o = tr.gameObject();
    // An Image is used only on an object without children; otherwise a CanvasGroup is found or
    // added, so at least one result is set.
    graphic = tr.childCount() == 0 ? o->GetComponent<engine::Image>() : nullptr;
    canvasGroup = o->GetComponent<engine::CanvasGroup>();
    if (!graphic && !canvasGroup) canvasGroup = o->AddComponent<engine::CanvasGroup>();
}

float UIAnimation::GetAlphaFromComponent(engine::Transform& tr) {
    engine::SceneObject* o = tr.gameObject();
    if (auto* cg = o->GetComponent<engine::CanvasGroup>()) return cg->alpha;
    if (auto* g = o->GetComponent<engine::Graphic>()) return g->color.a;
    return 1;
}

void UIAnimation::ApplyAlphaToComponent(engine::Graphic* graphic, engine::CanvasGroup* canvasGroup, float a) {
    if (graphic)
        graphic->color.a = a;
    else if (canvasGroup)
        canvasGroup->alpha = a;
}

} // namespace quokka::uiframework
