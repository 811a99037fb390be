#pragma once
#include <array>
#include <memory>

#include "engine/base/Math.h"
#include "engine/physics/PhysicsMesh.h"
#include "engine/scene/Component.h"

class btCollisionShape;
class btCollisionObject;
class btStridingMeshInterface;

namespace quokka::engine {

class Rigidbody;
class PhysicsWorld;
struct DiscGeometry;
struct TriggerGroup;

// A shape of a scene object in the physics world. A solid collider on the object of a
// Rigidbody, or below it, is part of that body; any other collider is static and follows
// its transform. A trigger is not solid: it reports the colliders that enter it and stay
// in it (OnTriggerEnter, then OnTriggerStay every fixed step) to the components of both
// objects. Fields may be changed at any time; the world picks them up at the next step.
class Collider : public Component {
public:
    Collider();
    Collider(const Collider& o);
    ~Collider() override;

    bool isTrigger = false;
    // Offset of the shape in the object's local space.
    Vec3 center;
    // Surface material: sliding and rolling resistance, and bounce (0 to 1).
    float friction = 0.6f;
    float rollingFriction = 0.0f;
    float bounciness = 0.0f;

    // The body this collider belongs to: an enabled Rigidbody on its object or an
    // ancestor, or nullptr for a static collider.
    Rigidbody* attachedRigidbody() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    // Leaves the world and frees the built shape (before a subclass frees what it uses).
    void Release();

    // The shape at the object's scale, centred at the origin; nullptr when unusable.
    virtual std::unique_ptr<btCollisionShape> CreateShape(Vec3 scale, bool forDynamicBody) = 0;
    // The shape's own settings, compared each step to see whether it must be rebuilt.
    using Params = std::array<float, 4>;
    virtual Params ShapeParams() const = 0;
    // False when settings outside ShapeParams (a mesh) differ from the built shape's.
    virtual bool SameShapeSource() const { return true; }

private:
    friend class PhysicsWorld;
    friend class Rigidbody;

    bool mRegistered = false;
    bool mDirty = true;
    // Built state.
    std::unique_ptr<btCollisionShape> mShape;
    // Wraps mShape when a standalone collider has a centre offset.
    std::unique_ptr<btCollisionShape> mWrapper;
    std::unique_ptr<btCollisionObject> mStandalone;
    Rigidbody* mBody = nullptr;
    Rigidbody* mWant = nullptr;
    // attachedRigidbody() as of the world's last rebuild, for the per-pair filter.
    Rigidbody* mAttached = nullptr;
    // The nearest registered body at or above it, as of the last rebuild; mOwnerStale when a
    // body came or went at or above it since mAttached and mOwner were found.
    Rigidbody* mOwner = nullptr;
    bool mOwnerStale = true;
    // The trigger group whose object holds this trigger's shape, if any.
    TriggerGroup* mGroup = nullptr;
    Params mBuiltParams{};
    Vec3 mBuiltScale, mBuiltCenter;
    bool mBuiltTrigger = false;
    bool mBuiltForDynamic = false;
    Vec3 mSyncPos;
    Quat mSyncRot;
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;

protected:
    std::unique_ptr<btCollisionShape> CreateShape(Vec3 scale, bool forDynamicBody) override;
    Params ShapeParams() const override { return {radius, 0, 0, 0}; }
};

class BoxCollider : public Collider {
public:
    Vec3 size = Vec3::One();

protected:
    std::unique_ptr<btCollisionShape> CreateShape(Vec3 scale, bool forDynamicBody) override;
    Params ShapeParams() const override { return {size.x, size.y, size.z, 0}; }
};

// A shape along one local axis (direction 0: x, 1: y, 2: z); height is end to end.
class AxialCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;

protected:
    Params ShapeParams() const override { return {radius, height, static_cast<float>(direction), 0}; }
};

// Round-ended along its axis.
class CapsuleCollider : public AxialCollider {
protected:
    std::unique_ptr<btCollisionShape> CreateShape(Vec3 scale, bool forDynamicBody) override;
};

// Flat-ended along its axis.
class CylinderCollider : public AxialCollider {
protected:
    std::unique_ptr<btCollisionShape> CreateShape(Vec3 scale, bool forDynamicBody) override;
};

// Triangles, for static and kinematic bodies such as a disc with holes. On a dynamic
// body the mesh is replaced by its convex hull (with a warning), as triangles cannot
// be simulated as a moving solid.
// A mesh made by PhysicsMesh::DiscWithHoles, at an even scale, gives spheres their
// contacts with the exact disc, far cheaper than its triangles (which stay for rays).
class MeshCollider : public Collider {
public:
    MeshCollider();
    MeshCollider(const MeshCollider& o);
    ~MeshCollider() override;

    std::shared_ptr<const PhysicsMesh> mesh;

protected:
    std::unique_ptr<btCollisionShape> CreateShape(Vec3 scale, bool forDynamicBody) override;
    Params ShapeParams() const override { return {}; }
    bool SameShapeSource() const override { return mesh == mBuiltMesh; }

private:
    std::unique_ptr<btStridingMeshInterface> mInterface;
    std::vector<float> mVertices;
    std::vector<int> mIndices;
    std::shared_ptr<const PhysicsMesh> mBuiltMesh;
    std::unique_ptr<DiscGeometry> mDisc;
};

} // namespace quokka::engine
