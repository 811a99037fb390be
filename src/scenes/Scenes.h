#pragma once
#include <string>

namespace quokka::scenes {

// Registers every scene of the game with the scene manager.
void RegisterScenes();
// The scene a run begins with, and the game scene it hands over to.
std::string StartSceneName();
std::string GameSceneName();

} // namespace quokka::scenes
