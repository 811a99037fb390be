#pragma once
#include "engine/base/Math.h"

namespace quokka::engine {

class Collider;

struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point;
    Vec3 normal;
    float distance = 0;
};

// The physics world seen from game code. The world is made when the first collider
// or body appears, stepped by the engine at every fixed step, and emptied by Engine::Reset.
class Physics {
public:
    // -9.81 on y unless set.
    static Vec3 gravity();
    static void SetGravity(Vec3 g);
    // The nearest solid collider (and triggers when asked) along the ray within maxDistance.
    static bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hit = nullptr,
                        bool hitTriggers = false);
    // One step of the world by dt seconds, with trigger contacts; the engine calls this
    // after FixedUpdate. Tools and benchmarks without frames may call it directly.
    static void Simulate(float dt);
    // Bodies and standalone colliders in the world.
    static int ObjectCount();
};

} // namespace quokka::engine
