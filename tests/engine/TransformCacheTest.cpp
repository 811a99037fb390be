// World poses are kept between reads: a move anywhere up the chain must show at once, as the
// pose a fresh chain of the same local poses gives.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/scene/SceneObject.h"

using namespace quokka::engine;
using quokka::test::EngineTest;

namespace {

struct Chain {
    SceneObject* root;
    SceneObject* mid;
    SceneObject* leaf;
};

Chain MakeChain() {
    Chain c{SceneObject::Create("root"), nullptr, nullptr};
    c.mid = SceneObject::Create("mid", c.root);
    c.leaf = SceneObject::Create("leaf", c.mid);
    c.root->transform().SetLocalPosition({1, 2, 3});
    c.root->transform().SetLocalRotation(Quat::Euler({0, 30, 0}));
    c.root->transform().SetLocalScale({2, 2, 2});
    c.mid->transform().SetLocalPosition({0.5f, 0, -1});
    c.mid->transform().SetLocalRotation(Quat::Euler({10, 0, 5}));
    c.leaf->transform().SetLocalPosition({0.1f, 0.2f, 0.3f});
    return c;
}

// The leaf's world pose worked out from scratch: a new chain with the same local poses.
void Fresh(const Chain& c, Vec3& p, Quat& r, Vec3& s) {
    std::vector<const Transform*> path;
    for (const Transform* t = &c.leaf->transform(); t; t = t->parent())
        path.insert(path.begin(), t);
    SceneObject* parent = nullptr;
    for (const Transform* t : path) {
        SceneObject* o = SceneObject::Create("copy", parent);
        // Nothing of the new chain is read before the end.
        o->transform().SetLocalPosition(t->localPosition());
        o->transform().SetLocalRotation(t->localRotation());
        o->transform().SetLocalScale(t->localScale());
        parent = o;
    }
    p = parent->transform().position();
    r = parent->transform().rotation();
    s = parent->transform().lossyScale();
}

// The setters normalise rotations again, so the fresh chain may differ in the last bit.
bool Near(Vec3 a, Vec3 b) {
    return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) < 1e-5f;
}
bool Near(Quat a, Quat b) {
    return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) + std::fabs(a.w - b.w) < 1e-5f;
}

class TransformCache : public EngineTest {};

TEST_F(TransformCache, AMoveUpTheChainShowsAtOnce) {
    struct Case {
        std::string name;
        std::function<void(Chain&)> move;
    };
    const std::vector<Case> cases = {
        {"root local position",
         [](Chain& c) {
             c.root->transform().SetLocalPosition({4, 0, 0});
         }},
        {"root local rotation",
         [](Chain& c) {
             c.root->transform().SetLocalRotation(Quat::Euler({0, 75, 0}));
         }},
        {"root local scale",
         [](Chain& c) {
             c.root->transform().SetLocalScale({1, 3, 1});
         }},
        {"mid euler angles",
         [](Chain& c) {
             c.mid->transform().SetLocalEulerAngles({0, 0, 90});
         }},
        {"mid world position",
         [](Chain& c) {
             c.mid->transform().SetPosition({-2, 5, 1});
         }},
        {"mid world rotation",
         [](Chain& c) {
             c.mid->transform().SetRotation(Quat::Euler({45, 0, 0}));
         }},
        {"root rotate",
         [](Chain& c) {
             c.root->transform().Rotate({0, 15, 0});
         }},
        {"mid translate",
         [](Chain& c) {
             c.mid->transform().Translate({0, 1, 0}, true);
         }},
        {"mid to another parent",
         [](Chain& c) {
             SceneObject* other = SceneObject::Create("other");
             other->transform().SetLocalPosition({9, 9, 9});
             c.mid->transform().SetParent(&other->transform(), false);
         }},
        {"mid to the scene root", [](Chain& c) { c.mid->transform().SetParent(nullptr, false); }},
        {"leaf keeps its world pose under root",
         [](Chain& c) { c.leaf->transform().SetParent(&c.root->transform(), true); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Chain c = MakeChain();
        // Read first, so every level keeps its pose.
        Vec3 before = c.leaf->transform().position();
        (void)c.leaf->transform().rotation();
        k.move(c);
        // Read before the fresh chain is made, as making it is a move too.
        Vec3 position = c.leaf->transform().position();
        Quat rotation = c.leaf->transform().rotation();
        Vec3 scale = c.leaf->transform().lossyScale();
        Vec3 p, s;
        Quat r;
        Fresh(c, p, r, s);
        EXPECT_TRUE(Near(position, p));
        EXPECT_TRUE(Near(rotation, r));
        EXPECT_TRUE(Near(scale, s));
        if (k.name != "leaf keeps its world pose under root") EXPECT_FALSE(Near(before, p));
    }
}

// Under a turned and scaled chain, and under a parent at the origin, unturned and unscaled
// (where the sums are short-cut), with poses with and without zero parts.
TEST_F(TransformCache, PositionAndRotationAtOnceAreTheTwoSetters) {
    auto plain = [] {
        Chain c{SceneObject::Create("root"), nullptr, nullptr};
        c.mid = SceneObject::Create("mid", c.root);
        c.leaf = SceneObject::Create("leaf", c.mid);
        return c;
    };
    const std::pair<Vec3, Quat> poses[] = {
        {{3, -1, 2}, Quat::Euler({20, 40, 60})},
        {{-0.37f, 0.21f, 1e-3f}, Quat{0.1f, -0.7f, 0.3f, 0.6f}},
        // Normalised twice, this one changes again in its last bits.
        {{0.5f, 2, -3}, Quat{-0.999771237f, -0.743751109f, -0.39533484f, 0.998081088f}},
        {{3, 0, 2}, Quat::Euler({20, 40, 60})},
        {{3, -1, 2}, Quat{}},
        {{3, -1, 2}, Quat::Euler({0, 90, 0})},
    };
    for (bool turned : {true, false}) {
        for (auto [p, r] : poses) {
            Chain one = turned ? MakeChain() : plain();
            Chain two = turned ? MakeChain() : plain();
            one.leaf->transform().SetPosition(p);
            one.leaf->transform().SetRotation(r);
            two.leaf->transform().SetPositionAndRotation(p, r);
            EXPECT_EQ(one.leaf->transform().localPosition(), two.leaf->transform().localPosition());
            EXPECT_EQ(one.leaf->transform().localRotation(), two.leaf->transform().localRotation());
            EXPECT_EQ(one.leaf->transform().position(), two.leaf->transform().position());
            EXPECT_EQ(one.leaf->transform().rotation(), two.leaf->transform().rotation());
            EXPECT_EQ(one.leaf->transform().lossyScale(), two.leaf->transform().lossyScale());
        }
    }
}

} // namespace
