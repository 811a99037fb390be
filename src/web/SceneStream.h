#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "view/StageView.h"

namespace quokka::view {
struct WidgetView;
}

namespace quokka::web {

class WebServer;

// What the page draws, read from the running game on the main thread: the board's
// bodies every frame, the widgets and the rest of the scene when they change.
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
    // The canvases' widget trees with what the widget view says of each widget (ids,
    // captions in the current language, which take taps), hole ratios, fever, video,
    // music, the board's shapes and the paths of the main menu's widgets the page places,
    // as one JSON object. Apart: without the shapes and the paths, which change with the
    // scene loaded and not with play; they are then ConstantsJson().
    enum class Constants { Included, Apart };
    std::string SceneJson(const view::WidgetView& view, Constants constants = Constants::Included);
    // What the last SceneJson(Apart) left out, as one object ("board", "names").
    const std::string& ConstantsJson() const { return mConstants; }
    // The sounds the game played since the last call, oldest first.
    std::vector<std::string> NewSounds();

private:
    view::StageView mStage;
    std::unique_ptr<view::WidgetView> mView;
    std::string mLastScene;
    std::string mConstants, mLastConstants;
    uint64_t mFrames = 0;
};

// A JSON string literal of the text.
void AppendJsonString(std::string& out, const std::string& text);

} // namespace quokka::web
