/*
 * Shrinks an object once at start when the screen's shape leaves less than 1080 x 1920 design
 * units; larger areas are left unscaled.
 */
#include "board/PanelAdapt.h"

#include "engine/base/Application.h"
#include "engine/scene/SceneObject.h"

namespace quokka::board {

using namespace engine;

bool PanelAdapt::DesignScale(float W, float H, float& scale) {
    // Width is tested first, and it alone decides if both fall short.
    if (W < 1080.0f) {
        scale = W / 1080.0f;
        return true;
    }
    if (H < 1920.0f) {
        scale = H / 1920.0f;
        return true;
    }
    scale = 1;
    return false;
}

void PanelAdapt::Start() {
    if (Screen::Width() <= 0 || Screen::Height() <= 0) return;
    float aspect = static_cast<float>(Screen::Width()) / static_cast<float>(Screen::Height());
    float W, H;
    if (isBestWidth) {
        W = bestWidth;
        H = W / aspect;
    } else {
        H = bestHeight;
        // On a 1080 x 2340 screen with bestHeight 1920, W is about 886, which gives a scale of
        // about 0.82.
        W = aspect * H;
    }
    float scale;
    if (DesignScale(W, H, scale)) transform().SetLocalScale({scale, scale, scale});
}

} // namespace quokka::board
