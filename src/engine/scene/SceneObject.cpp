/*
 * Creates scene objects, finds them by name or tag, and attaches components to them. Each Object
 * owns a token that weak references share, and its destructor empties that token. Changes of
 * activity go through Engine::RefreshActive, which is handed the parent's state, or true for a
 * root.
 */
#include "engine/scene/SceneObject.h"

#include "engine/scene/EngineState.h"

#include <typeindex>
#include <unordered_map>

namespace quokka::engine {

namespace {
int gNextId = 1;
}

Object::Object() : mToken(std::make_shared<detail::Token>()), mId(gNextId++) {
    mToken->obj = this;
}
// A copy gets its own token and id, so references to the source keep pointing at the source.
Object::Object(const Object&) : Object() {}
Object::~Object() {
    mToken->obj = nullptr;
}

int SceneObject::ClassSlot(const Component& c) {
    // Never destroyed: objects torn down at exit may still look components up.
    static auto& slots = *new std::unordered_map<std::type_index, int>;
    // The size is read before the insertion, so the classes get 0, 1, 2 and so on, which lets As
    // use the slot as a vector index.
    auto [it, added] = slots.try_emplace(std::type_index(typeid(c)), static_cast<int>(slots.size()));
    c.mClassSlot = it->second;
    return it->second;
}

SceneObject::SceneObject(std::string n) : name(std::move(n)) {}
SceneObject::~SceneObject() = default;

SceneObject* SceneObject::Create(std::string name, SceneObject* parent) {
    SceneObject* o = Engine::NewObject(std::move(name));
    if (parent) {
        o->mTransform.mParent = &parent->mTransform;
        parent->mTransform.mChildren.push_back(&o->mTransform);
    }
    Engine::RefreshActive(o, parent ? parent->mActiveInHierarchy : true);
    return o;
}

SceneObject* SceneObject::Find(std::string_view name) {
    for (auto& o : detail::S().objects)
        if (!o->mDead && !o->mDestroyRequested && o->mActiveInHierarchy && o->name == name) return o.get();
    return nullptr;
}

std::vector<SceneObject*> SceneObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<SceneObject*> out;
    for (auto& o : detail::S().objects)
        if (!o->mDead && !o->mDestroyRequested && o->mActiveInHierarchy && o->tag == tag)
            out.push_back(o.get());
    return out;
}

void SceneObject::SetActive(bool active) {
    if (mActiveSelf == active || mDead) return;
    mActiveSelf = active;
    Transform* p = mTransform.parent();
    Engine::RefreshActive(this, p ? p->gameObject()->mActiveInHierarchy : true);
}

void SceneObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    detail::DeferDestroys defer(false);
    // The owner must be set before Awake runs, because a component's own lookups go through
    // mObject.
    raw->mObject = this;
    mComponents.push_back(std::move(c));
    // On an inactive object the component is only stored here; neither Awake nor OnEnable runs
    // yet.
    if (mActiveInHierarchy && !mDestroyRequested) {
        Engine::AwakenComponent(raw);
        Engine::EnableComponent(raw);
    }
}

} // namespace quokka::engine
