#include "scenes/GameScene.h"

#include "scenes/LanguagePanelScene.h"
#include "scenes/PanelScenes.h"
#include "scenes/RatingPanelScene.h"
#include "scenes/SettingPanelScene.h"
#include "scenes/TaskPanelScene.h"

#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include "board/BallObj.h"
#include "board/BasketCtrl.h"
#include "board/CameraAdapt.h"
#include "board/GameCtrl.h"
#include "board/MotorCtrl.h"
#include "board/NormalResCtrl.h"
#include "board/RewardCollect.h"
#include "board/RubbishCollect.h"
#include "board/SaveManager.h"
#include "board/ShootArea.h"
#include "board/TestUI.h"
#include "board/UIEffectCtrl.h"
#include "engine/base/Resources.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsMesh.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Media.h"
#include "engine/scene/Time.h"
#include "engine/scene/UI.h"
#include "scenes/WidgetKit.h"
#include "slots/MainColumn.h"
#include "slots/MainSlotMachine.h"
#include "ui/AudioMgr.h"
#include "ui/BGMCtrl.h"
#include "ui/MainMenu.h"

namespace quokka::scenes {
static_assert(std::string_view(board::GameCtrl::kSceneName) == names::kBoardScene);
static_assert(std::string_view(board::BallObj::kTag) == names::kBallTag);

using namespace engine;
using namespace kit;

// The board, in metres, seconds and degrees (gravity 9.81 m/s² down).
//
// The disc is an annulus of radius 3.0 with a 0.35 opening in the middle, tilted
// 10 degrees towards the player, so a ball that lands on it rolls downhill
// (g·sin 10° ≈ 1.7 m/s²) and crosses the ring of holes or the rim within about two
// seconds. Its holes (radius 0.28, on the ring of radius 2.355 where the ratio
// numbers stand, 20 degrees apart, position 0 at -60.5 degrees) cover a little more
// than half of the ring; the rest of the ring lets balls run over the rim. The
// middle opening drops balls into the basket below it. Everything that leaves the
// board otherwise falls onto the catch-all 3 m below. Balls enter 2.5 m above the
// disc on a ring of radius 0.4 to 2.0, so none falls straight into the opening:
// the basket takes those that land uphill of it and roll across it. Over a
// thousand drops this gives about 48% holes, 19% basket and 33% catch-all, every
// ball off the board within six seconds (tests/scenes/GameSceneTest.cpp).
//
// The physics step is 0.02 s: with the disc's 1 degree a step it turns 50 degrees
// a second, a turn in 7.2 s, a hole plan change every 72 s. A ball needs no sweep
// against the disc: the disc's contact reaches as far as the ball closes in a step,
// so even a ball falling from the drop height stops on its surface.
namespace {
constexpr float kFixedStep = 0.02f;
constexpr float kDiscRadius = 3.0f;
constexpr float kDiscOpening = 0.35f;
constexpr float kDiscTilt = 10.0f;
constexpr float kHoleRing = 2.355f;
constexpr float kHoleRadius = 0.28f;
constexpr float kBeginSita = -60.5f;
constexpr float kBallRadius = 0.1f;
constexpr float kDropHeight = 2.5f;
constexpr float kCatchAllDepth = -3.0f;

Ref<SceneObject> BallTemplate(const std::string& name, SceneObject* parent, Color color) {
    SceneObject* b = Object(name, parent);
    b->SetActive(false);
    b->tag = names::kBallTag;
    auto* body = b->AddComponent<Rigidbody>();
    body->mass = 0.05f;
    body->drag = 0.05f;
    body->angularDrag = 0.05f;
    body->collisionDetectionMode = CollisionDetectionMode::Discrete;
    auto* sphere = b->AddComponent<SphereCollider>();
    sphere->radius = kBallRadius;
    sphere->friction = 0.4f;
    sphere->rollingFriction = 0.0005f;
    sphere->bounciness = 0.2f;
    b->AddComponent<board::BallObj>();
    b->AddComponent<Image>()->color = color;
    return b;
}

board::ShootArea* Area(const std::string& name, SceneObject* parent, Vec3 at, float diameter, float inner,
                       Vec3 minSpeed, Vec3 maxSpeed) {
    SceneObject* o = Object(name, parent, at);
    o->transform().SetLocalScale({diameter, 1, diameter});
    auto* a = o->AddComponent<board::ShootArea>();
    a->radiusPercent = inner;
    a->minSpeed = minSpeed;
    a->maxSpeed = maxSpeed;
    return a;
}

BoxCollider* Trigger(SceneObject* o, Vec3 size) {
    auto* box = o->AddComponent<BoxCollider>();
    box->size = size;
    box->isTrigger = true;
    return box;
}

void BuildBoard(board::UIEffectCtrl* effects) {
    SceneObject* board = SceneObject::Create("Board");

    // The tilted stand: the disc turns about its own axis inside it.
    SceneObject* stand = Object("DiscStand", board);
    stand->transform().SetLocalEulerAngles({-kDiscTilt, 0, 0});
    SceneObject* disc = Object(names::kDisc, stand);
    auto* discBody = disc->AddComponent<Rigidbody>();
    discBody->isKinematic = true;
    discBody->useGravity = false;
    PhysicsMesh::DiscDesc desc;
    desc.outerRadius = kDiscRadius;
    desc.innerRadius = kDiscOpening;
    desc.holeRingRadius = kHoleRing;
    desc.holeRadius = kHoleRadius;
    desc.holeAngles = PhysicsMesh::EvenAngles(board::MotorCtrl::kHoleCount, kBeginSita);
    desc.thickness = 0.1f;
    auto* mesh = disc->AddComponent<MeshCollider>();
    mesh->mesh = std::make_shared<PhysicsMesh>(PhysicsMesh::DiscWithHoles(desc));
    mesh->friction = 0.5f;
    auto* motor = disc->AddComponent<board::MotorCtrl>();
    motor->digitRadius = kHoleRing;
    motor->beginSita = kBeginSita;

    // Under each hole, turning with it, the trigger that pays it.
    for (int i = 0; i < board::MotorCtrl::kHoleCount; ++i) {
        float a = (kBeginSita + 20.0f * static_cast<float>(i)) * kDeg2Rad;
        SceneObject* hole = Object("Hole" + std::to_string(i), disc,
                                   {kHoleRing * std::sin(a), -0.3f, kHoleRing * std::cos(a)});
        hole->transform().SetLocalEulerAngles({0, a * kRad2Deg, 0});
        Trigger(hole, {2 * kHoleRadius, 0.3f, 2 * kHoleRadius});
        motor->rewardCollectList.emplace_back(hole->AddComponent<board::RewardCollect>());
    }
    SceneObject* digits = Object("Digits", disc);
    SceneObject* digit = Object("Digit", digits);
    auto* text = digit->AddComponent<TextMesh>();
    text->characterSize = 0.05f;
    motor->digitObj = digit;
    motor->digitRoot = digits;

    // The basket under the middle opening, fixed to the stand.
    SceneObject* basket = Object(names::kBasket, stand, {0, -0.35f, 0});
    Trigger(basket, {2 * kDiscOpening, 0.3f, 2 * kDiscOpening});
    auto* basketCtrl = basket->AddComponent<board::BasketCtrl>();
    basketCtrl->slotEffectObj = Object("BasketEffect", basket);

    // The catch-all: wide and deep enough for anything that misses the board.
    SceneObject* rubbish = Object(names::kCatchAll, board, {0, kCatchAllDepth, 0});
    Trigger(rubbish, {30, 2, 30});
    rubbish->AddComponent<board::RubbishCollect>();

    // Balls and where they enter.
    SceneObject* res = Object("NormalRes", board);
    res->SetActive(false);
    auto* normalRes = res->AddComponent<board::NormalResCtrl>();
    normalRes->coinBallObj = BallTemplate("CoinBall", res, {1.0f, 0.8f, 0.1f, 1});
    normalRes->cashBallObj = BallTemplate("CashBall", res, {0.2f, 0.8f, 0.3f, 1});
    res->SetActive(true);

    SceneObject* gameObj = Object("GameCtrl", board);
    gameObj->SetActive(false);
    auto* game = gameObj->AddComponent<board::GameCtrl>();
    game->saveManager = gameObj->AddComponent<board::SaveManager>();
    game->ballRoot = Object(names::kBallRoot, board);
    game->clickShootArea = Area("ClickShootArea", board, {0, kDropHeight, 0}, 4.0f, 0.2f,
                                {-0.3f, -1.0f, -0.3f}, {0.3f, 0, 0.3f});
    // Popped coins rain from higher up over the whole disc.
    game->fullShootArea = Area("FullShootArea", board, {0, kDropHeight + 1.0f, 0}, 5.0f, 0.3f,
                               {-0.5f, -0.5f, -0.5f}, {0.5f, 0, 0.5f});
    gameObj->SetActive(true);

    SceneObject* camObj = Object("Main Camera", nullptr, {0, 7.0f, -6.0f});
    camObj->tag = "MainCamera";
    camObj->transform().SetLocalEulerAngles({49.4f, 0, 0});
    camObj->SetActive(false);
    camObj->AddComponent<Camera>()->fieldOfView = 60;
    camObj->AddComponent<board::CameraAdapt>();
    camObj->SetActive(true);
    (void)effects;
}

board::UIEffectCtrl* BuildEffects(SceneObject* canvas) {
    SceneObject* fx = Object("UIEffect", canvas);
    fx->SetActive(false);
    auto* effects = fx->AddComponent<board::UIEffectCtrl>();
    effects->slotEffectObj = Object("SlotEffect", fx);
    effects->taptapObj = Object("TapTapEffect", fx);
    effects->tapFigureObj = Object("TapFigureEffect", fx);
    effects->feverEffectObj = Object("FeverEffect", fx);
    effects->ballFellObj = Object("BallFellEffect", fx);
    effects->ballFellObj->AddComponent<ParticleSystem>()->duration = 0.5f;
    for (SceneObject* o :
         {effects->taptapObj.get(), effects->tapFigureObj.get(), effects->feverEffectObj.get()})
        o->SetActive(false);
    fx->SetActive(true);
    return effects;
}

slots::MainSlotMachine* BuildSlotMachine(SceneObject* canvas) {
    SceneObject* root = Box(names::kMainSlotMachine, canvas, {720, 300}, {0, 560});
    root->SetActive(false);
    auto* machine = root->AddComponent<slots::MainSlotMachine>();
    for (int i = 0; i < 10; ++i) {
        std::string sprite = "slot_icon_" + std::to_string(i);
        Image::RegisterSpriteSize(sprite, {150, 150});
        machine->itemSprs.push_back(sprite);
    }
    machine->lhjAni = root->AddComponent<Animator>();
    machine->canvasScaler = canvas->GetComponent<CanvasScaler>();
    for (int id = 0; id < 3; ++id) {
        // The column moves as its strip rolls, so it stands in a window of its own, its mask.
        SceneObject* window =
            Box("Window" + std::to_string(id), root, {200, 170}, {-220.0f + 220.0f * id, 0});
        SceneObject* col = Box("Column" + std::to_string(id), window, {200, 170});
        auto* column = col->AddComponent<slots::MainColumn>();
        column->id = id;
        column->cloneImage = Widget<Image>("Icon", col);
        machine->columns.emplace_back(column);
    }
    root->SetActive(true);
    return machine;
}

// Anchors a box to its parent's top (1) or bottom (0) edge, centred across.
void AnchorTo(SceneObject* o, float edge) {
    auto* rect = o->GetComponent<RectTransform>();
    rect->anchorMin = rect->anchorMax = {0.5f, edge};
}

void BuildMenu(SceneObject* canvas, slots::MainSlotMachine* machine) {
    SceneObject* root = Box(names::kMainMenu, canvas, {1080, 1920});
    root->SetActive(false);
    auto* m = root->AddComponent<ui::MainMenu>();
    m->slotMachine = machine;

    // The counters along the top edge, the ball tube and the drop button along the bottom.
    // FIXME: Widget<RectTransform> gives Top and BallTube a second layout box over the one
    // every widget has; the menu holds the second, AnchorTo sets the first.
    m->topObj = Widget<RectTransform>(names::kTop, root);
    AnchorTo(m->topObj->gameObject(), 1);
    SceneObject* top = m->topObj->gameObject();
    SceneObject* badge = Node(names::kLhjCount, top);
    badge->AddComponent<Animator>();
    m->lhjCountText = Widget<Text>(names::kLhjCountText, badge);
    m->dogProgress = Widget<Image>(names::kDogProgress, top);
    m->dogProgress->type = Image::Type::Filled;
    m->dogProgressText = Widget<Text>(names::kDogProgressText, top);
    m->freeModeTimeProgress = Widget<Image>(names::kFreeModeTimeProgress, top);
    m->freeModeTimeProgress->type = Image::Type::Filled;
    m->freeModeTimeText = Widget<Text>(names::kFreeModeTimeText, top);
    m->dogAni = Widget<Animator>(names::kDogAni, top);
    m->dogAniObj1 = Object("DogAniObj1", m->dogAni->gameObject());
    m->dogAniObj2 = Object("DogAniObj2", m->dogAni->gameObject());
    m->settingBtn = Widget<Button>(names::kSettingButton, top);
    m->cashOutBtn = Widget<Button>(names::kCashOutButton, top);
    m->taskBtn = Widget<Button>(names::kTaskButton, top);
    m->taskRedPoint = Object("TaskRedPoint", m->taskBtn->gameObject());
    m->taskRedAni = m->taskRedPoint->AddComponent<Animator>();
    m->rrBtn = Widget<Button>(names::kLuckySpinButton, top);

    m->yantong = Widget<RectTransform>(names::kBallTube, root);
    AnchorTo(m->yantong->gameObject(), 0);
    m->yantong->SetAnchoredPosition({0, 300});
    SceneObject* tube = m->yantong->gameObject();
    m->stepText = Widget<Text>(names::kStepText, tube);
    m->nextStepTimeText = Widget<Text>(names::kNextStepTimeText, tube);
    m->freeModeIcon = Object(names::kFreeModeIcon, tube);
    m->stepAni = Widget<Animator>("StepAni", tube);
    m->stepAniObj1 = Object("StepAniObj1", m->stepAni->gameObject());
    m->stepAniObj2 = Object("StepAniObj2", m->stepAni->gameObject());
    m->dropBtn = Widget<Button>(names::kDropButton, root);
    AnchorTo(m->dropBtn->gameObject(), 0);
    m->dropBtn->GetComponent<RectTransform>()->SetAnchoredPosition({0, 150});

    m->freeStepPanel = BuildFreeStepPanel(canvas);
    m->settingPanel = BuildSettingPanel(canvas);
    m->ratingPanel = BuildRatingPanel(canvas);
    m->lhjRewardPanel = BuildLhjRewardPanel(canvas);
    m->redeemPanel = BuildRedeemPanel(canvas);
    m->CashOutPanel_ = BuildCashOutPanel(canvas);
    m->showRewardPanel = BuildShowRewardPanel(canvas);
    m->taskPanel = BuildTaskPanel(canvas);
    m->langPanel = BuildLanguagePanel(canvas);

    BuildMoneyPanel(canvas);
    // The two boxes last, so they sit over every other panel.
    BuildNetErrorPanel(canvas);
    BuildMessageBox(canvas);

    root->SetActive(true);
}

// The sound player with its short-sound source, and the music object with its
// three tracks, each played three times in turn, and the fever track.
void BuildAudio() {
    SceneObject* root = SceneObject::Create("AudioMgr");
    auto* mgr = root->AddComponent<ui::AudioMgr>();
    mgr->soundAudioSources = root->AddComponent<AudioSource>();
    mgr->audioSources.push_back(mgr->soundAudioSources);
    SceneObject* music = Object("BGM", root);
    mgr->bgmSources = music->AddComponent<AudioSource>();
    auto* bgm = music->AddComponent<ui::BGMCtrl>();
    for (const char* track : {"SFX/bgm_0", "SFX/bgm_1", "SFX/bgm_2"})
        if (auto clip = Resources::LoadAudio(track)) bgm->bgmList.push_back(clip);
    bgm->feverBGM = Resources::LoadAudio("SFX/bgm_fever");
}

void BuildTestUI(SceneObject* canvas) {
    SceneObject* root = Object(names::kTestUI, canvas);
    root->SetActive(false);
    auto* t = root->AddComponent<board::TestUI>();
    t->switchBtn = Widget<Button>("switchBtn", root);
    t->btnRoot = Object("btnRoot", root);
    t->okBtn = Widget<Button>("okBtn", t->btnRoot);
    t->testBtn1 = Widget<Button>("testBtn1", t->btnRoot);
    t->addexp = Widget<Button>("addexp", t->btnRoot);
    t->addCash = Widget<Button>("addCash", t->btnRoot);
    // The debug panel stays hidden unless a developer shows it.
}
} // namespace

void GameScene::Build() {
    Time::SetFixedDeltaTime(kFixedStep);
    Physics::SetGravity({0, -9.81f, 0});

    SceneObject* canvas = Box("Canvas", nullptr, {1080, 1920});
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<CanvasScaler>();

    BuildAudio();
    board::UIEffectCtrl* effects = BuildEffects(canvas);
    BuildBoard(effects);
    slots::MainSlotMachine* machine = BuildSlotMachine(canvas);
    BuildMenu(canvas, machine);
    BuildTestUI(canvas);
}

void GameScene::Register() {
    SceneManager::Register(names::kGameScene, [] { Build(); });
    SceneManager::Register(names::kBoardScene, [] { Build(); });
}

} // namespace quokka::scenes
