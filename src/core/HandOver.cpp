/*
 * Passes calls meant for the statistics client through replaceable function slots held in one
 * process-wide Slots object. Each forwarder tests its slot first; an empty one is reported through
 * Pending, and a caller expecting an answer gets a default. The two screen calls use no slot and
 * act only when the screen's instance exists.
 */
#include "core/HandOver.h"

#include <set>

#include "foundation/Log.h"
#include "ui/MainMenu.h"
#include "wallet/MoneyPanel.h"

namespace quokka::core {

namespace {

std::set<std::string>& Reported() {
    static std::set<std::string> reported;
    return reported;
}

void Pending(const std::string& what) {
    // insert reports true only for text not yet in the set, which limits the warning to one per
    // slot until Reset clears the set.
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

void HandOver::AddInitFinishedListener(std::function<void()> listener) {
    if (Get().addInitFinishedListener)
        Get().addInitFinishedListener(std::move(listener));
    else
        Pending("statistics client AddInitFinishedListener");
}

bool HandOver::IsInitFinished() {
    if (Get().isInitFinished) return Get().isInitFinished();
    Pending("statistics client initFinished");
    return false;
}

bool HandOver::IsOrganicUser(bool answerWithoutData) {
    if (Get().isOrganicUser) return Get().isOrganicUser(answerWithoutData);
    Pending("statistics client IsOrganicUser");
    return answerWithoutData;
}

void HandOver::Protocol103(const Event103& event) {
    if (Get().protocol103)
        Get().protocol103(event);
    else
        Pending("statistics client Protocol103 (records are dropped)");
}

void HandOver::MainMenuUpdateBtns() {
    if (ui::MainMenu* menu = ui::MainMenu::sInstance) menu->UpdateBtns();
}

void HandOver::MoneyPanelUpdateUserType() {
    if (wallet::MoneyPanel* money = wallet::MoneyPanel::s_Instance.get()) money->UpdateUserType();
}

} // namespace quokka::core
