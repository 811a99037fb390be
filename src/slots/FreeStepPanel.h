#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Task.h"
#include "engine/scene/UI.h"

namespace quokka::slots {

class NewSlotMachine;

// The panel that offers extra balls for a rewarded video: the steps are drawn and
// credited when the video pays, then shown on the small slot machine.
class FreeStepPanel : public engine::Component {
public:
    static constexpr int kRemainWordKey = 305;
    static constexpr float kPollSeconds = 0.3f;

    engine::Ref<NewSlotMachine> spinGame;
    engine::Ref<engine::Text> remainText;
    engine::Ref<engine::Button> adBtn, adBtn2;
    engine::Ref<engine::Button> closeBtn;
    engine::Ref<engine::Button> closeBtn2;
    engine::Ref<engine::SceneObject> getRewardObj;
    engine::Ref<engine::Text> stepText;
    engine::Ref<engine::SceneObject> loadingObj;
    engine::Ref<engine::SceneObject> finishObj;
    bool bClick = false;
    int rewardID = -1;

    // Prepares the panel at each opening.
    void UpdateUI();
    // After the roll: the amount won.
    void ShowResult() { GetReward(); }
    void GetReward();

    void OnClosePanel();
    void OnClosePanel2();
    void OnWatchAd();
    void OnWatchAdSuccess();

protected:
    void Start() override;

private:
    engine::Task IWaitForVideo();
    void SetVideoButtons(bool usable);
    void ShowReady(bool ready);
    engine::TaskHandle mPoll;
};

} // namespace quokka::slots
