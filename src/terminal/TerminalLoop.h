#pragma once
#include <chrono>
#include <cwchar>
#include <string>

#include "session/Session.h"
#include "terminal/ScreenPainter.h"
#include "terminal/WidgetText.h"
#include "view/WidgetView.h"

namespace quokka::terminal {

// The terminal's real-time loop: a frame of the session, the screen drawn from it, then the
// keys and clicks that came in (typing into a field, the help, scrolling, Esc, space, the
// widgets' keys, q), paced to the session's frame rate.
class TerminalLoop {
public:
    explicit TerminalLoop(session::Session& session) : mSession(session) {}
    // Takes the terminal, starts the session and runs until the player quits, the program is
    // asked to quit or the session fails; gives the terminal back.
    void Run();

private:
    void ShowFrame();
    void ReadKeys();
    void OnTyping(bool special, wint_t ch);
    void OnSpecialKey(wint_t ch);
    void OnKey(wint_t ch);
    void Tap(const view::WidgetView::Widget* w);
    void TapClose();
    void TapDrop();

    session::Session& mSession;
    view::WidgetView mView;
    ScreenPainter mPainter;
    Editing mEditing;
    bool mHelp = false;
    bool mQuit = false;
    std::string mStatus;
    std::chrono::steady_clock::time_point mStatusUntil;
};

} // namespace quokka::terminal
