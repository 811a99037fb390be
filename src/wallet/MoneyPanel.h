#pragma once
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Task.h"
#include "engine/scene/UI.h"

namespace quokka::wallet {

// The balances in the corner of the main screen, refreshed whenever the wallet
// changes, and the "+amount" labels that fly from a collector to the balance the
// amount went to. Labels are pooled per kind and reused.
class MoneyPanel : public engine::Component {
public:
    static constexpr float kReaisPerDollar = 5;
    // A label starts this many screen pixels above the collector.
    static constexpr float kFlyStartAbove = 50;
    static constexpr float kFlyDelay = 0.5f;
    static constexpr float kFlyStep = 0.08f;
    static constexpr float kFlyArrive = 0.05f;

    static inline engine::Ref<MoneyPanel> s_Instance;
    // Labels in flight, of both kinds.
    static inline int effectObjCount = 0;
    static constexpr int effectObjMaxCount = 20;

    engine::Ref<engine::Text> coinText, cashText;
    engine::Ref<engine::Button> coinBtn, cashBtn;
    // Label templates for cash (1) and coins (2); each carries a GameObjContainer: 0 text, 1 icon.
    engine::Ref<engine::SceneObject> flyCloneEffect, flyCloneEffect2;
    engine::Ref<engine::SceneObject> coinBtnPos, cashBtnPos;
    std::vector<engine::Ref<engine::SceneObject>> cachePool1, cachePool2;

    void UpdateGoldInfo();
    // The cash button only for money users.
    void UpdateUserType();
    void ResetMoneyPanel();
    void HideSelf();
    void ShowSelf();
    void UpdateValue(bool bSuccess);

    static std::string GetMoneyStr(float gold);
    static std::string GetCoinStr(int coin);

    // A "+value" label from a screen point to the balance of the type (1 cash, 2 coins).
    void FlyEffect(int type, engine::Vec3 screenPos, const std::string& value);
    // The label starts at a point in the panel's own space.
    void StartFly(int type, engine::Vec3 localStart, const std::string& value);
    // A free label of the type (made when the pool has room), or nullptr.
    engine::SceneObject* GetEffect(int type);

protected:
    void Start() override;
    void OnDisable() override;

private:
    engine::Task IFly(engine::Ref<engine::SceneObject> label, engine::Vec3 target, float delay);
    void InstallWalletCallback();
    int mFlights = 0;
};

} // namespace quokka::wallet
