// Hooks that change the scene while the engine is still walking it.
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Time.h"
#include "engine/scene/UI.h"

using namespace quokka::engine;
using quokka::test::EngineTest;

namespace {

// Runs whatever the test hands it in each hook.
class Hooks : public Component {
public:
    // On an active object Awake and OnEnable run inside AddComponent, before a test can set these,
    // so tests that need either one deactivate the object, or a parent of it, first. A hook left
    // unset is skipped, as calling an empty std::function would throw.
    std::function<void(Hooks&)> awake, onEnable, onDisable, onDestroy, update, focus;
    int value = 0;

protected:
    void Awake() override {
        if (awake) awake(*this);
    }
    void OnEnable() override {
        if (onEnable) onEnable(*this);
    }
    void OnDisable() override {
        if (onDisable) onDisable(*this);
    }
    void OnDestroy() override {
        if (onDestroy) onDestroy(*this);
    }
    void Update() override {
        if (update) update(*this);
    }
    void OnApplicationFocus(bool) override {
        if (focus) focus(*this);
    }
};

class Plain : public Component {};

// Asks for its own destruction without being handed a function, so it also works on an active
// object, where AddComponent itself runs Awake.
class SelfDestroying : public Component {
public:
    bool awoken = false;

protected:
    void Awake() override {
        awoken = true;
        Engine::Destroy(this);
    }
    void Update() override { ADD_FAILURE() << "a destroyed component updated"; }
};

// Never finishes by itself, so a handle to it stops running only if the engine ends the task. It
// keeps a reference to h and writes through it on each step, so it must not be resumed once h is
// gone.
Task Forever(Hooks& h) {
    for (;;) {
        co_await NextFrame();
        ++h.value;
    }
}

using HookReentry = EngineTest;

// Outside a frame, a destruction asked for by a hook waits until the engine call
// that ran the hook is done, then happens before that call returns.
TEST_F(HookReentry, DestroyingOwnObjectFromAwakeOutsideAFrame) {
    SceneObject* a = SceneObject::Create("a");
    // Inactive while the hook is set, so that Awake runs inside SetActive(true) below.
    a->SetActive(false);
    a->AddComponent<Hooks>()->awake = [](Hooks& h) { Engine::Destroy(h.gameObject()); };
    // Comes after Hooks, so the engine still has a component to deal with once the first one has
    // asked for the whole object to go.
    a->AddComponent<Plain>();
    Ref<SceneObject> ref(a);
    a->SetActive(true);
    EXPECT_EQ(ref.get(), nullptr);

    SceneObject* holder = SceneObject::Create("holder");
    // The inactive holder keeps the template from waking while leaving its own active flag set.
    // The copy is made without that parent, so its OnEnable runs inside Instantiate.
    holder->SetActive(false);
    SceneObject* tmpl = SceneObject::Create("t", holder);
    tmpl->AddComponent<Hooks>()->onEnable = [](Hooks& h) { Engine::Destroy(h.gameObject()); };
    tmpl->AddComponent<Plain>();
    // A call that returns what it made leaves it to the next frame.
    Ref<SceneObject> copy(Engine::Instantiate(tmpl));
    ASSERT_NE(copy.get(), nullptr);
    EXPECT_TRUE(copy->IsDestroyed());
    Engine::Frame(0.01f);
    EXPECT_EQ(copy.get(), nullptr);
    // The holder and the template; a and the copy are gone.
    EXPECT_EQ(Engine::AllObjects().size(), 2u);
}

TEST_F(HookReentry, DestroyingOwnComponentFromAwakeOutsideAFrame) {
    SceneObject* b = SceneObject::Create("b");
    b->SetActive(false);
    // Destroys the component alone, so the object and its Plain must survive.
    b->AddComponent<Hooks>()->awake = [](Hooks& self) { Engine::Destroy(&self); };
    b->AddComponent<Plain>();
    b->SetActive(true);
    EXPECT_EQ(b->GetComponent<Hooks>(), nullptr);
    EXPECT_NE(b->GetComponent<Plain>(), nullptr);

    // AddComponent hands back a component that is still there until the next frame.
    auto* added = b->AddComponent<SelfDestroying>();
    ASSERT_EQ(b->GetComponent<SelfDestroying>(), added);
    EXPECT_TRUE(added->awoken);
    // This frame must remove the component without updating it: its Update fails the test.
    Engine::Frame(0.01f);
    EXPECT_EQ(b->GetComponent<SelfDestroying>(), nullptr);
}

TEST_F(HookReentry, FocusHookDestroyingAnotherObject) {
    SceneObject* a = SceneObject::Create("a");
    SceneObject* b = SceneObject::Create("b");
    int focused = 0;
    a->AddComponent<Hooks>()->focus = [&](Hooks&) {
        ++focused;
        Engine::Destroy(b);
    };
    b->AddComponent<Hooks>()->focus = [&](Hooks&) { ++focused; };
    Engine::SetApplicationFocus(false);
    // b's hook still runs this round: it was asked to go, not gone yet.
    EXPECT_EQ(focused, 2);
    // Only a is left, though no frame has run: b went before SetApplicationFocus returned.
    EXPECT_EQ(Engine::AllObjects().size(), 1u);
}

TEST_F(HookReentry, ClickListenerDestroyingItsWidget) {
    SceneObject* o = SceneObject::Create("field");
    auto* field = o->AddComponent<InputField>();
    std::vector<std::string> seen;
    field->onValueChanged.AddListener([&](const std::string& t) {
        seen.push_back(t);
        Engine::Destroy(o);
    });
    field->onEndEdit.AddListener([&](const std::string& t) { seen.push_back("end " + t); });
    field->Type("hi");
    // One call to Type raises both events, so the field has to outlive its own onValueChanged
    // listener to reach onEndEdit.
    EXPECT_EQ(seen, (std::vector<std::string>{"hi", "end hi"}));
    EXPECT_TRUE(Engine::AllObjects().empty());
}

TEST_F(HookReentry, InvokeAndTaskStartedFromOnDestroyNeverRun) {
    SceneObject* o = SceneObject::Create("o");
    int calls = 0;
    auto* h = o->AddComponent<Hooks>();
    h->onDestroy = [&](Hooks& self) {
        self.Invoke("Late", 0.1f, [&] { ++calls; });
        // If the engine kept this, it would fire repeatedly during the one second advanced below,
        // and Late would fire once.
        self.InvokeRepeating("Rep", 0, 0.1f, [&] { ++calls; });
        self.StartTask(Forever(self));
    };
    Engine::Destroy(h); // the object stays, the component goes
    EXPECT_EQ(o->GetComponent<Hooks>(), nullptr);
    Engine::Advance(1.0);
    EXPECT_EQ(calls, 0);
}

TEST_F(HookReentry, TaskDestroyingItsObjectInItsFirstStep) {
    SceneObject* o = SceneObject::Create("o");
    auto* h = o->AddComponent<Hooks>();
    // Captures nothing and takes the component as a parameter: a coroutine keeps its parameters in
    // its own frame but reaches captures through the lambda object, which has to stay alive for
    // that.
    auto body = [](Hooks& self) -> Task {
        Engine::Destroy(self.gameObject());
        ++self.value; // still alive until the task yields
        co_await NextFrame();
        ++self.value;
    };
    // The first step runs inside StartTask, so by the time the handle comes back the object has
    // been destroyed and the task ended with it.
    TaskHandle t = h->StartTask(body(*h));
    EXPECT_FALSE(t.IsRunning());
    EXPECT_TRUE(Engine::AllObjects().empty());
    // Resuming the task here would write to a component that no longer exists.
    Engine::Advance(0.5);
}

TEST_F(HookReentry, OnDisableReactivatingItsObject) {
    SceneObject* o = SceneObject::Create("o");
    auto* first = o->AddComponent<Hooks>();
    auto* second = o->AddComponent<Hooks>();
    bool once = true;
    first->onDisable = [&](Hooks& self) {
        // Reactivates once only; otherwise the second SetActive(false) at the end of the test
        // would be undone as well.
        if (std::exchange(once, false)) self.gameObject()->SetActive(true);
    };
    // The task belongs to the second component, which the engine may not have reached yet when the
    // first one's hook turns the object back on.
    TaskHandle t = second->StartTask(Forever(*second));
    o->SetActive(false);
    // The object ended up active: every component must be enabled and its tasks kept.
    ASSERT_TRUE(o->activeInHierarchy());
    int disabled = 0;
    // Set only now, so calls made during the nested switch are not counted. The single call
    // expected below shows that second was enabled again: a component left disabled would give 0.
    second->onDisable = [&](Hooks&) { ++disabled; };
    EXPECT_TRUE(t.IsRunning());
    o->SetActive(false);
    EXPECT_EQ(disabled, 1);
}

TEST_F(HookReentry, InstantiateUnderTheOriginal) {
    SceneObject* o = SceneObject::Create("o");
    SceneObject::Create("child", o);
    // The copy becomes a child of the very object being copied, so the list of children changes
    // during the call.
    SceneObject* copy = Engine::Instantiate(o, o);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->transform().parent(), &o->transform());
    EXPECT_EQ(o->transform().childCount(), 2);
    // Just the copy of "child". A 2 here would mean the copy had picked up itself as a child of
    // the original.
    EXPECT_EQ(copy->transform().childCount(), 1);
}

// A copy constructor that builds its list one by one moves the Refs as the list grows.
class Linked : public Component {
public:
    Linked() = default;
    // The base has to be named: a hand-written copy constructor would otherwise default-construct
    // it.
    Linked(const Linked& o) : Component(o) {
        for (const auto& r : o.targets)
            targets.push_back(r);
    }
    std::vector<Ref<SceneObject>> targets;
};

TEST_F(HookReentry, RefsMovedWhileCopyingFollowTheCopy) {
    SceneObject* root = SceneObject::Create("root");
    auto* linked = root->AddComponent<Linked>();
    SceneObject* outside = SceneObject::Create("outside");
    // Entries 0 to 8 point inside the tree and entry 9 outside it, so one list covers both the
    // references that must be redirected and the one that must not.
    for (int i = 0; i < 9; ++i)
        linked->targets.emplace_back(SceneObject::Create("c" + std::to_string(i), root));
    linked->targets.emplace_back(outside);
    SceneObject* copy = Engine::Instantiate(root);
    auto* copied = copy->GetComponent<Linked>();
    ASSERT_EQ(copied->targets.size(), 10u);
    for (int i = 0; i < 9; ++i) {
        ASSERT_NE(copied->targets[i].get(), nullptr);
        // The name would not tell a copied child from the original, but its parent does.
        EXPECT_EQ(copied->targets[i]->transform().parent(), &copy->transform()) << i;
    }
    EXPECT_EQ(copied->targets[9].get(), outside);
}

} // namespace
