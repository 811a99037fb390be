// Animation texts: parsed, bound to a small widget tree and played to the end.
#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"
#include "fuzz/FuzzSupport.h"
#include "uiframework/KeyFrameAnimation.h"

using namespace quokka;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Home();
    // Each input starts from an empty scene, so nothing carries over from the one before.
    engine::Engine::Reset();
    auto* root = engine::SceneObject::Create("root");
    engine::SceneObject::Create("a", root);
    engine::SceneObject::Create("b", engine::SceneObject::Create("c", root));
    auto anim = uiframework::KeyFrameAnimation::LoadText(fuzz::Text(data, size), &root->transform());
    if (anim) {
        anim->Reset();
        // At most 50 steps of 0.1, 5 seconds of play, so an animation that never reports its end
        // cannot hang the run.
        for (int i = 0; i < 50 && !anim->Animate(0.1f); ++i) {
        }
    }
    // The animation was bound to the tree under root, so it goes before the scene does.
    anim.reset();
    engine::Engine::Reset();
    return 0;
}
