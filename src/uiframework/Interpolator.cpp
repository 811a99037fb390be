/*
 * Maps progress t to a curve value by mKind; mParam is the exponent or, for Sin, the number of
 * full waves.
 */
#include "uiframework/Interpolator.h"

#include <cmath>

namespace quokka::uiframework {

float Interpolator::Interpolate(float t) const {
    switch (mKind) {
    case Kind::Linear:
        return t;
    case Kind::Sin:
        return std::sin(2.0f * 3.14159265358979f * mParam * t);
    case Kind::EaseIn:
        return std::pow(t, mParam);
    case Kind::EaseOut:
        return 1.0f - std::pow(1.0f - t, mParam);
    case Kind::EaseInOut: {
        // With exponent 2, t = 0.25 gives 0.25 / 2 = 0.125 and t = 0.75 gives (2 - 0.25) / 2 =
        // 0.875.
        float u = 2.0f * t;
        return u <= 1.0f ? std::pow(u, mParam) / 2.0f : (2.0f - std::pow(2.0f - u, mParam)) / 2.0f;
    }
    }
    return t;
}

} // namespace quokka::uiframework
