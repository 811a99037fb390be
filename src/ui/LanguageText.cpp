/*
 * Keeps text widgets in step with the chosen language. Start registers a widget in a shared list
 * and fills it in, and ResetAll later runs ResetText on each widget still alive.
 */
#include "ui/LanguageText.h"

#include "engine/base/ProcessState.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/UI.h"
#include "foundation/Log.h"
#include "ui/LanguageCtrl.h"

namespace quokka::ui {

using foundation::Log;

std::vector<engine::Ref<LanguageText>>& LanguageText::textObjList() {
    static std::vector<engine::Ref<LanguageText>> list;
    static const engine::ProcessState::Registration kProcessState{engine::ProcessState::Stage::Game,
                                                                  [] { textObjList().clear(); }};
    return list;
}

void LanguageText::Start() {
    // A widget without a positive key is never registered, so ResetAll does not reach it.
    if (key <= 0) {
        Log::E(gameObject()->name + "start ERROR");
        return;
    }
    auto& list = textObjList();
    list.emplace_back(this);
    Log::printc("textObjList.Add", list.size());
    ResetText();
}

void LanguageText::ResetAll() {
    auto& list = textObjList();
    // Going backwards, an erase shifts only entries already checked. The second loop can then
    // dereference without a test.
    for (size_t i = list.size(); i-- > 0;)
        if (!list[i]) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    for (size_t i = list.size(); i-- > 0;)
        list[i]->ResetText();
}

void LanguageText::ResetText() {
    content = LanguageCtrl::GetWordByKey(key);
    if (auto* text = GetComponent<engine::Text>())
        text->text = content;
    else if (auto* mesh = GetComponent<engine::TextMesh>())
        mesh->text = content;
    else
        Log::E(gameObject()->name + "has ERROR");
}

} // namespace quokka::ui
