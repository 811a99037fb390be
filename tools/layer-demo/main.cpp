// Plays a short scripted session on the layer stack and prints what a player would
// see: the stack, each layer's hooks, and the widgets' position, scale and opacity
// while the shipped enter, exit and dialog animations run.
#include <cstdio>
#include <string>

#include "engine/base/Application.h"
#include "engine/base/Debug.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/UI.h"
#include "foundation/AsyncTaskScheduler.h"
#include "foundation/Log.h"
#include "uiframework/Dialog.h"
#include "uiframework/GeneralDialog.h"
#include "uiframework/LayerMain.h"
#include "uiframework/LayerManager.h"
#include "uiframework/UIAnimationInitState.h"

using namespace quokka::engine;
using namespace quokka::uiframework;

namespace {

// One frame's time in seconds. Fixed steps make the printed positions independent of the machine's
// speed; ten frames cover about 0.42 s.
constexpr float kDt = 1.0f / 24;

// Prints each hook as it fires, so the output shows when the manager calls it relative to the
// animation frames.
class DemoLayer : public LayerMain {
public:
    void OnShow() override { std::printf("    %s: shown\n", name().c_str()); }
    void OnHide() override { std::printf("    %s: covered or closed\n", name().c_str()); }
    void OnEnterAnimationEnd() override { std::printf("    %s: enter animation ended\n", name().c_str()); }
    void OnClick(SceneObject* go) override {
        std::printf("    %s: click on %s\n", name().c_str(), go->name.c_str());
    }
};

// An object without a CanvasGroup has no opacity of its own and is reported as fully opaque.
float Alpha(SceneObject* o) {
    if (auto* g = o->GetComponent<CanvasGroup>()) return g->alpha;
    return 1;
}

void Show(const char* what, SceneObject* o) {
    Vec3 p = o->transform().localPosition();
    std::printf("    %-8s %-7s x=%7.1f y=%6.1f scale=%5.3f alpha=%4.2f\n", what, o->name.c_str(), p.x, p.y,
                o->transform().localScale().x, Alpha(o));
}

// Prints the first frame and then the even ones, so ten frames give f1, f2, f4, f6, f8 and f10.
// With a null object the frames run silently.
void Run(int frames, SceneObject* watched) {
    for (int f = 1; f <= frames; ++f) {
        Engine::Frame(kDt);
        if (watched && (f % 2 == 0 || f == 1)) Show(("f" + std::to_string(f)).c_str(), watched);
    }
}

void Stack(LayerManager* lm) {
    std::printf("  stack: %s\n", lm->StackText().c_str());
}

} // namespace

int main() {
    // Replaces the log output, so the engine's messages do not mix with the session printed here.
    Debug::SetSink([](Debug::Level, std::string_view) {}); // the demo prints its own lines
    Application::SetPersistentDataPath("/tmp/quokka-layer-demo");
    SceneObject* main = SceneObject::Create("Main");
    main->AddComponent<Canvas>();
    SceneObject* container = SceneObject::Create("Layers", main);
    SceneObject* templates = SceneObject::Create("Templates");
    // An inactive parent keeps the dialog template below it from being active in the scene itself.
    templates->SetActive(false);
    auto* lm = main->AddComponent<LayerManager>();
    lm->m_Container = container;
    lm->m_LayerDefaultEnterAnimation = "layer_enter";
    lm->m_LayerDefaultExitAnimation = "layer_exit";
    lm->m_DialogDefaultEnterAnimation = "dialog_enter";
    lm->m_DialogDefaultExitAnimation = "dialog_exit";
    // The object names matter: PushLayer and FindLayer are later given "Home" and "Shop".
    for (const char* n : {"Home", "Shop"}) {
        SceneObject* go = SceneObject::Create(n, container);
        SceneObject::Create("buy", go)->AddComponent<Button>();
        lm->m_Layers.emplace_back(go->AddComponent<DemoLayer>());
    }
    SceneObject* confirm = SceneObject::Create("Confirm", templates);
    auto* dialog = confirm->AddComponent<GeneralDialog>();
    // The doubled backslash puts a backslash and the letter n into the text, not a line break; the
    // content line printed later shows what the dialog made of them.
    dialog->m_Content = "Buy 100 coins?\\nIt costs one video.";
    // Only the positive button is given a background. The later output tells which of the two
    // buttons the dialog then shows.
    dialog->m_ButtonPositiveBg = "btn_yes";
    SceneObject::Create("content", confirm)->AddComponent<Text>();
    SceneObject* row = SceneObject::Create("buttons", confirm);
    for (const char* b : {"button_negative", "button_positive"}) {
        SceneObject* go = SceneObject::Create(b, row);
        go->AddComponent<Image>();
        go->AddComponent<Button>();
    }
    // Called once the container, animation names and layer list are filled in, and before the
    // first push.
    lm->InitLayers();

    std::printf("Push Home (the first layer does not animate)\n");
    lm->PushLayer("Home");
    Stack(lm);

    std::printf("Push Shop: layer_enter slides it in from the right and fades it in\n");
    LayerMain* shop = lm->PushLayer("Shop");
    // Asked before any frame has run, so the transition has only just begun.
    std::printf("  Home clickable during the transition: %s\n",
                lm->CanClick(lm->FindLayer("Home")) ? "yes" : "no");
    Run(10, shop->gameObject());
    Stack(lm);

    std::printf("Show the Confirm dialog: dialog_enter grows it from 80%%\n");
    // The handler dismisses the dialog itself. From here on the demo works with the returned
    // dialog, not with the template.
    auto* shown = Dialog::Show<GeneralDialog>(dialog, [lm](Dialog* d, SceneObject* clicked) {
        std::printf("    Confirm: %s pressed\n", clicked->name.c_str());
        d->Dismiss();
    });
    std::printf("  content: \"%s\"\n", shown->content->text.c_str());
    std::printf("  buttons: negative %s, positive %s\n",
                shown->buttonNegative->activeSelf() ? "shown" : "hidden",
                shown->buttonPositive->activeSelf() ? "shown" : "hidden");
    Run(8, shown->gameObject());
    // Asked after the dialog's eight frames, while it is still open above Shop.
    std::printf("  Shop clickable under the dialog: %s\n", lm->CanClick(shop) ? "yes" : "no");
    Stack(lm);

    std::printf("Tap the positive button: the dialog closes with dialog_exit\n");
    shown->buttonPositive->GetComponent<Button>()->Click();
    // Nothing is watched here, so the loop does not touch the dialog's object while it closes.
    Run(6, nullptr);
    Stack(lm);

    std::printf("Back key: Shop leaves with layer_exit\n");
    lm->OnBackKey();
    // The pointer from the earlier push still serves to follow Shop as it leaves.
    Run(10, shop->gameObject());
    Stack(lm);
    std::printf("Back key on the only layer sends the application to the background\n");
    // Set before the key press below, because only Home is left on the stack and that press is the
    // one handed to the host.
    LayerManager::sMoveTaskToBack = [] { std::printf("    host: moveTaskToBack(true)\n"); };
    lm->OnBackKey();
    Engine::Reset();
    return 0;
}
