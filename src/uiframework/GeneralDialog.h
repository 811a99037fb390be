#pragma once
#include <string>

#include "engine/scene/UI.h"
#include "uiframework/Dialog.h"

namespace quokka::uiframework {

// A dialog with a content text and up to two buttons, each shown only with a picture.
class GeneralDialog : public Dialog {
public:
    std::string m_Content;
    std::string m_ButtonNegativeBg;
    std::string m_ButtonPositiveBg;

    engine::Ref<engine::Text> content;
    engine::Ref<engine::SceneObject> buttonNegative;
    engine::Ref<engine::SceneObject> buttonPositive;
    engine::Ref<engine::SceneObject> buttons;

    void SetContentText(const std::string& text);

protected:
    void OnCreate() override;
};

} // namespace quokka::uiframework
