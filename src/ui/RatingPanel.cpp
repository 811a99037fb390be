/*
 * Handles both ways out of the rating prompt. Confirming reports and stores the grade, and five
 * stars also open the store page; closing stores nothing and hands control back to MainMenu.
 */
#include "ui/RatingPanel.h"

#include "core/GlobalConfig.h"
#include "core/PropCtrl.h"
#include "engine/base/Application.h"
#include "engine/store/PlayerPrefs.h"
#include "ui/AudioMgr.h"
#include "ui/MainMenu.h"

namespace quokka::ui {

using engine::PlayerPrefs;

std::string RatingPanel::URL() {
    return core::GlobalConfig::storeDetailsLink() + core::GlobalConfig::packName();
}

bool RatingPanel::IsShouldShowPanel(int) {
    return PlayerPrefs::GetInt(kGradeKey, 0) <= 0 && core::PropCtrl::s_RatingShowCount <= 2;
}

void RatingPanel::OnOKClick() {
    AudioMgr::NormalButtonClick();
    int grade = StarChanging_ ? StarChanging_->Grade : 0;
    if (OnRatingOKBtnClick) OnRatingOKBtnClick(grade);
    PlayerPrefs::SetInt(kGradeKey, grade);
    PlayerPrefs::Save();
    if (grade == 5) engine::Application::OpenURL(URL());
    gameObject()->SetActive(false);
}

void RatingPanel::OnCloseClick() {
    if (OnRatingCloseBtnClick) OnRatingCloseBtnClick();
    // Hidden first, because OnCloseUIPanel returns early while a listed panel is active.
    gameObject()->SetActive(false);
    if (MainMenu::sInstance) MainMenu::sInstance->OnCloseUIPanel();
}

} // namespace quokka::ui
