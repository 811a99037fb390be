/*
 * Ends a ball that reaches the volume without paying for it: GameCtrl drops the ball and its
 * record at once, and the object itself is due to go five seconds later.
 */
#include "board/RubbishCollect.h"

#include "board/BallObj.h"
#include "board/GameCtrl.h"
#include "engine/base/Debug.h"

namespace quokka::board {

using namespace engine;

void RubbishCollect::Handle(Collider* other) {
    SceneObject* ball = BallObj::BallOf(other);
    if (!ball) return;
    Debug::LogError("RubbishCollect");
    if (BallObj::sOnEnd)
        if (auto* b = ball->GetComponent<BallObj>())
            BallObj::sOnEnd(ball, b->ballType, BallObj::End::CatchAll, 0);
    if (GameCtrl::sInstance) GameCtrl::sInstance->RemoveBall(ball);
    BallObj::DestroyBall(ball, 5);
}

} // namespace quokka::board
