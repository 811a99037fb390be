#pragma once
#include "engine/base/Math.h"
#include "engine/scene/Component.h"

namespace quokka::board {

// The disc where new balls enter: centred at the object's local position, with the
// local x scale as its diameter; the ring inside radiusPercent of the radius is left out.
class ShootArea : public engine::Component {
public:
    engine::Vec3 minSpeed;
    engine::Vec3 maxSpeed;
    float radiusPercent = 0;

    // A point of the ring; the distance is uniform, so points crowd towards the inner edge.
    engine::Vec3 GetRandomPos() const;
    // Each axis uniform between minSpeed and maxSpeed, both ends included.
    engine::Vec3 GetShootSpeed() const;
};

} // namespace quokka::board
