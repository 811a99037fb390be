#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace quokka::app {
struct WidgetView;
}

namespace quokka::web {

// What the page draws, read from the running game on the main thread: the board's
// bodies every frame, the widgets and the rest of the scene when they change.
class SceneStream {
public:
    // The disc's pose and every ball at this game time, as one JSON object.
    std::string BoardJson(double gameTime);
    // The canvases' widget trees with what the widget view says of each widget (ids,
    // captions in the current language, which take taps), hole ratios, fever, video and
    // music, as one JSON object.
    std::string SceneJson(const app::WidgetView& view);
    // The sounds the game played since the last call, oldest first.
    std::vector<std::string> NewSounds();

private:
    size_t mSoundsSeen = 0;
    bool mSoundsStarted = false;
};

// A JSON string literal of the text.
void AppendJsonString(std::string& out, const std::string& text);

} // namespace quokka::web
