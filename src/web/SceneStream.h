#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace quokka::web {

// What the page draws, read from the running game on the main thread: the board's
// bodies every frame, the widgets and the rest of the scene when they change.
class SceneStream {
public:
    // The disc's pose and every ball at this game time, as one JSON object.
    std::string BoardJson(double gameTime);
    // The canvases' widget trees, hole ratios, fever and music, as one JSON object.
    std::string SceneJson();
    // The sounds the game played since the last call, oldest first.
    std::vector<std::string> NewSounds();

private:
    size_t mSoundsSeen = 0;
    bool mSoundsStarted = false;
};

enum class TapResult { Done, NoWidget, NotInteractable };

// Taps the widget with the instance id: a button is clicked, a toggle switched, an
// input field given the text. Only widgets a player could touch now take a tap.
TapResult Tap(int id, const std::string* text);

// A JSON string literal of the text.
void AppendJsonString(std::string& out, const std::string& text);

} // namespace quokka::web
