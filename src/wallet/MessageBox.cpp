/*
 * Lets callers without a reference to the box open it through the instance that Awake registers. A
 * second message replaces the text of the first, and closing hides mainObj, so the same box serves
 * the next call.
 */
#include "wallet/MessageBox.h"

#include "foundation/Log.h"
#include "ui/AudioMgr.h"

namespace quokka::wallet {

void MessageBox::Awake() {
    sInstance = this;
}

void MessageBox::Start() {
    if (closeBtn) {
        closeBtn->onClick.AddListener([this] { OnClose(); });
        closeBtn->onClick.AddListener([] { ui::AudioMgr::CloseButtonClick(); });
    }
}

void MessageBox::ShowMessage(const std::string& content) {
    MessageBox* box = sInstance.get();
    if (!box || !box->mainObj) {
        foundation::Log::W("MessageBox: no message box in this scene for", content);
        return;
    }
    if (box->contentText) box->contentText->text = content;
    box->mainObj->SetActive(true);
}

void MessageBox::OnClose() {
    if (mainObj) mainObj->SetActive(false);
}

} // namespace quokka::wallet
