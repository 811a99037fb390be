#pragma once
// Internal to the engine: a sphere or a box against a group of triggers riding one body (the
// holes under the turning disc). Bullet's compound algorithm walks the group's children at
// every step for each ball on the disc, though the balls lie far above the triggers, and for
// the basket under the disc, which lies inside the ring of holes; this one lets it run only
// when the other shape reaches one of the children or Bullet still keeps a pair with one.
#include <memory>

class btCollisionDispatcher;
class btCollisionConfiguration;

namespace quokka::engine {

// Registers sphere-compound and box-compound pairs with the dispatcher; compounds without the tag keep the
// configuration's algorithm. Lives as long as the dispatcher.
class TriggerGroupCollision {
public:
    TriggerGroupCollision(btCollisionDispatcher& dispatcher, btCollisionConfiguration& config);
    ~TriggerGroupCollision();

private:
    struct Funcs;
    std::unique_ptr<Funcs> mFuncs;
};

// Marks a compound shape as a group of triggers.
inline constexpr int kTriggerGroupShapeTag = 0x54726967;

} // namespace quokka::engine
