/*
 * Reads the board, the music and the sounds out of the running game into plain structs that a
 * front end can format without touching game components. CaptureBodies is the light capture of
 * moving things, CaptureScene the slower one for things that change with play. Both find their
 * objects through cached references that are renewed when an object is no longer live, and they
 * share the one for the disc. NewSounds keeps its own place in the audio manager's list, so every
 * StageView hears each sound for itself.
 */
#include "view/StageView.h"

#include <cmath>

#include "board/BallObj.h"
#include "board/MotorCtrl.h"
#include "board/NormalResCtrl.h"
#include "board/RewardCollect.h"
#include "board/UIEffectCtrl.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsMesh.h"
#include "engine/scene/Media.h"
#include "engine/scene/SceneObject.h"
#include "scenes/SceneNames.h"
#include "slots/MainColumn.h"
#include "slots/NewColumn.h"
#include "ui/AudioMgr.h"
#include "ui/MainMenu.h"

namespace quokka::view {
using namespace quokka::engine;
namespace names = scenes::names;

namespace {
SceneObject* Live(SceneObject* o) {
    return o && o->activeInHierarchy() && !o->IsDestroyed() ? o : nullptr;
}

// A named object of the scene, looked up once: a search by name walks every object.
SceneObject* Cached(Ref<SceneObject>& ref, const char* name) {
    // An empty, destroyed or inactive reference is searched for again, so a new scene's object
    // takes the old one's place. While no such object is live, every call pays for a search.
    if (!Live(ref.get())) ref = SceneObject::Find(name);
    return Live(ref.get());
}

std::optional<StageView::Geometry> GeometryOf(SceneObject& disc, SceneObject* basket) {
    auto* collider = disc.GetComponent<MeshCollider>();
    // A disc whose collider is missing or is a mesh of another form has no measures to report.
    if (!collider || !collider->mesh || !collider->mesh->disc) return std::nullopt;
    const PhysicsMesh::DiscDesc& d = *collider->mesh->disc;
    StageView::Geometry g;
    g.discRadius = d.outerRadius;
    g.openingRadius = d.innerRadius;
    g.thickness = d.thickness;
    g.holeRadius = d.holeRadius;
    // Angles are in degrees and run from +z towards +x: on a ring of radius R, 0 gives (0, 0, R)
    // and 90 gives (R, 0, 0).
    for (float a : d.holeAngles)
        g.holeCentres.push_back(
            {d.holeRingRadius * std::sin(a * kDeg2Rad), 0, d.holeRingRadius * std::cos(a * kDeg2Rad)});
    if (auto* res = board::NormalResCtrl::sInstance; res && res->coinBallObj)
        if (auto* sphere = res->coinBallObj->GetComponent<SphereCollider>()) g.ballRadius = sphere->radius;
    if (basket)
        if (auto* box = basket->GetComponent<BoxCollider>()) g.basketSize = box->size;
    return g;
}

// An active fever effect settles it; otherwise the menu's icon decides. Either object may be
// missing, as in a scene without a menu.
bool FeverOn() {
    if (auto* fx = board::UIEffectCtrl::sInstance; fx && fx->feverEffectObj)
        if (fx->feverEffectObj->activeInHierarchy()) return true;
    if (auto* menu = ui::MainMenu::sInstance; menu && menu->freeModeIcon)
        return menu->freeModeIcon->activeInHierarchy();
    return false;
}
} // namespace

StageView::StageView() = default;
StageView::~StageView() = default;

SceneObject* StageView::Disc() {
    return Cached(mDisc, names::kDisc);
}

// Takes poses in world space. The map of components may hold entries for balls that are gone, and
// it is swept only when it exceeds twice the live balls plus 64: with 200 balls, above 464
// entries. That spares most frames the walk through it.
StageView::Bodies StageView::CaptureBodies(double gameTime) {
    Bodies b;
    b.t = gameTime;
    if (SceneObject* disc = Disc()) {
        b.hasDisc = true;
        b.discPosition = disc->transform().position();
        b.discRotation = disc->transform().rotation();
    }
    if (SceneObject* root = Cached(mBallRoot, names::kBallRoot)) {
        b.balls.reserve(root->transform().children().size());
        // A ball's component is looked up once in its life: a search through its components
        // for each of 200 balls each frame was most of this capture.
        for (Transform* c : root->transform().children()) {
            SceneObject* ball = Live(c->gameObject());
            if (!ball || !ball->CompareTag(names::kBallTag)) continue;
            const int id = ball->GetInstanceID();
            // A new id gets an empty reference, which the test below fills. A ball without the
            // component stays empty and is searched again on the next capture.
            auto it = mBallObjs.try_emplace(id).first;
            board::BallObj* obj = it->second.get();
            if (!obj) {
                obj = ball->GetComponent<board::BallObj>();
                it->second = Ref<board::BallObj>(obj);
            }
            b.balls.push_back(
                {id, obj && !board::BallObj::IsCoinBall(obj->ballType), ball->transform().position()});
        }
        // Balls gone from the board leave empty references behind.
        if (mBallObjs.size() > 2 * b.balls.size() + 64)
            std::erase_if(mBallObjs, [](const auto& entry) { return !entry.second.get(); });
    }
    return b;
}

// Members whose object is absent stay unset, so a scene without a board gives a mostly empty
// result and no error.
StageView::Scene StageView::CaptureScene() {
    Scene s;
    if (SceneObject* disc = Disc())
        if (auto* motor = disc->GetComponent<board::MotorCtrl>()) {
            s.hasHoles = true;
            // An empty reference still adds a default Hole, so that the index of each hole matches
            // the motor's list.
            for (const Ref<board::RewardCollect>& ref : motor->rewardCollectList) {
                Hole h;
                if (board::RewardCollect* hole = ref.get()) {
                    h.ratio = hole->ratio;
                    h.placed = true;
                    h.position = hole->transform().localPosition();
                }
                s.holes.push_back(h);
            }
        }
    // The basket is kept in a variable because the geometry further down needs its trigger box
    // too.
    SceneObject* basket = Cached(mBasket, names::kBasket);
    if (basket) s.basket = basket->transform().position();
    if (SceneObject* catchAll = Cached(mCatchAll, names::kCatchAll)) s.catchAll = catchAll->transform().position();
    if (SceneObject* disc = Disc()) s.geometry = GeometryOf(*disc, basket);
    s.fever = FeverOn();
    if (auto* mgr = ui::AudioMgr::instance; mgr && mgr->bgmSources) {
        // Loop, mute and the play count are reported even when nothing plays; only the clip's name
        // depends on playing.
        AudioSource* music = mgr->bgmSources;
        s.music = Music{music->clip && music->isPlaying() ? music->clip->name : std::string(), music->loop,
                        music->mute, music->PlayCount()};
    }
    return s;
}

std::vector<std::string> StageView::NewSounds() {
    auto& played = ui::AudioMgr::playedSounds;
    if (!mSoundsStarted) {
        mSoundsStarted = true;
        mSoundsSeen = played.size();
        return {};
    }
    // The list drops its older half when it grows long.
    if (mSoundsSeen > played.size()) mSoundsSeen = mSoundsSeen >= 128 ? mSoundsSeen - 128 : 0;
    // If the list is still shorter than the mark after the step back of 128, it was emptied, and
    // reading starts at its beginning. With 256 seen and 129 now in the list, the mark moves to
    // 128 and one sound is new.
    if (mSoundsSeen > played.size()) mSoundsSeen = 0;
    std::vector<std::string> fresh(played.begin() + static_cast<long>(mSoundsSeen), played.end());
    mSoundsSeen = played.size();
    return fresh;
}

bool StageView::ClipsItsChildren(const SceneObject& o) {
    // The free-step column is its own window, the main slot's column rolls inside one.
    if (o.GetComponent<slots::NewColumn>()) return true;
    // Only direct children are looked at, so the object right above a column clips and those
    // further up do not.
    for (Transform* c : o.transform().children())
        if (c->gameObject()->GetComponent<slots::MainColumn>()) return true;
    return false;
}

} // namespace quokka::view
