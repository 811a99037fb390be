/*
 * Evaluates one key-frame track at a given frame. The constructor trims an incomplete last key and
 * finds the track's end and loop point; Interpolate then folds or limits the frame, finds the two
 * keys around it and blends their values. The result buffer has three floats, so a key may hold at
 * most three values after its frame.
 */
#include "uiframework/UIAnimationFrame.h"

#include <algorithm>
#include <cmath>

namespace quokka::uiframework {

float UIAnimationFrame::sResult[3] = {0, 0, 0};

UIAnimationFrame::UIAnimationFrame(std::string type_, int component_, std::vector<float> frames_,
                                   std::shared_ptr<const Interpolator> interpolator_)
    : type(std::move(type_)), component(component_), frames(std::move(frames_)),
      interpolator(std::move(interpolator_)) {
    frames.resize(frames.size() / static_cast<size_t>(component) * static_cast<size_t>(component));
    int n = KeyCount();
    if (n > 0) {
        wrapFrame = frames[static_cast<size_t>((n - 1) * component)];
        lastFrame = wrapFrame;
        for (int k = 0; k < n; ++k)
            lastFrame = std::max(lastFrame, frames[static_cast<size_t>(k * component)]);
    }
}

const float* UIAnimationFrame::Interpolate(float frame) const {
    int n = KeyCount();
    int values = component - 1;
    if (n == 0) {
        std::fill(sResult, sResult + 3, 0.0f);
        return sResult;
    }
    auto key = [&](int k, int v) { return frames[static_cast<size_t>(k * component + v)]; };
    frame = std::max(0.0f, frame);
    // Keys at frames 0, 20 and 10 loop from 10 to 20: frame 25 becomes 10 + fmod(15, 10) = 15.
    // fmod keeps the sign, so frame 5 stays 5 and the part before the loop plays once.
    if (wrapFrame >= 0 && wrapFrame < lastFrame)
        frame = wrapFrame + std::fmod(frame - wrapFrame, lastFrame - wrapFrame);
    else
        frame = std::min(frame, lastFrame);
    if (n == 1) {
        for (int v = 0; v < values; ++v)
            sResult[v] = key(0, v + 1);
        return sResult;
    }
    int a = n - 1;
    for (int k = 1; k < n; ++k)
        if (key(k, 0) > frame) {
            a = k;
            break;
        }
    int b = a - 1;
    float fa = key(a, 0), fb = key(b, 0);
    // Two keys on the same frame would divide by zero, so t is 0 there.
    float t = fa > fb ? (frame - fb) / (fa - fb) : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    if (interpolator) t = interpolator->Interpolate(t);
    for (int v = 0; v < values; ++v)
        sResult[v] = key(b, v + 1) + t * (key(a, v + 1) - key(b, v + 1));
    return sResult;
}

} // namespace quokka::uiframework
