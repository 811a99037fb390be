/*
 * Picks a random entry point on a flat ring and a random launch velocity, drawing each from the
 * engine's random source.
 */
#include "board/ShootArea.h"

#include <cmath>

#include "engine/base/Random.h"
#include "engine/scene/SceneObject.h"

namespace quokka::board {

using namespace engine;

Vec3 ShootArea::GetRandomPos() const {
    const Transform& t = transform();
    float R = t.localScale().x * 0.5f;
    // With x scale 4 and radiusPercent 0.5, R is 2 and d lies between 1 and 2.
    float d = Random::Range(radiusPercent * R, R);
    float a = Random::Value() * 2.0f * kPi;
    return t.localPosition() + Vec3{d * std::cos(a), 0, d * std::sin(a)};
}

Vec3 ShootArea::GetShootSpeed() const {
    return {Random::Range(minSpeed.x, maxSpeed.x), Random::Range(minSpeed.y, maxSpeed.y),
            Random::Range(minSpeed.z, maxSpeed.z)};
}

} // namespace quokka::board
