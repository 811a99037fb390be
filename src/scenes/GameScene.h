#pragma once

namespace quokka::scenes {

// The game scene, built in code the way a scene file would set it up: the turning
// disc with its eighteen holes, the basket and the catch-all, the ball templates and
// shoot areas, the main slot machine, the menu with its panels and the effects.
class GameScene {
public:
    // Registers the scene as "main" and as "MyScene".
    static void Register();
    // Builds the scene into the current one (what a load of either name runs).
    static void Build();
};

} // namespace quokka::scenes
