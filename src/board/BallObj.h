#pragma once
#include <functional>
#include <memory>
#include <string>

#include "board/BallData.h"
#include "engine/scene/Component.h"

namespace quokka::engine {
class Collider;
class SceneObject;
} // namespace quokka::engine

namespace quokka::board {

// The component on every ball: its type, its stored record and whether a
// collector has paid for it.
class BallObj : public engine::Component {
public:
    int ballType = 0;
    std::shared_ptr<BallData> saveData = std::make_shared<BallData>();
    bool isGetReward = false;

    BallObj() = default;
    // A copy made from a template starts with a fresh, unregistered record.
    BallObj(const BallObj& o);

    // Every ball is tagged so, and named by its type: "ballType_" and the type.
    static constexpr const char* kTag = "Ball";
    static constexpr const char* kNamePrefix = "ballType_";
    // Whether an object's name is that of a cash ball (a copy's "(Clone)" suffix aside).
    static bool NamesCashBall(const std::string& name);

    static bool IsCoinBall(int type) { return type == 0; }
    void SetBallType(int type);
    // Registers the record 0.3 s after the drop.
    void OnDropBall();
    void AddSaveData();
    void UpdateSaveData();
    void RemoveSaveData();
    void SetSaveData(std::shared_ptr<BallData> data) { saveData = std::move(data); }
    void OnGetBallReward() { isGetReward = true; }
    bool IsGetBallReward() const { return isGetReward; }

    // Where a ball ended, told to a watcher of the game (the headless runner's summary).
    enum class End { Hole, Basket, CatchAll };
    static inline std::function<void(const engine::SceneObject* ball, int ballType, End end, int ratio)>
        sOnEnd;

    // The ball behind a contact: the collider's rigid body's object when it is tagged "Ball".
    static engine::SceneObject* BallOf(engine::Collider* other);
    // Destroys the ball after the delay unless an earlier destruction is already due.
    static void DestroyBall(engine::SceneObject* ball, float delay);

protected:
    void Update() override;

private:
    double mDestroyDue = -1;
    // Where the stored set held this ball when its record was last updated.
    int mSlot = -1;
    // Taken off the board by a collector: a registration still due must not bring it back.
    bool mRemoved = false;
};

} // namespace quokka::board
