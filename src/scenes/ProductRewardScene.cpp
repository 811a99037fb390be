/*
 * Builds the lucky-spin screen in code and registers that builder with the scene manager. A canvas
 * is made and switched off, a ProductRewardPanel is put on a full-size box under it, and the
 * helpers that take the panel each add one part of the screen and store its widgets in the panel's
 * fields. The canvas is switched on last, when this wiring is done. Order matters in two ways:
 * later children of the canvas lie over earlier ones, and the lists filled here tell their entries
 * apart by index alone.
 */
#include "scenes/ProductRewardScene.h"

#include <cmath>
#include <string_view>

#include "core/GameObjContainer.h"
#include "engine/scene/AnimationCurve.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Media.h"
#include "productreward/FloatMsg.h"
#include "productreward/ProductRewardPanel.h"
#include "productreward/SpinDraw.h"
#include "scenes/PanelScenes.h"
#include "scenes/WidgetKit.h"
#include "ui/AudioMgr.h"

namespace quokka::scenes {

using namespace engine;
using namespace kit;
using productreward::FloatMsg;
using productreward::ProductRewardPanel;
using productreward::SpinDraw;

namespace {
constexpr int kProducts = 9;
constexpr float kWheelRadius = 300;
constexpr Vec2 kWheelCentre{0, 250};

// A sound player of its own, unless one survives the scene change.
void BuildAudio() {
    if (ui::AudioMgr::instance) return;
    SceneObject* root = SceneObject::Create("Audio");
    // The root stays inactive until the one source is set both as soundAudioSources and in
    // audioSources, so the manager does not become active with an empty list.
    root->SetActive(false);
    auto* mgr = root->AddComponent<ui::AudioMgr>();
    auto* source = root->AddComponent<AudioSource>();
    mgr->soundAudioSources = source;
    mgr->audioSources.emplace_back(source);
    root->SetActive(true);
}

// The prizes go under a node of their own, and the highlights are made after it, so they come
// later among the wheel's children and lie over the prizes.
SpinDraw* BuildWheel(SceneObject* panel, ProductRewardPanel* screen) {
    SceneObject* wheel = Node("Wheel", panel, kWheelCentre);
    auto* draw = wheel->AddComponent<SpinDraw>();
    draw->parentPanel = screen;
    draw->spinTotalTime = 4;
    draw->spinCircleCount = 2;
    // Fast through the turns, slowing onto the prize.
    draw->animationCurves.push_back(AnimationCurve({{0, 0, 0, 2.0f}, {1, 1, 0, 0}}));
    SceneObject* items = Node("WheelItems", wheel);
    draw->itemRoot = items;
    for (int i = 0; i < SpinDraw::kPositions; ++i) {
        // Position 0 at the top, clockwise.
        float a = static_cast<float>(i) * 45.0f * kDeg2Rad;
        // Sine gives x and cosine gives y, which starts the ring at the top and runs it clockwise:
        // i = 0 gives (0, 300), and i = 2 is 90 degrees and gives (300, 0), on the right. The
        // 45-degree step closes the circle only with eight positions, so a change to kPositions
        // needs a new step.
        SceneObject* item =
            Node(names::WheelItem(i), items, {kWheelRadius * std::sin(a), kWheelRadius * std::cos(a)});
        item->AddComponent<Image>();
        Label("Name", item, "", {0, -70});
        draw->rewardTransList.emplace_back(item);
    }
    SceneObject* main = Picture("MainHighlight", wheel, "wheel_highlight")->gameObject();
    draw->selRewardObj = main;
    draw->mainSelAni = main->AddComponent<Animator>();
    for (int n = 1; n <= 2; ++n) {
        // Each lucky highlight is a holder with the animated picture inside, so the holder can be
        // shown or hidden without changing the picture's own active flag.
        SceneObject* luck = Node("LuckHighlight" + std::to_string(n), wheel);
        SceneObject* aniObj =
            Picture("LuckHighlight" + std::to_string(n) + "Ani", luck, "wheel_luck_highlight")->gameObject();
        (n == 1 ? draw->mainSelAni1 : draw->mainSelAni2) = aniObj->AddComponent<Animator>();
        luck->SetActive(false);
    }
    return draw;
}

void BuildSpinButtons(SceneObject* panel, ProductRewardPanel* screen) {
    // Gets no caption of its own, since the free and video labels below both stand at its centre
    // and say what a tap does; shown together they would overlap.
    screen->spinBtn = CaptionButton(names::kSpinButton, panel, "", {0, -150});
    screen->freeSpinPart = Label("FreeSpinText", screen->spinBtn->gameObject(), "Free spin")->gameObject();
    screen->adSpinPart =
        Label("VideoSpinText", screen->spinBtn->gameObject(), "Spin with a video")->gameObject();
    screen->greyBtn = CaptionButton("GreySpinBtn", panel, "Spin", {0, -150});
    screen->greyBtn->interactable = false;
    screen->nextSpinText = Label("NextSpinText", panel, "", {0, -220});
}

// Makes one row for each entry of giftArraySort, so the array must have its full size before this
// runs; an empty one gives no rows. Rows start at x = -375 and step by 150: row 2 stands at -75,
// and six rows would end at 375, centred on the list.
void BuildGifts(SceneObject* panel, ProductRewardPanel* screen) {
    SceneObject* list = Node("Gifts", panel, {0, -450});
    for (size_t i = 0; i < screen->giftArraySort.size(); ++i) {
        SceneObject* row =
            Node("Gift" + std::to_string(i), list, {-375.0f + 150.0f * static_cast<float>(i), 0});
        auto* parts = row->AddComponent<core::GameObjContainer>();
        // A part is known only by its index in this list: 0 picture, 1 name, 2 progress bar, 3
        // amount. Inserting or reordering one changes what a reader gets at an index.
        parts->GameObjList.emplace_back(Widget<Image>("Picture", row)->gameObject());
        parts->GameObjList.emplace_back(Label("NameText", row, "", {0, -70})->gameObject());
        auto* bar = Widget<Image>("Progress", row, {0, -100});
        bar->type = Image::Type::Filled;
        parts->GameObjList.emplace_back(bar->gameObject());
        parts->GameObjList.emplace_back(Label("AmountText", row, "", {0, -130})->gameObject());
        screen->giftObjList.emplace_back(parts);
    }
}

void BuildName(SceneObject* canvas, SceneObject* panel, ProductRewardPanel* screen) {
    screen->userNameText = Label(names::kUserNameText, panel, "", {-250, 800});
    screen->userNameText->richText = false; // the player's own name
    screen->openNameBtn = CaptionButton("EditNameBtn", panel, "Edit name", {0, 800});
    // The name box is a dialog over the whole screen.
    SceneObject* box = Box(names::kNamePanel, canvas, {1080, 1920});
    box->AddComponent<Image>()->color = {0, 0, 0, 0.5f};
    screen->namePanel = box;
    auto* input = Widget<InputField>(names::kNameInput, box, {0, 50});
    input->characterLimit = 16;
    screen->nameInputField = input;
    screen->confirmNameBtn = CaptionButton("ConfirmNameBtn", box, "OK", {-100, -80});
    screen->closeNameBtn = CaptionButton("CloseNameBtn", box, "Cancel", {100, -80});
    box->SetActive(false);
}

void BuildTicker(SceneObject* panel, ProductRewardPanel* screen) {
    SceneObject* ticker = Node("FloatMsg", panel, {0, 650});
    auto* msg = ticker->AddComponent<FloatMsg>();
    for (int n = 0; n < 2; ++n) {
        auto* line = Label(n == 0 ? "HeadText" : "TailText", ticker, "", {0, n == 0 ? 20.0f : -20.0f});
        line->gameObject()->AddComponent<Animator>();
        (n == 0 ? msg->headText : msg->tailText) = line;
    }
    screen->floatMsgObj = msg;
}

void BuildRewardDisplay(SceneObject* canvas, ProductRewardPanel* screen) {
    // The input blocker lies over the screen while the wheel turns; the display lies over both.
    SceneObject* mask = Box("MaskPanel", canvas, {1080, 1920});
    mask->AddComponent<Image>()->color = {0, 0, 0, 0};
    screen->maskPanel = mask;

    SceneObject* display = Box(names::kRewardPanel, canvas, {1080, 1920});
    display->AddComponent<Animator>();
    screen->rewardPanel = display;
    screen->rewardProductImage = Widget<Image>("RewardProductImage", display, {0, 100});
    screen->productName = Label("RewardProductName", display, "", {0, -100});
    screen->closeShowRewardPanel = CaptionButton(names::kCloseRewardButton, display, "Collect", {0, -300});
    display->SetActive(false);
}

void BuildTestControls(SceneObject* panel, ProductRewardPanel* screen) {
    // Developer controls; hidden in play.
    SceneObject* tools = Node("TestControls", panel, {0, -800});
    // These buttons are made and assigned even though their parent is hidden, so the panel's three
    // fields are not left unset.
    screen->addBtn = CaptionButton("AddBtn", tools, "+0.1", {-200, 0});
    screen->productBtn = CaptionButton("ProductBtn", tools, "", {0, 0});
    screen->refreshNextDay = CaptionButton("RefreshNextDayBtn", tools, "Next day", {200, 0});
    tools->SetActive(false);
}
} // namespace

void BuildProductRewardScene() {
    BuildAudio();

    SceneObject* canvas = Box("Canvas", nullptr, {1080, 1920});
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<CanvasScaler>();
    // Off while the tree is built, because the panel gets its fields one by one from the helpers;
    // switching the canvas on earlier would activate it with some still unset.
    canvas->SetActive(false);

    SceneObject* panel = Box(names::kProductRewardPanel, canvas, {1080, 1920});
    auto* screen = panel->AddComponent<ProductRewardPanel>();
    screen->parentPanel = screen;
    // Ids count from 1 but the lists from 0: index 0 holds "product_1" and "gift_1", index 8 holds
    // "product_9" and "gift_9".
    for (int id = 1; id <= kProducts; ++id) {
        screen->productSprList.push_back("product_" + std::to_string(id));
        screen->productGiftList.push_back("gift_" + std::to_string(id));
    }
    Label("TitleText", panel, "Lucky spin", {0, 880});
    screen->closeBtn = CaptionButton(names::kCloseButton, panel, "Back", {440, 880});
    screen->spinDrawObj = BuildWheel(panel, screen);
    BuildSpinButtons(panel, screen);
    BuildGifts(panel, screen);
    BuildName(canvas, panel, screen);
    BuildTicker(panel, screen);
    BuildTestControls(panel, screen);
    BuildRewardDisplay(canvas, screen);
    // A video spin with no video ready opens this box; the game scene's box is gone here.
    BuildNetErrorPanel(canvas);
    canvas->SetActive(true);
}

// The panel loads the scenes by its own names; the readers know them from the names header.
static_assert(std::string_view(ProductRewardPanel::kMainScene) == names::kGameScene);
// The string_view makes this compare characters; a plain == between two const char* would compare
// addresses.
static_assert(std::string_view(ProductRewardPanel::kSceneName) == names::kLuckySpinScene);

void RegisterProductRewardScene() {
    SceneManager::Register(names::kLuckySpinScene, [] { BuildProductRewardScene(); });
}

} // namespace quokka::scenes
