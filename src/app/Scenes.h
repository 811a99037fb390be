#pragma once
#include <string>

namespace quokka::app {

struct SessionOptions;

// Registers every scene of the game with the scene manager.
void RegisterScenes();
// The scene a run begins with, and the game scene it hands over to.
std::string StartSceneName();
std::string GameSceneName();
// Hands the session's options to the stand-ins that read them (ad network, attribution).
void ApplySessionSettings(const SessionOptions& options);

} // namespace quokka::app
