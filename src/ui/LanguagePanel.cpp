/*
 * Lets the player pick a language and shows which one is active. Awake connects the buttons and
 * stores one container per grid child, so a position in itemObjList is the language number. Start
 * and each new selection then run UpdateUI, which redraws every item from LanguageCtrl's current
 * language.
 */
#include "ui/LanguagePanel.h"

#include "engine/scene/SceneObject.h"
#include "foundation/Log.h"
#include "ui/AudioMgr.h"
#include "ui/LanguageCtrl.h"
#include "wallet/MoneyPanel.h"

namespace quokka::ui {

using engine::SceneObject;
using foundation::Log;

namespace {

void ShowText(SceneObject* object, const std::string& text) {
    if (!object) return;
    if (auto* widget = object->GetComponent<engine::Text>()) widget->text = text;
}

} // namespace

void LanguagePanel::Awake() {
    if (closeBtn) {
        closeBtn->onClick.AddListener([this] { OnClosePanel(); });
        closeBtn->onClick.AddListener([] { AudioMgr::CloseButtonClick(); });
    }
    itemObjList.clear();
    if (!gridTrans) {
        Log::E("LanguagePanel has no language items");
        return;
    }
    for (int i = 0; i < 2 && i < gridTrans->transform().childCount(); ++i) {
        SceneObject* item = gridTrans->transform().GetChild(i)->gameObject();
        if (auto* button = item->GetComponent<engine::Button>())
            button->onClick.AddListener([this, i] { OnSelectItem(i); });
        // An item without a container still takes a slot, which keeps index and language number
        // equal; UpdateItem skips it.
        itemObjList.emplace_back(item->GetComponent<core::GameObjContainer>());
    }
}

void LanguagePanel::Start() {
    UpdateUI();
}

void LanguagePanel::UpdateUI() {
    for (int n = 0; n < static_cast<int>(itemObjList.size()); ++n)
        UpdateItem(itemObjList[n].get(), n);
}

void LanguagePanel::UpdateItem(core::GameObjContainer* itemObj, int gameLanguage) {
    if (!itemObj) return;
    bool selected = gameLanguage == LanguageCtrl::GetCurLanguage();
    if (SceneObject* mark = itemObj->GetGameObj(0)) mark->SetActive(selected);
    if (auto* background = itemObj->GetComponent<engine::Image>())
        background->sprite = selected ? selectedSprite : unselectedSprite;
    // This reorders the grid's children, so child positions stop matching language numbers. Later
    // code must use itemObjList or the index captured in Awake.
    if (selected) itemObj->transform().SetAsFirstSibling();
    // With the default start key 409, language 1 reads words 411 and 412. An empty second word
    // selects the single-line label.
    std::string word1 = LanguageCtrl::GetWordByKey(startLanguageKey + 2 * gameLanguage);
    std::string word2 = LanguageCtrl::GetWordByKey(startLanguageKey + 2 * gameLanguage + 1);
    if (word2.empty()) {
        ShowText(itemObj->GetGameObj(1), word1);
        ShowText(itemObj->GetGameObj(2), "");
        ShowText(itemObj->GetGameObj(3), "");
    } else {
        ShowText(itemObj->GetGameObj(1), "");
        ShowText(itemObj->GetGameObj(2), word1);
        ShowText(itemObj->GetGameObj(3), word2);
    }
}

void LanguagePanel::OnSelectItem(int index) {
    if (index == LanguageCtrl::GetCurLanguage() || !LanguageCtrl::sInstance) return;
    // The language changes before UpdateUI, because UpdateItem compares each item with
    // GetCurLanguage().
    LanguageCtrl::sInstance->ChangeLanguage(index);
    if (auto* money = wallet::MoneyPanel::s_Instance.get()) money->UpdateGoldInfo();
    UpdateUI();
}

void LanguagePanel::OnClosePanel() {
    gameObject()->SetActive(false);
}

} // namespace quokka::ui
