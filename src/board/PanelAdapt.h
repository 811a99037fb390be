#pragma once
#include "engine/base/Math.h"
#include "engine/scene/Component.h"

namespace quokka::board {

// Scales a screen object once so that a design of the given width (or height)
// fits the screen's shape; the reference design is 1080 x 1920.
class PanelAdapt : public engine::Component {
public:
    float bestWidth = 1080;
    float bestHeight = 1920;
    bool isBestWidth = false;

    // The uniform scale for a design size W x H, or nothing (1 and false) when it fits.
    static bool DesignScale(float W, float H, float& scale);

protected:
    void Start() override;
};

} // namespace quokka::board
