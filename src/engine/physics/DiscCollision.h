#pragma once
// Internal to the engine: contacts of a sphere with a flat disc with round holes,
// computed directly instead of against the disc's triangles.
#include <memory>
#include <vector>

#include "engine/base/Math.h"

class btCollisionDispatcher;
class btCollisionConfiguration;

namespace quokka::engine {

// The solid of PhysicsMesh::DiscWithHoles in its object's frame: a slab between
// y = -thickness and y = 0, inside outerRadius and outside innerRadius, less round
// holes (centres in the x-z plane) that cross it.
struct DiscGeometry {
    float outerRadius = 0, innerRadius = 0, thickness = 0, holeRadius = 0;
    std::vector<Vec2> holes;

    // Signed distance from p to the solid (negative inside), with the nearest point
    // of its surface and the surface's outward normal there.
    float Closest(Vec3 p, Vec3& point, Vec3& normal) const;
};

// Makes spheres meet triangle meshes that carry a DiscGeometry through the disc's
// own contacts; other meshes keep the configuration's algorithm. Lives as long as
// the dispatcher it registers with.
class DiscCollision {
public:
    DiscCollision(btCollisionDispatcher& dispatcher, btCollisionConfiguration& config);
    ~DiscCollision();

private:
    struct Funcs;
    std::unique_ptr<Funcs> mFuncs;
};
// Marks a mesh shape as the disc (the geometry must outlive the shape).
inline constexpr int kDiscShapeTag = 0x44697363;

} // namespace quokka::engine
