/*
 * Records a widget's rest pose and converts fractional rotation and scale centres into offsets
 * from its pivot. Init remembers the size it used; CheckSize, run from Update, compares later
 * sizes with it and raises dirty. Neither method clears dirty.
 */
#include "uiframework/UIAnimationInitState.h"

#include "engine/scene/SceneObject.h"
#include "engine/scene/UI.h"
#include "uiframework/UIAnimation.h"

namespace quokka::uiframework {

void UIAnimationInitState::Init(float rotate_px, float rotate_py, float scale_px, float scale_py,
                                bool layoutDirty) {
    engine::Transform& tr = transform();
    engine::Vec3 p = tr.localPosition();
    x0 = p.x;
    y0 = p.y;
    // On a layout change, scale, rotation and alpha keep the values of the earlier read.
    if (!layoutDirty) {
        engine::Vec3 s = tr.localScale();
        sx0 = s.x;
        sy0 = s.y;
        r0 = tr.localEulerAngles().z;
        a0 = UIAnimation::GetAlphaFromComponent(tr);
    }
    engine::Vec2 pivot{0.5f, 0.5f}, size{0, 0};
    if (auto* rt = GetComponent<engine::RectTransform>()) {
        pivot = rt->pivot;
        size = rt->sizeDelta;
    }
    mSeenSize = size;
    mSizeSeen = true;
    if (!std::isnan(rotate_px)) {
        // With pivot 0.5 and width 200, a fraction of 1 gives 100. Without a RectTransform the
        // size is 0, so the centre falls on the pivot.
        rotateCenter.x = (rotate_px - pivot.x) * size.x;
        offsetRotate = true;
    }
    if (!std::isnan(rotate_py)) {
        rotateCenter.y = (rotate_py - pivot.y) * size.y;
        offsetRotate = true;
    }
    if (!std::isnan(scale_px)) {
        scaleCenter.x = (scale_px - pivot.x) * size.x;
        offsetScale = true;
    }
    if (!std::isnan(scale_py)) {
        scaleCenter.y = (scale_py - pivot.y) * size.y;
        offsetScale = true;
    }
}

void UIAnimationInitState::CheckSize() {
    auto* rt = GetComponent<engine::RectTransform>();
    engine::Vec2 size = rt ? rt->sizeDelta : engine::Vec2{0, 0};
    // The first sighting only records the size, as there is nothing to compare it with.
    if (mSizeSeen && (size.x != mSeenSize.x || size.y != mSeenSize.y)) dirty = true;
    mSeenSize = size;
    mSizeSeen = true;
}

} // namespace quokka::uiframework
