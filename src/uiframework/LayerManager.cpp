/*
 * Runs the layer stack as a series of transitions guarded by mLayerAnimating. PushLayer and
 * PopLayer set the flag, change the current layer and start an animation; its end listener, or a
 * direct call when there is no animation, reaches OnEnterAnimationEnd or OnExitAnimationEnd. Those
 * finish the bookkeeping, clear the flag and call AfterTransition, which starts the next waiting
 * dismissal or queued push. Layers are looked up by name in m_Layers, where a template entry is
 * replaced by its live copy on first push. Banner height, sorting order and pause state are
 * applied to the layers from here too.
 */
#include "uiframework/LayerManager.h"

#include <algorithm>
#include <stdexcept>

#include "engine/base/Application.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Time.h"
#include "foundation/Log.h"
#include "uiframework/InterpolatorFactory.h"
#include "uiframework/KeyFrameAnimation.h"
#include "uiframework/Message.h"
#include "uiframework/UIAnimationManager.h"

namespace quokka::uiframework {

using engine::Ref;
using engine::SceneObject;

LayerManager* LayerManager::sInstance = nullptr;
SceneObject* LayerManager::sMainObject = nullptr;
std::function<void()> LayerManager::sMoveTaskToBack;

namespace {

SceneObject* FindRoot(const std::string& name) {
    for (SceneObject* o : engine::Engine::RootObjects())
        if (o->name == name && !o->IsDestroyed()) return o;
    return nullptr;
}

// Loops because a copy of a copy can carry the suffix more than once: "Shop(Clone)(Clone)" becomes
// "Shop". Layers are found by exact name, so a leftover suffix would make the copy unreachable
// under its registered name.
std::string WithoutCloneSuffix(std::string name) {
    const std::string suffix = "(Clone)";
    while (name.size() >= suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.erase(name.size() - suffix.size());
    return name;
}

void ResetForCanvas(engine::Transform& t) {
    t.SetLocalPosition({0, 0, 0});
    t.SetLocalRotation(engine::Quat::Identity());
    t.SetLocalScale(engine::Vec3::One());
}

} // namespace

// An object made here carries no LayerManager, so Instance() still throws until one is added and
// awake. The new object is not cached; later calls find it by name.
SceneObject* LayerManager::MainObject() {
    if (sMainObject && !sMainObject->IsDestroyed()) return sMainObject;
    SceneObject* main = FindRoot("Main");
    return main ? main : SceneObject::Create("Main");
}

// Before Awake has run, the manager is searched for in the scene on each call; only Awake fills
// sInstance.
LayerManager* LayerManager::Instance() {
    if (sInstance) return sInstance;
    SceneObject* main = FindRoot("Main");
    if (!main) throw std::runtime_error("No \"/Main\" object found in scene.");
    auto* m = main->GetComponent<LayerManager>();
    if (!m) throw std::runtime_error("No \"/Main\" object with LayerManager found in scene.");
    return m;
}

void LayerManager::SendToBackground() {
    if (sMoveTaskToBack)
        sMoveTaskToBack();
    else
        engine::Application::Quit();
}

void LayerManager::Awake() {
    sInstance = this;
    sMainObject = gameObject();
}

void LayerManager::OnDestroy() {
    // Only the manager that currently holds the statics clears them, so destroying an older one
    // does not unset a newer one that has already woken.
    if (sInstance == this) {
        sInstance = nullptr;
        sMainObject = nullptr;
    }
}

// Sorts m_Layers, once, into live layers (under the container) and templates (anywhere else, or
// all of them when there is no container). A template whose name matches a container child with a
// LayerMain is replaced by that child, so the existing object is used instead of a new copy.
void LayerManager::CheckTemplates() {
    if (mIsTemplateChecked) return;
    mIsTemplateChecked = true;
    SceneObject* container = m_Container.get();
    for (auto& entry : m_Layers) {
        LayerMain* layer = entry.get();
        if (!layer) throw std::runtime_error("Null LayerMains.");
        bool live = container && layer->transform().IsChildOf(&container->transform());
        if (live) continue;
        layer->isTemplate = true;
        if (!container) continue;
        for (engine::Transform* c : container->transform().children()) {
            if (c->gameObject()->name != layer->name()) continue;
            if (auto* existing = c->gameObject()->GetComponent<LayerMain>()) {
                existing->layerManager = this;
                entry = existing;
                break;
            }
        }
    }
}

// Gives live layers their layerManager, without which they refuse clicks and cannot push or pop,
// and hides them until they are pushed. Templates are left as they are, since only their copies
// are shown.
void LayerManager::InitLayers() {
    CheckTemplates();
    for (auto& entry : m_Layers) {
        if (!entry) continue;
        entry->layerManager = this;
        if (!entry->isTemplate) entry->gameObject()->SetActive(false);
    }
}

LayerMain* LayerManager::FindLayer(const std::string& name) const {
    for (auto& entry : m_Layers)
        if (entry && entry->name() == name) return entry.get();
    return nullptr;
}

bool LayerManager::IsCurrentLayer(const std::string& name) const {
    return mCurrentLayer && mCurrentLayer->name() == name;
}

SceneObject* LayerManager::InstantiateUnderContainer(LayerMain* layerTemplate, LayerMain*& copy) {
    copy = engine::Engine::Instantiate(layerTemplate, m_Container.get());
    SceneObject* go = copy->gameObject();
    go->name = WithoutCloneSuffix(go->name);
    return go;
}

// Null references are dropped along with the layer, so what remains on the stack can be
// dereferenced by OnForceClose.
void LayerManager::EraseFromStack(LayerMain* layer) {
    std::erase_if(mLayerStack, [layer](const Ref<LayerMain>& r) { return r.get() == layer || !r; });
}

// When the default is empty as well, the result is empty and the transition completes at once
// without an animation.
std::string LayerManager::EnterAnimationOf(LayerMain* layer) const {
    if (!layer->m_EnterAnimation.empty()) return layer->m_EnterAnimation;
    return layer->IsDialog() ? m_DialogDefaultEnterAnimation : m_LayerDefaultEnterAnimation;
}

std::string LayerManager::ExitAnimationOf(LayerMain* layer) const {
    if (!layer->m_ExitAnimation.empty()) return layer->m_ExitAnimation;
    return layer->IsDialog() ? m_DialogDefaultExitAnimation : m_LayerDefaultExitAnimation;
}

// Takes over msg: it is recycled once handled or rejected, and a queued push keeps it until the
// push is replayed, so the caller should not use it afterwards. Returns nullptr when the push was
// queued, and throws when the name is not registered.
LayerMain* LayerManager::PushLayer(const std::string& name, bool animate, Message* msg) {
    CheckTemplates();
    if (mCurrentLayer && mCurrentLayer->name() == name) {
        if (msg) {
            mCurrentLayer->HandleMessage(msg);
            msg->Recycle();
        }
        return mCurrentLayer.get();
    }
    if (mLayerAnimating) {
        // The three queues are parallel and must grow and shrink together. A name already waiting
        // is not queued twice; the earlier request stands and the new message is dropped.
        if (std::find(mDeferredAddingLayerNames.begin(), mDeferredAddingLayerNames.end(), name) ==
            mDeferredAddingLayerNames.end()) {
            mDeferredAddingLayerNames.push_back(name);
            mDeferredAddingLayerAnimates.push_back(animate);
            mDeferredAddingLayerMessages.push_back(msg);
        } else if (msg) {
            msg->Recycle();
        }
        return nullptr;
    }
    LayerMain* layer = FindLayer(name);
    if (!layer) {
        if (msg) msg->Recycle();
        throw std::runtime_error("Can not find layer " + name);
    }
    mLayerAnimating = true;
    // A layer may be on the stack only once, so a lower entry is taken out before it is added on
    // top: pushing A on [A, B, C] gives [B, C, A].
    for (size_t i = 0; i + 1 < mLayerStack.size(); ++i)
        if (mLayerStack[i] && mLayerStack[i]->name() == name) {
            mLayerStack.erase(mLayerStack.begin() + static_cast<long>(i));
            break;
        }
    if (layer->isTemplate) {
        LayerMain* copy = nullptr;
        InstantiateUnderContainer(layer, copy);
        ResetForCanvas(copy->transform());
        copy->isTemplate = false;
        // The copy takes the template's place in m_Layers, so the next push of this name reuses
        // the live object instead of making another.
        for (auto& entry : m_Layers)
            if (entry.get() == layer) entry = copy;
        layer = copy;
        layer->layerManager = this;
    }
    if (mCurrentLayer.get() != layer) {
        // The entering layer sorts 100 above the current one so that it covers it during the
        // animation. Over a layer at 0, a dialog gets 100 and a second dialog 200; an opaque layer
        // pushed next enters at 300 and drops to m_BasicSortingOrder when its animation ends.
        int order = mCurrentLayer ? mCurrentLayer->sortingOrder + 100 : 100;
        mCurrentLayer = layer;
        mLayerStack.emplace_back(layer);
        layer->transform().SetAsLastSibling();
        // Activated before OnShow, so IsVisible() is already true inside that hook.
        layer->gameObject()->SetActive(true);
        SetLayerSortingOrder(layer, order);
        layer->OnShow();
        LayoutBanner(layer);
    }
    std::string anim = EnterAnimationOf(layer);
    std::shared_ptr<KeyFrameAnimation> animation;
    // The first layer on the stack enters without an animation, even when one is requested.
    if (animate && !anim.empty() && mLayerStack.size() > 1)
        animation = KeyFrameAnimation::Load(anim, &layer->transform());
    if (animation) {
        Ref<LayerManager> self(this);
        animation->endListener = [self](UIAnimation*) {
            if (self) self->OnEnterAnimationEnd();
        };
        if (!layer->m_NormalAnimation.empty()) animation->nextAnimation = layer->m_NormalAnimation;
        UIAnimationManager::StartAnimation(animation);
    } else {
        OnEnterAnimationEnd();
    }
    if (msg) {
        layer->HandleMessage(msg);
        msg->Recycle();
    }
    return layer;
}

// Completes a push. An opaque layer sends OnHide to every active layer beneath it, while a
// translucent one sends OnTranslucentHide only to the layer directly below. Covered layers stay
// active here unless PopToLayer marked them for removal.
void LayerManager::OnEnterAnimationEnd() {
    LayerMain* current = mCurrentLayer.get();
    if (current) {
        size_t top = mLayerStack.size();
        if (current->IsOpaque()) {
            for (size_t i = 0; i + 1 < top; ++i)
                if (LayerMain* below = mLayerStack[i].get(); below && below->gameObject()->activeSelf())
                    below->OnHide();
        } else if (top >= 2) {
            if (LayerMain* below = mLayerStack[top - 2].get()) below->OnTranslucentHide();
        }
        if (current->IsOpaque()) SetLayerSortingOrder(current, m_BasicSortingOrder);
        current->OnEnterAnimationEnd();
    }
    // Removes the range set by PopToLayer, end exclusive. Both ends are clamped because
    // OnForceClose can shorten the stack while the animation runs. The references are copied
    // first, as the objects are deactivated after leaving the stack.
    if (mLayerToRemoveBegin >= 0) {
        int begin = std::min(mLayerToRemoveBegin, static_cast<int>(mLayerStack.size()));
        int end = std::min(mLayerToRemoveEnd, static_cast<int>(mLayerStack.size()));
        std::vector<Ref<LayerMain>> removed(mLayerStack.begin() + begin, mLayerStack.begin() + end);
        mLayerStack.erase(mLayerStack.begin() + begin, mLayerStack.begin() + end);
        mLayerToRemoveBegin = mLayerToRemoveEnd = -1;
        // Off the stack means off the screen.
        for (auto& r : removed)
            if (r && r.get() != current) r->gameObject()->SetActive(false);
    }
    // Cleared only after the hooks above, so a push made inside them is queued and then started by
    // AfterTransition instead of nesting in this one.
    mLayerAnimating = false;
    AfterTransition();
}

// Dismissals come before queued pushes: while mDisappearingLayers holds anything, no queued push
// starts. Each step starts at most one transition, whose own end calls back here for the next.
void LayerManager::AfterTransition() {
    if (!mDisappearingLayers.empty()) {
        if (mDisappearingLayers.front().get() == mCurrentLayer.get())
            PopLayer(mDisappearingLayersAnimates.front());
        return;
    }
    if (mDeferredAddingLayerNames.empty()) return;
    // The entry is copied out and erased before PushLayer, because a push without an animation
    // finishes inside the call and comes back here; an entry still in the queue would be replayed.
    std::string name = mDeferredAddingLayerNames.front();
    bool animate = mDeferredAddingLayerAnimates.front();
    Message* msg = mDeferredAddingLayerMessages.front();
    mDeferredAddingLayerNames.erase(mDeferredAddingLayerNames.begin());
    mDeferredAddingLayerAnimates.erase(mDeferredAddingLayerAnimates.begin());
    mDeferredAddingLayerMessages.erase(mDeferredAddingLayerMessages.begin());
    PushLayer(name, animate, msg);
}

// Starts removing the top layer. The layer below becomes current at once, but the leaving one
// stays on the stack until OnExitAnimationEnd, so during the animation the stack's top and
// mCurrentLayer differ. Returns nullptr during another transition or on an empty stack.
LayerMain* LayerManager::PopLayer(bool animate) {
    if (mLayerAnimating || mLayerStack.empty()) return nullptr;
    mLayerAnimating = true;
    LayerMain* taken = mLayerStack.back().get();
    if (mLayerStack.size() > 1) {
        LayerMain* below = mLayerStack[mLayerStack.size() - 2].get();
        mCurrentLayer = below;
        if (taken->IsOpaque())
            below->OnShow();
        else
            below->OnTranslucentShow();
        LayoutBanner(below);
        below->transform().SetAsLastSibling();
        below->gameObject()->SetActive(true);
    } else {
        mCurrentLayer = nullptr;
    }
    // Moved after the layer below was, so the leaving layer ends up last among the siblings while
    // it animates out.
    taken->transform().SetAsLastSibling();
    std::string anim = ExitAnimationOf(taken);
    std::shared_ptr<KeyFrameAnimation> animation;
    if (animate && !anim.empty()) animation = KeyFrameAnimation::Load(anim, &taken->transform());
    taken->OnExitAnimationStart();
    if (animation) {
        Ref<LayerManager> self(this);
        animation->endListener = [self](UIAnimation*) {
            if (self) self->OnExitAnimationEnd();
        };
        UIAnimationManager::StartAnimation(animation);
    } else {
        OnExitAnimationEnd();
    }
    return taken;
}

// Completes a pop by taking the top entry off the stack, then hiding it. Its dismissal entry is
// erased too; otherwise AfterTransition would keep finding it at the front and never get to the
// next one.
void LayerManager::OnExitAnimationEnd() {
    if (!mLayerStack.empty()) {
        Ref<LayerMain> top = mLayerStack.back();
        mLayerStack.pop_back();
        if (LayerMain* layer = top.get()) {
            layer->OnHide();
            layer->gameObject()->SetActive(false);
            for (size_t i = 0; i < mDisappearingLayers.size(); ++i)
                if (mDisappearingLayers[i].get() == layer) {
                    mDisappearingLayers.erase(mDisappearingLayers.begin() + static_cast<long>(i));
                    mDisappearingLayersAnimates.erase(mDisappearingLayersAnimates.begin() +
                                                      static_cast<long>(i));
                    break;
                }
            // A layer destroyed on close is also unregistered, so its name cannot be pushed until
            // it is registered again.
            if (layer->m_DestroyOnClose) {
                std::erase_if(m_Layers, [layer](const Ref<LayerMain>& r) { return r.get() == layer; });
                engine::Destroy(layer->gameObject());
            }
        }
    }
    mLayerAnimating = false;
    AfterTransition();
}

// Brings a layer back to the top and drops those above it, using a push instead of a series of
// pops. For "B" on [A, B, C, D], B is erased, leaving [A, C, D], and the range 1 to 3 is marked;
// the push gives [A, C, D, B], and when it ends C and D go, leaving [A, B]. A name not found below
// the top is simply pushed.
LayerMain* LayerManager::PopToLayer(const std::string& name) {
    if (mLayerAnimating) return nullptr;
    if (IsCurrentLayer(name)) return mCurrentLayer.get();
    for (size_t i = 0; i + 1 < mLayerStack.size(); ++i) {
        if (!mLayerStack[i] || mLayerStack[i]->name() != name) continue;
        mLayerStack.erase(mLayerStack.begin() + static_cast<long>(i));
        mLayerToRemoveBegin = static_cast<int>(i);
        mLayerToRemoveEnd = static_cast<int>(mLayerStack.size());
        break;
    }
    return PushLayer(name);
}

// The copy is made first because the duplicate check needs its cleaned name. It is registered as a
// live layer, so PushLayer shows this object without copying again. The copy is returned even when
// the push had to be queued, in which case it is still inactive.
LayerMain* LayerManager::AddLayer(LayerMain* layerTemplate, bool animate) {
    if (!layerTemplate) return nullptr;
    CheckTemplates();
    LayerMain* copy = nullptr;
    SceneObject* go = InstantiateUnderContainer(layerTemplate, copy);
    if (FindLayer(go->name)) {
        std::string name = go->name;
        engine::Destroy(go); // outside a frame the object is gone at once
        foundation::Log::W("This Layer " + name + " is already added!");
        return nullptr;
    }
    ResetForCanvas(go->transform());
    go->SetActive(false);
    copy->isTemplate = false;
    copy->layerManager = this;
    m_Layers.emplace_back(copy);
    PushLayer(go->name, animate);
    return copy;
}

// Lists the unbroken run of dialogs at the top, topmost first, and stops at the first other layer.
// On [Main, D1, D2] the list is D2, D1: the pop below removes D2, and AfterTransition then pops
// D1. During a transition PopLayer refuses, and the list waits for that transition's end.
void LayerManager::DismissDialogs() {
    bool added = false;
    for (size_t i = mLayerStack.size(); i-- > 0;) {
        LayerMain* layer = mLayerStack[i].get();
        if (!layer || !layer->IsDialog()) break;
        bool listed = std::any_of(mDisappearingLayers.begin(), mDisappearingLayers.end(),
                                  [layer](const Ref<LayerMain>& r) { return r.get() == layer; });
        if (listed) continue;
        mDisappearingLayers.emplace_back(layer);
        mDisappearingLayersAnimates.push_back(false);
        added = true;
    }
    if (added) PopLayer(false);
}

// Besides the current layer, the one directly beneath a translucent top layer may take clicks.
// Nothing may during a transition.
bool LayerManager::CanClick(LayerMain* layer) const {
    if (mLayerAnimating || !layer) return false;
    if (layer == mCurrentLayer.get()) return true;
    size_t n = mLayerStack.size();
    if (n >= 2 && mLayerStack[n - 2].get() == layer && mLayerStack[n - 1] && !mLayerStack[n - 1]->IsOpaque())
        return true;
    return false;
}

// Reaches a live layer whether or not it is on the stack, and does not show it. The message is
// recycled even when no layer received it.
void LayerManager::DispatchMessage(const std::string& name, Message* msg) {
    CheckTemplates();
    LayerMain* layer = FindLayer(name);
    if (layer && !layer->isTemplate) layer->HandleMessage(msg);
    if (msg) msg->Recycle();
}

void LayerManager::SetLayerSortingOrder(LayerMain* layer, int order) {
    if (!layer) return;
    auto* canvas = layer->GetComponent<engine::Canvas>();
    if (!canvas) canvas = layer->AddComponent<engine::Canvas>();
    // Moving a layer from 100 to 0 gives a shift of -100, so a nested canvas at 105 goes to 5.
    int shift = order - canvas->sortingOrder;
    canvas->sortingOrder = order;
    layer->sortingOrder = order;
    // Nested canvases keep their depth relative to the layer.
    for (engine::Canvas* c : layer->GetComponentsInChildren<engine::Canvas>(true))
        if (c != canvas) c->sortingOrder += shift;
}

void LayerManager::SetBannerHeightInLocal(float height) {
    float previous = mBannerHeight;
    mBannerHeight = height;
    LayerMain* layer = mCurrentLayer.get();
    if (!layer || !layer->m_BannerLayoutEnable || layer->OnBannerChange(height)) return;
    float a = layer->bottomOffset;
    if (a == height) return;
    if (height != previous) {
        mBannerLayoutAnimation.Stop();
        // Growing takes 0.35 seconds per 100 units, so 0 to 50 lasts 0.175 seconds. Shrinking
        // gives a duration of 0, and the tween then reaches its end on the first pass.
        float seconds = std::max(0.0f, height - a) / 100.0f * 0.35f;
        mBannerLayoutAnimation = StartTask(BannerTween(layer, a, height, seconds));
    } else {
        layer->bottomOffset = height;
        layer->OnBannerChange(height);
    }
}

// Applies the stored height without a tween, since a layer being shown may have missed changes
// made while another was current.
void LayerManager::LayoutBanner(LayerMain* layer) {
    if (!layer || !layer->m_BannerLayoutEnable || layer->OnBannerChange(mBannerHeight)) return;
    if (layer->bottomOffset != mBannerHeight) {
        layer->bottomOffset = mBannerHeight;
        layer->OnBannerChange(mBannerHeight);
    }
}

engine::Task LayerManager::BannerTween(Ref<LayerMain> layer, float from, float to, float seconds) {
    auto ease = InterpolatorFactory::Get("ease-in-out 2");
    double start = engine::Time::SinceStart();
    // The reference is tested again after each frame, so the tween ends once the layer is gone.
    // Progress comes from elapsed time, not a frame count, and the clamp makes the last step
    // exactly 1.
    while (layer) {
        float t = seconds > 0 ? static_cast<float>((engine::Time::SinceStart() - start) / seconds) : 1.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        float h = from + (to - from) * ease->Interpolate(t);
        layer->bottomOffset = h;
        layer->OnBannerChange(h);
        if (t >= 1.0f) break;
        co_await engine::NextFrame();
    }
}

void LayerManager::OnAppPause() {
    CheckTemplates();
    mIsAppPausing = true;
    // Goes to every live registered layer, not just those on the stack; templates are skipped
    // because they are never shown themselves.
    for (auto& entry : m_Layers)
        if (entry && !entry->isTemplate) entry->OnAppPause();
}

void LayerManager::OnAppResume(float pauseDuration) {
    CheckTemplates();
    mIsAppPausing = false;
    for (auto& entry : m_Layers)
        if (entry && !entry->isTemplate) entry->OnAppResume(pauseDuration);
}

// Removes a layer from any depth at once, without an exit animation, and unregisters it even when
// m_DestroyOnClose is false. The last layer left on the stack becomes current.
void LayerManager::OnForceClose(LayerMain* layer) {
    if (!layer) return;
    layer->OnHide();
    layer->gameObject()->SetActive(false);
    EraseFromStack(layer);
    for (size_t i = 0; i < mDisappearingLayers.size(); ++i)
        if (mDisappearingLayers[i].get() == layer) {
            mDisappearingLayers.erase(mDisappearingLayers.begin() + static_cast<long>(i));
            mDisappearingLayersAnimates.erase(mDisappearingLayersAnimates.begin() + static_cast<long>(i));
            break;
        }
    std::erase_if(m_Layers, [layer](const Ref<LayerMain>& r) { return r.get() == layer; });
    engine::Destroy(layer->gameObject());
    if (mLayerStack.empty()) {
        mCurrentLayer = nullptr;
        return;
    }
    LayerMain* top = mLayerStack.back().get();
    mCurrentLayer = top;
    LayoutBanner(top);
    top->transform().SetAsLastSibling();
    top->gameObject()->SetActive(true);
}

// Ignored during a transition, so a repeated key press cannot act on a layer that is still
// entering or leaving.
void LayerManager::OnBackKey() {
    if (!mLayerAnimating && mCurrentLayer) mCurrentLayer->OnBackPressed();
}

// Lists names from the bottom up with a trailing separator, as in "Main, Shop, "; a null entry
// shows as "?".
std::string LayerManager::StackText() const {
    std::string s;
    for (auto& r : mLayerStack)
        s += (r ? r->name() : std::string("?")) + ", ";
    return s;
}

void LayerManager::LogStack(const std::string& info) const {
    foundation::Log::I(info + " | layers=" + StackText());
}

} // namespace quokka::uiframework
