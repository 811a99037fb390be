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

#include "cli/StopSignals.h"
#include "engine/base/Application.h"
#include "engine/scene/Engine.h"
#include "engine/store/PlayerPrefs.h"
#include "scenes/SceneNames.h"
#include "scenes/Words.h"

namespace quokka::terminal {
using namespace quokka::engine;
using Widget = view::WidgetView::Widget;
using Kind = view::WidgetView::Kind;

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

std::string FrontId(const view::WidgetView& v) {
    return v.front >= 0 ? v.panels[static_cast<size_t>(v.front)].id : std::string();
}

// "mailto:team%40example.com?subject=..." as the address alone.
std::string MailAddress(const std::string& url) {
    std::string coded =
        url.substr(7, url.find('?') == std::string::npos ? std::string::npos : url.find('?') - 7);
    std::string address;
    for (size_t i = 0; i < coded.size(); ++i) {
        if (coded[i] == '%' && i + 2 < coded.size()) {
            address += static_cast<char>(std::strtol(coded.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            address += coded[i];
        }
    }
    return address;
}
} // namespace

void TerminalLoop::Run() {
    StartScreen();
    mSession.Start();
    const auto frame = std::chrono::microseconds(1'000'000 / std::max(1, mSession.Options().fps));
    auto next = Clock::now();
    while (!mQuit && !Application::QuitRequested() && !cli::StopSignals::Caught()) {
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

void TerminalLoop::Say(const std::string& status, std::chrono::seconds lasting) {
    mStatus = status;
    mStatusUntil = Clock::now() + lasting;
}

void TerminalLoop::ShowFrame() {
    namespace words = scenes::words;
    mView = view::WidgetView::Capture();
    // The game opens an address with the desktop's program when there is one; else the
    // player is given it to open.
    const bool desktop = Application::HasDesktop();
    for (auto& url : mView.openedUrls) {
        if (url.rfind("mailto:", 0) == 0) {
            const std::string address = MailAddress(url);
            Say(address.empty() ? words::Get(words::kNoContact) : words::Get(words::kWriteTo) + address,
                std::chrono::seconds(10));
        } else {
            Say(words::Get(desktop ? words::kOpened : words::kOpenYourself) + url, std::chrono::seconds(10));
        }
    }
    // Shown until a key is pressed, or for a while.
    for (const std::string& line : mNotices.TakeLines()) {
        mNotice = line.rfind("quokka: ", 0) == 0 ? line.substr(8) : line;
        mNoticeUntil = Clock::now() + std::chrono::seconds(30);
    }
    // A panel that opened by itself (a reward after the reels stop) while the player was
    // reaching for a key of the screen under it.
    if (const std::string front = FrontId(mView); front != mFront) {
        mFront = front;
        // A drop opens nothing itself: what follows one came from the board or the reels.
        if (!front.empty() && (mLastTapDropped || Clock::now() - mLastTap > std::chrono::milliseconds(300)))
            mGuardUntil = Clock::now() + kGuard;
    }
    if (!mEditing.field.empty() && !FindTappable(mView, mEditing.field)) mEditing.field.clear();
    const auto now = Clock::now();
    ScreenPainter::Overlay overlay{mHelp, now < mStatusUntil ? mStatus : std::string(),
                                   now < mNoticeUntil ? mNotice : std::string()};
    mPainter.Draw(mView, mSession.Elapsed(), mEditing, overlay);
}

void TerminalLoop::ReadKeys() {
    wint_t ch;
    for (int kind = get_wch(&ch); kind != ERR; kind = get_wch(&ch)) {
        const bool special = kind == KEY_CODE_YES;
        if (!(special && ch == KEY_MOUSE)) mNoticeUntil = {}; // read: a key puts it away
        if (!mEditing.field.empty()) {
            OnTyping(special, ch);
        } else if (mHelp) {
            // The help scrolls where it does not fit; any other key closes it.
            if (special && (ch == KEY_NPAGE || ch == KEY_DOWN))
                mPainter.ScrollHelp(ch == KEY_NPAGE ? 5 : 1);
            else if (special && (ch == KEY_PPAGE || ch == KEY_UP))
                mPainter.ScrollHelp(ch == KEY_PPAGE ? -5 : -1);
            else if (!(special && ch == KEY_MOUSE))
                mHelp = false;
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
        if (getmouse(&ev) == OK && (ev.bstate & (BUTTON1_CLICKED | BUTTON1_PRESSED)) && !Guarded()) {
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
        mPainter.ScrollHelp(-1000);
    } else if (Guarded()) {
        return; // the key was meant for the screen under the panel that just opened
    } else if (ch == 27 || ch == 'x' || ch == 'X') {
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
    mLastTap = Clock::now();
    mLastTapDropped = false;
    view::WidgetView::Tap(w->id);
}

// The front panel's close button; on a screen of its own (the lucky spin), its back button.
void TerminalLoop::TapClose() {
    for (auto p = mView.panels.rbegin(); p != mView.panels.rend(); ++p)
        for (auto& w : p->widgets)
            if (w.closes && w.tappable) {
                mLastTap = Clock::now();
                mLastTapDropped = false;
                view::WidgetView::Tap(w.id);
                return;
            }
}

void TerminalLoop::TapDrop() {
    for (auto& p : mView.panels)
        for (auto& w : p.widgets)
            if (w.name == scenes::names::kDropButton && w.tappable) {
                mLastTap = Clock::now();
                mLastTapDropped = true;
                view::WidgetView::Tap(w.id);
            }
}

} // namespace quokka::terminal
