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
    // every frame, formatted on the server's thread; the widgets when they changed, the
    // board's shapes and the names when they changed; sounds.
    void Pump(WebServer& server, double gameTime, bool tapped);

    // The disc's pose and every ball at this game time.
    view::StageView::Bodies CaptureBoard(double gameTime);
    // The board as one JSON object; any thread.
    static std::string BoardJson(const view::StageView::Bodies& board);
    // The canvases' widget trees, the board's shapes and the names as one JSON object;
    // Apart: without the shapes and the names, which are then ConstantsJson().
    using Constants = view::SceneMessages::Constants;
    std::string SceneJson(const view::WidgetView& view, Constants constants = Constants::Included);
    // What the last SceneJson(Apart) left out, as one object ("board", "names").
    const std::string& ConstantsJson() const { return mMessages.ConstantsJson(); }
    // The sounds the game played since the last call, oldest first.
    std::vector<std::string> NewSounds();

private:
    view::SceneMessages mMessages;
};

// A JSON string literal of the text.
void AppendJsonString(std::string& out, const std::string& text);

} // namespace quokka::web
