/*
 * Declares the component that owns the prize screen's widgets and the calls through which the
 * wheel reports back to it. SpinDraw reads the sprite names from here when it fills its slots, and
 * passes a wheel position to ShowSpinResult once a draw has stopped. For a double prize it then
 * polls rewardPanel, and it shows the second prize only after that object has gone inactive.
 */
#pragma once
#include <string>
#include <vector>

#include "core/GameObjContainer.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Task.h"
#include "engine/scene/UI.h"

namespace quokka::productreward {

class FloatMsg;
class SpinDraw;

// The lucky-spin screen: the wheel, the spin button, the collected gifts, the
// player's display name, the reward display and the ticker.
class ProductRewardPanel : public engine::Component {
public:
    static constexpr const char* kSceneName = "ProductReward";
    static constexpr const char* kMainScene = "main";

    // Sprite names; index = product id - 1.
    std::vector<std::string> productSprList;
    std::vector<std::string> productGiftList;
    engine::Ref<ProductRewardPanel> parentPanel;
    // Its active flag is a signal as well as a display state: SpinDraw::LuckSpin waits for it to
    // turn off between two prizes, so dismissing a reward has to deactivate this very object.
    engine::Ref<engine::SceneObject> rewardPanel;
    engine::Ref<engine::Image> rewardProductImage;
    engine::Ref<engine::Text> productName;
    engine::Ref<engine::Button> closeShowRewardPanel;
    // SpinDraw::LuckSpin also switches this off, just before calling UpdateSpin, when it gives up
    // on a luck draw.
    engine::Ref<engine::SceneObject> maskPanel;
    engine::Ref<FloatMsg> floatMsgObj;
    engine::Ref<engine::Button> spinBtn, greyBtn;
    engine::Ref<engine::SceneObject> freeSpinPart, adSpinPart;
    engine::Ref<engine::Text> nextSpinText;
    engine::Ref<SpinDraw> spinDrawObj;
    std::vector<engine::Ref<core::GameObjContainer>> giftObjList;
    engine::Ref<engine::Text> userNameText;
    engine::Ref<engine::SceneObject> namePanel;
    engine::Ref<engine::Button> openNameBtn, closeNameBtn, confirmNameBtn;
    engine::Ref<engine::InputField> nameInputField;
    engine::Ref<engine::Button> closeBtn;
    engine::Ref<engine::Button> addBtn, productBtn, refreshNextDay;
    int testID = 1;
    std::vector<int> giftArraySort{2, 3, 5, 6, 7, 8};
    bool isShowReward = false;
    engine::TaskHandle nextSpinCor;

    // SpinDraw passes a wheel position from 0 to 7 here, not a product id.
    void ShowSpinResult(int targetIndex);
    void UpdateSpin();
    void UpdateMyGift();
    void OnClickSpin();
    void OnCloseShowReward();
    void OnClosePanel();

    // "{0:D2}:{1:D2}" below an hour, else "{0:D2}:{1:D2}:{2:D2}".
    static std::string GetLeftTimeStr(int restSecond);
    // A tenths amount written as a float: 10 -> "1", 1 -> "0.1".
    static std::string TenthsStr(int tenths);

protected:
    void Awake() override;
    void Start() override;

private:
    void OnStartSpin();
    void ShowReward(int productID, int amount);
    void UpdateUserName();
    void UpdateProductBtn();
    std::string ProductSprite(int productID) const;
    engine::Task NextSpinTimer();
    engine::Task RewardAnimation();
};

} // namespace quokka::productreward
