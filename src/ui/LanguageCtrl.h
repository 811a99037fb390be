#pragma once
#include <map>
#include <memory>
#include <string>

namespace quokka::ui {

enum GameLanguage { English = 0, Portuguese = 1, Japanese = 2 };
inline constexpr int kGameLanguageCount = 3;

// The current display language and its words, loaded from "Quokka_Language".
class LanguageCtrl {
public:
    static inline LanguageCtrl* sInstance = nullptr;

    int curLanguage = English;
    std::map<int, std::string> wordDict;

    // Creates the instance, chooses the language (device language at first launch) and loads its words.
    static void Init();
    // The word in the current language; empty (and an error logged) when the key has none.
    static std::string GetWordByKey(int key);
    static int GetCurLanguage();

    std::string GetWord(int key) const;
    bool HasWord(int key) const { return wordDict.count(key) > 0; }
    // Stores the choice, reloads the words and refreshes every localised text and image.
    void ChangeLanguage(int newLanguage);
    // Portuguese on a Portuguese device, English on every other.
    int GetDefultLanguage() const;

    void InitLanguage();
    void UpdateLanguageData();

    // Drops the instance (tests, restart).
    static void Reset();

private:
    static std::unique_ptr<LanguageCtrl>& Holder();
};

} // namespace quokka::ui
