#pragma once
#include <vector>

namespace quokka::engine {

// A curve through key frames, cubic Hermite between keys, flat outside them.
class AnimationCurve {
public:
    struct Key {
        float time = 0;
        float value = 0;
        float inTangent = 0;
        float outTangent = 0;
    };

    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Key> keys);

    // The value at a time; the first or last key's value outside the keys, 0 without keys.
    float Evaluate(float time) const;
    void AddKey(Key key);
    const std::vector<Key>& keys() const { return mKeys; }

    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    // Starts and ends with zero slope.
    static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);

private:
    std::vector<Key> mKeys; // ascending time
};

} // namespace quokka::engine
