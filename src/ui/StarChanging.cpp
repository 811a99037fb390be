/*
 * Turns a "ChangeStar" message into a stored grade, that many lit stars and a usable OK button;
 * disabling the component clears the picture but leaves Grade alone.
 */
#include "ui/StarChanging.h"

#include "foundation/Log.h"

namespace quokka::ui {

void StarChanging::ChangeStar(int grade) {
    if (grade <= 0 || grade > 5) foundation::Log::E("Grade Error:", grade);
    Grade = grade;
    for (int i = 0; i < static_cast<int>(Stars.size()); ++i)
        if (Stars[i]) Stars[i]->SetActive(i + 1 <= grade);
    if (OKBtn) OKBtn->interactable = true;
}

bool StarChanging::OnMessage(const std::string& name, const std::any& value) {
    if (name != "ChangeStar") return false;
    // The value must hold exactly an int. Anything else gives a null pointer here, is logged, and
    // the message still counts as handled.
    if (const int* grade = std::any_cast<int>(&value))
        ChangeStar(*grade);
    else
        foundation::Log::E("StarChanging: ChangeStar needs a grade");
    return true;
}

void StarChanging::OnDisable() {
    // The grade stays: only the picture starts empty at the next showing.
    for (auto& star : Stars)
        if (star) star->SetActive(false);
    if (OKBtn) OKBtn->interactable = false;
}

} // namespace quokka::ui
