#include "core/HandOver.h"

#include <set>

#include "foundation/Log.h"

namespace quokka::core {

namespace {

std::set<std::string>& Reported() {
    static std::set<std::string> reported;
    return reported;
}

void Pending(const std::string& what) {
    if (Reported().insert(what).second)
        foundation::Log::W("HandOver", "not handed over (subsystem not built):", what);
}

} // namespace

HandOver::Slots& HandOver::Get() {
    static Slots slots;
    return slots;
}

void HandOver::Reset() {
    Get() = Slots{};
    Reported().clear();
}

void HandOver::AttachAdPolicy(engine::SceneObject* object) {
    if (Get().attachAdPolicy)
        Get().attachAdPolicy(object);
    else
        Pending("ad policy AdCtrl");
}

void HandOver::MainMenuUpdateBtns() {
    if (!Get().mainMenuUpdateBtns)
        Pending("MainMenu.UpdateBtns");
    else
        Get().mainMenuUpdateBtns();
}

void HandOver::MoneyPanelUpdateUserType() {
    if (!Get().moneyPanelUpdateUserType)
        Pending("MoneyPanel.UpdateUserType");
    else
        Get().moneyPanelUpdateUserType();
}

void HandOver::MoneyPanelUpdateGoldInfo() {
    if (!Get().moneyPanelUpdateGoldInfo)
        Pending("MoneyPanel.UpdateGoldInfo");
    else
        Get().moneyPanelUpdateGoldInfo();
}

void HandOver::NetErrorPanelShow() {
    if (!Get().netErrorPanelShow)
        Pending("NetErrorPanel.ShowPanel");
    else
        Get().netErrorPanelShow();
}

void HandOver::CloseButtonClick() {
    if (!Get().closeButtonClick)
        Pending("AudioMgr.CloseButtonClick");
    else
        Get().closeButtonClick();
}

} // namespace quokka::core
