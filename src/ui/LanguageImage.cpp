/*
 * Shows the sprite that belongs to the current language and swaps it when the language changes.
 * Each image adds itself to a shared list in Start and takes its sprite at once; ResetAll later
 * goes through that list. Images do not remove themselves, so ResetAll first drops the references
 * that have gone empty.
 */
#include "ui/LanguageImage.h"

#include "engine/base/ProcessState.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/UI.h"
#include "foundation/Log.h"
#include "ui/LanguageCtrl.h"

namespace quokka::ui {

using foundation::Log;

std::vector<engine::Ref<LanguageImage>>& LanguageImage::imageObjList() {
    static std::vector<engine::Ref<LanguageImage>> list;
    static const engine::ProcessState::Registration kProcessState{engine::ProcessState::Stage::Game,
                                                                  [] { imageObjList().clear(); }};
    return list;
}

void LanguageImage::Start() {
    imageObjList().emplace_back(this);
    ResetImage();
}

void LanguageImage::ResetAll() {
    auto& list = imageObjList();
    // Backwards, so an erase does not shift entries still to be checked; the next loop can then
    // use each reference without a test.
    for (size_t i = list.size(); i-- > 0;)
        if (!list[i]) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    for (size_t i = list.size(); i-- > 0;)
        list[i]->ResetImage();
}

void LanguageImage::ResetImage() {
    auto* image = GetComponent<engine::Image>();
    int language = LanguageCtrl::GetCurLanguage();
    if (!image || language < 0 || language >= static_cast<int>(sprArray.size())) {
        // The scene must give a picture and a sprite per language; without them there is nothing to show.
        Log::E(gameObject()->name, "LanguageImage has no picture or no sprite for language", language);
        return;
    }
    image->sprite = sprArray[language];
    image->SetNativeSize();
    if (auto* rect = GetComponent<engine::RectTransform>()) {
        // Read after SetNativeSize, then scaled in proportion: at twice kMaxWidth, the height is
        // halved.
        engine::Vec2 size = rect->sizeDelta;
        if (size.x > kMaxWidth) rect->sizeDelta = engine::Vec2{kMaxWidth, size.y * kMaxWidth / size.x};
    }
}

} // namespace quokka::ui
