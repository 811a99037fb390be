#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/base/ProcessState.h"
#include "engine/base/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsMesh.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Time.h"

using namespace quokka::engine;

namespace {

constexpr float kStep = 0.02f;

// Counts fixed steps, so events can be placed on the step they came in.
int gStep = 0;
struct StepCounter : Component {
    void FixedUpdate() override { ++gStep; }
};

struct Contact {
    int step;
    TriggerPhase phase;
    std::string tag;
    Collider* other;
};

struct TriggerLog : Component {
    std::vector<Contact> contacts;
    bool destroyOnEnter = false;
    void Record(Collider* c, TriggerPhase phase) {
        Rigidbody* b = c->attachedRigidbody();
        contacts.push_back({gStep, phase, b ? b->gameObject()->tag : "", c});
    }
    void OnTriggerEnter(Collider* c) override {
        Record(c, TriggerPhase::Enter);
        if (destroyOnEnter) Destroy(c->attachedRigidbody()->gameObject());
    }
    void OnTriggerStay(Collider* c) override { Record(c, TriggerPhase::Stay); }
    void OnTriggerExit(Collider* c) override { Record(c, TriggerPhase::Exit); }
    int Count(TriggerPhase phase) const {
        int n = 0;
        for (auto& c : contacts)
            n += c.phase == phase;
        return n;
    }
};

// Turns its object about y every fixed step, as the board's motor does.
struct Spinner : Component {
    float degrees = 1;
    void FixedUpdate() override { transform().Rotate({0, degrees, 0}); }
};

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ProcessState::Reset();
        gStep = 0;
        SceneObject::Create("clock")->AddComponent<StepCounter>();
    }
    void TearDown() override { ProcessState::Reset(); }

    // A free sphere rolls off a turning disc; a game ball resists rolling a little, so
    // that the disc carries it.
    static SceneObject* Ball(Vec3 at, float rollingFriction = 0) {
        SceneObject* o = SceneObject::Create("ball");
        o->tag = "Ball";
        o->transform().SetPosition(at);
        auto* sphere = o->AddComponent<SphereCollider>();
        sphere->radius = 0.1f;
        sphere->rollingFriction = rollingFriction;
        o->AddComponent<Rigidbody>();
        return o;
    }
    static SceneObject* Box(Vec3 at, Vec3 size, bool trigger) {
        SceneObject* o = SceneObject::Create(trigger ? "trigger" : "floor");
        o->transform().SetPosition(at);
        auto* box = o->AddComponent<BoxCollider>();
        box->size = size;
        box->isTrigger = trigger;
        return o;
    }
    static PhysicsMesh::DiscDesc Disc() {
        PhysicsMesh::DiscDesc d;
        d.outerRadius = 3;
        d.holeRingRadius = 2.355f;
        d.holeRadius = 0.25f;
        d.holeAngles = PhysicsMesh::EvenAngles(18, -60.5f);
        return d;
    }
    static SceneObject* TurningDisc(float degreesPerStep) {
        SceneObject* o = SceneObject::Create("disc");
        auto* body = o->AddComponent<Rigidbody>();
        body->isKinematic = true;
        o->AddComponent<MeshCollider>()->mesh =
            std::make_shared<PhysicsMesh>(PhysicsMesh::DiscWithHoles(Disc()));
        o->AddComponent<Spinner>()->degrees = degreesPerStep;
        return o;
    }
    static void Steps(int n) {
        for (int i = 0; i < n; ++i)
            Engine::Frame(kStep);
    }
};

TEST_F(PhysicsTest, BallDroppedOnFloorComesToRestAndMovesWhenItsTransformIsSet) {
    Box({0, -0.5f, 0}, {10, 1, 10}, false);
    SceneObject* ball = Ball({0, 2, 0});
    Steps(150);
    auto* body = ball->GetComponent<Rigidbody>();
    EXPECT_NEAR(ball->transform().position().y, 0.1f, 0.01f);
    EXPECT_LT(body->velocity().Length(), 0.01f);
    EXPECT_NEAR(ball->transform().position().x, 0, 1e-3f);

    // Game code moving the transform teleports the body, which falls again from there.
    ball->transform().SetPosition({1, 1, 0});
    Steps(1);
    EXPECT_NEAR(ball->transform().position().x, 1, 1e-3f);
    EXPECT_GT(ball->transform().position().y, 0.9f);
    Steps(150);
    EXPECT_NEAR(ball->transform().position().y, 0.1f, 0.01f);
}

TEST_F(PhysicsTest, BallFallingThroughTriggerGetsOneEnterThenStaysEveryStepThenExit) {
    auto* log = Box({0, 1, 0}, {2, 0.5f, 2}, true)->AddComponent<TriggerLog>();
    Ball({0, 2, 0});
    Steps(60);
    ASSERT_GE(log->contacts.size(), 3u);
    EXPECT_EQ(log->Count(TriggerPhase::Enter), 1);
    EXPECT_EQ(log->Count(TriggerPhase::Exit), 1);
    EXPECT_GE(log->Count(TriggerPhase::Stay), 1);
    EXPECT_EQ(log->contacts.front().phase, TriggerPhase::Enter);
    EXPECT_EQ(log->contacts.back().phase, TriggerPhase::Exit);
    for (size_t i = 1; i < log->contacts.size(); ++i) {
        EXPECT_EQ(log->contacts[i].step, log->contacts[i - 1].step + 1) << "a step without a contact";
        EXPECT_EQ(log->contacts[i].tag, "Ball");
        if (i + 1 < log->contacts.size()) {
            EXPECT_EQ(log->contacts[i].phase, TriggerPhase::Stay);
        }
    }
}

TEST_F(PhysicsTest, BallAtRestInsideTriggerKeepsGettingStays) {
    Box({0, -0.5f, 0}, {10, 1, 10}, false);
    auto* log = Box({0, 0.25f, 0}, {2, 0.5f, 2}, true)->AddComponent<TriggerLog>();
    SceneObject* ball = Ball({0, 1, 0});
    Steps(300); // long enough for the ball to fall asleep
    EXPECT_TRUE(ball->GetComponent<Rigidbody>()->IsSleeping());
    EXPECT_EQ(log->Count(TriggerPhase::Enter), 1);
    EXPECT_EQ(log->Count(TriggerPhase::Exit), 0);
    int stays = log->Count(TriggerPhase::Stay);
    Steps(10);
    EXPECT_EQ(log->Count(TriggerPhase::Stay), stays + 10);
}

TEST_F(PhysicsTest, StaticCollidersAndTriggersWithoutBodiesReportNothing) {
    auto* log = Box({0, 0, 0}, {2, 2, 2}, true)->AddComponent<TriggerLog>();
    Box({0, 0, 0}, {1, 1, 1}, false);
    Box({0.2f, 0, 0}, {1, 1, 1}, true);
    Steps(5);
    EXPECT_TRUE(log->contacts.empty());
}

// A collider belongs to the nearest body at or above it, found again only when a body comes or
// goes there or a parent changes: each change here must reach the trigger's reports.
TEST_F(PhysicsTest, ColliderChangesBodyAsBodiesComeAndGoAboveIt) {
    SceneObject* cart = SceneObject::Create("cart");
    SceneObject* part = SceneObject::Create("part");
    part->transform().SetParent(&cart->transform());
    part->AddComponent<SphereCollider>()->radius = 0.1f;
    auto* log = Box({0, 0, 0}, {2, 2, 2}, true)->AddComponent<TriggerLog>();
    auto reported = [&] { // inside (entered or staying) over the next two steps
        log->contacts.clear();
        Steps(2);
        return log->Count(TriggerPhase::Enter) + log->Count(TriggerPhase::Stay) > 0;
    };
    EXPECT_FALSE(reported()); // no body: nothing to report
    auto* body = cart->AddComponent<Rigidbody>();
    body->isKinematic = true;
    EXPECT_TRUE(reported());
    EXPECT_EQ(log->contacts.back().other->attachedRigidbody(), body);
    body->SetEnabled(false);
    EXPECT_FALSE(reported());
    body->SetEnabled(true);
    EXPECT_TRUE(reported());
    // A body of its own, nearer than the cart's, then gone again.
    auto* own = part->AddComponent<Rigidbody>();
    own->isKinematic = true;
    Steps(1);
    EXPECT_EQ(log->contacts.back().other->attachedRigidbody(), own);
    Engine::Destroy(own);
    Steps(1);
    EXPECT_TRUE(reported());
    // Moved out from under the cart: no body again.
    part->transform().SetParent(nullptr);
    EXPECT_FALSE(reported());
}

TEST_F(PhysicsTest, DestroyedBallLeavesTheWorldAtOnceAndGetsNoMoreContacts) {
    Box({0, -0.5f, 0}, {10, 1, 10}, false);
    auto* log = Box({0, 0.25f, 0}, {2, 0.5f, 2}, true)->AddComponent<TriggerLog>();
    log->destroyOnEnter = true;
    // Two balls in the trigger at once: the handler destroys each on its enter.
    Ball({-0.5f, 0.5f, 0});
    Ball({0.5f, 0.5f, 0});
    Steps(100);
    EXPECT_EQ(log->Count(TriggerPhase::Enter), 2);
    EXPECT_EQ(log->Count(TriggerPhase::Stay), 0);
    EXPECT_EQ(Physics::ObjectCount(), 2); // the floor and the trigger

    // Destroy inside a frame: gone from the world before the frame ends.
    log->destroyOnEnter = false;
    SceneObject* ball = Ball({0, 0.5f, 0});
    Steps(1);
    int withBall = Physics::ObjectCount();
    struct Killer : Component {
        Ref<SceneObject> target;
        int seen = -1;
        void FixedUpdate() override {
            if (!target) return;
            Destroy(target.get());
            seen = Physics::ObjectCount();
            target = nullptr;
        }
    };
    auto* killer = SceneObject::Create("killer")->AddComponent<Killer>();
    killer->target = ball;
    Steps(2);
    EXPECT_EQ(killer->seen, withBall - 1);
}

// Below everything else a ball can meet nothing: it leaves Bullet's world and falls on
// as it did there, until the game moves it back over the floor. Out of sight, its pose is
// written back only when something looks at the body or takes it out of the world.
TEST_F(PhysicsTest, BallFallenBelowEverythingFallsOnOutsideTheWorldUntilMovedBack) {
    // One second of free fall, drag 0, as Bullet steps it: v = -g t, y = -g t (t + dt) / 2.
    const float fallen = -9.81f * 1.02f / 2;
    struct Look {
        const char* what;
        std::function<void(SceneObject*)> look;
    };
    for (const Look& l :
         {Look{"the body's pose", [](SceneObject* b) { b->GetComponent<Rigidbody>()->position(); }},
          Look{"switched off", [](SceneObject* b) { b->SetActive(false); }}}) {
        SCOPED_TRACE(l.what);
        ProcessState::Reset();
        Box({0, -0.5f, 0}, {2, 1, 2}, false); // the lowest point of the world is at y = -1
        SceneObject* ball = Ball({3, 0, 0});
        auto* body = ball->GetComponent<Rigidbody>();
        Steps(1);
        EXPECT_EQ(Physics::ObjectCount(), 2);
        Steps(49);
        EXPECT_EQ(Physics::ObjectCount(), 1);
        EXPECT_GT(ball->transform().position().y, fallen + 2) << "written back while unseen";
        l.look(ball);
        EXPECT_NEAR(ball->transform().position().y, fallen, 1e-3f);
        EXPECT_NEAR(ball->transform().position().x, 3, 1e-6f);
        EXPECT_NEAR(body->velocity().y, -9.81f, 1e-3f);
    }

    ProcessState::Reset();
    Box({0, -0.5f, 0}, {2, 1, 2}, false);
    SceneObject* ball = Ball({3, 0, 0});
    auto* body = ball->GetComponent<Rigidbody>();
    Steps(50);
    ball->transform().SetPosition({0, 0.5f, 0});
    EXPECT_NEAR(body->velocity().y, -9.81f, 1e-3f) << "the fall it owed, under the game's move";
    EXPECT_EQ(ball->transform().position().y, 0.5f);
    body->SetVelocity({});
    Steps(100);
    EXPECT_EQ(Physics::ObjectCount(), 2);
    EXPECT_NEAR(ball->transform().position().y, 0.1f, 2e-3f);
}

// A body that meets nothing falls through the floor and past a trigger without a word, out
// of Bullet's world, along the same free fall; it meets them again once it is turned back on.
TEST_F(PhysicsTest, BallThatDetectsNoCollisionsFallsThroughEverythingUntilTurnedBackOn) {
    Box({0, -0.5f, 0}, {4, 1, 4}, false);
    auto* log = Box({0, -3, 0}, {4, 1, 4}, true)->AddComponent<TriggerLog>();
    SceneObject* ball = Ball({0, 0.5f, 0});
    auto* body = ball->GetComponent<Rigidbody>();
    Steps(5);
    body->detectCollisions = false;
    body->SetVelocity({1, 2, 0}); // thrown up and sideways: it still meets nothing
    Steps(40);
    EXPECT_LT(ball->transform().position().y, -0.5f) << "seen falling above the world's floor";
    Steps(35);
    EXPECT_EQ(Physics::ObjectCount(), 2);
    EXPECT_TRUE(log->contacts.empty());
    Vec3 p = body->position();
    EXPECT_LT(p.y, -4);
    EXPECT_NEAR(p.x, 1.5f, 1e-4f) << "75 steps at 1 m/s";

    ball->transform().SetPosition({0, 1, 0});
    body->SetVelocity({});
    body->detectCollisions = true;
    Steps(100);
    EXPECT_EQ(Physics::ObjectCount(), 3);
    EXPECT_NEAR(ball->transform().position().y, 0.1f, 2e-3f);
}

// A crowd steps with a thin broadphase margin of its own: the margin Bullet keeps for every
// world of the process is back to what it was after each step and query, and the crowd still
// rests on the floor, none sunk into it or into each other.
TEST_F(PhysicsTest, ACrowdsOwnMarginStaysInsideItsStepsAndTheCrowdStillRests) {
    const btScalar before = gDbvtMargin;
    Box({0, -0.5f, 0}, {4, 1, 4}, false);
    std::vector<SceneObject*> balls;
    for (int i = 0; i < 150; ++i)
        balls.push_back(
            Ball({-1.8f + 0.3f * static_cast<float>(i % 13), 0.15f + 0.3f * static_cast<float>(i / 13 / 13),
                  -1.8f + 0.3f * static_cast<float>(i / 13 % 13)}));
    Steps(150);
    EXPECT_EQ(gDbvtMargin, before);
    RaycastHit hit;
    Physics::Raycast({0, 5, 0}, {0, -1, 0}, 10, &hit);
    EXPECT_EQ(gDbvtMargin, before) << "a query";
    for (SceneObject* b : balls)
        ASSERT_NEAR(b->transform().position().y, 0.1f, 5e-3f);
}

TEST_F(PhysicsTest, DeactivatedBallLeavesTheWorldAndComesBackWhereItWas) {
    SceneObject* ball = Ball({0, 5, 0});
    Steps(10);
    float y = ball->transform().position().y;
    ball->SetActive(false);
    Steps(10);
    EXPECT_EQ(ball->transform().position().y, y);
    ball->SetActive(true);
    Steps(10);
    EXPECT_LT(ball->transform().position().y, y - 0.1f);
}

TEST_F(PhysicsTest, DiscMeshHasHolesWhereAskedAndIsSolidElsewhere) {
    auto desc = Disc();
    PhysicsMesh mesh = PhysicsMesh::DiscWithHoles(desc);
    ASSERT_TRUE(mesh.IsValid());
    SceneObject* disc = SceneObject::Create("disc");
    disc->AddComponent<MeshCollider>()->mesh = std::make_shared<PhysicsMesh>(mesh);
    RaycastHit hit;
    for (size_t i = 0; i < desc.holeAngles.size(); ++i) {
        float a = desc.holeAngles[i] * kDeg2Rad;
        Vec3 centre{desc.holeRingRadius * std::sin(a), 1, desc.holeRingRadius * std::cos(a)};
        EXPECT_EQ(PhysicsMesh::HoleAt(desc, centre.x, centre.z), static_cast<int>(i));
        EXPECT_FALSE(Physics::Raycast(centre, {0, -1, 0}, 5)) << "hole " << i;
        // Just outside the hole, towards the rim and towards the middle, and between holes.
        float b = (desc.holeAngles[i] + 10) * kDeg2Rad;
        for (Vec3 p : {Vec3{2.7f * std::sin(a), 1, 2.7f * std::cos(a)},
                       Vec3{2.0f * std::sin(a), 1, 2.0f * std::cos(a)},
                       Vec3{desc.holeRingRadius * std::sin(b), 1, desc.holeRingRadius * std::cos(b)}}) {
            ASSERT_TRUE(Physics::Raycast(p, {0, -1, 0}, 5, &hit)) << "hole " << i;
            EXPECT_NEAR(hit.point.y, 0, 1e-4f);
            EXPECT_EQ(hit.collider->gameObject(), disc);
        }
    }
    EXPECT_TRUE(Physics::Raycast({0, 1, 0}, {0, -1, 0}, 5));
    EXPECT_FALSE(Physics::Raycast({3.1f, 1, 0}, {0, -1, 0}, 5));

    // Holes that cannot fit give no mesh rather than a broken one.
    desc.holeRadius = 0.5f;
    EXPECT_FALSE(PhysicsMesh::DiscWithHoles(desc).IsValid());
    desc.holeRadius = 0.25f;
    desc.holeRingRadius = 2.9f;
    EXPECT_FALSE(PhysicsMesh::DiscWithHoles(desc).IsValid());
}

TEST_F(PhysicsTest, BallOnTurningKinematicDiscTurnsWithItAndFallsThroughAHole) {
    TurningDisc(1);
    // On the solid part between the centre and the ring of holes.
    SceneObject* ball = Ball({0, 0.3f, 1.2f}, 0.05f);
    Steps(40);
    Vec3 p0 = ball->transform().position();
    float a0 = std::atan2(p0.x, p0.z) * kRad2Deg;
    Steps(90);
    Vec3 p1 = ball->transform().position();
    float a1 = std::atan2(p1.x, p1.z) * kRad2Deg;
    float turned = std::fmod(a1 - a0 + 360.0f, 360.0f);
    EXPECT_NEAR(turned, 90, 10);
    EXPECT_NEAR(std::hypot(p1.x, p1.z), std::hypot(p0.x, p0.z), 0.15f);
    EXPECT_NEAR(p1.y, 0.1f, 0.02f);

    // A ball dropped over a hole goes through the turning disc.
    auto desc = Disc();
    float a = desc.holeAngles[3] * kDeg2Rad;
    SceneObject* faller = Ball({desc.holeRingRadius * std::sin(a), 0.3f, desc.holeRingRadius * std::cos(a)});
    // The disc turns under it while it falls: place it where the hole will be.
    faller->transform().SetPosition(
        SceneObject::Find("disc")->transform().TransformPoint(faller->transform().position()));
    Steps(50);
    EXPECT_LT(faller->GetComponent<Rigidbody>()->position().y, -0.5f);
}

TEST_F(PhysicsTest, TriggerTurningWithTheDiscSeesBallsButNotTheDisc) {
    SceneObject* disc = TurningDisc(1);
    SceneObject* hole = SceneObject::Create("hole", disc);
    hole->transform().SetLocalPosition({0, 0.1f, 1.2f});
    auto* box = hole->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = {0.6f, 0.2f, 0.6f};
    auto* log = hole->AddComponent<TriggerLog>();
    EXPECT_EQ(box->attachedRigidbody(), disc->GetComponent<Rigidbody>());
    Ball({0, 0.4f, 1.2f}, 0.05f);
    Steps(60);
    EXPECT_EQ(log->Count(TriggerPhase::Enter), 1);
    EXPECT_GT(log->Count(TriggerPhase::Stay), 20);
    for (auto& c : log->contacts)
        EXPECT_EQ(c.tag, "Ball");
}

// The triggers a body carries turn with it, each reporting its own balls, and follow
// a move on the body or being switched off.
TEST_F(PhysicsTest, TriggersCarriedByATurningBodyEachReportTheirOwnBalls) {
    SceneObject* arm = SceneObject::Create("arm");
    arm->AddComponent<Rigidbody>()->isKinematic = true;
    arm->AddComponent<Spinner>()->degrees = 2;
    auto trigger = [&](const char* name, Vec3 at) {
        SceneObject* o = SceneObject::Create(name, arm);
        o->transform().SetLocalPosition(at);
        auto* box = o->AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = {0.4f, 0.4f, 0.4f};
        return o->AddComponent<TriggerLog>();
    };
    TriggerLog* a = trigger("a", {1, 0, 0});
    TriggerLog* b = trigger("b", {-1, 0, 0});
    SceneObject* ball = Ball({0, 0, 1});
    ball->GetComponent<Rigidbody>()->useGravity = false;
    auto enterStep = [](const TriggerLog* log) {
        for (auto& c : log->contacts)
            if (c.phase == TriggerPhase::Enter) return c.step;
        return -1;
    };

    // A turn: b passes the ball at a quarter, a at three quarters.
    Steps(180);
    for (TriggerLog* log : {a, b}) {
        EXPECT_EQ(log->Count(TriggerPhase::Enter), 1);
        EXPECT_EQ(log->Count(TriggerPhase::Exit), 1);
        for (auto& c : log->contacts)
            EXPECT_EQ(c.tag, "Ball");
    }
    EXPECT_NEAR(enterStep(b), 45, 8);
    EXPECT_NEAR(enterStep(a), 135, 8);

    // Moved on the arm onto the ball: a sees it at once.
    a->transform().SetLocalPosition({0, 0, 1});
    a->contacts.clear();
    Steps(2);
    EXPECT_EQ(a->Count(TriggerPhase::Enter), 1);

    // Switched off, b reports nothing on the next turn; a still does.
    b->GetComponent<BoxCollider>()->SetEnabled(false);
    a->contacts.clear();
    b->contacts.clear();
    Steps(180);
    EXPECT_TRUE(b->contacts.empty());
    EXPECT_EQ(a->Count(TriggerPhase::Enter), 1);
    EXPECT_EQ(a->Count(TriggerPhase::Exit), 1);
}

// A ball inside the bounds of a turned body's triggers but away from all of them is not
// looked at against them; a trigger moved on its body onto the ball, or grown onto it,
// must still see it at once.
TEST_F(PhysicsTest, TriggerMovedOrGrownOnItsBodyOntoARestingBallSeesIt) {
    SceneObject* holder = SceneObject::Create("holder");
    holder->AddComponent<Rigidbody>()->isKinematic = true;
    holder->transform().SetLocalEulerAngles({0, 45, 0});
    auto trigger = [&](Vec3 at) {
        SceneObject* o = SceneObject::Create("t", holder);
        o->transform().SetLocalPosition(at);
        auto* box = o->AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = {0.4f, 0.4f, 0.4f};
        return o->AddComponent<TriggerLog>();
    };
    TriggerLog* a = trigger({1, 0, 0});
    TriggerLog* b = trigger({-1, 0, 0});
    SceneObject* ball = Ball(holder->transform().TransformPoint({0, 0, 0.7f}));
    ball->GetComponent<Rigidbody>()->useGravity = false;
    Steps(5);
    EXPECT_TRUE(a->contacts.empty());

    a->transform().SetLocalPosition({0, 0, 0.7f});
    Steps(2);
    EXPECT_EQ(a->Count(TriggerPhase::Enter), 1) << "moved onto the ball";
    a->transform().SetLocalPosition({1, 0, 0});
    Steps(2);
    EXPECT_EQ(a->Count(TriggerPhase::Exit), 1) << "moved away";

    b->GetComponent<BoxCollider>()->size = {0.4f, 0.4f, 1.8f};
    Steps(2);
    EXPECT_EQ(b->Count(TriggerPhase::Enter), 0) << "grown, but not as far as the ball";
    b->transform().SetLocalPosition({-0.1f, 0, 0});
    Steps(2);
    EXPECT_EQ(b->Count(TriggerPhase::Enter), 1) << "grown and moved onto the ball";
}

// A collider takes the scale of everything above it, whichever object's scale or parent
// changes, and keeps it while only poses change.
TEST_F(PhysicsTest, ColliderFollowsTheScalesAboveIt) {
    SceneObject* top = SceneObject::Create("top");
    SceneObject* mid = SceneObject::Create("mid", top);
    SceneObject* big = SceneObject::Create("big");
    big->transform().SetLocalScale({2, 2, 2});
    SceneObject* box = SceneObject::Create("box", mid);
    box->AddComponent<BoxCollider>()->size = {1, 1, 1};
    // Only a box wider than 1.6 lies under the ray.
    auto hit = [] { return Physics::Raycast({0.8f, 5, 0}, {0, -1, 0}, 10); };
    struct Case {
        const char* what;
        std::function<void()> change;
        bool hit;
    };
    auto scale = [](SceneObject* o, Vec3 v) { return [=] { o->transform().SetLocalScale(v); }; };
    auto under = [&](SceneObject* p) { return [=] { box->transform().SetParent(&p->transform(), false); }; };
    const Case cases[] = {
        {"as made", [] {}, false},
        {"its grandparent grown", scale(top, {2, 1, 1}), true},
        {"its grandparent moved",
         [&] {
             top->transform().SetLocalPosition({0.01f, 0, 0});
         },
         true},
        {"its grandparent shrunk back", scale(top, {1, 1, 1}), false},
        {"its own scale", scale(box, {1.8f, 1, 1}), true},
        {"its own scale back", scale(box, {1, 1, 1}), false},
        {"under a grown parent", under(big), true},
        {"back under the first", under(mid), false},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(hit(), c.hit) << c.what;
    }
}

// Triggers riding a turning body sweep over fixed triggers: each fixed one sees one of them
// come and go once, though it lies inside the bounds of the whole group all along.
TEST_F(PhysicsTest, TriggersTurningWithTheirBodyComeToAndLeaveFixedTriggersOnce) {
    SceneObject* holder = SceneObject::Create("holder");
    holder->AddComponent<Rigidbody>()->isKinematic = true;
    auto trigger = [&](SceneObject* parent, Vec3 at) {
        SceneObject* o = SceneObject::Create("t", parent);
        o->transform().SetLocalPosition(at);
        auto* box = o->AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = {0.3f, 0.3f, 0.3f};
        return o->AddComponent<TriggerLog>();
    };
    trigger(holder, {1.5f, 0, 0});
    trigger(holder, {-1.5f, 0, 0});
    TriggerLog* front = trigger(nullptr, {0, 0, 1.5f});
    TriggerLog* back = trigger(nullptr, {0, 0, -1.5f});
    TriggerLog* middle = trigger(nullptr, {0, 0, 0});
    for (int angle = 0; angle <= 180; angle += 5) {
        holder->transform().SetLocalEulerAngles({0, static_cast<float>(angle), 0});
        Steps(1);
    }
    for (TriggerLog* t : {front, back}) {
        EXPECT_EQ(t->Count(TriggerPhase::Enter), 1);
        EXPECT_EQ(t->Count(TriggerPhase::Exit), 1);
        EXPECT_GT(t->Count(TriggerPhase::Stay), 0);
    }
    EXPECT_TRUE(middle->contacts.empty());
}

std::vector<Vec3> DropRun(uint64_t seed) {
    Engine::Reset();
    Random::InitState(seed);
    SceneObject* disc = SceneObject::Create("disc");
    disc->AddComponent<Rigidbody>()->isKinematic = true;
    PhysicsMesh::DiscDesc d;
    d.holeAngles = PhysicsMesh::EvenAngles(18, -60.5f);
    disc->AddComponent<MeshCollider>()->mesh = std::make_shared<PhysicsMesh>(PhysicsMesh::DiscWithHoles(d));
    disc->AddComponent<Spinner>();
    std::vector<SceneObject*> balls;
    for (int i = 0; i < 30; ++i) {
        SceneObject* b = SceneObject::Create("ball");
        b->transform().SetPosition(
            {Random::Range(-1.5f, 1.5f), Random::Range(1.0f, 3.0f), Random::Range(-1.5f, 1.5f)});
        auto* sphere = b->AddComponent<SphereCollider>();
        sphere->radius = 0.1f;
        sphere->rollingFriction = 0.05f;
        b->AddComponent<Rigidbody>()->SetVelocity(
            {Random::Range(-1.0f, 1.0f), 0, Random::Range(-1.0f, 1.0f)});
        balls.push_back(b);
        for (int k = 0; k < 5; ++k)
            Engine::Frame(kStep);
    }
    for (int k = 0; k < 100; ++k)
        Engine::Frame(kStep);
    std::vector<Vec3> out;
    for (SceneObject* b : balls)
        out.push_back(b->transform().position());
    return out;
}

TEST_F(PhysicsTest, SameDropsWithSameSeedGiveSamePositions) {
    auto a = DropRun(7);
    auto b = DropRun(7);
    auto c = DropRun(8);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i], b[i]) << i;
    EXPECT_NE(a, c);
}

TEST_F(PhysicsTest, CopiesOfAHiddenBallTemplateFallOnTheirOwn) {
    Box({0, -0.5f, 0}, {10, 1, 10}, false);
    SceneObject* tmpl = Ball({0, 2, 0});
    tmpl->SetActive(false);
    SceneObject* a = Instantiate(tmpl);
    a->SetActive(true);
    SceneObject* b = Instantiate(tmpl);
    b->SetActive(true);
    b->transform().SetPosition({1, 1, 0});
    b->GetComponent<Rigidbody>()->SetVelocity({0, 3, 0});
    Steps(5);
    EXPECT_LT(a->transform().position().y, 2.0f);
    EXPECT_GT(b->transform().position().y, 1.0f);
    EXPECT_EQ(tmpl->transform().position().y, 2.0f);
    Steps(150);
    EXPECT_NEAR(a->transform().position().y, 0.1f, 0.01f);
    EXPECT_NEAR(b->transform().position().x, 1.0f, 0.01f);
    EXPECT_NEAR(b->transform().position().y, 0.1f, 0.01f);
}

TEST_F(PhysicsTest, ResetEmptiesTheWorld) {
    Ball({0, 1, 0});
    Steps(1);
    EXPECT_EQ(Physics::ObjectCount(), 1);
    Engine::Reset();
    EXPECT_EQ(Physics::ObjectCount(), 0);
    EXPECT_FLOAT_EQ(Physics::gravity().y, -9.81f);
}

} // namespace
