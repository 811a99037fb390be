/*
 * Passes the calls about scene, board and sounds on to one SceneMessages and gives the server each
 * frame it has ready.
 */
#include "web/SceneStream.h"

#include <utility>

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
    // Next runs with nobody watching too, and is told so.
    view::SceneMessages::Frame f = mMessages.Next(gameTime, tapped, server.HasWatchers());
    if (!f.ready || !server.HasWatchers()) return;
    // Shared because the closure outlives this call and runs on another thread.
    auto board = std::make_shared<const view::StageView::Bodies>(std::move(f.board));
    // A null scene means unchanged, and the server then keeps the one it has.
    server.Publish([board] { return BoardJson(*board); }, f.sceneChanged ? &mMessages.LastScene() : nullptr,
                   f.sounds);
}

std::string SceneStream::SceneJson(const view::WidgetView& view) {
    return mMessages.SceneJson(view);
}

std::vector<std::string> SceneStream::NewSounds() {
    return mMessages.NewSounds();
}

void AppendJsonString(std::string& out, const std::string& text) {
    view::AppendJsonString(out, text);
}

} // namespace quokka::web
