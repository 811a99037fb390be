/*
 * Tests the settings and rating panels by clicking their buttons and then reading stored
 * preferences, opened links, host calls and object visibility. Each fixture builds its panel on
 * the shared canvas and runs a frame before the test body starts. The settings tests open theirs
 * through a main menu with an audio object beside it, while the rating tests show theirs directly
 * and add a menu only where closing must trigger the menu's rules. Preferences carry state between
 * panels within one test, so the order of writes, builds and frames matters.
 */
#include <gtest/gtest.h>

#include "PanelFixture.h"
#include "core/GlobalConfig.h"
#include "engine/scene/EventSystem.h"
#include "engine/scene/Media.h"
#include "platform/HostBridge.h"
#include "scenes/RatingPanelScene.h"
#include "scenes/SettingPanelScene.h"
#include "ui/AudioMgr.h"
#include "ui/RatingPanel.h"
#include "ui/SettingPanel.h"

using namespace quokka;
using namespace quokka::engine;
using core::GlobalConfig;
using platform::HostArgs;
using platform::HostBridge;
using platform::HostValue;
using ui::RatingPanel;

namespace {
Button* FindButton(SceneObject* root, const std::string& path) {
    Transform* t = root->transform().Find(path);
    return t ? t->gameObject()->GetComponent<Button>() : nullptr;
}

class Settings : public test::PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        SceneObject* audio = SceneObject::Create("Audio");
        // The audio object is inactive until its music source is assigned, so the manager becomes
        // active with a source to mute.
        audio->SetActive(false);
        auto* mgr = audio->AddComponent<ui::AudioMgr>();
        music = SceneObject::Create("BGM", audio)->AddComponent<AudioSource>();
        mgr->bgmSources = music;
        audio->SetActive(true);
        root = scenes::BuildSettingPanel(canvas);
        menu = AddMenu(nullptr, root);
        menu->OnOpenSetting();
        Engine::Frame(0.02f);
    }
    Button* Btn(const std::string& name) { return FindButton(root, name); }
    // Returns the first text under the button whose Shown() is not empty, which lets one call read
    // either the on or the off caption. The result is empty if none shows.
    std::string Caption(const std::string& name) {
        for (Text* t : Btn(name)->GetComponentsInChildren<Text>())
            if (!t->Shown().empty()) return t->Shown();
        return {};
    }

    SceneObject* root = nullptr;
    ui::MainMenu* menu = nullptr;
    AudioSource* music = nullptr;
};

class Rating : public test::PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        root = scenes::BuildRatingPanel(canvas);
        panel = root->GetComponent<RatingPanel>();
        root->SetActive(true);
        Engine::Frame(0.02f);
    }
    void Touch(int star) {
        EventSystem::PointerEnter(
            FindButton(root, "Stars/Star" + std::to_string(star) + "Btn")->gameObject());
    }
    // Index 0 stands for star 1, so a grade of 4 reads as four true values and one false.
    std::vector<bool> Lit() {
        std::vector<bool> lit;
        for (auto& s : panel->StarChanging_->Stars)
            lit.push_back(s->activeSelf());
        return lit;
    }

    SceneObject* root = nullptr;
    RatingPanel* panel = nullptr;
};
} // namespace

TEST_F(Settings, SoundSwitchStoresItsStateAndMutesAtOnce) {
    EXPECT_EQ(Caption("SoundBtn"), "Sound: on");
    ASSERT_TRUE(Btn("SoundBtn")->Click());
    // The fallback of -1 tells a missing key from a stored 0, so this passes only if the click
    // wrote the value.
    EXPECT_EQ(PlayerPrefs::GetInt("Sound_State", -1), 0);
    EXPECT_TRUE(music->mute);
    EXPECT_EQ(Caption("SoundBtn"), "Sound: off");
    EXPECT_FALSE(ui::SettingPanel::IsSoundOpen());
    Btn("SoundBtn")->Click();
    EXPECT_EQ(PlayerPrefs::GetInt("Sound_State", -1), 1);
    EXPECT_FALSE(music->mute);

    Btn("VibrateBtn")->Click();
    EXPECT_EQ(PlayerPrefs::GetInt("Vibrate_State", -1), 0);
    EXPECT_FALSE(ui::SettingPanel::IsVibrateOpen());
    EXPECT_TRUE(ui::SettingPanel::IsMusicOpen());
}

TEST_F(Settings, SwitchesStartFromTheStoredStates) {
    // The state must be stored before the second panel is built and shown. The panel from SetUp
    // has been shown already, so it could not tell whether a new one reads the stored value.
    PlayerPrefs::SetInt("Sound_State", 0);
    SceneObject* second = scenes::BuildSettingPanel(canvas);
    second->SetActive(true);
    Engine::Frame(0.02f);
    EXPECT_EQ(FindButton(second, "SoundBtn")->transform().Find("SoundBtnOff")->gameObject()->activeSelf(),
              true);
    EXPECT_EQ(FindButton(second, "VibrateBtn")->transform().Find("VibrateBtnOn")->gameObject()->activeSelf(),
              true);
}

TEST_F(Settings, ContactMailReachesTheHostWithTheJoinedTexts) {
    std::vector<HostArgs> calls;
    HostBridge::RegisterStaticMethod("com.kw7.util.Util", "sendEmailWithCustomCommonInfo",
                                     [&](platform::HostObject*, const HostArgs& a) {
                                         calls.push_back(a);
                                         return HostValue{};
                                     });
    Btn("ContactBtn")->Click();
    ASSERT_EQ(calls.size(), 1u);
    HostArgs expected{GlobalConfig::contactEmail(), std::string("Quokka Spinner"), std::string(),
                      std::string("My problem / suggestion is: "),
                      std::string("Please don't delete the important info below!--")};
    EXPECT_EQ(calls[0], expected);

    // Without a host that writes mails the tap is logged and nothing breaks.
    HostBridge::Clear();
    EXPECT_NO_THROW(Btn("ContactBtn")->Click());
    EXPECT_EQ(Engine::ExceptionCount(), 0);
}

TEST_F(Settings, LinksLanguageAndClose) {
    Btn("PrivacyBtn")->Click();
    // Calling back() on an empty list is undefined, so the test stops here if the click opened
    // nothing.
    ASSERT_FALSE(Application::OpenedURLs().empty());
    EXPECT_EQ(Application::OpenedURLs().back(), GlobalConfig::policyLink());
    Btn("TermsBtn")->Click();
    EXPECT_EQ(Application::OpenedURLs().back(), GlobalConfig::termsUseLink());

    Btn("LanguageBtn")->Click();
    EXPECT_FALSE(root->activeSelf());
    EXPECT_TRUE(menu->langPanel->activeSelf());

    // The language button hid the settings panel, so it must be opened again before the close
    // button can be seen to hide it.
    menu->OnOpenSetting();
    Engine::Frame(0.02f);
    Btn("CloseBtn")->Click();
    EXPECT_FALSE(root->activeSelf());
}

TEST_F(Rating, SlidingOverStarsLightsThemAndEnablesOk) {
    EXPECT_FALSE(panel->OKBtn->IsClickable());
    for (int star = 1; star <= 4; ++star)
        Touch(star);
    EXPECT_EQ(Lit(), (std::vector<bool>{true, true, true, true, false}));
    EXPECT_EQ(panel->StarChanging_->Grade, 4);
    EXPECT_TRUE(panel->OKBtn->IsClickable());
    // A tap on a star is a touch too.
    FindButton(root, "Stars/Star2Btn")->Click();
    EXPECT_EQ(Lit(), (std::vector<bool>{true, true, false, false, false}));

    // Hiding the panel clears the picture but keeps the grade.
    root->SetActive(false);
    EXPECT_EQ(Lit(), (std::vector<bool>(5, false)));
    EXPECT_FALSE(panel->OKBtn->interactable);
    EXPECT_EQ(panel->StarChanging_->Grade, 2);
}

TEST_F(Rating, OkStoresTheGradeAndOnlyFiveStarsOpenTheStorePage) {
    for (int grade : {4, 5}) {
        // The list of opened links grows across both rounds, so each round compares with its size
        // before the click. Grade 4 must leave it as it was and grade 5 must add one.
        size_t urls = Application::OpenedURLs().size();
        root->SetActive(true);
        Engine::Frame(0.02f);
        Touch(grade);
        ASSERT_TRUE(panel->OKBtn->Click());
        EXPECT_EQ(PlayerPrefs::GetInt("comentgrade", 0), grade);
        EXPECT_FALSE(root->activeSelf());
        if (grade == 5) {
            ASSERT_EQ(Application::OpenedURLs().size(), urls + 1);
            EXPECT_EQ(Application::OpenedURLs().back(),
                      GlobalConfig::storeDetailsLink() + GlobalConfig::packName());
        } else {
            EXPECT_EQ(Application::OpenedURLs().size(), urls);
        }
    }
    EXPECT_FALSE(RatingPanel::IsShouldShowPanel(0));
    ReopenPrefs();
    EXPECT_EQ(PlayerPrefs::GetInt("comentgrade", 0), 5) << "the grade is saved at once";
}

TEST_F(Rating, PromptMayOpenAgainOnlyWithoutGradeAndAtMostTwoPromptsToday) {
    struct Case {
        // Without a grade, a count of 2 still allows the prompt and 3 does not. A grade of 1
        // blocks it even at count 0, while -1 is treated like no grade.
        int grade, shownToday;
        bool may;
    } cases[] = {{0, 0, true}, {0, 2, true}, {0, 3, false}, {1, 0, false}, {5, 1, false}, {-1, 1, true}};
    for (const Case& c : cases) {
        PlayerPrefs::SetInt("comentgrade", c.grade);
        core::PropCtrl::s_RatingShowCount = c.shownToday;
        EXPECT_EQ(RatingPanel::IsShouldShowPanel(7), c.may) << c.grade << " " << c.shownToday;
    }
}

TEST_F(Rating, CloseRunsTheMenusPanelClosedRulesAndOkDoesNot) {
    // The menu's rules open the first rating prompt when the balance is above 20.
    wallet::LocalWindfall::Init();
    wallet::LocalWindfall::Instance->AddCash(25.0f);
    // The panel under test is also the menu's rating panel, so the rules that run on closing show
    // the same object again.
    ui::MainMenu* menu = AddMenu(nullptr, nullptr, root);
    root->SetActive(true);
    Engine::Frame(0.02f);
    FindButton(root, "CloseBtn")->Click();
    EXPECT_TRUE(root->activeSelf()) << "closing ran the rules, which opened the first prompt";
    EXPECT_EQ(PlayerPrefs::GetInt(ui::MainMenu::kFirstRatingKey, 0), 1);
    // Clearing the key makes the first prompt possible again. Otherwise the panel could stay
    // hidden after OK even if the rules had run, and the last check would prove nothing.
    PlayerPrefs::SetInt(ui::MainMenu::kFirstRatingKey, 0);
    Touch(3);
    panel->OKBtn->Click();
    EXPECT_FALSE(root->activeSelf()) << "OK does not run them";
    (void)menu;
}
