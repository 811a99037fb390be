#pragma once
#include "board/BoardFixture.h"
#include "engine/scene/Engine.h"
#include "scenes/GameScene.h"

namespace quokka::test {

// The game scene as the program builds it, two frames after its load: what the read models see.
class GameSceneFixture : public BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        scenes::GameScene::Register();
        engine::SceneManager::LoadScene("main");
        Frames(2);
    }
};

} // namespace quokka::test
