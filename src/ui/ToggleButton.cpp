/*
 * Flips isSelected on each click, shows the matching object and then runs the callback, which
 * therefore already reads the new state.
 */
#include "ui/ToggleButton.h"

namespace quokka::ui {

void ToggleButton::Start() {
    if (clickBtn) clickBtn->onClick.AddListener([this] { OnClickToggle(); });
}

void ToggleButton::SetSelected(bool bSelected) {
    isSelected = bSelected;
    Redraw();
}

void ToggleButton::OnClickToggle() {
    isSelected = !isSelected;
    Redraw();
    if (ClickCallBack) ClickCallBack();
}

void ToggleButton::Redraw() {
    if (selObj) selObj->SetActive(isSelected);
    if (unSelObj) unSelObj->SetActive(!isSelected);
}

} // namespace quokka::ui
