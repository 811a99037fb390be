#pragma once
#include <chrono>
#include <cwchar>
#include <string>

#include "session/Session.h"
#include "terminal/ScreenPainter.h"
#include "terminal/StderrCapture.h"
#include "terminal/WidgetText.h"
#include "view/WidgetView.h"

namespace quokka::terminal {

// The terminal's real-time loop: a frame of the session, the screen drawn from it, then the
// keys and clicks that came in (typing into a field, the help, scrolling, Esc or x, space,
// the widgets' keys, q), paced to the session's frame rate.
class TerminalLoop {
public:
    TerminalLoop(session::Session& session, StderrCapture& notices) : mSession(session), mNotices(notices) {}
    // Takes the terminal, starts the session and runs until the player quits, the program is
    // asked to quit, a stop signal comes or the session fails; gives the terminal back.
    void Run();

    // A panel that opens by itself takes no key for this long: the key was meant for what
    // was under it.
    static constexpr std::chrono::milliseconds kGuard{700};

private:
    using Clock = std::chrono::steady_clock;

    void ShowFrame();
    void ReadKeys();
    void OnTyping(bool special, wint_t ch);
    void OnSpecialKey(wint_t ch);
    void OnKey(wint_t ch);
    void Tap(const view::WidgetView::Widget* w);
    void TapClose();
    void TapDrop();
    void Say(const std::string& status, std::chrono::seconds lasting);
    // Whether a key may tap now: not while a panel that opened by itself is new.
    bool Guarded() const { return Clock::now() < mGuardUntil; }

    session::Session& mSession;
    StderrCapture& mNotices;
    view::WidgetView mView;
    ScreenPainter mPainter;
    Editing mEditing;
    bool mHelp = false;
    bool mQuit = false;
    std::string mStatus, mNotice;
    Clock::time_point mStatusUntil, mNoticeUntil;
    std::string mFront; // the front panel's id, empty for the main screen
    Clock::time_point mLastTap, mGuardUntil;
    bool mLastTapDropped = false;
};

} // namespace quokka::terminal
