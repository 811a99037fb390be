/*
 * Runs the lucky-spin screen: it starts a spin, pays out its result and redraws the buttons,
 * prizes and player name. A click checks the spin counter and goes to OnStartSpin, directly or
 * through a video, which uses up one spin and sets the wheel going under a mask. ShowSpinResult
 * takes the wheel position, adds the pieces won and opens the reward view. The rules and amounts
 * belong to ProductRewardCtrl, so after a change the matching Update method has to be called to
 * show it.
 */
#include "productreward/ProductRewardPanel.h"

#include <fmt/format.h>

#include "ads/AdCtrl.h"
#include "core/GameMain.h"
#include "core/PropCtrl.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Media.h"
#include "foundation/Log.h"
#include "productreward/FloatMsg.h"
#include "productreward/ProductRewardCtrl.h"
#include "productreward/SpinDraw.h"
#include "ui/AudioMgr.h"
#include "ui/LanguageCtrl.h"
#include "wallet/NetErrorPanel.h"

namespace quokka::productreward {

using engine::SceneObject;
using foundation::Log;
using ui::AudioMgr;

namespace {
ProductRewardCtrl* Ctrl() {
    return ProductRewardCtrl::Instance();
}

void Show(SceneObject* o, bool shown) {
    if (o) o->SetActive(shown);
}
void Show(engine::Component* c, bool shown) {
    if (c) c->gameObject()->SetActive(shown);
}

std::string Replace(std::string text, const std::string& what, const std::string& with) {
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty, or the loop would not end.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

void Bind(engine::Button* b, std::function<void()> handler, void (*sound)()) {
    if (!b) return;
    b->onClick.AddListener(std::move(handler));
    b->onClick.AddListener(sound);
}

void PlayState(engine::Animator* ani, const std::string& state) {
    if (!ani) return;
    ani->Rebind();
    ani->Play(state);
}
} // namespace

std::string ProductRewardPanel::GetLeftTimeStr(int restSecond) {
    restSecond = std::max(0, restSecond);
    // Hours appear only from 3600 seconds on: 125 gives 02:05 and 3725 gives 01:02:05. Negative
    // times were raised to 0 above.
    if (restSecond < 3600) return fmt::format("{:02}:{:02}", restSecond / 60, restSecond % 60);
    return fmt::format("{:02}:{:02}:{:02}", restSecond / 3600, restSecond % 3600 / 60, restSecond % 60);
}

std::string ProductRewardPanel::TenthsStr(int tenths) {
    // Amounts are stored in tenths of a piece, so 25 is shown as 2.5.
    return fmt::format("{}", static_cast<float>(tenths) / 10.0f);
}

void ProductRewardPanel::Awake() {
    if (!Ctrl()) ProductRewardCtrl::Init();
}

void ProductRewardPanel::Start() {
    Bind(
        closeBtn, [this] { OnClosePanel(); }, &AudioMgr::CloseButtonClick);
    Bind(
        closeShowRewardPanel, [this] { OnCloseShowReward(); }, &AudioMgr::CloseButtonClick);
    Bind(
        spinBtn, [this] { OnClickSpin(); }, &AudioMgr::NormalButtonClick);
    Bind(
        openNameBtn,
        [this] {
            Show(namePanel, true);
            if (nameInputField && Ctrl()) nameInputField->text = Ctrl()->GetUserName();
        },
        &AudioMgr::NormalButtonClick);
    Bind(
        confirmNameBtn,
        [this] {
            if (Ctrl() && nameInputField) Ctrl()->SetUserName(nameInputField->text);
            Show(namePanel, false);
            // The name is read back through GetUserName, so confirming an empty field shows a
            // newly generated name.
            UpdateUserName();
        },
        &AudioMgr::NormalButtonClick);
    Bind(
        closeNameBtn, [this] { Show(namePanel, false); }, &AudioMgr::CloseButtonClick);
    Bind(
        refreshNextDay,
        [] {
            if (Ctrl()) Ctrl()->RefreshDay();
            // Loading the scene again lets a new panel read the refreshed counter in its Start.
            engine::SceneManager::LoadScene(kSceneName);
        },
        &AudioMgr::NormalButtonClick);
    Bind(
        addBtn,
        [this] {
            // Adds a tenth of a piece, not a whole one, to the product chosen by productBtn.
            if (Ctrl()) Ctrl()->AddsProductAmount(testID, 1);
            UpdateMyGift();
        },
        &AudioMgr::NormalButtonClick);
    Bind(
        productBtn, [this] { UpdateProductBtn(); }, &AudioMgr::NormalButtonClick);

    Show(maskPanel, false);
    UpdateSpin();
    UpdateMyGift();
    UpdateUserName();
    UpdateProductBtn();
}

void ProductRewardPanel::UpdateProductBtn() {
    // Steps through the products and wraps from 8 to 2, leaving out product 1, the luck slot.
    // Start calls this too, so testID has already moved on once before the first click.
    testID = testID >= 8 ? 2 : testID + 1;
    if (!productBtn) return;
    if (auto* label = productBtn->GetComponentInChildren<engine::Text>(true)) {
        const CProduct* p = Ctrl() ? Ctrl()->GetProduct(testID) : nullptr;
        label->text = p ? p->GetName() : std::string();
    }
}

void ProductRewardPanel::UpdateUserName() {
    if (userNameText && Ctrl()) userNameText->text = Ctrl()->GetUserName();
}

void ProductRewardPanel::UpdateSpin() {
    // Sets the look of an available spin with both labels hidden, and the branches below change
    // only what differs. This keeps an earlier state from showing through.
    Show(spinBtn, true);
    Show(greyBtn, false);
    Show(freeSpinPart, false);
    Show(adSpinPart, false);
    ProductRewardCtrl* ctrl = Ctrl();
    if (ctrl && ctrl->IsFreeSpin()) {
        Show(freeSpinPart, true);
    } else if (ctrl && ctrl->IsWatchADSpin()) {
        Show(adSpinPart, true);
    } else {
        Show(spinBtn, false);
        Show(greyBtn, true);
        // UpdateSpin can run again while a countdown is active, so the old one is stopped first
        // and only one task writes nextSpinText.
        StopTask(nextSpinCor);
        nextSpinCor = StartTask(NextSpinTimer());
    }
}

engine::Task ProductRewardPanel::NextSpinTimer() {
    for (;;) {
        // The time left is asked for on every pass instead of being counted down, so inexact waits
        // do not add up.
        int left = core::PropCtrl::GetRewardLeftTime();
        if (nextSpinText)
            nextSpinText->text = Replace(ui::LanguageCtrl::GetWordByKey(101), "$time", GetLeftTimeStr(left));
        if (left <= 0) break;
        co_await engine::WaitSeconds(0.2);
    }
    // The new day does not re-enable the button by itself; the next visit does.
    nextSpinCor = {};
    co_await engine::WaitSeconds(1);
}

void ProductRewardPanel::OnClickSpin() {
    if (spinDrawObj && spinDrawObj->isSpining) return;
    ProductRewardCtrl* ctrl = Ctrl();
    if (!ctrl) return;
    if (ctrl->IsFreeSpin()) {
        core::GameMain::Upload103("spin", "1", "", "");
        OnStartSpin();
    } else if (ctrl->IsWatchADSpin()) {
        // The callback may run after the panel is gone, so it holds a Ref and tests it before use.
        // The spin is used up inside the callback, so a video that does not lead to it costs
        // nothing.
        engine::Ref<ProductRewardPanel> self(this);
        auto done = [self] {
            if (!self) return;
            core::GameMain::Upload103("spin", "2", "", "");
            self->OnStartSpin();
        };
        if (ads::AdCtrl* ad = ads::AdCtrl::instance.get()) {
            ad->ShowContinueAds(done);
        } else {
            Log::E("ProductRewardPanel: no ad policy for a video spin");
            wallet::NetErrorPanel::ShowPanel();
        }
    }
}

void ProductRewardPanel::OnStartSpin() {
    // The spin is taken before the wheel turns, so leaving before the result does not give it
    // back, and UpdateSpin in ShowSpinResult already sees the lower count.
    if (ProductRewardCtrl* ctrl = Ctrl()) ctrl->OnUseSpinCount();
    if (spinDrawObj) spinDrawObj->StartSpin();
    Show(maskPanel, true);
}

void ProductRewardPanel::ShowSpinResult(int targetIndex) {
    // The mask is lifted and the button redrawn before the index is checked, so a bad wheel
    // position cannot leave the screen blocked.
    Show(maskPanel, false);
    UpdateSpin();
    ProductRewardCtrl* ctrl = Ctrl();
    if (!ctrl) return;
    if (targetIndex < 0 || targetIndex >= static_cast<int>(ctrl->spinWeightList.size())) {
        Log::E("ProductRewardPanel: no wheel position", targetIndex);
        return;
    }
    int productID = ctrl->spinWeightList[targetIndex].productID;
    Log::printc("targetIndex", targetIndex, productID);
    // The amount depends on the area the product is in now, so it is worked out before the win is
    // added. A stored 25 with a win of 10 becomes 35, or 3.5 pieces.
    int amount = ctrl->GetProductRewardAmount(productID);
    ctrl->AddsProductAmount(productID, amount);
    ShowReward(productID, amount);
    UpdateMyGift();
}

std::string ProductRewardPanel::ProductSprite(int productID) const {
    // A panel with a parentPanel takes the sprites from that panel's list instead of its own.
    const ProductRewardPanel* src = parentPanel ? parentPanel.get() : this;
    if (productID < 1 || productID > static_cast<int>(src->productSprList.size())) return {};
    return src->productSprList[productID - 1];
}

void ProductRewardPanel::ShowReward(int productID, int amount) {
    // Blocks OnCloseShowReward until RewardAnimation clears it, about 2.2 seconds later.
    isShowReward = true;
    Show(rewardPanel, true);
    if (rewardProductImage) rewardProductImage->sprite = ProductSprite(productID);
    const CProduct* product = Ctrl()->GetProduct(productID);
    std::string name = product ? product->GetName() : std::string();
    if (floatMsgObj) floatMsgObj->PopText(FloatMsg::GetUserContent(productID, -1) + "*" + TenthsStr(amount));
    if (productName) productName->text = name + "*" + TenthsStr(amount);
    StartTask(RewardAnimation());
}

engine::Task ProductRewardPanel::RewardAnimation() {
    engine::Animator* ani = rewardPanel ? rewardPanel->GetComponent<engine::Animator>() : nullptr;
    PlayState(ani, "RewardObjAppear");
    co_await engine::WaitSeconds(1.1);
    // The animator is looked up again because the reward panel may have changed or gone during the
    // wait.
    PlayState(rewardPanel ? rewardPanel->GetComponent<engine::Animator>() : nullptr, "RewardObjLoop");
    co_await engine::WaitSeconds(1.1);
    isShowReward = false;
}

void ProductRewardPanel::OnCloseShowReward() {
    if (isShowReward) return;
    Show(rewardPanel, false);
    // When no product can be won any more, closing the reward also leaves the screen.
    if (Ctrl() && !Ctrl()->IsOpenProductReward()) OnClosePanel();
}

void ProductRewardPanel::OnClosePanel() {
    // Leaving is refused during a spin, so its result can still be shown and paid out.
    if (spinDrawObj && spinDrawObj->isSpining) return;
    engine::SceneManager::LoadScene(kMainScene);
}

void ProductRewardPanel::UpdateMyGift() {
    ProductRewardCtrl* ctrl = Ctrl();
    if (!ctrl) return;
    // Row i shows the product giftArraySort[i], and the shorter of the two lists sets how many
    // rows are filled.
    for (size_t i = 0; i < giftObjList.size() && i < giftArraySort.size(); ++i) {
        core::GameObjContainer* row = giftObjList[i];
        if (!row) continue;
        int p = giftArraySort[i];
        int h = ctrl->GetHasProductAmount(p);
        int max = ctrl->GetMaxProductAmount(p);
        // The slots of a row container are fixed: 0 is the picture, 1 the name, 2 the progress bar
        // and 3 the amount.
        auto text = [row](int idx) -> engine::Text* {
            SceneObject* o = row->GetGameObj(idx);
            return o ? o->GetComponent<engine::Text>() : nullptr;
        };
        auto image = [row](int idx) -> engine::Image* {
            SceneObject* o = row->GetGameObj(idx);
            return o ? o->GetComponent<engine::Image>() : nullptr;
        };
        if (auto* t = text(3)) t->text = TenthsStr(h) + "/" + std::to_string(max);
        // With 25 tenths out of 5 pieces the bar is at 0.5. The maximum is 0 for an unknown
        // product, so the bar is then empty and no division takes place.
        if (auto* bar = image(2))
            bar->fillAmount = max > 0 ? (static_cast<float>(h) / 10.0f) / static_cast<float>(max) : 0;
        if (auto* pic = image(0))
            pic->sprite =
                p >= 1 && p <= static_cast<int>(productGiftList.size()) ? productGiftList[p - 1] : "";
        if (auto* t = text(1)) {
            const CProduct* product = ctrl->GetProduct(p);
            t->text = product ? product->GetName() : std::string();
        }
    }
}

} // namespace quokka::productreward
