#include "web/SceneStream.h"

#include <utility>

#include "engine/scene/Engine.h"
#include "view/WidgetView.h"
#include "web/WebServer.h"

namespace quokka::web {

SceneStream::SceneStream() = default;
SceneStream::~SceneStream() = default;

view::StageView::Bodies SceneStream::CaptureBoard(double gameTime) {
    return mMessages.CaptureBoard(gameTime);
}

std::string SceneStream::BoardJson(const view::StageView::Bodies& board) {
    return view::SceneMessages::BoardJson(board);
}

void SceneStream::Pump(WebServer& server, double gameTime, bool tapped) {
    // A page that joined gets the scene as it is now; the board's shapes and the names go
    // once to each page, not with every scene.
    // (A page's wish waits while a new scene's objects have not started.)
    const bool watched = server.HasWatchers();
    const bool joined = watched && !engine::Engine::SceneAwaitsStart() && server.WantsScene();
    view::SceneMessages::Frame f = mMessages.Next(gameTime, tapped, watched, joined, Constants::Apart);
    if (!f.ready || !watched) return;
    auto board = std::make_shared<const view::StageView::Bodies>(std::move(f.board));
    server.Publish([board] { return BoardJson(*board); }, f.sceneChanged ? &mMessages.LastScene() : nullptr,
                   f.sounds, f.constantsChanged ? &mMessages.LastConstants() : nullptr);
}

std::string SceneStream::SceneJson(const view::WidgetView& view, Constants constants) {
    return mMessages.SceneJson(view, constants);
}

std::vector<std::string> SceneStream::NewSounds() {
    return mMessages.NewSounds();
}

void AppendJsonString(std::string& out, const std::string& text) {
    view::AppendJsonString(out, text);
}

} // namespace quokka::web
