#pragma once
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Task.h"

namespace quokka::slots {

class NewColumn;

// The small three-column machine of the free-step panel: it rolls to the card of
// a reward already drawn and credited, then lets the panel show the amount.
class NewSlotMachine : public engine::Component {
public:
    static inline NewSlotMachine* instance = nullptr;

    std::vector<engine::Ref<NewColumn>> columns;
    // Sprite names of the six cards, in the order of the free-step table's rows.
    std::vector<std::string> itemSprsEnglish;
    std::vector<std::string> itemSprsPortuguese;
    bool canSpin = true;
    std::vector<engine::Ref<engine::SceneObject>> rewardItemEffect;
    std::vector<int> resultIconList;
    int rewardID = 0;

    void ResetGame();
    // Ignored until the machine has been reset after the last spin.
    void Spin(int rewardID);
    bool IsSpin() const { return !canSpin; }
    static std::vector<int> GetRewardIconList(int rewardID);
    // The card picture in the current language; empty outside the six cards.
    std::string GetSprite(int index) const;
    // Called by the last column when its roll has ended.
    void CheckResult();

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void DoSpin();
    void HideEffects();
    engine::Task IShowResult();
};

} // namespace quokka::slots
