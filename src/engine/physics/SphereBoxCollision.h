#pragma once
// Internal to the engine: contacts of a sphere with a box, computed directly. The
// board's hole, basket and catch-all triggers are boxes that balls pass through and
// rest in; a general convex test (and its penetration search while a ball is inside)
// cost far more than the distance to a box with rounded edges.
#include <memory>

class btCollisionDispatcher;

namespace quokka::engine {

// Registers the sphere-box contacts with the dispatcher; lives as long as it.
class SphereBoxCollision {
public:
    explicit SphereBoxCollision(btCollisionDispatcher& dispatcher);
    ~SphereBoxCollision();

private:
    struct Funcs;
    std::unique_ptr<Funcs> mFuncs;
};

} // namespace quokka::engine
