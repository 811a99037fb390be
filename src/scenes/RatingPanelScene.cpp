/*
 * Builds the hidden rating prompt: a row of five star buttons, an OK button and a Close button,
 * all wired to the RatingPanel on the root. Each star button carries its grade in a
 * StarClickHandler and holds a lit picture that the StarChanging on the row keeps in its Stars
 * array.
 */
#include "scenes/RatingPanelScene.h"

#include "engine/scene/EventSystem.h"
#include "scenes/WidgetKit.h"
#include "ui/AudioMgr.h"
#include "ui/RatingPanel.h"
#include "ui/StarChanging.h"
#include "ui/StarClickHandler.h"

namespace quokka::scenes {

using namespace engine;
using namespace kit;

SceneObject* BuildRatingPanel(SceneObject* canvas) {
    SceneObject* root = Box(names::kRatingPanel, canvas, {1080, 1920});
    root->SetActive(false);
    auto* panel = root->AddComponent<ui::RatingPanel>();
    Label("TitleText", root, "Do you enjoy Quokka Spinner? Rate us!", {0, 300});

    // The stars come first, so their keys are 1 to 5.
    SceneObject* row = Node("Stars", root);
    auto* stars = row->AddComponent<ui::StarChanging>();
    panel->StarChanging_ = stars;
    for (int grade = 1; grade <= 5; ++grade) {
        // The slot takes the touch; the lit star inside it is what the row shows or hides.
        Button* slot = CaptionButton(names::StarButton(grade), row, std::to_string(grade),
                                     {-300.0f + 150.0f * (grade - 1), 0});
        slot->gameObject()->AddComponent<ui::StarClickHandler>()->Grade = grade;
        SceneObject* slotObj = slot->gameObject();
        // A click is passed on as a pointer-enter event on the same object, so a tap reaches the
        // star by the same path as a pointer moving onto it.
        slot->onClick.AddListener([slotObj] { EventSystem::PointerEnter(slotObj); });
        SceneObject* lit = Picture("Star" + std::to_string(grade) + "On", slotObj, "star_on")->gameObject();
        lit->SetActive(false);
        // Grades run from 1 to 5 and the array from 0, so grade 5 is Stars[4].
        stars->Stars[grade - 1] = lit;
    }
    panel->OKBtn = CaptionButton(names::kOkButton, root, "OK", {0, -200});
    panel->OKBtn->interactable = false;
    panel->CloseBtn = CaptionButton(names::kCloseButton, root, "Close", {440, 300});
    panel->OKBtn->onClick.AddListener([panel] { panel->OnOKClick(); });
    panel->CloseBtn->onClick.AddListener([panel] { panel->OnCloseClick(); });
    panel->CloseBtn->onClick.AddListener(&ui::AudioMgr::CloseButtonClick);

    // The row shares the panel's OK button, which starts out not interactable, so this must come
    // after OKBtn is made.
    stars->OKBtn = panel->OKBtn;
    return root;
}

} // namespace quokka::scenes
