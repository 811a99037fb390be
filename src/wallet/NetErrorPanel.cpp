/*
 * Opens one shared box through the instance that Awake registers, so callers need no reference to
 * it. Closing hides mainObj and leaves sInstance set, so the box can be opened again.
 */
#include "wallet/NetErrorPanel.h"

#include "foundation/Log.h"
#include "ui/AudioMgr.h"

namespace quokka::wallet {

void NetErrorPanel::Awake() {
    sInstance = this;
}

void NetErrorPanel::Start() {
    if (closeBtn) {
        closeBtn->onClick.AddListener([this] { OnClose(); });
        closeBtn->onClick.AddListener([] { ui::AudioMgr::CloseButtonClick(); });
    }
}

void NetErrorPanel::ShowPanel() {
    NetErrorPanel* panel = sInstance.get();
    if (!panel || !panel->mainObj) {
        foundation::Log::W("NetErrorPanel: no network error box in this scene");
        return;
    }
    panel->mainObj->SetActive(true);
}

void NetErrorPanel::OnClose() {
    if (mainObj) mainObj->SetActive(false);
}

} // namespace quokka::wallet
