#pragma once
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/UI.h"

namespace quokka::wallet {

// A general box with one line of text and a close button.
class MessageBox : public engine::Component {
public:
    static inline engine::Ref<MessageBox> sInstance;

    engine::Ref<engine::Button> closeBtn;
    engine::Ref<engine::SceneObject> mainObj;
    engine::Ref<engine::Text> contentText;

    // Shows the box with the text; only logged when the scene has none.
    static void ShowMessage(const std::string& content);
    void OnClose();

protected:
    void Awake() override;
    void Start() override;
};

} // namespace quokka::wallet
