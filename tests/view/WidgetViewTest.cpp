/*
 * Checks the picture of the screen that a front end works from: which panels and widgets show,
 * what they say, which keys they have and whether a tap would reach them. The usual path is to
 * change the scene or tap a widget by id, run a frame, and capture again, because a capture is a
 * snapshot and does not follow the scene. Pointers to widgets lead into the snapshot they came
 * from, so ids and keys needed later are copied out before it is replaced. The last two tests need
 * no scene: they check the markup parser and the table of words.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/DataMgr.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/UI.h"
#include "productreward/ProductRewardCtrl.h"
#include "productreward/ProductRewardPanel.h"
#include "scenes/GameScene.h"
#include "scenes/ProductRewardScene.h"
#include "scenes/SceneNames.h"
#include "scenes/Words.h"
#include "slots/MainSlotMachine.h"
#include "ui/LanguageCtrl.h"
#include "ui/MainMenu.h"
#include "view/GameSceneFixture.h"
#include "view/WidgetView.h"

using namespace quokka;
using namespace quokka::engine;
using view::WidgetView;

namespace {

class WidgetViewTest : public test::GameSceneFixture {
protected:
    // Gives the first widget with that name in the panel, or null when either is missing. The
    // pointer is into the given view and dies with it, or when the view is assigned anew.
    static const view::WidgetView::Widget* Named(const view::WidgetView& v, const std::string& panel,
                                                 const std::string& name) {
        if (auto* p = v.FindPanel(panel))
            for (auto& w : p->widgets)
                if (w.name == name) return &w;
        return nullptr;
    }
    // Maps widget ids to keys and leaves out widgets whose key is 0, so two captures can be
    // compared whole.
    static std::map<std::string, char> Keys(const view::WidgetView& v, const std::string& panel) {
        std::map<std::string, char> keys;
        if (auto* p = v.FindPanel(panel))
            for (auto& w : p->widgets)
                if (w.key) keys[w.id] = w.key;
        return keys;
    }
};

// An invisible input blocker over the screen (the lucky spin's while its wheel turns) hides
// nothing, so the screen stays drawn, but nothing under it takes a tap.
TEST_F(WidgetViewTest, AnInputBlockerStopsTapsWithoutHidingTheScreen) {
    // The canvas that holds the menu. The blocker goes under it after the menu is there, and so
    // lies over it.
    SceneObject* canvas = ui::MainMenu::sInstance->gameObject()->transform().parent()->gameObject();
    auto* size = canvas->GetComponent<RectTransform>();
    SceneObject* blocker = SceneObject::Create("Blocker", canvas);
    // Has to cover the whole canvas, or the Drop button might lie outside it; the fixed size steps
    // in when the canvas has no rectangle of its own.
    blocker->AddComponent<RectTransform>()->sizeDelta = size ? size->sizeDelta : Vec2{1080, 1920};
    // Alpha 0 makes it invisible, but an image still catches taps.
    blocker->AddComponent<Image>()->color = {0, 0, 0, 0};
    Frames(1);
    view::WidgetView v = view::WidgetView::Capture();
    EXPECT_TRUE(v.blocked);
    EXPECT_FALSE(v.FindPanel("Blocker")) << "a blank panel is not drawn over the screen";
    const auto* drop = Named(v, "MainMenu", "DropBtn");
    ASSERT_TRUE(drop);
    EXPECT_FALSE(drop->tappable);
    // The tap itself is refused too, so a caller that ignores the tappable flag cannot press
    // through the blocker.
    EXPECT_EQ(view::WidgetView::Tap(drop->id), view::WidgetView::TapResult::Covered);

    blocker->SetActive(false);
    Frames(1);
    v = view::WidgetView::Capture();
    EXPECT_FALSE(v.blocked);
    EXPECT_TRUE(Named(v, "MainMenu", "DropBtn")->tappable);
}

// Walks through opening and closing the settings. While they are open, the menu's widgets stay in
// the capture but take no taps, and the wallet panel is still listed.
TEST_F(WidgetViewTest, AnOpenPanelCoversTheScreenUnderIt) {
    view::WidgetView v = view::WidgetView::Capture();
    // No panel is in front while the menu alone is open; otherwise this is an index into the
    // panels.
    EXPECT_EQ(v.front, -1);
    const auto* drop = Named(v, "MainMenu", "DropBtn");
    const auto* settings = Named(v, "MainMenu", "SettingBtn");
    ASSERT_TRUE(drop && settings);
    EXPECT_TRUE(drop->tappable);
    EXPECT_NE(drop->key, 0);
    EXPECT_EQ(drop->label, "") << "the caption says it: " << drop->text;
    EXPECT_EQ(drop->text, "Drop");
    // A copy, because the widget pointers lead into the capture that is replaced below.
    const std::string dropId = drop->id;

    ASSERT_EQ(view::WidgetView::Tap(settings->id), view::WidgetView::TapResult::Done);
    Frames(1);
    v = view::WidgetView::Capture();
    // Must stop the test here: a front of -1 cast to size_t would index far beyond the panels.
    ASSERT_GE(v.front, 0);
    EXPECT_EQ(v.panels[static_cast<size_t>(v.front)].id, "SettingPanel");
    EXPECT_TRUE(v.panels[static_cast<size_t>(v.front)].modal);
    EXPECT_EQ(v.panels[static_cast<size_t>(v.front)].title, "Settings");
    EXPECT_FALSE(v.Find(dropId)->tappable);
    EXPECT_TRUE(v.FindPanel("MoneyPanel")) << "the wallet still shows over the panel";

    // The result code alone would not prove that the game stayed untouched, so the count of steps
    // is compared before and after the tap.
    int steps = Logic().curStepCount;
    EXPECT_EQ(view::WidgetView::Tap(dropId), view::WidgetView::TapResult::Covered);
    Frames(1);
    EXPECT_EQ(Logic().curStepCount, steps) << "a covered Drop drops nothing";
    // An id is the panel's name, a slash and the widget's name. One that matches nothing gets its
    // own answer, apart from a covered widget.
    EXPECT_EQ(view::WidgetView::Tap("MainMenu/NoSuchBtn"), view::WidgetView::TapResult::Unknown);

    // The sound switch reads as a toggle; Esc's button is the close button.
    const auto* sound = Named(v, "SettingPanel", "SoundBtn");
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->kind, view::WidgetView::Kind::Toggle);
    EXPECT_TRUE(sound->on);
    const auto* close = Named(v, "SettingPanel", "CloseBtn");
    ASSERT_TRUE(close && close->closes && close->tappable);
    EXPECT_EQ(v.ByKey(close->key), close) << "the key reaches the front panel's button, not the menu's";
    ASSERT_EQ(view::WidgetView::Tap(close->id), view::WidgetView::TapResult::Done);
    Frames(1);
    v = view::WidgetView::Capture();
    EXPECT_EQ(v.front, -1);
    EXPECT_TRUE(v.Find(dropId)->tappable);
}

// Opening another panel, lighting a star or enabling a button must not hand out the keys anew. The
// menu's keys are taken first and compared at the very end, after the rating panel has come and
// gone.
TEST_F(WidgetViewTest, KeysStayWithTheirButtonsWhateverShows) {
    view::WidgetView v = view::WidgetView::Capture();
    auto menuKeys = Keys(v, "MainMenu");
    ui::MainMenu::sInstance->ratingPanel->SetActive(true);
    Frames(1);
    v = view::WidgetView::Capture();
    auto before = Keys(v, "RatingPanel");
    // OK is counted although no star is chosen yet, so a button holds its key even while it cannot
    // be tapped.
    ASSERT_EQ(before.size(), 7u) << "five stars, OK and close";
    const auto* star5 = Named(v, "RatingPanel", "Star5Btn");
    ASSERT_TRUE(star5);
    EXPECT_EQ(star5->key, '5');
    EXPECT_FALSE(star5->on);
    ASSERT_EQ(view::WidgetView::Tap(star5->id), view::WidgetView::TapResult::Done);
    Frames(1);
    v = view::WidgetView::Capture();
    EXPECT_EQ(Keys(v, "RatingPanel"), before);
    EXPECT_TRUE(Named(v, "RatingPanel", "Star5Btn")->on) << "the lit star shows";
    EXPECT_TRUE(Named(v, "RatingPanel", "OKBtn")->tappable) << "a chosen star enables OK";
    ui::MainMenu::sInstance->ratingPanel->SetActive(false);
    Frames(1);
    EXPECT_EQ(Keys(view::WidgetView::Capture(), "MainMenu"), menuKeys);
}

// The key must belong to the button and not to its place in the list, or a player would press the
// old key and choose another language.
TEST_F(WidgetViewTest, KeysStayWithTheirButtonsWhenTheGameReordersThem) {
    // The capture is a temporary that lives to the end of the whole expression, so the id can be
    // used inside it but the pointer must not be kept.
    ASSERT_EQ(view::WidgetView::Tap(Named(view::WidgetView::Capture(), "MainMenu", "SettingBtn")->id),
              view::WidgetView::TapResult::Done);
    Frames(1);
    ASSERT_EQ(view::WidgetView::Tap(Named(view::WidgetView::Capture(), "SettingPanel", "LanguageBtn")->id),
              view::WidgetView::TapResult::Done);
    Frames(1);
    view::WidgetView v = view::WidgetView::Capture();
    const auto* english = Named(v, "LanguagePanel", "EnglishItem");
    const auto* portuguese = Named(v, "LanguagePanel", "PortugueseItem");
    ASSERT_TRUE(english && portuguese);
    // Plain characters, copied before the capture they come from is replaced.
    const char englishKey = english->key, portugueseKey = portuguese->key;
    // As the panel does when Portuguese is chosen: the chosen language goes first.
    SceneObject* item = SceneObject::Find("PortugueseItem");
    ASSERT_TRUE(item);
    item->transform().SetAsFirstSibling();
    Frames(1);
    v = view::WidgetView::Capture();
    EXPECT_EQ(Named(v, "LanguagePanel", "EnglishItem")->key, englishKey);
    EXPECT_EQ(Named(v, "LanguagePanel", "PortugueseItem")->key, portugueseKey);
}

// A bare number or an icon says nothing by itself, so the view adds a label, a tone or the name of
// the picture. The Drop button, whose caption is enough, gets an empty label.
TEST_F(WidgetViewTest, CountersAndPicturesSayWhatTheyAre) {
    view::WidgetView v = view::WidgetView::Capture();
    const auto* step = Named(v, "MainMenu", "StepText");
    ASSERT_TRUE(step);
    EXPECT_EQ(step->label, "Balls");
    EXPECT_EQ(step->text, std::to_string(Logic().curStepCount));
    const auto* coin = Named(v, "MoneyPanel", "CoinBtn");
    ASSERT_TRUE(coin);
    EXPECT_EQ(coin->tone, "coin");
    EXPECT_EQ(coin->picture, "coins");
    EXPECT_EQ(v.reels.size(), 3u);
    // Before the first spin the columns hold the sevens they were made with: no result.
    for (auto& r : v.reels)
        EXPECT_EQ(r.icon, -1) << r.sprite;
    // Set directly instead of playing a spin: a reward other than 0 is enough for the reels to
    // count as showing a result. It is put back to 0 afterwards.
    slots::MainSlotMachine::instance->rewardID = 5;
    // The loop keeps the temporary capture alive until it ends, since it is bound to one of its
    // members.
    for (auto& r : view::WidgetView::Capture().reels)
        EXPECT_GE(r.icon, 0) << r.sprite;
    slots::MainSlotMachine::instance->rewardID = 0;
}

// Every button of the game and lucky-spin scenes, and whether it closes its panel. The view
// took a name beginning "Close" (or the slot reward's "NoBtn") for one, the scripted player a
// name holding "lose"; both read IsCloseButton now, and on these buttons the rules agree. A
// button added to a scene gets a line here.
TEST_F(WidgetViewTest, CloseButtonsAreKnownByTheirNames) {
    const std::set<std::string> kClose = {"CloseBtn", "CloseBtn2", "CloseNameBtn", "CloseRewardBtn"};
    const std::set<std::string> kOther = {
        "NoBtn",        "AdBtn",       "AdBtn2",
        "AddBtn",       "CashBtn",     "CashOutBtn",
        "ClaimBtn",     "CoinBtn",     "ConfirmNameBtn",
        "ContactBtn",   "DropBtn",     "EditNameBtn",
        "EnglishItem",  "GreySpinBtn", "LanguageBtn",
        "LuckySpinBtn", "OKBtn",       "PortugueseItem",
        "PrivacyBtn",   "ProductBtn",  "RefreshNextDayBtn",
        "SettingBtn",   "SoundBtn",    "SpinBtn",
        "Star1Btn",     "Star2Btn",    "Star3Btn",
        "Star4Btn",     "Star5Btn",    "TaskBtn",
        "TermsBtn",     "VibrateBtn",  "Video2Btn",
        "VideoBtn",     "addCash",     "addexp",
        "okBtn",        "switchBtn",   "testBtn1",
    };
    // A set, so a name found in both scenes or on several objects counts once.
    std::set<std::string> buttons;
    auto collect = [&] {
        // Goes over all the engine's objects instead of a capture, so buttons in panels that have
        // not been opened are found too.
        for (SceneObject* o : Engine::AllObjects())
            if (o->GetComponent<Button>() || o->GetComponent<Toggle>()) buttons.insert(o->name);
    };
    // The game scene's buttons are gathered before the other scene is loaded in its place.
    collect();
    ui::LanguageCtrl::Init();
    productreward::ProductRewardCtrl::Init();
    scenes::RegisterProductRewardScene();
    SceneManager::LoadScene(productreward::ProductRewardPanel::kSceneName);
    Frames(1);
    ASSERT_TRUE(SceneObject::Find("ProductRewardPanel"));
    collect();

    std::set<std::string> listed = kClose;
    listed.insert(kOther.begin(), kOther.end());
    // Equality works both ways: a new button that is not listed fails, and so does a listed name
    // that no scene has any more.
    EXPECT_EQ(buttons, listed);
    for (const std::string& name : listed) {
        const bool closes = kClose.count(name) > 0;
        EXPECT_EQ(view::IsCloseButton(name), closes) << name;
        EXPECT_EQ(name.find("lose") != std::string::npos, closes) << name << ": the player's former rule";
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the name begins with "Close".
        EXPECT_EQ(name.rfind("Close", 0) == 0, closes) << name << ": the view's former rule";
    }
}

// The slot's outcomes that pay nothing show the same picture as the windfall points; only
// the points are a windfall.
TEST_F(WidgetViewTest, ASlotOutcomeThatPaysNothingSaysSo) {
    // The windfall stands between two outcomes without a prize, so the picture's name has to
    // change in both directions and cannot be left over from the case before.
    for (auto [id, picture] :
         std::vector<std::pair<int, std::string>>{{10, "no prize"}, {8, "windfall"}, {1, "no prize"}}) {
        ui::MainMenu::sInstance->ShowRewardPanel(id);
        Frames(1);
        WidgetView v = WidgetView::Capture();
        const WidgetView::Panel* panel = v.FindPanel(scenes::names::kShowRewardPanel);
        ASSERT_TRUE(panel) << id;
        std::vector<std::string> pictures;
        // Texts and images without a picture name are passed over. What remains must be exactly
        // one entry, so a second named picture on the panel also fails.
        for (auto& w : panel->widgets)
            if (w.kind == WidgetView::Kind::Image && !w.picture.empty()) pictures.push_back(w.picture);
        EXPECT_EQ(pictures, std::vector<std::string>{picture}) << "reward " << id;
        // Closed again so that each outcome opens the panel from the same state.
        SceneObject::Find(scenes::names::kShowRewardPanel)->SetActive(false);
    }
}

// A player's name is shown as written: tags in it are the player's text, not the game's markup.
TEST_F(WidgetViewTest, APlayersNameIsPlainText) {
    ui::LanguageCtrl::Init();
    productreward::ProductRewardCtrl::Init();
    scenes::RegisterProductRewardScene();
    SceneManager::LoadScene(productreward::ProductRewardPanel::kSceneName);
    Frames(1);
    SceneObject* name = SceneObject::Find(scenes::names::kUserNameText);
    ASSERT_TRUE(name);
    const std::string written = "<b>Bo</b><size=300>x</size><color=red>!</color>";
    // Written straight into the text component and captured with no frame in between, so nothing
    // in the scene gets to replace it first.
    name->GetComponent<Text>()->text = written;
    const WidgetView v = WidgetView::Capture();
    const auto* w = Named(v, "ProductRewardPanel", scenes::names::kUserNameText);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->text, written);
    // One span without colour means the string was never parsed: the red tag would otherwise have
    // split it.
    ASSERT_EQ(w->spans.size(), 1u);
    EXPECT_EQ(w->spans[0].colour, "") << "no colour from the player's tags";
}

// Each case lists the coloured runs expected from one string. Colours come out as six upper-case
// digits: "red" becomes #FF0000, and #ff69b4aa loses its last two. Bold tags vanish and the text
// around them joins, so "a" and "b" give one run "ab". After an inner colour closes, the outer one
// returns. An unknown tag, a lone "<" or a colour that is never closed stays in the text as
// written.
TEST(WidgetViewMarkup, ColourRunsAndPlainText) {
    struct Case {
        const char* in;
        std::vector<view::WidgetView::Span> out;
    };
    const Case cases[] = {
        {"plain", {{"plain", ""}}},
        {"<color=#FF69B4>pink</color> rest", {{"pink", "#FF69B4"}, {" rest", ""}}},
        {"<color=#ff69b4aa>a<b>b</b></color>", {{"ab", "#FF69B4"}}},
        {"<color=red>r<color=#00FF00>g</color>r</color>",
         {{"r", "#FF0000"}, {"g", "#00FF00"}, {"r", "#FF0000"}}},
        {"a < b and <unknown>", {{"a < b and <unknown>", ""}}},
        {"unclosed <color=#112233", {{"unclosed <color=#112233", ""}}},
    };
    for (const Case& c : cases) {
        auto spans = view::ParseMarkup(c.in);
        // Has to stop on a mismatch, because the loop uses the same index in both lists.
        ASSERT_EQ(spans.size(), c.out.size()) << c.in;
        for (size_t i = 0; i < spans.size(); ++i) {
            EXPECT_EQ(spans[i].text, c.out[i].text) << c.in;
            EXPECT_EQ(spans[i].colour, c.out[i].colour) << c.in;
        }
    }
}

// The English column must match the program's own words exactly, as a changed word would otherwise
// go unnoticed. The other two columns are checked for being filled in, not for what they say.
TEST(Words, EveryWordOfTheProgramIsInTheTableInEveryLanguage) {
    std::map<int, core::DataMgr::Json> rows;
    for (auto& row : core::DataMgr::LoadTableJsonData("Quokka_Language"))
        rows[core::DataMgr::GetInt(row, "index")] = row;
    for (auto& [key, english] : scenes::words::English()) {
        // Checked before the lookup below, since the map's brackets would quietly add an empty row
        // for a missing key.
        ASSERT_TRUE(rows.count(key)) << key << " " << english;
        const auto& row = rows[key];
        EXPECT_EQ(core::DataMgr::GetString(row, "language1"), english) << key;
        for (const char* column : {"language2", "language3"})
            EXPECT_FALSE(core::DataMgr::GetString(row, column).empty()) << key << " " << column;
    }
}

} // namespace
