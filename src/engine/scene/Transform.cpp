/*
 * Keeps each transform's pose relative to its parent and works out the world pose on demand.
 * Setters convert a world pose into the parent's frame, store the local values and call Moved;
 * Refresh later composes the cached world pose from the parent's. The parent pointer and the
 * parent's child list must change together, which Detach and SetParent take care of. The order of
 * the child list is the sibling order, and it also decides which of several equally named children
 * Find returns.
 */
#include "engine/scene/Transform.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"

namespace quokka::engine {

namespace {
// A world point in the frame of a world pose.
Vec3 Local(Vec3 position, Quat rotation, Vec3 s, Vec3 world) {
    // Undoes the pose in reverse: shift, then turn, then scale. An axis with a scale of nearly
    // zero cannot be undone and gives 0 instead of infinity.
    Vec3 d = rotation.Inverse() * (world - position);
    auto safe = [](float v, float k) { return std::fabs(k) > 1e-12f ? v / k : 0.0f; };
    return {safe(d.x, s.x), safe(d.y, s.y), safe(d.z, s.z)};
}
} // namespace

// Same operations in the same order as composing position(), rotation() and lossyScale()
// level by level, so the results are identical to the bit; kept until this object or one above
// it moves.
void Transform::Refresh() const {
    // Needs a parent. The parent's world pose is written straight into this object's cache and
    // then composed in place, so position must come first, while rotation and scale are still the
    // parent's. With an unturned parent at x = 10 and scale 2, a local x of 1 becomes 12.
    mParent->World(mWorldPosition, mWorldRotation, mWorldScale);
    mWorldPosition = mWorldPosition + (mWorldRotation * Vec3::Scale(mWorldScale, mLocalPosition) + Vec3{});
    mWorldRotation = mWorldRotation * mLocalRotation;
    mWorldScale = Vec3::Scale(mWorldScale, mLocalScale);
    mFresh = true;
}

void Transform::Stale() {
    mFresh = false;
    // A stale child is skipped with its whole subtree, which relies on nothing fresh ever sitting
    // below a stale transform.
    for (Transform* c : mChildren)
        if (c->mFresh) c->Stale();
}

void Transform::SetPosition(Vec3 world) {
    mLocalPosition = mParent ? mParent->InverseTransformPoint(world) : world;
    Moved();
}

void Transform::SetRotation(Quat world) {
    world = world.Normalized();
    mLocalRotation = mParent ? (mParent->rotation().Inverse() * world).Normalized() : world;
    Moved();
}

namespace {
bool Plain(float v) {
    return v != 0 && std::isfinite(v);
}
} // namespace

void Transform::SetPositionAndRotation(Vec3 world, Quat rotation) {
    rotation = rotation.Normalized();
    if (mParent) {
        Vec3 position, scale;
        Quat parentRotation;
        mParent->World(position, parentRotation, scale);
        // Under a parent at the origin, unturned and unscaled (a ball under the board), the
        // general sums below add only zeros to each part and divide by one: the results are
        // the pose given, to the bit, when no part of it is zero (a zero's sign could differ).
        // The world pose is then kept as it is, as working it out would give it again.
        if (position.x == 0 && position.y == 0 && position.z == 0 && parentRotation.x == 0 &&
            parentRotation.y == 0 && parentRotation.z == 0 && parentRotation.w == 1 && scale.x == 1 &&
            scale.y == 1 && scale.z == 1 && Plain(world.x) && Plain(world.y) && Plain(world.z)) {
            // Normalized a second time because the general path below does so too, and the results
            // must match to the bit.
            Quat local = rotation.Normalized();
            if (Plain(local.x) && Plain(local.y) && Plain(local.z) && Plain(local.w)) {
                mLocalPosition = world;
                mLocalRotation = local;
                Moved();
                // Written after Moved, so that this pose and its fresh flag are what remains. The
                // parent's scale is 1 here, so the local scale is also the world scale.
                mWorldPosition = world;
                mWorldRotation = local;
                mWorldScale = mLocalScale;
                mFresh = true;
                return;
            }
        }
        mLocalPosition = Local(position, parentRotation, scale, world);
        mLocalRotation = (parentRotation.Inverse() * rotation).Normalized();
    } else {
        mLocalPosition = world;
        mLocalRotation = rotation;
    }
    Moved();
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    Vec3 position, scale;
    Quat rotation;
    World(position, rotation, scale);
    // The same steps as in Refresh, so a child placed at this local point has exactly this world
    // position.
    return position + (rotation * Vec3::Scale(scale, local) + Vec3{});
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    Vec3 position, s;
    Quat rotation;
    World(position, rotation, s);
    return Local(position, rotation, s, world);
}

void Transform::Rotate(Vec3 euler, bool worldSpace) {
    Quat q = Quat::Euler(euler);
    // Multiplying on the left turns about the world axes, on the right about the object's own
    // axes.
    if (worldSpace)
        SetRotation(q * rotation());
    else
        mLocalRotation = (mLocalRotation * q).Normalized();
    Moved();
}

void Transform::Translate(Vec3 delta, bool worldSpace) {
    // A local delta is turned with the object but not scaled, so its length stays in world units.
    SetPosition(position() + (worldSpace ? delta : rotation() * delta));
}

void Transform::Detach() {
    if (!mParent) return;
    auto& siblings = mParent->mChildren;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    // The local pose is left as it is, so the world pose may jump; SetParent restores it when
    // asked to.
    mParent = nullptr;
    ++sScaleChanges;
    Moved();
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == mParent) return;
    // Refuses to hang a transform below itself: the loop would keep root() and IsChildOf from ever
    // ending.
    if (parent && (parent == this || parent->IsChildOf(this))) return;
    // The world pose and the activity have to be read before Detach cuts the link they depend on.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    bool wasActive = mObject->activeInHierarchy();
    Detach();
    mParent = parent;
    ++sScaleChanges;
    Moved();
    if (parent) parent->mChildren.push_back(this);
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        Vec3 ps = parent ? parent->lossyScale() : Vec3::One();
        // Unlike in Local, an axis the parent flattens keeps the wanted scale instead of becoming
        // 0. Otherwise a world scale of 4 under a parent scale of 2 is stored as 2.
        auto safe = [](float v, float k) { return std::fabs(k) > 1e-12f ? v / k : v; };
        mLocalScale = {safe(ws.x, ps.x), safe(ws.y, ps.y), safe(ws.z, ps.z)};
        Moved();
    }
    Engine::OnHierarchyChanged(mObject, wasActive);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->mParent)
        t = t->mParent;
    return t;
}

Transform* Transform::GetChild(int index) const {
    return index >= 0 && index < childCount() ? mChildren[static_cast<size_t>(index)] : nullptr;
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    // Takes one name per round, direct children only: "a/b" looks for a here, then for b under it.
    // The first match is final, so a second child named a is not tried when the first has no b. An
    // empty path returns this transform.
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->mChildren) {
            if (c->mObject->name == part) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

bool Transform::IsChildOf(const Transform* other) const {
    // The walk starts at the transform itself, so it counts as its own child; SetParent's loop
    // check builds on the same walk.
    for (const Transform* t = this; t; t = t->mParent)
        if (t == other) return true;
    return false;
}

int Transform::GetSiblingIndex() const {
    if (!mParent) return 0;
    auto& s = mParent->mChildren;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!mParent) return;
    auto& s = mParent->mChildren;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    // The index counts places among the siblings left after the removal: in A, B, C, moving A to 2
    // gives B, C, A. Values out of range go to the nearest end.
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, this);
}

void Transform::SetAsLastSibling() {
    // The size still includes this transform, so it is one too high after the removal, and the
    // clamp brings it back to the end.
    if (mParent) SetSiblingIndex(static_cast<int>(mParent->mChildren.size()));
}

} // namespace quokka::engine
