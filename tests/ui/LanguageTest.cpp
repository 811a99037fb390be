/*
 * Exercises localisation from the stored choice to the screen. Init picks the language from the
 * key player_language or, without one, from the device; texts and images take theirs when they
 * start and again on ChangeLanguage. Tests therefore set preferences first, call Init, build
 * objects, run a frame and then read the widgets. The last part clicks through a hand-built
 * language panel and checks that the money balance and another text follow.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/GameObjContainer.h"
#include "engine/scene/Media.h"
#include "engine/scene/UI.h"
#include "support/GameFixture.h"
#include "ui/AudioMgr.h"
#include "ui/LanguageImage.h"
#include "ui/LanguagePanel.h"
#include "ui/LanguageText.h"
#include "wallet/MoneyPanel.h"

using namespace quokka;
using engine::Application;
using engine::PlayerPrefs;
using engine::SceneObject;
using engine::SystemLanguage;
using ui::LanguageCtrl;
using ui::LanguageImage;
using ui::LanguageText;

namespace {

class LanguageTest : public test::GameFixture {
protected:
    // The key is set while the object is inactive, so the component finds it when it starts. Run
    // Frame before reading the label: the tests do not count on a translated text straight after
    // activation.
    static LanguageText* MakeText(const std::string& name, int key,
                                  const std::string& designed = "designed") {
        auto* o = SceneObject::Create(name);
        o->SetActive(false);
        o->AddComponent<engine::Text>()->text = designed;
        auto* t = o->AddComponent<LanguageText>();
        t->key = key;
        o->SetActive(true);
        return t;
    }
    static void Frame() { engine::Engine::Frame(0.02f); }
};

// Every word key the game's screens look up (701-708: the product names).
const std::vector<int> kUsedKeys = {101, 202, 205, 206, 305, 409, 410, 411, 412, 505, 506, 507, 509,
                                    701, 702, 703, 704, 705, 706, 707, 708, 802, 803, 813, 910};

} // namespace

// Of these five devices just the Portuguese one gets its own language; Japanese falls back to
// English although the table has a Japanese column.
TEST_F(LanguageTest, FirstLaunchFollowsTheDeviceThenTheStoredChoice) {
    struct Case {
        SystemLanguage device;
        int expected;
    } cases[] = {{SystemLanguage::Portuguese, ui::Portuguese},
                 {SystemLanguage::English, ui::English},
                 {SystemLanguage::Japanese, ui::English},
                 {SystemLanguage::Spanish, ui::English},
                 {SystemLanguage::Other, ui::English}};
    for (const auto& c : cases) {
        // Without the key Init has to ask the device again; otherwise the choice stored by the
        // previous round would win.
        PlayerPrefs::DeleteKey("player_language");
        Application::SetSystemLanguage(c.device);
        LanguageCtrl::Init();
        EXPECT_EQ(LanguageCtrl::GetCurLanguage(), c.expected);
        EXPECT_EQ(PlayerPrefs::GetInt("player_language", -1), c.expected);
    }
    // Stored now: a later device change has no effect, across a reopened store too.
    ReopenPrefs();
    // The last round stored English, so a Portuguese device must not change it.
    Application::SetSystemLanguage(SystemLanguage::Portuguese);
    LanguageCtrl::Init();
    EXPECT_EQ(LanguageCtrl::GetCurLanguage(), ui::English);
    EXPECT_EQ(LanguageCtrl::GetWordByKey(910), "just won");
}

TEST_F(LanguageTest, StoredJapaneseReadsTheThirdColumn) {
    // A Japanese device starts in English, so this column is reached through the stored value.
    PlayerPrefs::SetInt("player_language", ui::Japanese);
    LanguageCtrl::Init();
    EXPECT_EQ(LanguageCtrl::GetCurLanguage(), ui::Japanese);
    EXPECT_EQ(LanguageCtrl::GetWordByKey(910), "が獲得");
}

TEST_F(LanguageTest, MissingWordIsEmpty) {
    LanguageCtrl::Init();
    EXPECT_EQ(LanguageCtrl::GetWordByKey(99999), "");
    EXPECT_FALSE(LanguageCtrl::sInstance->HasWord(99999));
    // After Reset even key 101, which the table has, gives an empty string instead of failing.
    LanguageCtrl::Reset();
    EXPECT_EQ(LanguageCtrl::GetWordByKey(101), "");
}

TEST_F(LanguageTest, ShippedTableHasEveryUsedWordInEveryLanguage) {
    LanguageCtrl::Init();
    for (int language : {ui::English, ui::Portuguese, ui::Japanese}) {
        LanguageCtrl::sInstance->ChangeLanguage(language);
        for (int key : kUsedKeys) {
            // Having a row and having a text are separate questions: key 410 must exist in each
            // language, yet its word may be empty.
            EXPECT_TRUE(LanguageCtrl::sInstance->HasWord(key)) << key << " in language " << language;
            // 410 is the missing second line of "English".
            if (key != 410) {
                EXPECT_FALSE(LanguageCtrl::GetWordByKey(key).empty()) << key << " in " << language;
            }
        }
        // The placeholder must survive translation letter for letter; a changed spelling fails
        // here.
        EXPECT_NE(LanguageCtrl::GetWordByKey(101).find("$time"), std::string::npos);
        EXPECT_NE(LanguageCtrl::GetWordByKey(803).find("$number"), std::string::npos);
    }
    // Keys are unique: the dictionary holds one entry per row.
    auto table = core::DataMgr::LoadTableJsonData("Quokka_Language");
    // Two rows with the same key would share one entry and leave the dictionary smaller than the
    // table.
    EXPECT_EQ(LanguageCtrl::sInstance->wordDict.size(), table.size());
}

TEST_F(LanguageTest, TextsLocaliseThemselvesAndFollowAChange) {
    LanguageCtrl::Init();
    LanguageText* countdown = MakeText("countdown", 101);
    LanguageText* won = MakeText("won", 910);
    // Key 0 names no word, so the designed string stays, also after the change of language.
    LanguageText* invalid = MakeText("invalid", 0, "as designed");
    Frame();
    EXPECT_EQ(countdown->GetComponent<engine::Text>()->text, "Next in $time");
    EXPECT_EQ(won->content, "just won");
    EXPECT_EQ(invalid->GetComponent<engine::Text>()->text, "as designed");
    size_t registered = LanguageText::textObjList().size();

    // A destroyed text leaves the registry at the next refresh; the others change language.
    engine::Destroy(won->gameObject());
    // Lets the destruction take effect before the refresh goes through the registry.
    Frame();
    LanguageCtrl::sInstance->ChangeLanguage(ui::Portuguese);
    EXPECT_EQ(PlayerPrefs::GetInt("player_language", -1), ui::Portuguese);
    EXPECT_EQ(countdown->GetComponent<engine::Text>()->text, "Próximo em $time");
    EXPECT_EQ(invalid->GetComponent<engine::Text>()->text, "as designed");
    EXPECT_EQ(LanguageText::textObjList().size(), registered - 1);
}

TEST_F(LanguageTest, TextOnAMeshOrOnNothing) {
    LanguageCtrl::Init();
    auto* meshObject = SceneObject::Create("mesh");
    meshObject->SetActive(false);
    auto* mesh = meshObject->AddComponent<engine::TextMesh>();
    meshObject->AddComponent<LanguageText>()->key = 813;
    meshObject->SetActive(true);

    auto* bare = SceneObject::Create("bare");
    bare->SetActive(false);
    auto* bareText = bare->AddComponent<LanguageText>();
    bareText->key = 813;
    bare->SetActive(true);
    Frame();

    EXPECT_EQ(mesh->text, "Mystery Gift");
    // No widget to write to: the word is looked up, nothing else changes.
    EXPECT_EQ(bareText->content, "Mystery Gift");
}

TEST_F(LanguageTest, ImagesTakeTheLanguageSpriteAtNativeSizeNoWiderThan1000) {
    engine::Image::RegisterSpriteSize("title_en", {800, 200});
    engine::Image::RegisterSpriteSize("title_pt", {1600, 400});
    engine::Image::RegisterSpriteSize("title_ja", {1000, 300});
    LanguageCtrl::Init();

    auto* o = SceneObject::Create("title");
    o->SetActive(false);
    auto* rect = o->AddComponent<engine::RectTransform>();
    auto* image = o->AddComponent<engine::Image>();
    // The sprites stand in the order English, Portuguese, Japanese, and the language picks the
    // entry.
    o->AddComponent<LanguageImage>()->sprArray = {"title_en", "title_pt", "title_ja"};
    o->SetActive(true);
    Frame();
    EXPECT_EQ(image->sprite, "title_en");
    EXPECT_EQ(rect->sizeDelta, (engine::Vec2{800, 200}));

    LanguageCtrl::sInstance->ChangeLanguage(ui::Portuguese);
    EXPECT_EQ(image->sprite, "title_pt");
    // 1600 x 400 is over the limit and shrinks by 1000 / 1600 = 0.625 on both sides, giving 1000 x
    // 250. No frame runs after ChangeLanguage, so the resize happens inside that call.
    EXPECT_EQ(rect->sizeDelta, (engine::Vec2{1000, 250}));

    LanguageCtrl::sInstance->ChangeLanguage(ui::Japanese);
    // A width of exactly 1000 is within the limit and is left alone.
    EXPECT_EQ(rect->sizeDelta, (engine::Vec2{1000, 300}));
}

namespace {

// Index 0 is the English item and 1 the Portuguese one. The pointers refer to scene objects
// without owning them, and they still lead to the same item when its place in the grid changes.
struct PanelScene {
    ui::LanguagePanel* panel;
    engine::Button* closeBtn;
    SceneObject* items[2];
    core::GameObjContainer* containers[2];
};

PanelScene BuildPanel() {
    PanelScene s{};
    auto* root = SceneObject::Create("LanguagePanel");
    root->SetActive(false);
    s.closeBtn = SceneObject::Create("close", root)->AddComponent<engine::Button>();
    auto* grid = SceneObject::Create("grid", root);
    for (int i = 0; i < 2; ++i) {
        auto* item = SceneObject::Create(i == 0 ? "english" : "portuguese", grid);
        item->AddComponent<engine::Button>();
        item->AddComponent<engine::Image>();
        auto* c = item->AddComponent<core::GameObjContainer>();
        // The order in the container is what the panel relies on: 0 the mark, 1 the one-line
        // label, 2 and 3 the two lines.
        c->GameObjList.emplace_back(SceneObject::Create("mark", item));
        // The labels start as "?" so that one the panel should have emptied shows up as not
        // written.
        for (const char* label : {"single", "line1", "line2"})
            SceneObject::Create(label, item)->AddComponent<engine::Text>()->text = "?";
        // Child 0 is the mark added above, so the labels are children 1 to 3.
        for (int k = 1; k <= 3; ++k)
            c->GameObjList.emplace_back(item->transform().GetChild(k)->gameObject());
        s.items[i] = item;
        s.containers[i] = c;
    }
    s.panel = root->AddComponent<ui::LanguagePanel>();
    s.panel->closeBtn = s.closeBtn;
    s.panel->gridTrans = grid;
    s.panel->selectedSprite = "item_on";
    s.panel->unselectedSprite = "item_off";
    // Activated last, with its button, grid and sprites assigned; the frame then lets the panel
    // fill the items.
    root->SetActive(true);
    engine::Engine::Frame(0.02f);
    return s;
}

// Takes 1 to 3: entry 0 is the mark, which was given no Text to read.
std::string Label(core::GameObjContainer* c, int i) {
    return c->GetGameObj(i)->GetComponent<engine::Text>()->text;
}

} // namespace

TEST_F(LanguageTest, PanelMarksTheCurrentLanguageAndSwitches) {
    LanguageCtrl::Init();
    // The money panel whose balance text follows the language, and a sound player.
    engine::SceneObject* moneyObj = engine::SceneObject::Create("MoneyPanel");
    moneyObj->SetActive(false);
    auto* money = moneyObj->AddComponent<wallet::MoneyPanel>();
    money->cashText = engine::SceneObject::Create("CashText", moneyObj)->AddComponent<engine::Text>();
    moneyObj->SetActive(true);
    engine::SceneObject* audio = engine::SceneObject::Create("Audio");
    audio->SetActive(false);
    audio->AddComponent<ui::AudioMgr>()->soundAudioSources = audio->AddComponent<engine::AudioSource>();
    audio->SetActive(true);
    LanguageText* word = MakeText("word", 813);
    PanelScene s = BuildPanel();
    ASSERT_EQ(money->cashText->text, "$0");
    // The list is static and may hold sounds from earlier, which would spoil the exact comparison
    // at the end.
    ui::AudioMgr::playedSounds.clear();

    EXPECT_TRUE(s.containers[0]->GetGameObj(0)->activeSelf());
    EXPECT_FALSE(s.containers[1]->GetGameObj(0)->activeSelf());
    EXPECT_EQ(s.items[0]->GetComponent<engine::Image>()->sprite, "item_on");
    EXPECT_EQ(s.items[1]->GetComponent<engine::Image>()->sprite, "item_off");
    // "English" has no second word: the single-line label; "Português (Brasil)" takes two lines.
    EXPECT_EQ(Label(s.containers[0], 1), "English");
    EXPECT_EQ(Label(s.containers[0], 2), "");
    EXPECT_EQ(Label(s.containers[1], 1), "");
    EXPECT_EQ(Label(s.containers[1], 2), "Português");
    EXPECT_EQ(Label(s.containers[1], 3), "(Brasil)");

    // The current language again: nothing happens.
    money->cashText->text = "not redrawn";
    s.items[0]->GetComponent<engine::Button>()->Click();
    EXPECT_EQ(money->cashText->text, "not redrawn");

    s.items[1]->GetComponent<engine::Button>()->Click();
    EXPECT_EQ(LanguageCtrl::GetCurLanguage(), ui::Portuguese);
    EXPECT_EQ(money->cashText->text, "R$0") << "the balance is redrawn in the new language";
    EXPECT_EQ(word->GetComponent<engine::Text>()->text, "Presente Surpresa");
    EXPECT_TRUE(s.containers[1]->GetGameObj(0)->activeSelf());
    EXPECT_FALSE(s.containers[0]->GetGameObj(0)->activeSelf());
    // The chosen item moves to the front of the grid, while s.items[1] still points to it.
    EXPECT_EQ(s.items[1]->transform().GetSiblingIndex(), 0);
    EXPECT_TRUE(s.panel->gameObject()->activeSelf());

    s.closeBtn->Click();
    EXPECT_FALSE(s.panel->gameObject()->activeSelf());
    // The exact list also shows that neither click on an item recorded a sound.
    EXPECT_EQ(ui::AudioMgr::playedSounds, std::vector<std::string>{"shutdown"});
}

TEST_F(LanguageTest, PanelWithJapaneseMarksNeitherItem) {
    PlayerPrefs::SetInt("player_language", ui::Japanese);
    LanguageCtrl::Init();
    PanelScene s = BuildPanel();
    // The panel has no item for Japanese, so both stay unselected instead of English being marked
    // in its place.
    EXPECT_FALSE(s.containers[0]->GetGameObj(0)->activeSelf());
    EXPECT_FALSE(s.containers[1]->GetGameObj(0)->activeSelf());
    EXPECT_EQ(s.items[0]->GetComponent<engine::Image>()->sprite, "item_off");
    EXPECT_EQ(s.items[1]->GetComponent<engine::Image>()->sprite, "item_off");
}
