#pragma once
#include <string>

namespace quokka::uiframework {

// An easing curve over 0..1, named in animation texts as a kind and an optional
// parameter ("ease-in 3", "sin 2", "linear").
class Interpolator {
public:
    enum class Kind { Linear, Sin, EaseIn, EaseOut, EaseInOut };
    Interpolator(Kind kind, float param) : mKind(kind), mParam(param) {}
    float Interpolate(float t) const;
    Kind kind() const { return mKind; }
    float param() const { return mParam; }

private:
    Kind mKind;
    float mParam;
};

} // namespace quokka::uiframework
