#pragma once
#include <functional>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/UI.h"
#include "ui/StarChanging.h"

namespace quokka::ui {

// Asks for one to five stars; five stars lead to the app's store page.
class RatingPanel : public engine::Component {
public:
    static constexpr const char* kGradeKey = "comentgrade";

    engine::Ref<engine::Button> OKBtn;
    engine::Ref<engine::Button> CloseBtn;
    engine::Ref<StarChanging> StarChanging_;
    std::function<void(int)> OnRatingOKBtnClick;
    std::function<void()> OnRatingCloseBtnClick;

    // The app's store page: the store's app-details address and the package identifier.
    static std::string URL();
    // No grade given yet and at most two prompts today. The index is not used.
    static bool IsShouldShowPanel(int idx);

    void OnOKClick();
    void OnCloseClick();
};

} // namespace quokka::ui
