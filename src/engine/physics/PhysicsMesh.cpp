#include "engine/physics/PhysicsMesh.h"

#include <algorithm>
#include <cmath>

namespace quokka::engine {

namespace {

Vec3 Polar(float r, float degrees, float y = 0) {
    float a = degrees * kDeg2Rad;
    return {r * std::sin(a), y, r * std::cos(a)};
}

// Builds the top surface; the loops are the rims and hole edges, used for walls.
struct Builder {
    PhysicsMesh mesh;
    std::vector<std::vector<uint32_t>> loops;

    uint32_t Add(Vec3 p) {
        mesh.vertices.push_back(p);
        return static_cast<uint32_t>(mesh.vertices.size() - 1);
    }
    // Keeps the top face facing +y whatever order the caller gave.
    void Tri(uint32_t a, uint32_t b, uint32_t c) {
        Vec3 n = Vec3::Cross(mesh.vertices[b] - mesh.vertices[a], mesh.vertices[c] - mesh.vertices[a]);
        if (n.y < 0) std::swap(b, c);
        mesh.indices.insert(mesh.indices.end(), {a, b, c});
    }
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        Tri(a, b, c);
        Tri(a, c, d);
    }
    // Joins two rings of the same count with quads (closed around).
    void Strip(const std::vector<uint32_t>& inner, const std::vector<uint32_t>& outer) {
        size_t n = inner.size();
        for (size_t i = 0; i < n; ++i) {
            size_t j = (i + 1) % n;
            Quad(inner[i], inner[j], outer[j], outer[i]);
        }
    }
};

} // namespace

bool PhysicsMesh::IsValid() const {
    if (indices.empty() || indices.size() % 3 != 0) return false;
    return std::all_of(indices.begin(), indices.end(), [&](uint32_t i) { return i < vertices.size(); });
}

std::vector<float> PhysicsMesh::EvenAngles(int count, float firstDegrees) {
    std::vector<float> out;
    for (int i = 0; i < count; ++i)
        out.push_back(firstDegrees + 360.0f * static_cast<float>(i) / count);
    return out;
}

int PhysicsMesh::HoleAt(const DiscDesc& d, float x, float z) {
    for (size_t i = 0; i < d.holeAngles.size(); ++i) {
        Vec3 c = Polar(d.holeRingRadius, d.holeAngles[i]);
        float dx = x - c.x, dz = z - c.z;
        if (dx * dx + dz * dz < d.holeRadius * d.holeRadius) return static_cast<int>(i);
    }
    return -1;
}

PhysicsMesh PhysicsMesh::DiscWithHoles(const DiscDesc& d) {
    const float R = d.outerRadius, r0 = std::max(0.0f, d.innerRadius);
    if (!(R > r0)) return {};
    Builder b;
    const int M = std::max(2, d.arcSegments), S = std::max(1, d.sideSegments);

    std::vector<float> holes = d.holeAngles;
    for (float& a : holes) {
        a = std::fmod(a, 360.0f);
        if (a < 0) a += 360.0f;
    }
    std::sort(holes.begin(), holes.end());

    // Outer and inner ring angles; with holes each hole owns the sector between the
    // midpoints to its neighbours and its outer and inner arcs share these samples.
    std::vector<float> ringAngles;
    float bandIn = r0, bandOut = R;
    if (holes.empty()) {
        int n = std::max(3, d.plainSegments);
        for (int i = 0; i < n; ++i)
            ringAngles.push_back(360.0f * i / n);
    } else {
        const float h = d.holeRadius, rc = d.holeRingRadius;
        float half = std::min(h * 1.6f, std::min(rc - r0, R - rc));
        if (h <= 0 || half <= h * 1.05f) return {};
        bandIn = rc - half;
        bandOut = rc + half;
        size_t n = holes.size();
        std::vector<float> lo(n), hi(n);
        for (size_t i = 0; i < n; ++i) {
            float prev = i == 0 ? holes[n - 1] - 360.0f : holes[i - 1];
            float next = i + 1 == n ? holes[0] + 360.0f : holes[i + 1];
            lo[i] = n == 1 ? holes[i] - 180.0f : (prev + holes[i]) * 0.5f;
            hi[i] = n == 1 ? holes[i] + 180.0f : (holes[i] + next) * 0.5f;
            // The hole must sit inside its sector at the inner arc, its narrowest part.
            float halfArc = std::min(holes[i] - lo[i], hi[i] - holes[i]) * kDeg2Rad;
            if (bandIn * std::sin(std::min(halfArc, kPi / 2)) <= h * 1.05f) return {};
        }
        for (size_t i = 0; i < n; ++i) {
            Vec3 c = Polar(rc, holes[i]);
            // The sector's boundary walked once around: outer arc, side, inner arc, side.
            std::vector<uint32_t> edge, hole;
            for (int k = 0; k < M; ++k)
                edge.push_back(b.Add(Polar(bandOut, lo[i] + (hi[i] - lo[i]) * k / M)));
            for (int k = 0; k < S; ++k) {
                float r = bandOut + (bandIn - bandOut) * k / S;
                edge.push_back(b.Add(Polar(r, hi[i])));
            }
            for (int k = 0; k < M; ++k)
                edge.push_back(b.Add(Polar(bandIn, hi[i] + (lo[i] - hi[i]) * k / M)));
            for (int k = 0; k < S; ++k) {
                float r = bandIn + (bandOut - bandIn) * k / S;
                edge.push_back(b.Add(Polar(r, lo[i])));
            }
            // Each hole point lies on the ray from the hole's centre to its edge point,
            // so the quads between the two loops never fold over.
            for (uint32_t e : edge) {
                Vec3 dir = (b.mesh.vertices[e] - c).Normalized();
                hole.push_back(b.Add(c + dir * h));
            }
            b.Strip(hole, edge);
            b.loops.push_back(hole);
            for (int k = 0; k < M; ++k)
                ringAngles.push_back(lo[i] + (hi[i] - lo[i]) * k / M);
        }
    }

    auto ring = [&](float r) {
        std::vector<uint32_t> out;
        for (float a : ringAngles)
            out.push_back(b.Add(Polar(r, a)));
        return out;
    };
    std::vector<uint32_t> rim = ring(R);
    b.loops.push_back(rim);
    if (holes.empty()) {
        if (r0 > 0) {
            std::vector<uint32_t> inner = ring(r0);
            b.Strip(inner, rim);
            b.loops.push_back(inner);
        } else {
            uint32_t centre = b.Add({0, 0, 0});
            for (size_t i = 0; i < rim.size(); ++i)
                b.Tri(centre, rim[i], rim[(i + 1) % rim.size()]);
        }
    } else {
        if (bandOut < R) b.Strip(ring(bandOut), rim);
        if (r0 > 0) {
            std::vector<uint32_t> inner = ring(r0);
            if (bandIn > r0) b.Strip(inner, ring(bandIn));
            b.loops.push_back(inner);
        } else {
            std::vector<uint32_t> edge = ring(bandIn);
            uint32_t centre = b.Add({0, 0, 0});
            for (size_t i = 0; i < edge.size(); ++i)
                b.Tri(centre, edge[i], edge[(i + 1) % edge.size()]);
        }
    }

    PhysicsMesh out = std::move(b.mesh);
    out.disc = d;
    if (d.thickness > 0) {
        // Bottom face: the top mirrored down with the winding turned, then the walls.
        size_t nv = out.vertices.size(), ni = out.indices.size();
        for (size_t i = 0; i < nv; ++i)
            out.vertices.push_back(out.vertices[i] - Vec3{0, d.thickness, 0});
        auto down = [&](uint32_t i) { return static_cast<uint32_t>(i + nv); };
        for (size_t i = 0; i < ni; i += 3)
            out.indices.insert(out.indices.end(),
                               {down(out.indices[i]), down(out.indices[i + 2]), down(out.indices[i + 1])});
        for (auto& loop : b.loops) {
            for (size_t i = 0; i < loop.size(); ++i) {
                uint32_t a = loop[i], c = loop[(i + 1) % loop.size()];
                out.indices.insert(out.indices.end(), {a, c, down(c), a, down(c), down(a)});
            }
        }
    }
    return out;
}

} // namespace quokka::engine
