// Component lookups keep what a cast of each component class found: the kept answer must be
// the cast's, also where the wanted part sits away from the component's start.
#include <vector>

#include "TestSupport.h"
#include "engine/scene/SceneObject.h"

using namespace quokka::engine;
using quokka::test::EngineTest;

namespace {

struct Marker {
    virtual ~Marker() = default;
    int mark = 7;
};
class Plain : public Component {};
class Marked : public Component, public Marker {};
// The component part after another base: a cast moves the pointer.
class MarkedFirst : public Marker, public Component {};
class MoreMarked : public Marked {};

class ComponentLookup : public EngineTest {};

TEST_F(ComponentLookup, KeptAnswersAreTheCastsAnswers) {
    SceneObject* o = SceneObject::Create("o");
    Component* parts[] = {o->AddComponent<Plain>(), o->AddComponent<MarkedFirst>(), o->AddComponent<Marked>(),
                          o->AddComponent<MoreMarked>()};
    // Twice: the first pass casts, the second takes what was kept.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        std::vector<Marker*> want;
        for (Component* c : parts)
            if (auto* m = dynamic_cast<Marker*>(c)) want.push_back(m);
        EXPECT_EQ(o->GetComponents<Marker>(), want);
        EXPECT_EQ(o->GetComponent<Marker>(), dynamic_cast<Marker*>(parts[1]));
        EXPECT_EQ(o->GetComponent<Marker>()->mark, 7);
        EXPECT_EQ(o->GetComponent<MarkedFirst>(), dynamic_cast<MarkedFirst*>(parts[1]));
        EXPECT_EQ(o->GetComponent<Marked>(), dynamic_cast<Marked*>(parts[2]));
        EXPECT_EQ(o->GetComponent<MoreMarked>(), dynamic_cast<MoreMarked*>(parts[3]));
        EXPECT_EQ(o->GetComponents<Marked>().size(), 2u);
        EXPECT_EQ(o->GetComponent<Component>(), parts[0]);
    }
    // Another object of the same classes in another order gets its own parts.
    SceneObject* p = SceneObject::Create("p");
    auto* more = p->AddComponent<MoreMarked>();
    p->AddComponent<Plain>();
    EXPECT_EQ(p->GetComponent<Marked>(), more);
    EXPECT_EQ(p->GetComponent<Marker>(), static_cast<Marker*>(more));
    EXPECT_EQ(p->GetComponent<MarkedFirst>(), nullptr);
}

} // namespace
