#pragma once
#include <memory>
#include <string>
#include <vector>

#include "uiframework/Interpolator.h"

namespace quokka::uiframework {

// One key-frame track: keys of `component` values each (the frame first). A track
// whose last key lies before its largest frame loops from that key's frame.
class UIAnimationFrame {
public:
    UIAnimationFrame(std::string type, int component, std::vector<float> frames,
                     std::shared_ptr<const Interpolator> interpolator);

    std::string type;
    int component;
    std::vector<float> frames;
    float wrapFrame = 0;
    float lastFrame = 0;
    std::shared_ptr<const Interpolator> interpolator;

    int KeyCount() const { return static_cast<int>(frames.size()) / component; }
    // The values (without the frame) at the frame, written into the shared result buffer.
    const float* Interpolate(float frame) const;

    // Shared by every track: copy the values out before the next evaluation.
    static float sResult[3];
};

} // namespace quokka::uiframework
