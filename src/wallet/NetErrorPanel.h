#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/UI.h"

namespace quokka::wallet {

// The box that says the network (or a video) is missing.
class NetErrorPanel : public engine::Component {
public:
    static inline engine::Ref<NetErrorPanel> sInstance;

    engine::Ref<engine::SceneObject> mainObj;
    engine::Ref<engine::Button> closeBtn;

    // Shows the box; only logged when the scene has none.
    static void ShowPanel();
    void OnClose();

protected:
    void Awake() override;
    void Start() override;
};

} // namespace quokka::wallet
