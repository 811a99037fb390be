#include "terminal/TerminalLoop.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncurses.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <thread>

#include "engine/base/Application.h"
#include "engine/scene/Engine.h"
#include "engine/store/PlayerPrefs.h"
#include "scenes/SceneNames.h"
#include "scenes/Words.h"

namespace quokka::terminal {
using namespace quokka::engine;
using Widget = view::WidgetView::Widget;
using Kind = view::WidgetView::Kind;
using Clock = std::chrono::steady_clock;

namespace {
// The UTF-8 locale the wide library needs, even when the environment names none.
void UseUtf8Locale() {
    std::setlocale(LC_ALL, "");
    const char* codeset = nl_langinfo(CODESET);
    if (codeset && std::strcmp(codeset, "UTF-8") == 0) return;
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "en_US.UTF-8");
}

void StartScreen() {
    UseUtf8Locale();
    ::setenv("ESCDELAY", "25", 0);
    initscr();
    cbreak();
    noecho();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    curs_set(0);
    ScreenPainter::InitColours();
    mousemask(BUTTON1_CLICKED | BUTTON1_PRESSED | BUTTON1_RELEASED, nullptr);
    mouseinterval(0);
}

const Widget* FindTappable(const view::WidgetView& v, const std::string& id) {
    const Widget* w = v.Find(id);
    return w && w->tappable ? w : nullptr;
}
} // namespace

void TerminalLoop::Run() {
    StartScreen();
    mSession.Start();
    const auto frame = std::chrono::microseconds(1'000'000 / std::max(1, mSession.Options().fps));
    auto next = Clock::now();
    while (!mQuit && !Application::QuitRequested()) {
        mSession.Frame();
        if (!mSession.Failure().empty() || !PlayerPrefs::Failure().empty()) break;
        // A scene that has just loaded shows once its objects have started: before, they
        // look as they were made (every button of every kind of player).
        if (!Engine::SceneAwaitsStart()) ShowFrame();
        ReadKeys();
        next += frame;
        std::this_thread::sleep_until(next);
        if (Clock::now() - next > std::chrono::milliseconds(250)) next = Clock::now();
    }
    endwin();
}

void TerminalLoop::ShowFrame() {
    mView = view::WidgetView::Capture();
    for (auto& url : mView.openedUrls) {
        mStatus = scenes::words::Get(scenes::words::kOpened) + url;
        mStatusUntil = Clock::now() + std::chrono::seconds(6);
    }
    if (!mEditing.field.empty() && !FindTappable(mView, mEditing.field)) mEditing.field.clear();
    ScreenPainter::Overlay overlay{mHelp, Clock::now() < mStatusUntil ? mStatus : std::string()};
    mPainter.Draw(mView, mSession.Elapsed(), mEditing, overlay);
}

void TerminalLoop::ReadKeys() {
    wint_t ch;
    for (int kind = get_wch(&ch); kind != ERR; kind = get_wch(&ch)) {
        const bool special = kind == KEY_CODE_YES;
        if (!mEditing.field.empty()) {
            OnTyping(special, ch);
        } else if (mHelp) {
            if (!(special && ch == KEY_MOUSE)) mHelp = false;
        } else if (special) {
            OnSpecialKey(ch);
        } else {
            OnKey(ch);
            // One tap a frame: the next key reads the screen the tap made.
            break;
        }
    }
}

void TerminalLoop::OnTyping(bool special, wint_t ch) {
    if (!special && ch == 27) {
        mEditing.field.clear();
    } else if (!special && (ch == '\n' || ch == '\r')) {
        view::WidgetView::Type(mEditing.field, mEditing.text);
        mEditing.field.clear();
    } else if ((special && ch == KEY_BACKSPACE) || (!special && (ch == 127 || ch == 8))) {
        PopLastCharacter(mEditing.text);
    } else if (special && ch == KEY_ENTER) {
        view::WidgetView::Type(mEditing.field, mEditing.text);
        mEditing.field.clear();
    } else if (!special && ch >= 32) {
        mEditing.text += Utf8(static_cast<wchar_t>(ch));
    }
}

void TerminalLoop::OnSpecialKey(wint_t ch) {
    if (ch == KEY_MOUSE) {
        MEVENT ev;
        if (getmouse(&ev) == OK && (ev.bstate & (BUTTON1_CLICKED | BUTTON1_PRESSED))) {
            const std::string id = mPainter.ButtonAt(ev.y, ev.x);
            if (!id.empty()) Tap(FindTappable(mView, id));
        }
    } else if (ch == KEY_NPAGE || ch == KEY_DOWN) {
        mPainter.Scroll(ch == KEY_NPAGE ? 5 : 1);
    } else if (ch == KEY_PPAGE || ch == KEY_UP) {
        mPainter.Scroll(ch == KEY_PPAGE ? -5 : -1);
    }
}

void TerminalLoop::OnKey(wint_t ch) {
    if (ch == 'q' || ch == 'Q') {
        mQuit = true;
    } else if (ch == '?') {
        mHelp = true;
    } else if (ch == 27) {
        TapClose();
    } else if (ch == ' ') {
        TapDrop();
    } else if (ch < 128) {
        Tap(mView.ByKey(static_cast<char>(ch)));
    }
}

void TerminalLoop::Tap(const Widget* w) {
    if (!w) return;
    if (w->kind == Kind::Input) {
        mEditing.field = w->id;
        mEditing.text = w->text;
        return;
    }
    view::WidgetView::Tap(w->id);
}

// The front panel's close button; on a screen of its own (the lucky spin), its back button.
void TerminalLoop::TapClose() {
    for (auto p = mView.panels.rbegin(); p != mView.panels.rend(); ++p)
        for (auto& w : p->widgets)
            if (w.closes && w.tappable) {
                view::WidgetView::Tap(w.id);
                return;
            }
}

void TerminalLoop::TapDrop() {
    for (auto& p : mView.panels)
        for (auto& w : p.widgets)
            if (w.name == scenes::names::kDropButton && w.tappable) view::WidgetView::Tap(w.id);
}

} // namespace quokka::terminal
