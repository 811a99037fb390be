#pragma once
#include <vector>

namespace quokka::engine {

// A curve through key frames with cubic Hermite segments, evaluated by time;
// outside its keys it holds the first or last value.
class AnimationCurve {
public:
    struct Keyframe {
        float time = 0;
        float value = 0;
        float inTangent = 0;
        float outTangent = 0;
    };

    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // Starts and ends flat: the usual ease in and out between two points.
    static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);
    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);

    // The value at the time; 0 for a curve without keys.
    float Evaluate(float time) const;
    // Inserts a key keeping the keys in time order.
    void AddKey(Keyframe key);
    const std::vector<Keyframe>& keys() const { return mKeys; }

private:
    std::vector<Keyframe> mKeys;
};

} // namespace quokka::engine
