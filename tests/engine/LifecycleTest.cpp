/*
 * Checks which component hooks run, in what order and how often, as objects are created, switched
 * on and off, copied, destroyed and replaced by a scene load. Recorder appends its hooks to the
 * shared gLog as "name:Hook", and the fixture empties that log before each test. Tests then make
 * engine calls or step time with Frame and Advance, and compare the log or count its entries.
 * Awake, OnEnable and OnDisable show up as soon as the call that causes them returns, while Start
 * and the updates need a frame. The remaining tests look at the object tree, transforms and active
 * scene directly.
 */
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Time.h"

using namespace quokka::engine;
using quokka::test::EngineTest;

namespace {
std::vector<std::string> gLog;

// The name is read when a hook runs. On an active object Awake and OnEnable are therefore logged
// as "r" even if the test renames the component right after AddComponent; only later hooks carry
// the new name.
class Recorder : public Component {
public:
    std::string tagName = "r";
    // Lets the copying test see whether a reference is redirected to the copy or left alone.
    Ref<SceneObject> target;

protected:
    void Awake() override { gLog.push_back(tagName + ":Awake"); }
    void OnEnable() override { gLog.push_back(tagName + ":OnEnable"); }
    void Start() override { gLog.push_back(tagName + ":Start"); }
    void Update() override { gLog.push_back(tagName + ":Update"); }
    void FixedUpdate() override { gLog.push_back(tagName + ":FixedUpdate"); }
    void OnDisable() override { gLog.push_back(tagName + ":OnDisable"); }
    void OnDestroy() override { gLog.push_back(tagName + ":OnDestroy"); }
};

class Plain : public Component {};

// Matches the whole entry, so "r:Start" does not count a Start logged under another name.
int Count(const std::string& entry) {
    return static_cast<int>(std::count(gLog.begin(), gLog.end(), entry));
}

class Lifecycle : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Cleared after the base set-up, so nothing logged while that runs reaches the test.
        gLog.clear();
    }
};
} // namespace

TEST_F(Lifecycle, HooksRunInOrderAndStartOnce) {
    auto* o = SceneObject::Create("a");
    o->AddComponent<Recorder>();
    EXPECT_EQ(gLog, (std::vector<std::string>{"r:Awake", "r:OnEnable"}));
    // The fixed step equals the frame length used below, so each frame holds one fixed step and
    // two frames give two FixedUpdates.
    Time::SetFixedDeltaTime(0.02f);
    Engine::Frame(0.02f);
    Engine::Frame(0.02f);
    // Stops the test before entries 2 and 3 are read from a log that is too short.
    ASSERT_GE(gLog.size(), 4u);
    EXPECT_EQ(gLog[2], "r:Start");
    EXPECT_EQ(Count("r:Start"), 1);
    EXPECT_EQ(Count("r:Update"), 2);
    EXPECT_EQ(Count("r:FixedUpdate"), 2);
    // Start comes before the first FixedUpdate and Update.
    EXPECT_EQ(gLog[3], "r:FixedUpdate");
}

TEST_F(Lifecycle, InactiveObjectWakesWhenActivated) {
    auto* o = SceneObject::Create("a");
    o->SetActive(false);
    auto* r = o->AddComponent<Recorder>();
    // Even a whole frame must not wake a component added to an inactive object.
    Engine::Frame(0.016f);
    EXPECT_TRUE(gLog.empty());
    o->SetActive(true);
    EXPECT_EQ(gLog, (std::vector<std::string>{"r:Awake", "r:OnEnable"}));
    o->SetActive(false);
    EXPECT_EQ(gLog.back(), "r:OnDisable");
    o->SetActive(true);
    EXPECT_EQ(Count("r:Awake"), 1);
    EXPECT_EQ(Count("r:OnEnable"), 2);
    r->SetEnabled(false);
    // One from deactivating the object, one from disabling the component itself.
    EXPECT_EQ(Count("r:OnDisable"), 2);
    Engine::Frame(0.016f);
    // The only frames run so far found the object inactive or the component disabled, so Start is
    // still owed.
    EXPECT_EQ(Count("r:Start"), 0) << "a disabled component is not started";
}

TEST_F(Lifecycle, ChildInactiveUnderInactiveParent) {
    auto* parent = SceneObject::Create("p");
    auto* child = SceneObject::Create("c", parent);
    child->AddComponent<Recorder>()->tagName = "c";
    parent->SetActive(false);
    // Deactivating a parent leaves the child's own flag alone, which is why the child comes back
    // by itself when the parent does.
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_EQ(gLog.back(), "c:OnDisable");
    parent->SetActive(true);
    EXPECT_EQ(gLog.back(), "c:OnEnable");
}

TEST_F(Lifecycle, DestroyHappensAtEndOfFrame) {
    auto* o = SceneObject::Create("a");
    auto* child = SceneObject::Create("b", o);
    o->AddComponent<Recorder>()->tagName = "a";
    child->AddComponent<Recorder>()->tagName = "b";
    // These turn null when their objects go, whereas o and child would be left dangling after the
    // frame.
    Ref<SceneObject> ref(o), childRef(child);

    class Killer : public Component {
    public:
        SceneObject* victim = nullptr;
        bool sawAlive = false;

    protected:
        void Update() override {
            if (!victim) return;
            Destroy(victim);
            // Read right after the request: the victim is already marked as destroyed, yet its
            // fields can still be used.
            sawAlive = victim->name == "a" && victim->IsDestroyed();
            // Drops the raw pointer while it is still valid, so an Update in a later frame would
            // not touch a freed object.
            victim = nullptr;
        }
    };
    auto* k = SceneObject::Create("k")->AddComponent<Killer>();
    k->victim = o;
    Engine::Frame(0.016f);
    EXPECT_TRUE(k->sawAlive) << "the object stays readable until the end of the frame";
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef) << "children go with their parent";
    EXPECT_EQ(Count("a:OnDestroy"), 1);
    EXPECT_EQ(Count("b:OnDestroy"), 1);
    EXPECT_EQ(SceneObject::Find("a"), nullptr);
}

TEST_F(Lifecycle, DelayedDestroy) {
    Ref<SceneObject> ref(SceneObject::Create("a"));
    Destroy(ref.get(), 0.5f);
    // 0.4 s is short of the 0.5 s delay; the next 0.2 s bring the total to 0.6 s and pass it.
    Engine::Advance(0.4, 0.1f);
    EXPECT_TRUE(ref);
    Engine::Advance(0.2, 0.1f);
    EXPECT_FALSE(ref);
}

TEST_F(Lifecycle, InstantiateCopiesTreeAndRemapsReferences) {
    auto* tmpl = SceneObject::Create("Ball");
    tmpl->tag = "Ball";
    auto* label = SceneObject::Create("Label", tmpl);
    auto* outside = SceneObject::Create("Outside");
    auto* r = tmpl->AddComponent<Recorder>();
    r->tagName = "t";
    r->target = label;
    auto* r2 = label->AddComponent<Recorder>();
    r2->tagName = "l";
    r2->target = outside;
    // The copy takes over the inactive state, so no hook runs until it is activated below. The log
    // is cleared afterwards because the originals have already written to it.
    tmpl->SetActive(false);
    label->transform().SetLocalPosition({1, 2, 3});
    gLog.clear();

    auto* copy = Instantiate(tmpl);
    // Only the root of the copy gets the suffix; the child keeps its name.
    EXPECT_EQ(copy->name, "Ball(Clone)");
    EXPECT_EQ(copy->tag, "Ball");
    EXPECT_FALSE(copy->activeSelf());
    EXPECT_TRUE(gLog.empty()) << "an inactive copy does not wake";
    ASSERT_EQ(copy->transform().childCount(), 1);
    SceneObject* copiedLabel = copy->transform().GetChild(0)->gameObject();
    EXPECT_EQ(copiedLabel->name, "Label");
    EXPECT_EQ(copiedLabel->transform().localPosition(), (Vec3{1, 2, 3}));
    auto* cr = copy->GetComponent<Recorder>();
    ASSERT_NE(cr, nullptr);
    EXPECT_NE(cr, r);
    EXPECT_EQ(cr->tagName, "t");
    EXPECT_EQ(cr->target.get(), copiedLabel) << "a reference inside the tree follows the copy";
    EXPECT_EQ(copiedLabel->GetComponent<Recorder>()->target.get(), outside) << "one outside stays";

    copy->SetActive(true);
    // The copies wake although their originals did so long before. The parent's component gets
    // both hooks before the child's gets its first.
    EXPECT_EQ(gLog, (std::vector<std::string>{"t:Awake", "t:OnEnable", "l:Awake", "l:OnEnable"}));
    // Given a component, Instantiate copies the whole object it sits on and returns the component
    // of the copy.
    EXPECT_EQ(Engine::Instantiate(r2)->gameObject()->name, "Label(Clone)");
}

TEST_F(Lifecycle, UpdateOptInAndComponentQueries) {
    auto* root = SceneObject::Create("root");
    auto* mid = SceneObject::Create("mid", root);
    auto* leaf = SceneObject::Create("leaf", mid);
    leaf->AddComponent<Plain>();
    mid->AddComponent<Recorder>();
    EXPECT_EQ(root->GetComponentInChildren<Plain>(), leaf->GetComponent<Plain>());
    EXPECT_EQ(leaf->GetComponentInParent<Recorder>(), mid->GetComponent<Recorder>());
    EXPECT_EQ(root->transform().Find("mid/leaf"), &leaf->transform());
    mid->SetActive(false);
    // leaf is still active by its own flag, but its inactive parent hides it from the search
    // unless inactive objects are asked for.
    EXPECT_EQ(root->GetComponentInChildren<Plain>(), nullptr);
    EXPECT_NE(root->GetComponentInChildren<Plain>(true), nullptr);
}

TEST_F(Lifecycle, SiblingOrderAndWorldTransforms) {
    auto* p = SceneObject::Create("p");
    auto* a = SceneObject::Create("a", p);
    auto* b = SceneObject::Create("b", p);
    b->transform().SetAsFirstSibling();
    EXPECT_EQ(p->transform().GetChild(0), &b->transform());
    a->transform().SetAsFirstSibling();
    EXPECT_EQ(a->transform().GetSiblingIndex(), 0);
    // b is already last here, so this must leave the order as it is.
    b->transform().SetAsLastSibling();
    EXPECT_EQ(b->transform().GetSiblingIndex(), 1);

    p->transform().SetPosition({10, 0, 0});
    p->transform().SetLocalEulerAngles({0, 90, 0});
    // A turn of 90 degrees about y takes local +z to world +x, so a ends up at x = 10 + 1 = 11 and
    // z = 0.
    a->transform().SetLocalPosition({0, 0, 1});
    Vec3 w = a->transform().position();
    EXPECT_NEAR(w.x, 11, 1e-4);
    EXPECT_NEAR(w.z, 0, 1e-4);
    // With true the world position is kept, so x stays 11 rather than falling back to the local 0.
    a->transform().SetParent(nullptr, true);
    EXPECT_NEAR(a->transform().position().x, 11, 1e-4);
    // Three different angles, so that an axis swapped on the way there or back would show.
    Vec3 e = Quat::Euler(30, 45, 60).EulerAngles();
    EXPECT_NEAR(e.x, 30, 1e-3);
    EXPECT_NEAR(e.y, 45, 1e-3);
    EXPECT_NEAR(e.z, 60, 1e-3);
}

TEST_F(Lifecycle, SceneLoadKeepsPersistentObjectsAndWakesAfterBuild) {
    std::vector<std::string> seenTargets;
    class Wired : public Component {
    public:
        std::string value;
        std::vector<std::string>* out = nullptr;

    protected:
        // Uses out without a check: an Awake that ran inside AddComponent, as it does outside a
        // scene load, would meet a null pointer here.
        void Awake() override { out->push_back(value); }
    };
    // The builder holds references to the test's locals, so the scene must be loaded before the
    // test returns.
    SceneManager::Register("one", [&] {
        auto* w = SceneObject::Create("w")->AddComponent<Wired>();
        w->out = &seenTargets;
        w->value = "set in the scene";
    });
    auto* keeper = SceneObject::Create("keeper");
    DontDestroyOnLoad(keeper);
    SceneObject::Create("temp");
    SceneManager::LoadScene("one");
    EXPECT_EQ(SceneManager::ActiveSceneName(), "one");
    EXPECT_EQ(seenTargets, std::vector<std::string>{"set in the scene"})
        << "Awake sees the fields the scene set";
    EXPECT_NE(SceneObject::Find("keeper"), nullptr);
    EXPECT_EQ(SceneObject::Find("temp"), nullptr);
    EXPECT_NE(SceneObject::Find("w"), nullptr);
}

TEST_F(Lifecycle, ASceneLoadedInAFrameIsNotShownBeforeItsObjectsStart) {
    class Loader : public Component {
    protected:
        // Asks for the load in the middle of a frame, after that frame's starts, which is the case
        // under test.
        void Update() override { SceneManager::LoadScene("next"); }
    };
    SceneManager::Register("next", [] { SceneObject::Create("n")->AddComponent<Recorder>()->tagName = "n"; });
    SceneManager::Register("first", [] { SceneObject::Create("loader")->AddComponent<Loader>(); });
    SceneManager::LoadScene("first");
    EXPECT_FALSE(Engine::SceneAwaitsStart())
        << "loaded between frames: the next frame starts it before it shows";
    Engine::Frame(0.02f);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "next");
    EXPECT_TRUE(Engine::SceneAwaitsStart());
    // "next" is already the active scene, but its object has to wait for the following frame to
    // start.
    EXPECT_EQ(Count("n:Start"), 0);
    Engine::Frame(0.02f);
    EXPECT_FALSE(Engine::SceneAwaitsStart());
    EXPECT_EQ(Count("n:Start"), 1);
}
