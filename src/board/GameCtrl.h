#pragma once
#include <memory>
#include <vector>

#include "board/BallData.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Task.h"

namespace quokka::board {

class SaveManager;
class ShootArea;
class BallObj;

// Puts balls into the machine: paid and free drops, the coins that slot wins owe,
// and the balls restored from the last run.
class GameCtrl : public engine::Component {
public:
    static inline GameCtrl* sInstance = nullptr;
    // The game scene under the name a reset of the game reloads it by.
    static constexpr const char* kSceneName = "MyScene";

    engine::Ref<SaveManager> saveManager;
    float loopDropDelay = 0.1f;
    engine::Ref<engine::SceneObject> ballRoot;
    engine::Ref<ShootArea> clickShootArea;
    engine::Ref<ShootArea> fullShootArea;
    std::vector<engine::Ref<engine::SceneObject>> ballList;
    engine::TaskHandle PopRewardTimer;

    // A paid drop (one step) and a fever-mode drop.
    void DoDropBall();
    void DoDropBallFree();
    // Pops what slot wins owe, or asks the menu to spin when nothing is owed.
    void PopReward();
    void ClearRewardTimer();
    void RemoveBall(engine::SceneObject* obj);
    bool IsPauseGame() const { return false; }
    void ResetGame();
    void LoadSaveData();
    // Puts a stored ball back on the board with its very record.
    void LoadSaveBox(const std::shared_ptr<BallData>& data);
    void PopCashCoin();
    void PopCoinCoin();

    // Balls still on the board (those made or restored here and not yet collected).
    int BallCount() const;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void DropBall(bool paid);
    BallObj* MakeBall(int type);
    engine::Task IPopReward();
    engine::Task WaitAfterPop();
};

} // namespace quokka::board
