#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "view/SceneMessages.h"
#include "view/StageView.h"

namespace quokka::view {
struct WidgetView;
}

namespace quokka::web {

class WebServer;

// The view's scene messages sent to the server's pages (main thread, after the game's frame).
class SceneStream {
public:
    SceneStream();
    ~SceneStream();
    // One frame's state for the pages (main thread, after the game's frame): the board
    // every frame, formatted on the server's threads; the widgets when they changed; sounds.
    void Pump(WebServer& server, double gameTime, bool tapped);

    // The disc's pose and every ball at this game time.
    view::StageView::Bodies CaptureBoard(double gameTime);
    // The board as one JSON object; any thread.
    static std::string BoardJson(const view::StageView::Bodies& board);
    // The canvases' widget trees with what the widget view says of each widget (ids,
    // captions in the current language, which take taps), hole ratios, fever, video,
    // music and the paths of the main menu's widgets the page places, as one JSON object.
    std::string SceneJson(const view::WidgetView& view);
    // The sounds the game played since the last call, oldest first.
    std::vector<std::string> NewSounds();

private:
    view::SceneMessages mMessages;
};

// A JSON string literal of the text.
void AppendJsonString(std::string& out, const std::string& text);

} // namespace quokka::web
