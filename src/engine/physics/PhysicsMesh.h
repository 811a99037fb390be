#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/base/Math.h"

namespace quokka::engine {

// Triangles for a MeshCollider: vertex positions in the object's local space and
// three indices per triangle.
class PhysicsMesh {
public:
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;

    int TriangleCount() const { return static_cast<int>(indices.size() / 3); }
    // True when there is at least one triangle and every index names a vertex.
    bool IsValid() const;

    // A flat disc (or ring, with innerRadius > 0) in the x-z plane, top face at y = 0,
    // with round holes on a circle. Angles are in degrees with a point at angle a lying
    // at (r sin a, 0, r cos a), the convention the board uses for its positions.
    struct DiscDesc {
        float outerRadius = 3.0f;
        float innerRadius = 0.0f;
        float holeRingRadius = 2.355f;
        float holeRadius = 0.25f;
        std::vector<float> holeAngles;
        // 0 gives a single top surface; otherwise a slab with a bottom and walls.
        float thickness = 0.1f;
        // Points along each hole's share of the outer and inner arcs, and along its sides.
        int arcSegments = 6;
        int sideSegments = 3;
        // Segments of a full circle where there are no holes.
        int plainSegments = 48;
    };
    // Returns an empty mesh when the holes do not fit (overlap, or cross a rim).
    static PhysicsMesh DiscWithHoles(const DiscDesc& desc);
    // The disc a mesh was made from: a MeshCollider on a static or kinematic body
    // gives spheres contacts with the exact disc instead of its triangles.
    std::optional<DiscDesc> disc;
    // Evenly spaced hole angles starting at the first one.
    static std::vector<float> EvenAngles(int count, float firstDegrees);

    // The index in holeAngles of the hole that contains the point (x, z), or -1.
    static int HoleAt(const DiscDesc& desc, float x, float z);
};

} // namespace quokka::engine
