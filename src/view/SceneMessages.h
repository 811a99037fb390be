#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "view/StageView.h"

namespace quokka::view {
struct WidgetView;

// What a page draws of the running game, as the messages it reads: the board's bodies every
// frame, the widgets and the rest of the scene when they change, the sounds played. Read on
// the game's thread after its frame; whoever carries the messages (the web server's stream,
// the browser build's worker) only sends them.
class SceneMessages {
public:
    SceneMessages();
    ~SceneMessages();

    // One frame's messages.
    struct Frame {
        // False while a scene that has just loaded waits for its objects to start: nothing goes out.
        bool ready = false;
        StageView::Bodies board;
        // LastScene() is new this frame.
        bool sceneChanged = false;
        std::vector<std::string> sounds;
    };
    // The messages of this frame; `watched`: someone reads them (else only the sounds are
    // taken, so they do not pile up, and the board and the scene are not built).
    Frame Next(double gameTime, bool tapped, bool watched);
    // The latest scene message.
    const std::string& LastScene() const { return mLastScene; }

    // The disc's pose and every ball at this game time.
    StageView::Bodies CaptureBoard(double gameTime);
    // The board as one JSON object; any thread.
    static std::string BoardJson(const StageView::Bodies& board);
    // The canvases' widget trees with what the widget view says of each widget (ids,
    // captions in the current language, which take taps), hole ratios, fever, video,
    // music and the paths of the main menu's widgets the page places, as one JSON object.
    std::string SceneJson(const WidgetView& view);
    // The sounds the game played since the last call, oldest first.
    std::vector<std::string> NewSounds();

private:
    StageView mStage;
    std::unique_ptr<WidgetView> mView;
    std::string mLastScene;
    uint64_t mFrames = 0;
};

// A JSON string literal of the text.
void AppendJsonString(std::string& out, const std::string& text);

} // namespace quokka::view
