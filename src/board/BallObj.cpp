/*
 * Ties a ball in the scene to its stored record. A dropped ball gets its id and joins the saved
 * set after a short delay, Update then copies its pose into the record every frame, and
 * RemoveSaveData ends that for good. BallOf and DestroyBall are helpers for code that handles
 * contacts with balls.
 */
#include "board/BallObj.h"

#include "board/GameCtrl.h"
#include "board/SaveManager.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Time.h"

namespace quokka::board {

using namespace engine;

// A copy starts with an empty record of its own; sharing the pointer would have two balls writing
// to one record.
BallObj::BallObj(const BallObj& o)
    : Component(o), ballType(o.ballType), saveData(std::make_shared<BallData>()), isGetReward(false) {}

// The type is also put in the object's name, which NamesCashBall reads.
void BallObj::SetBallType(int type) {
    ballType = type;
    gameObject()->name = kNamePrefix + std::to_string(type);
}

bool BallObj::NamesCashBall(const std::string& name) {
    const std::string coin = kNamePrefix + std::to_string(0);
    return name.rfind(kNamePrefix, 0) == 0 && name != coin && name.rfind(coin + "(", 0) != 0;
}

void BallObj::OnDropBall() {
    Invoke("AddSaveData", 0.3f, &BallObj::AddSaveData);
}

void BallObj::AddSaveData() {
    // The ball may have been taken during the delay, or already have an id from an earlier call;
    // neither may be added.
    if (mRemoved || !saveData->id.empty()) return;
    saveData->id = BallData::NewGuid();
    UpdateSaveData();
    if (GameCtrl::sInstance && GameCtrl::sInstance->saveManager)
        GameCtrl::sInstance->saveManager->AddBox(saveData);
}

void BallObj::UpdateSaveData() {
    BallData& d = *saveData;
    d.ballType = ballType;
    Vec3 p = transform().localPosition();
    Quat q = transform().localRotation();
    d.posX = p.x;
    d.posY = p.y;
    d.posZ = p.z;
    d.rotX = q.x;
    d.rotY = q.y;
    d.rotZ = q.z;
    d.rotW = q.w;
    if (GameCtrl::sInstance && GameCtrl::sInstance->saveManager)
        GameCtrl::sInstance->saveManager->UpdateBox(saveData, mSlot);
}

void BallObj::RemoveSaveData() {
    // Set even without a save manager, so that Update and a pending AddSaveData both leave the
    // record alone.
    mRemoved = true;
    if (GameCtrl::sInstance && GameCtrl::sInstance->saveManager)
        GameCtrl::sInstance->saveManager->Remove(saveData);
}

void BallObj::Update() {
    // A ball a collector took is out of the stored set for good (its id is never added
    // again), while it drops out of sight for a few seconds more.
    if (!mRemoved && !saveData->id.empty()) UpdateSaveData();
}

SceneObject* BallObj::BallOf(Collider* other) {
    if (!other) return nullptr;
    // Goes through the rigidbody, so a collider on a child object still leads to the ball.
    Rigidbody* body = other->attachedRigidbody();
    if (!body) return nullptr;
    SceneObject* obj = body->gameObject();
    return obj && obj->CompareTag(kTag) ? obj : nullptr;
}

void BallObj::DestroyBall(SceneObject* ball, float delay) {
    if (!ball) return;
    auto* b = ball->GetComponent<BallObj>();
    if (delay <= 0 || !b) {
        Engine::Destroy(ball, delay);
        return;
    }
    // A contact at 10.0 with a delay of 3 is due at 13.0. One at 10.02 would be due at 13.02 and
    // is ignored, but a delay of 1 at 10.5 gives 11.5 and is scheduled.
    double due = Time::SinceStart() + delay;
    // Contacts repeat every step; one pending destruction, the earliest, is enough.
    if (b->mDestroyDue >= 0 && b->mDestroyDue <= due) return;
    b->mDestroyDue = due;
    Engine::Destroy(ball, delay);
}

} // namespace quokka::board
