/*
 * Runs a small scene tree through the layer stack and checks stack order, sorting, transitions,
 * clicks, messages and dialogs. The fixture builds a manager, a container holding three ready
 * layers and an inactive parent for templates, then each fixture test pushes, pops or shows
 * something and advances the engine by hand. Layer events land in one shared list of strings, so a
 * test can check their order as well as their number. Transitions need engine frames to finish: a
 * check made right after an animated push sees the state halfway, and one made after settling sees
 * the result.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <string>
#include <vector>

#include "engine/base/Application.h"
#include "engine/base/ProcessState.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/UI.h"
#include "uiframework/Dialog.h"
#include "uiframework/GeneralDialog.h"
#include "uiframework/LayerMain.h"
#include "uiframework/LayerManager.h"
#include "uiframework/Message.h"

using namespace quokka::engine;
using namespace quokka::uiframework;

namespace {

// Lives outside the fixture because the layers write to it from their own hooks, with no fixture
// at hand. The tests share the process, so SetUp empties it.
std::vector<std::string> gHooks;

// Turns every hook into a line of text that begins with the layer's name, such as "B hide". The
// tests compare these strings exactly, so a change of wording here breaks them.
class TestLayer : public LayerMain {
public:
    void OnShow() override { gHooks.push_back(name() + " show"); }
    void OnHide() override { gHooks.push_back(name() + " hide"); }
    void OnTranslucentHide() override { gHooks.push_back(name() + " translucent hide"); }
    void OnTranslucentShow() override { gHooks.push_back(name() + " translucent show"); }
    void OnEnterAnimationEnd() override { gHooks.push_back(name() + " entered"); }
    bool HandleMessage(Message* m) override {
        gHooks.push_back(name() + " message " + std::to_string(m->what));
        return true;
    }
    void OnClick(SceneObject* go) override { gHooks.push_back(name() + " click " + go->name); }
};

// Adds nothing to Dialog; it gives Dialog::Show a concrete type to look for and return.
class TestDialog : public Dialog {};

class LayerManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes before any object is made, so the scene built below starts from fresh
        // process state and is not wiped by it.
        ProcessState::Reset();
        // Warnings reach the game log file: keep it in the test program's own home.
        Application::SetPersistentDataPath((std::filesystem::path(std::getenv("HOME")) / "ui-test").string());
        gHooks.clear();
        main = SceneObject::Create("Main");
        container = SceneObject::Create("Layers", main);
        templates = SceneObject::Create("Templates");
        // With the parent off, a template beneath it is not active in the hierarchy, so it stays
        // unseen until a push or Show brings up its dialog or layer.
        templates->SetActive(false);
        manager = main->AddComponent<LayerManager>();
        manager->m_Container = container;
        manager->m_LayerDefaultEnterAnimation = "layer_enter"; // 8 frames at 24 fps
        manager->m_LayerDefaultExitAnimation = "layer_exit";
        manager->m_DialogDefaultEnterAnimation = "dialog_enter"; // 6 frames
        manager->m_DialogDefaultExitAnimation = "dialog_exit";
        // The tests' sorting numbers start from this value: 10 for a settled layer, 110 for one
        // still entering over another.
        manager->m_BasicSortingOrder = 10;
        // These three already stand under the container, so pushing one shows that same object.
        // The "ok" child gives the click tests something to press.
        for (const char* n : {"A", "B", "C"}) {
            auto* go = SceneObject::Create(n, container);
            auto* button = SceneObject::Create("ok", go);
            button->AddComponent<Button>();
            manager->m_Layers.emplace_back(go->AddComponent<TestLayer>());
        }
        // A registered template: made under the container when first pushed.
        auto* shop = SceneObject::Create("Shop", templates);
        manager->m_Layers.emplace_back(shop->AddComponent<TestLayer>());
        ask = SceneObject::Create("Ask", templates)->AddComponent<TestDialog>();
        // Comes after the container, the animation names and the layer list are filled in, so that
        // the manager is set up from the complete list.
        manager->InitLayers();
        LayerManager::sMoveTaskToBack = nullptr;
    }
    void TearDown() override {
        // The hook is static and outlives the fixture. The back key test stores a lambda that
        // refers to its local counter, which is gone by now, so the hook must not stay set.
        LayerManager::sMoveTaskToBack = nullptr;
        ProcessState::Reset();
    }
    LayerMain* Layer(const std::string& n) { return manager->FindLayer(n); }
    // Half a second at 24 steps a second is 12 frames. That outlasts one layer transition (8
    // frames) or one dialog transition (6), but not two layer transitions in a row (16), so a
    // queued push needs a second call.
    void Settle() { Engine::Advance(0.5, 1.0f / 24); }
    // Makes a fresh template under the inactive parent and shows it with no listener and no
    // animation, so the dialog is on the stack as soon as this returns.
    TestDialog* AddDialog(const std::string& n) {
        auto* go = SceneObject::Create(n, templates);
        auto* d = go->AddComponent<TestDialog>();
        return Dialog::Show<TestDialog>(d, nullptr, false);
    }
    SceneObject* main;
    SceneObject* container;
    SceneObject* templates;
    LayerManager* manager;
    TestDialog* ask;
};

// There is nothing under the first layer to move away from, so it enters at once. The second is
// raised by 100 over the basic 10 while both are visible, and drops back to 10 when its animation
// ends. The hooks show that A is hidden before B is told it has entered.
TEST_F(LayerManagerTest, TheFirstLayerDoesNotAnimateAndTakesTheBasicOrder) {
    LayerMain* a = manager->PushLayer("A");
    EXPECT_EQ(a, Layer("A"));
    EXPECT_FALSE(manager->IsAnimating());
    EXPECT_EQ(a->sortingOrder, 10);
    EXPECT_TRUE(a->IsVisible());
    EXPECT_FALSE(Layer("B")->IsVisible());

    LayerMain* b = manager->PushLayer("B");
    EXPECT_TRUE(manager->IsAnimating());
    EXPECT_EQ(b->sortingOrder, 110);
    // The canvas has to carry the same number as the layer, since the layer's field alone would
    // not change what is drawn on top.
    EXPECT_EQ(b->GetComponent<Canvas>()->sortingOrder, 110);
    Settle();
    EXPECT_FALSE(manager->IsAnimating());
    EXPECT_EQ(b->sortingOrder, 10);
    EXPECT_EQ(gHooks, (std::vector<std::string>{"A show", "A entered", "B show", "A hide", "B entered"}));
}

// A push that arrives during a transition returns null and is remembered, while a pop is turned
// down and not kept: B is still on the stack at the end. Asking for C twice must leave one C
// there.
TEST_F(LayerManagerTest, PushesDuringATransitionWaitAndAreQueuedOnce) {
    manager->PushLayer("A");
    manager->PushLayer("B");
    EXPECT_EQ(manager->PushLayer("C"), nullptr);
    EXPECT_EQ(manager->PushLayer("C"), nullptr);
    EXPECT_EQ(manager->PopLayer(), nullptr); // refused during the transition
    EXPECT_EQ(manager->StackText(), "A, B, ");
    EXPECT_FALSE(Layer("C")->IsVisible());
    Engine::Frame(1.0f / 24); // B's animation has not ended yet
    EXPECT_FALSE(Layer("C")->IsVisible());
    Settle();
    EXPECT_EQ(manager->StackText(), "A, B, C, ");
    EXPECT_TRUE(manager->IsCurrentLayer("C"));
    // C came in partway through the previous call, so its own transition gets the frames it needs
    // before the stack is read again.
    Settle();
    EXPECT_EQ(manager->StackText(), "A, B, C, "); // C queued once
}

// A layer appears on the stack once: pushing A again from the bottom of A, B, C gives B, C, A.
// When the pushed layer is already current there is nothing to move, so even an animated push
// starts no transition and just hands over the message.
TEST_F(LayerManagerTest, PushingALayerBelowMovesItUpAndTheCurrentOneGetsTheMessage) {
    manager->PushLayer("A");
    manager->PushLayer("B", false);
    manager->PushLayer("C", false);
    manager->PushLayer("A", false);
    EXPECT_EQ(manager->StackText(), "B, C, A, ");
    gHooks.clear();
    EXPECT_EQ(manager->PushLayer("A", true, Message::Obtain(7, 0, 0)), Layer("A"));
    EXPECT_EQ(gHooks, (std::vector<std::string>{"A message 7"}));
    EXPECT_FALSE(manager->IsAnimating());
}

// The stack changes at once, so A is current straight after the call, but B stays visible until
// its exit animation ends. That is why "A show" comes before "B hide".
TEST_F(LayerManagerTest, PopUncoversTheLayerBelow) {
    manager->PushLayer("A");
    manager->PushLayer("B");
    Settle();
    gHooks.clear();
    LayerMain* popped = manager->PopLayer();
    EXPECT_EQ(popped, Layer("B"));
    EXPECT_TRUE(manager->IsCurrentLayer("A"));
    EXPECT_TRUE(popped->IsVisible()); // still leaving
    Settle();
    EXPECT_FALSE(popped->IsVisible());
    EXPECT_EQ(manager->StackText(), "A, ");
    EXPECT_EQ(gHooks, (std::vector<std::string>{"A show", "B hide"}));
}

// The target first moves to the top and enters over the others, so right after the call the stack
// still holds B and C beneath it.
TEST_F(LayerManagerTest, PopToLayerDropsTheLayersAbove) {
    manager->PushLayer("A");
    manager->PushLayer("B", false);
    manager->PushLayer("C", false);
    EXPECT_EQ(manager->PopToLayer("A"), Layer("A"));
    EXPECT_EQ(manager->StackText(), "B, C, A, ");
    Settle(); // the layers above go when A's enter animation ends
    EXPECT_EQ(manager->StackText(), "A, ");
    EXPECT_FALSE(Layer("B")->IsVisible());
    EXPECT_FALSE(Layer("C")->IsVisible());
}

// A dialog refuses clicks while it enters, yet once settled it does not block the layer under it.
// A full layer does: with B on top, A's button is still there to press, but the click never
// reaches A's hook.
TEST_F(LayerManagerTest, ClicksReachTheDialogAndTheLayerBelowIt) {
    manager->PushLayer("A");
    Dialog* ask = Dialog::Show<TestDialog>(this->ask, nullptr);
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->name(), "Ask");
    EXPECT_FALSE(manager->CanClick(ask)); // during its enter animation
    Settle();
    EXPECT_TRUE(manager->CanClick(ask));
    EXPECT_TRUE(manager->CanClick(Layer("A")));
    Layer("A")->transform().Find("ok")->gameObject()->GetComponent<Button>()->Click();
    EXPECT_EQ(gHooks.back(), "A click ok");

    // Closed without animation, so the push of B that follows does not meet a transition and get
    // queued.
    ask->Dismiss(false);
    manager->PushLayer("B", false);
    EXPECT_TRUE(manager->CanClick(Layer("B")));
    EXPECT_FALSE(manager->CanClick(Layer("A")));
    gHooks.clear();
    Layer("A")->transform().Find("ok")->gameObject()->GetComponent<Button>()->Click();
    EXPECT_TRUE(gHooks.empty());
}

// With a listener set, a click is reported and the dialog stays open, which is why showing the
// same template again returns null. With the listener removed, the same click closes the dialog,
// and once settled it is gone from the stack, the manager and the scene.
TEST_F(LayerManagerTest, ADialogClosesAndIsDestroyed) {
    manager->PushLayer("A");
    std::vector<std::string> clicks;
    auto* go = SceneObject::Create("Confirm", templates);
    go->AddComponent<TestDialog>();
    SceneObject::Create("yes", go)->AddComponent<Button>();
    Dialog* d = Dialog::Show<TestDialog>(
        go->GetComponent<TestDialog>(),
        [&](Dialog*, SceneObject* clicked) { clicks.push_back(clicked->name); }, false);
    EXPECT_TRUE(d->m_DestroyOnClose);
    d->transform().Find("yes")->gameObject()->GetComponent<Button>()->Click();
    EXPECT_EQ(clicks, (std::vector<std::string>{"yes"}));
    EXPECT_EQ(Dialog::Show<TestDialog>(go->GetComponent<TestDialog>(), nullptr, false),
              nullptr); // already added
    d->listener = nullptr;
    d->transform().Find("yes")->gameObject()->GetComponent<Button>()->Click(); // no listener: dismisses
    Settle();
    EXPECT_EQ(manager->StackText(), "A, ");
    EXPECT_EQ(manager->FindLayer("Confirm"), nullptr);
    EXPECT_EQ(SceneObject::Find("Confirm"), nullptr);
    // Show throws both for a null template and for one that lacks the dialog type asked for: layer
    // B is no GeneralDialog.
    EXPECT_THROW(Dialog::Show<TestDialog>(static_cast<LayerMain*>(nullptr), nullptr), std::invalid_argument);
    EXPECT_THROW(Dialog::Show<GeneralDialog>(Layer("B"), nullptr), std::invalid_argument);
}

// The closing stops at the first entry from the top that is no dialog, here A. It all happens
// within the call, so no frames are advanced before the checks.
TEST_F(LayerManagerTest, DismissDialogsClosesEveryDialogOnTop) {
    manager->PushLayer("A");
    AddDialog("D1");
    AddDialog("D2");
    AddDialog("D3");
    EXPECT_EQ(manager->StackText(), "A, D1, D2, D3, ");
    manager->DismissDialogs();
    EXPECT_EQ(manager->StackText(), "A, ");
    EXPECT_TRUE(manager->IsCurrentLayer("A"));
    EXPECT_FALSE(manager->IsAnimating());
}

// The push makes a new object and leaves the template alone. From then on a search for "Shop"
// finds the new layer, which has the template's plain name and sits under the container.
TEST_F(LayerManagerTest, ARegisteredTemplateIsMadeWhenPushed) {
    LayerMain* shopTemplate = Layer("Shop");
    EXPECT_FALSE(templates->activeInHierarchy());
    manager->PushLayer("A");
    LayerMain* shop = manager->PushLayer("Shop", false);
    ASSERT_NE(shop, nullptr);
    EXPECT_NE(shop, shopTemplate);
    EXPECT_EQ(shop->name(), "Shop");
    EXPECT_EQ(shop->transform().parent(), &container->transform());
    EXPECT_EQ(Layer("Shop"), shop);
    EXPECT_TRUE(shop->IsVisible());
}

// On the last layer the key calls the hook and leaves the stack as it is, so the app is never left
// with no layer. With another layer on top, it pops that one and the hook's count stays at 1.
TEST_F(LayerManagerTest, TheBackKey) {
    int background = 0;
    LayerManager::sMoveTaskToBack = [&] { ++background; };
    manager->PushLayer("A");
    manager->OnBackKey();
    EXPECT_EQ(background, 1);
    EXPECT_EQ(manager->StackText(), "A, ");
    manager->PushLayer("B", false);
    manager->OnBackKey();
    EXPECT_EQ(background, 1);
    Settle();
    EXPECT_EQ(manager->StackText(), "A, ");
}

// Messages go by name, not by stack position: B and C receive theirs although neither has been
// pushed yet.
TEST_F(LayerManagerTest, MessagesPauseAndForceClose) {
    manager->PushLayer("A");
    manager->DispatchMessage("B", Message::Obtain(3, 0, 0));
    manager->DispatchMessage("Shop", Message::Obtain(4, 0, 0)); // a template handles nothing
    Message* fromJson = Message::Obtain(R"({"what":5,"arg1":1,"extra":"x"})");
    ASSERT_NE(fromJson, nullptr);
    EXPECT_EQ(fromJson->extra, "x");
    manager->DispatchMessage("C", fromJson);
    EXPECT_EQ(gHooks.back(), "C message 5");
    EXPECT_NE(std::find(gHooks.begin(), gHooks.end(), "B message 3"), gHooks.end());
    int free = Message::PoolFree();
    // Obtain takes a message out of the pool and Recycle puts it back, so the free count must end
    // where it began.
    Message::Obtain(1, 0, 0)->Recycle();
    EXPECT_EQ(Message::PoolFree(), free);

    manager->OnAppPause();
    EXPECT_TRUE(Layer("A")->IsAppPausing());
    manager->OnAppResume(2);
    EXPECT_FALSE(manager->IsAppPausing());

    manager->PushLayer("B", false);
    // Takes the layer off the stack within the call, so A is current again without any frames
    // being run.
    manager->OnForceClose(Layer("B"));
    EXPECT_EQ(manager->StackText(), "A, ");
    EXPECT_TRUE(manager->IsCurrentLayer("A"));
    EXPECT_THROW(manager->PushLayer("Nope"), std::runtime_error);
}

TEST_F(LayerManagerTest, GeneralDialogShowsOnlyButtonsWithPictures) {
    auto* go = SceneObject::Create("Notice", templates);
    auto* gd = go->AddComponent<GeneralDialog>();
    // The doubled backslash puts a backslash and an "n" into the string, not a line break. The
    // dialog has to turn the pair into a real one when it shows the text.
    gd->m_Content = "line one\\nline two";
    gd->m_ButtonPositiveBg = "btn_ok";
    SceneObject::Create("content", go)->AddComponent<Text>();
    auto* row = SceneObject::Create("buttons", go);
    SceneObject::Create("button_negative", row)->AddComponent<Image>();
    SceneObject::Create("button_positive", row)->AddComponent<Image>();
    auto* shown = Dialog::Show<GeneralDialog>(gd, nullptr, false);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->content->text, "line one\nline two");
    // The negative button was given no picture, so it is switched off, while the row holding both
    // stays on for the positive one.
    EXPECT_FALSE(shown->buttonNegative->activeSelf());
    EXPECT_TRUE(shown->buttonPositive->activeSelf());
    EXPECT_EQ(shown->buttonPositive->GetComponent<Image>()->sprite, "btn_ok");
    EXPECT_TRUE(shown->buttons->activeSelf());
}

// The room for the banner grows over several frames: it is still 0 right after the call, and 8
// steps of 0.05 s carry it past the 0.35 s it needs. The extra offset is different, as it shows in
// the layer's position without any frame passing.
TEST_F(LayerManagerTest, BannerRoom) {
    auto* a = static_cast<LayerMain*>(Layer("A"));
    a->m_BannerLayoutEnable = true;
    manager->PushLayer("A");
    manager->SetBannerHeightInLocal(100);
    EXPECT_FLOAT_EQ(a->bottomOffset, 0);
    Engine::Advance(0.4, 0.05f); // 100 units take 0.35 s
    EXPECT_FLOAT_EQ(a->bottomOffset, 100);
    a->m_OffsetYOnBanner = 30;
    manager->SetBannerHeightInLocal(50);
    EXPECT_FLOAT_EQ(a->transform().localPosition().y, 30);
}

// The default mask is black at 0x99, that is 153 of 255 or 0.6 opacity. Text that is no colour
// gives white instead of failing.
TEST(Dialog, MaskColour) {
    Color c = Dialog::ParseColor(Dialog::DEFAULT_MASK_COLOR);
    EXPECT_FLOAT_EQ(c.a, 0x99 / 255.0f);
    EXPECT_FLOAT_EQ(c.r, 0);
    EXPECT_EQ(Dialog::ParseColor("nonsense"), Color::White());
}

} // namespace
