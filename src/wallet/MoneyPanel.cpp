#include "wallet/MoneyPanel.h"

#include <cmath>
#include <fmt/format.h>

#include "core/GameMain.h"
#include "core/GameObjContainer.h"
#include "engine/scene/Engine.h"
#include "foundation/Log.h"
#include "ui/LanguageCtrl.h"
#include "wallet/LocalWindfall.h"
#include "wallet/NumberFormat.h"
#include "wallet/WindfallHelper.h"

namespace quokka::wallet {

using namespace engine;
using foundation::Log;

namespace {
void SetShown(const Ref<SceneObject>& o, bool shown) {
    if (o) o->SetActive(shown);
}
} // namespace

void MoneyPanel::Start() {
    s_Instance = this;
    effectObjCount = 0;
    SetShown(flyCloneEffect, false);
    SetShown(flyCloneEffect2, false);
    ResetMoneyPanel();
}

// effectObjCount is static while mFlights counts this panel's own flights, so just its share is
// taken off: with 7 in the air and 5 of them here, 2 remain.
void MoneyPanel::OnDisable() {
    // Flights are frame tasks and stop with the panel: free their labels and their count.
    effectObjCount = std::max(0, effectObjCount - mFlights);
    mFlights = 0;
    for (auto* pool : {&cachePool1, &cachePool2})
        for (auto& label : *pool)
            SetShown(label, false);
}

void MoneyPanel::InstallWalletCallback() {
    if (!LocalWindfall::Instance) {
        Log::W("MoneyPanel: no wallet to follow");
        return;
    }
    // The wallet keeps this callback and may outlive the panel, so it holds a Ref and tests it in
    // place of a bare this.
    LocalWindfall::Instance->SetUpdateUserStaticAction([self = Ref<MoneyPanel>(this)](bool ok) {
        if (self) self->UpdateValue(ok);
    });
}

void MoneyPanel::ResetMoneyPanel() {
    InstallWalletCallback();
    UpdateGoldInfo();
    UpdateUserType();
}

void MoneyPanel::UpdateValue(bool bSuccess) {
    if (bSuccess)
        UpdateGoldInfo();
    else
        Log::printc("windfall not open");
}

void MoneyPanel::UpdateGoldInfo() {
    Log::printc("UpdateGoldInfo");
    LocalWindfall* wallet = LocalWindfall::Instance;
    float gold = WindfallHelper::GetLocalMoney(wallet ? wallet->GetCash() : 0.0f);
    int coin = wallet ? wallet->GetCoin() : 0;
    if (cashText) {
        if (ui::LanguageCtrl::GetCurLanguage() == ui::Portuguese)
            cashText->text = "R$" + GetMoneyStr(gold * kReaisPerDollar);
        else
            cashText->text = WindfallHelper::GetMoneyFlag() + GetMoneyStr(gold);
    }
    if (coinText) coinText->text = GetCoinStr(coin);
}

void MoneyPanel::UpdateUserType() {
    if (cashBtn) cashBtn->gameObject()->SetActive(core::GameMain::IsMoneyUser);
}

void MoneyPanel::HideSelf() {
    if (coinBtn) coinBtn->gameObject()->SetActive(false);
    if (cashBtn) cashBtn->gameObject()->SetActive(false);
}

void MoneyPanel::ShowSelf() {
    UpdateUserType();
}

// Cash above 10000 is cut to thousands, and whole amounts lose their decimals: 12345 gives
// "12.35k", 10000 gives "10000", 12.5 gives "12.50".
std::string MoneyPanel::GetMoneyStr(float gold) {
    if (gold > 10000) return NumberFormat::Fixed2(gold / 1000.0) + "k";
    if (gold != std::floor(gold)) return NumberFormat::Fixed2(gold);
    return fmt::format("{:.0f}", gold);
}

// The divisors are doubles because an integer division would lose the decimals: 12345 gives
// "12.35K" and 1500000 gives "1.50M".
std::string MoneyPanel::GetCoinStr(int coin) {
    if (coin <= 9999) return std::to_string(coin);
    if (coin <= 999999) return NumberFormat::Fixed2(coin / 1000.0) + "K";
    return NumberFormat::Fixed2(coin / 1000000.0) + "M";
}

void MoneyPanel::FlyEffect(int type, Vec3 screenPos, const std::string& value) {
    auto* rect = GetComponent<RectTransform>();
    Vec2 local{0, 0};
    if (rect)
        local = RectTransformUtility::ScreenPointToLocalPointInRectangle(
            *rect, {screenPos.x, screenPos.y + kFlyStartAbove});
    Log::printc("screnPos", screenPos.x, screenPos.y, local.x, local.y);
    StartFly(type, {local.x, local.y, 0}, value);
}

void MoneyPanel::StartFly(int type, Vec3 localStart, const std::string& value) {
    // With 20 labels in flight a further one is dropped, not queued; the balance texts do not
    // depend on it.
    if (!flyCloneEffect || effectObjCount >= effectObjMaxCount) return;
    SceneObject* label = GetEffect(type);
    if (!label) return;
    label->transform().SetPosition(transform().TransformPoint(localStart));
    if (auto* parts = label->GetComponent<core::GameObjContainer>()) {
        if (SceneObject* textObj = parts->GetGameObj(0))
            if (auto* text = textObj->GetComponent<Text>()) text->text = "+" + value;
        if (SceneObject* icon = parts->GetGameObj(1)) icon->transform().SetLocalPosition({0, 0, -30});
    }
    label->transform().SetParent(flyCloneEffect->transform().parent(), true);
    label->transform().SetLocalScale(Vec3::One());
    label->transform().SetLocalRotation(Quat::Identity());
    label->SetActive(true);
    // Without a goal object the label keeps its own x and y as the target.
    SceneObject* goal = (type == 2 ? coinBtnPos : cashBtnPos).get();
    Vec3 at = goal ? goal->transform().position() : label->transform().position();
    StartTask(IFly(label, {at.x, at.y, localStart.z}, kFlyDelay));
}

SceneObject* MoneyPanel::GetEffect(int type) {
    auto& pool = type == 2 ? cachePool2 : cachePool1;
    // Destroyed labels leave the pool first, so they are neither handed out nor counted against
    // its size.
    std::erase_if(pool, [](const Ref<SceneObject>& label) { return !label || label->IsDestroyed(); });
    for (auto& label : pool)
        if (!label->activeSelf()) return label.get();
    if (pool.size() > static_cast<size_t>(effectObjMaxCount)) return nullptr;
    SceneObject* original = (type == 2 ? flyCloneEffect2 : flyCloneEffect).get();
    if (!original) return nullptr;
    SceneObject* copy = Engine::Instantiate(original, gameObject());
    copy->SetActive(false);
    pool.emplace_back(copy);
    return copy;
}

// Each frame covers 8% of the distance left, so the label starts fast and slows down: from 10
// units away it needs 64 frames to come within kFlyArrive, then snaps to the target. The label can
// vanish during a wait, so it is tested again after each one, and the counts go down even then.
Task MoneyPanel::IFly(Ref<SceneObject> label, Vec3 target, float delay) {
    ++effectObjCount;
    ++mFlights;
    co_await WaitSeconds(delay);
    while (label && Vec3::Distance(label->transform().position(), target) > kFlyArrive) {
        label->transform().SetPosition(Vec3::Lerp(label->transform().position(), target, kFlyStep));
        co_await NextFrame();
    }
    if (label) {
        label->transform().SetPosition(target);
        label->SetActive(false);
    }
    --effectObjCount;
    --mFlights;
}

} // namespace quokka::wallet
