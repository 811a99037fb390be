/*
 * Turns collider settings and the object's scale into Bullet shapes, and ties each collider's stay
 * in the physics world to its being enabled. CreateShape works at the origin and returns null when
 * the scaled size is unusable. Release undoes everything in dependency order, and it must run
 * before any data that a shape points into is destroyed, which matters for the mesh collider
 * because its shape refers to arrays the collider owns.
 */
#include "engine/physics/Collider.h"

#include <btBulletDynamicsCommon.h>

#include "engine/base/Debug.h"
#include "engine/physics/DiscCollision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/SceneObject.h"

namespace quokka::engine {

namespace {
float Abs(float v) {
    return std::fabs(v);
}
// Box and cylinder shapes keep their margin inside the extents; a margin larger than
// a thin side would turn it inside out.
void FitMargin(btConvexInternalShape& shape, Vec3 half) {
    // Half extents of 0.5, 0.05 and 0.5 give a margin of 0.01, a fifth of the thinnest. The floor
    // of 0.0005 keeps very thin shapes from having almost no margin.
    float m = std::min({0.04f, Abs(half.x) * 0.2f, Abs(half.y) * 0.2f, Abs(half.z) * 0.2f});
    shape.setMargin(std::max(m, 0.0005f));
}
// A direction outside 0 to 2 falls back to the y axis.
int Axis(int direction) {
    return direction < 0 || direction > 2 ? 1 : direction;
}
} // namespace

Collider::Collider() = default;

// Copies the settings only. The built shape, registration and body links start empty, so the copy
// never shares Bullet objects with its source.
Collider::Collider(const Collider& o)
    : Component(o), isTrigger(o.isTrigger), center(o.center), friction(o.friction),
      rollingFriction(o.rollingFriction), bounciness(o.bounciness) {}

Collider::~Collider() {
    Release();
}

// The world lets go first, then the collision object, the wrapper and the shape are freed, each
// before what it refers to. A second call finds the pointers already empty, as happens when a mesh
// collider is destroyed.
void Collider::Release() {
    if (mRegistered)
        if (PhysicsWorld* w = PhysicsWorld::Instance()) w->Unregister(this);
    mStandalone.reset();
    mWrapper.reset();
    mShape.reset();
}

void Collider::OnEnable() {
    PhysicsWorld::Get().Register(this);
}

void Collider::OnDisable() {
    if (PhysicsWorld* w = PhysicsWorld::Instance()) w->Unregister(this);
}

// Walks from the collider's own object up through its parents and takes the first enabled body. A
// disabled one is passed over, so a body further up can still claim the collider.
Rigidbody* Collider::attachedRigidbody() const {
    for (const SceneObject* o = gameObject(); o;) {
        if (Rigidbody* b = o->FindComponent<Rigidbody>([](const Rigidbody* r) { return r->enabled(); }))
            return b;
        const Transform* p = o->transform().parent();
        o = p ? p->gameObject() : nullptr;
    }
    return nullptr;
}

std::unique_ptr<btCollisionShape> SphereCollider::CreateShape(Vec3 scale, bool) {
    // A sphere cannot be stretched, so the largest scale is used: radius 0.5 at scale (1, -3, 2)
    // becomes 1.5.
    float s = std::max({Abs(scale.x), Abs(scale.y), Abs(scale.z)});
    float r = Abs(radius) * s;
    if (!(r > 0)) return nullptr;
    return std::make_unique<btSphereShape>(r);
}

std::unique_ptr<btCollisionShape> BoxCollider::CreateShape(Vec3 scale, bool) {
    Vec3 half = Vec3::Scale(size, scale) * 0.5f;
    half = {Abs(half.x), Abs(half.y), Abs(half.z)};
    // Written as a negated test so that NaN is rejected along with zero.
    if (!(half.x > 0 && half.y > 0 && half.z > 0)) return nullptr;
    auto shape = std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z));
    FitMargin(*shape, half);
    return shape;
}

std::unique_ptr<btCollisionShape> CapsuleCollider::CreateShape(Vec3 scale, bool) {
    int axis = Axis(direction);
    float along = axis == 0 ? Abs(scale.x) : axis == 1 ? Abs(scale.y) : Abs(scale.z);
    float across = axis == 0   ? std::max(Abs(scale.y), Abs(scale.z))
                   : axis == 1 ? std::max(Abs(scale.x), Abs(scale.z))
                               : std::max(Abs(scale.x), Abs(scale.y));
    float r = Abs(radius) * across;
    // Bullet's capsule height leaves out the round ends. Radius 0.5 and height 2 at scale 1 leave
    // a cylinder of 1; a height of 0.8 would give -0.2, which is raised to 0 and makes a sphere.
    float cylinder = std::max(0.0f, Abs(height) * along - 2 * r);
    if (!(r > 0)) return nullptr;
    if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
    if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
    return std::make_unique<btCapsuleShape>(r, cylinder);
}

std::unique_ptr<btCollisionShape> CylinderCollider::CreateShape(Vec3 scale, bool) {
    int axis = Axis(direction);
    Vec3 s{Abs(scale.x), Abs(scale.y), Abs(scale.z)};
    float r = Abs(radius), h = Abs(height) * 0.5f;
    // Bullet takes half extents here, with the length along the chosen axis. Radius 0.5 and height
    // 2 along y at scale (2, 3, 2) give (1, 3, 1).
    Vec3 half = axis == 0   ? Vec3{h * s.x, r * s.y, r * s.z}
                : axis == 1 ? Vec3{r * s.x, h * s.y, r * s.z}
                            : Vec3{r * s.x, r * s.y, h * s.z};
    if (!(half.x > 0 && half.y > 0 && half.z > 0)) return nullptr;
    btVector3 he(half.x, half.y, half.z);
    std::unique_ptr<btConvexInternalShape> shape;
    if (axis == 0)
        shape = std::make_unique<btCylinderShapeX>(he);
    else if (axis == 2)
        shape = std::make_unique<btCylinderShapeZ>(he);
    else
        shape = std::make_unique<btCylinderShape>(he);
    FitMargin(*shape, half);
    return shape;
}

MeshCollider::MeshCollider() = default;
MeshCollider::MeshCollider(const MeshCollider& o) : Collider(o), mesh(o.mesh) {}
// The base destructor would release the shape too late, after the arrays, triangle interface and
// disc declared here are gone.
MeshCollider::~MeshCollider() {
    Release();
}

std::unique_ptr<btCollisionShape> MeshCollider::CreateShape(Vec3 scale, bool forDynamicBody) {
    // Recorded even when building fails, so SameShapeSource compares against the last mesh tried.
    mBuiltMesh = mesh;
    if (!mesh || !mesh->IsValid()) {
        Debug::LogWarning("mesh collider of " + name() + " has no usable triangles; it is left out");
        return nullptr;
    }
    if (forDynamicBody) {
        Debug::LogWarning("mesh collider of " + name() + " is on a dynamic body; its convex hull is used");
        auto hull = std::make_unique<btConvexHullShape>();
        // Passing false puts off the bounding box update, which is done once after the last point.
        for (Vec3 v : mesh->vertices)
            hull->addPoint(btVector3(v.x * scale.x, v.y * scale.y, v.z * scale.z), false);
        hull->recalcLocalAabb();
        return hull;
    }
    // The shape keeps pointers into these arrays; the old shape is gone before they change.
    std::vector<float> vertices;
    vertices.reserve(mesh->vertices.size() * 3);
    for (Vec3 v : mesh->vertices)
        vertices.insert(vertices.end(), {v.x * scale.x, v.y * scale.y, v.z * scale.z});
    // The scale is baked into these vertices, so a change of scale needs a new shape.
    mVertices = std::move(vertices);
    mIndices.assign(mesh->indices.begin(), mesh->indices.end());
    btIndexedMesh part;
    part.m_numTriangles = mesh->TriangleCount();
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mIndices.data());
    part.m_triangleIndexStride = 3 * sizeof(int);
    part.m_numVertices = static_cast<int>(mesh->vertices.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(mVertices.data());
    part.m_vertexStride = 3 * sizeof(float);
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    auto array = std::make_unique<btTriangleIndexVertexArray>();
    // Bullet copies the descriptor, so it may be a local; the arrays it points to must outlive the
    // shape.
    array->addIndexedMesh(part, PHY_INTEGER);
    auto shape = std::make_unique<btBvhTriangleMeshShape>(array.get(), true);
    // Moving the pointer does not move the array, so the address the shape holds stays valid.
    mInterface = std::move(array);
    // The triangles stay for rays and for other shapes; spheres touch the exact disc (at an even scale).
    float s = Abs(scale.x);
    // The scale counts as even within one part in ten thousand, and signs are ignored: at s = 2
    // the other axes may differ by less than 0.0002. A zero scale fails the strict comparison.
    if (mesh->disc && std::fabs(Abs(scale.y) - s) < 1e-4f * s && std::fabs(Abs(scale.z) - s) < 1e-4f * s) {
        const PhysicsMesh::DiscDesc& d = *mesh->disc;
        auto disc = std::make_unique<DiscGeometry>();
        disc->outerRadius = d.outerRadius * s;
        disc->innerRadius = std::max(0.0f, d.innerRadius) * s;
        disc->thickness = std::max(0.0f, d.thickness) * s;
        disc->holeRadius = d.holeRadius * s;
        // Angles are in degrees from the second coordinate towards the first: 0 puts the hole at
        // (0, ring radius) and 90 at (ring radius, 0).
        for (float a : d.holeAngles)
            disc->holes.push_back({d.holeRingRadius * s * std::sin(a * kDeg2Rad),
                                   d.holeRingRadius * s * std::cos(a * kDeg2Rad)});
        // The shape holds only a raw pointer, while mDisc owns the geometry and must outlive it.
        shape->setUserPointer(disc.get());
        shape->setUserIndex(kDiscShapeTag);
        mDisc = std::move(disc);
    }
    return shape;
}

} // namespace quokka::engine
