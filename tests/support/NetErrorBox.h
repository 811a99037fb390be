#pragma once
// The scene's network-error box, to see whether a refused payment or a missing
// video opened it.
#include "engine/scene/SceneObject.h"
#include "wallet/NetErrorPanel.h"

namespace quokka::test {

class NetErrorBox {
public:
    NetErrorBox() {
        engine::SceneObject* root = engine::SceneObject::Create("NetErrorPanel");
        root->SetActive(false);
        mPanel = root->AddComponent<wallet::NetErrorPanel>();
        mPanel->mainObj = engine::SceneObject::Create("Box", root);
        mPanel->mainObj->SetActive(false);
        root->SetActive(true);
    }
    // Whether the box is open; it is closed again for the next look.
    bool Opened() {
        bool open = mPanel->mainObj->activeSelf();
        mPanel->OnClose();
        return open;
    }

private:
    wallet::NetErrorPanel* mPanel = nullptr;
};

} // namespace quokka::test
