#pragma once

namespace quokka::scenes {

// The start scene: one object carrying GameMain, whose creation starts the game.
class StartScene {
public:
    static constexpr const char* kName = "Start";
    static void Register();
};

} // namespace quokka::scenes
