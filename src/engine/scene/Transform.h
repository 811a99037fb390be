#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/base/Math.h"

namespace quokka::engine {

class SceneObject;

// Position, rotation and scale of a scene object relative to its parent, and the
// ordered list of its children.
class Transform {
public:
    explicit Transform(SceneObject* owner) : mObject(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject* gameObject() const { return mObject; }

    Vec3 localPosition() const { return mLocalPosition; }
    void SetLocalPosition(Vec3 p) {
        mLocalPosition = p;
        Moved();
    }
    Quat localRotation() const { return mLocalRotation; }
    void SetLocalRotation(Quat q) {
        mLocalRotation = q.Normalized();
        Moved();
    }
    Vec3 localScale() const { return mLocalScale; }
    void SetLocalScale(Vec3 s) {
        mLocalScale = s;
        ++sScaleChanges;
        Moved();
    }
    Vec3 localEulerAngles() const { return mLocalRotation.EulerAngles(); }
    void SetLocalEulerAngles(Vec3 e) {
        mLocalRotation = Quat::Euler(e);
        Moved();
    }

    // Read nearly every frame for every body and collider: the kept pose is returned inline.
    Vec3 position() const {
        if (!mParent) return mLocalPosition;
        if (!mFresh) Refresh();
        return mWorldPosition;
    }
    void SetPosition(Vec3 world);
    Quat rotation() const {
        if (!mParent) return mLocalRotation;
        if (!mFresh) Refresh();
        return mWorldRotation;
    }
    void SetRotation(Quat world);
    // Both at once, as SetPosition then SetRotation would set them, reading the parent once.
    void SetPositionAndRotation(Vec3 world, Quat rotation);
    Vec3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetEulerAngles(Vec3 e) { SetRotation(Quat::Euler(e)); }
    // A stale pose is not worked out for the scale alone: the engine checks every collider's
    // scale every step, and a turning parent leaves the scales under it as they were.
    Vec3 lossyScale() const {
        if (!mParent) return mLocalScale;
        if (!mFresh) return Vec3::Scale(mParent->lossyScale(), mLocalScale);
        return mWorldScale;
    }

    // Turns by Euler angles in degrees, about the object's own axes or the world's.
    void Rotate(Vec3 euler, bool worldSpace = false);
    void Translate(Vec3 delta, bool worldSpace = false);
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec3 forward() const { return rotation() * Vec3::Forward(); }
    Vec3 up() const { return rotation() * Vec3::Up(); }
    Vec3 right() const { return rotation() * Vec3::Right(); }

    // Moves with every change of this object's local pose or parent (not with its parent's
    // moves): comparing it tells whether the object moved relative to its parent.
    uint32_t localChanges() const { return mLocalChanges; }
    // Moves whenever any object's scale or parent changes, and so whenever a world scale may
    // have: while it stands still, no world scale has changed.
    static uint32_t ScaleChanges() { return sScaleChanges; }
    static void ScalesMayHaveChanged() { ++sScaleChanges; }

    Transform* parent() const { return mParent; }
    // Moves under a new parent (nullptr: the scene root), keeping the world pose or the local one.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* root();
    int childCount() const { return static_cast<int>(mChildren.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return mChildren; }
    // A descendant by a path of child names ("Panel/Title"), or nullptr.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* other) const;

    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();

private:
    friend class SceneObject;
    friend class Engine;
    void Detach();
    // World position, rotation and scale in one walk up the hierarchy.
    void World(Vec3& position, Quat& rotation, Vec3& scale) const {
        if (!mParent) {
            position = mLocalPosition;
            rotation = mLocalRotation;
            scale = mLocalScale;
            return;
        }
        if (!mFresh) Refresh();
        position = mWorldPosition;
        rotation = mWorldRotation;
        scale = mWorldScale;
    }
    // Works out the kept world pose of an object with a parent.
    void Refresh() const;
    // The local pose or the parent changed: the kept world poses of this object and of
    // everything under it are stale.
    void Moved() {
        ++mLocalChanges;
        Stale();
    }
    void Stale();

    SceneObject* mObject;
    Vec3 mLocalPosition;
    Quat mLocalRotation;
    Vec3 mLocalScale = Vec3::One();
    Transform* mParent = nullptr;
    std::vector<Transform*> mChildren;
    // The world pose below is current. A kept pose implies a kept pose of the parent (working
    // it out works out the parent's), so a stale object has nothing kept under it.
    mutable bool mFresh = false;
    uint32_t mLocalChanges = 0;
    static inline uint32_t sScaleChanges = 0;
    mutable Vec3 mWorldPosition;
    mutable Quat mWorldRotation;
    mutable Vec3 mWorldScale;
};

} // namespace quokka::engine
