/*
 * Chooses the display language, loads its words from a table and hands them out by number. Init
 * creates the instance, settles the language and then fills wordDict; ChangeLanguage repeats the
 * load and refreshes the texts and images. The static lookups work without an instance too, giving
 * an empty word or English. The choice is kept in PlayerPrefs.
 */
#include "ui/LanguageCtrl.h"

#include <algorithm>

#include "core/DataMgr.h"
#include "engine/base/Application.h"
#include "engine/base/ProcessState.h"
#include "engine/store/PlayerPrefs.h"
#include "foundation/Log.h"
#include "ui/LanguageImage.h"
#include "ui/LanguageText.h"

namespace quokka::ui {

using core::DataMgr;
using engine::PlayerPrefs;
using foundation::Log;

namespace {
constexpr const char* kLanguageKey = "player_language";
constexpr const char* kTable = "Quokka_Language";
} // namespace

std::unique_ptr<LanguageCtrl>& LanguageCtrl::Holder() {
    static std::unique_ptr<LanguageCtrl> holder;
    return holder;
}

void LanguageCtrl::Init() {
    Holder() = std::make_unique<LanguageCtrl>();
    sInstance = Holder().get();
    // The language comes first, as it picks the table column. If the load throws, the instance
    // stays in place with no words.
    sInstance->InitLanguage();
    sInstance->UpdateLanguageData();
}

void LanguageCtrl::Reset() {
    sInstance = nullptr;
    Holder().reset();
}

std::string LanguageCtrl::GetWordByKey(int key) {
    if (!sInstance) {
        Log::E(key, "language error (no language loaded)");
        return {};
    }
    return sInstance->GetWord(key);
}

int LanguageCtrl::GetCurLanguage() {
    return sInstance ? sInstance->curLanguage : English;
}

std::string LanguageCtrl::GetWord(int key) const {
    auto it = wordDict.find(key);
    if (it != wordDict.end()) return it->second;
    Log::E(std::to_string(key) + "language error");
    return {};
}

int LanguageCtrl::GetDefultLanguage() const {
    return engine::Application::GetSystemLanguage() == engine::SystemLanguage::Portuguese ? Portuguese
                                                                                          : English;
}

void LanguageCtrl::InitLanguage() {
    int stored = PlayerPrefs::GetInt(kLanguageKey, -1);
    // A stored value that names no language is damaged: the device's language is taken.
    curLanguage = stored < 0 || stored >= kGameLanguageCount ? GetDefultLanguage() : stored;
    // Written back, so a language taken from the device stays chosen even if the device's changes
    // later.
    PlayerPrefs::SetInt(kLanguageKey, curLanguage);
}

void LanguageCtrl::UpdateLanguageData() {
    wordDict.clear();
    // Throws when the table is missing or does not parse (a fault of the build).
    DataMgr::Json table = DataMgr::LoadTableJsonData(kTable);
    // Columns count from 1: Portuguese, number 1, reads language2. The clamp keeps any other
    // number within language1 to language3.
    int column = std::clamp(curLanguage + 1, 1, kGameLanguageCount);
    std::string columnName = "language" + std::to_string(column);
    for (size_t i = 0; i < table.size(); ++i) {
        const auto& row = table[i];
        try {
            // The right side is evaluated first, so a bad cell adds no empty entry; of rows with
            // the same index the last wins.
            wordDict[DataMgr::GetInt(row, "index")] = DataMgr::GetString(row, columnName);
        } catch (const DataMgr::CellError& e) {
            // One bad row costs its word, not the language.
            Log::E("Quokka_Language row", i, ":", e.what());
        }
    }
}

void LanguageCtrl::ChangeLanguage(int newLanguage) {
    curLanguage = newLanguage;
    PlayerPrefs::SetInt(kLanguageKey, curLanguage);
    // UpdateLanguageData clears wordDict before it loads, so a copy is needed to restore from.
    auto previous = wordDict;
    try {
        UpdateLanguageData();
    } catch (const DataMgr::TableError& e) {
        // Start-up loaded this table, so only a damaged installation gets here: keep the old words.
        Log::E("LanguageCtrl", e.what());
        wordDict = std::move(previous);
    }
    LanguageText::ResetAll();
    LanguageImage::ResetAll();
}

namespace {
const engine::ProcessState::Registration kProcessState{engine::ProcessState::Stage::Game,
                                                       &LanguageCtrl::Reset};
} // namespace

} // namespace quokka::ui
