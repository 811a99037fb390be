#pragma once
#include <cmath>

#include "engine/base/Math.h"
#include "engine/scene/Component.h"

namespace quokka::uiframework {

// The rest state of an animated widget, which key-frame tracks are relative to.
class UIAnimationInitState : public engine::Component {
public:
    float x0 = 0, y0 = 0;
    float sx0 = 1, sy0 = 1;
    float r0 = 0;
    float a0 = 1;
    engine::Vec2 rotateCenter;
    engine::Vec2 scaleCenter;
    bool offsetRotate = false;
    bool offsetScale = false;
    bool animating = false;
    bool isClickAnimation = false;
    // The rest position must be read again (the layout changed).
    bool dirty = false;

    // Reads the rest state from the widget; with layoutDirty only the position. A centre
    // fraction that is not a number leaves that centre at the pivot.
    void Init(float rotate_px, float rotate_py, float scale_px, float scale_py, bool layoutDirty);
    // Sets dirty when the widget's rectangle has changed size since it was last seen.
    void CheckSize();

protected:
    void Update() override { CheckSize(); }

private:
    engine::Vec2 mSeenSize;
    bool mSizeSeen = false;
};

} // namespace quokka::uiframework
