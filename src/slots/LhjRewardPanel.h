#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/UI.h"

namespace quokka::slots {

// The slot-chance bonus: draws 1 to 3 extra chances that a rewarded video grants.
class LhjRewardPanel : public engine::Component {
public:
    static constexpr float kResultDelay = 1.5f;
    static constexpr float kNoButtonDelay = 2.5f;

    engine::Ref<engine::Button> videoBtn, video2Btn;
    engine::Ref<engine::Button> noBtn;
    engine::Ref<engine::Button> closeBtn;
    engine::Ref<engine::Text> ChanceText;
    engine::Ref<engine::Text> ChanceTipText;
    engine::Ref<engine::SceneObject> ChancePart;
    engine::Ref<engine::SceneObject> Mask;
    bool bWatchAd = false;
    int rewardAmount = 1;

    // Opens the panel and starts the draw.
    void Show();
    void ShowResult();
    void ShowNoBtn();
    void OnVideoShow();
    void OnClosePanel();
    // The word key of the tip line for a drawn number.
    static int TipKey(int amount);

protected:
    void Start() override;
};

} // namespace quokka::slots
