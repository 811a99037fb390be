#include "app/TerminalFrontEnd.h"

#include <ncurses.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <thread>

#include "app/WidgetView.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/SceneObject.h"
#include "engine/UI.h"

namespace quokka::app {
using namespace quokka::engine;

namespace {
const std::string kKeys = "1234567890abcdefgijklmnoprstuvwxyz";

struct Screenful {
    std::map<char, Button*> keys;
    std::vector<std::pair<int, Button*>> rows; // screen row of each button line, for the mouse
};

void DrawBoard(const WidgetView& v, int top, int left, int height, int width) {
    float extent = 1;
    for (auto& m : v.marks) extent = std::max({extent, std::fabs(m.position.x), std::fabs(m.position.z)});
    extent *= 1.1f;
    for (int y = 0; y < height; ++y) mvhline(top + y, left, ' ', width);
    // Labels first, balls over them.
    for (int pass = 0; pass < 2; ++pass)
        for (auto& m : v.marks) {
            if (m.ball != (pass == 1)) continue;
            int x = left + static_cast<int>((m.position.x / extent + 1) * 0.5f * (width - 1));
            int y = top + static_cast<int>((1 - (m.position.z / extent + 1) * 0.5f) * (height - 1));
            std::string s = m.text.substr(0, 6);
            x -= m.ball ? 0 : static_cast<int>(s.size() / 2);
            x = std::clamp(x, left, left + width - static_cast<int>(s.size()));
            if (m.ball) attron(A_BOLD);
            mvaddstr(y, x, s.c_str());
            if (m.ball) attroff(A_BOLD);
        }
}

Screenful Draw(const WidgetView& v, double elapsed) {
    Screenful sf;
    erase();
    int rows, cols;
    getmaxyx(stdscr, rows, cols);
    int boardW = std::min(cols / 2, 2 * (rows - 3));
    int boardH = std::max(5, boardW / 2);
    box(stdscr, 0, 0);
    mvprintw(0, 2, " Quokka Spinner  %.0fs ", elapsed);
    DrawBoard(v, 1, 1, std::min(boardH, rows - 3), boardW);

    int x = boardW + 3, y = 1, w = cols - x - 1;
    std::string panel;
    for (auto& t : v.texts) {
        if (y >= rows - 2) break;
        if (t.panel != panel) {
            panel = t.panel;
            attron(A_UNDERLINE);
            mvaddnstr(y++, x, panel.c_str(), w);
            attroff(A_UNDERLINE);
        }
        mvaddnstr(y++, x + 1, t.text.c_str(), w - 1);
    }
    y++;
    size_t k = 0;
    for (auto& b : v.buttons) {
        if (y >= rows - 2 || k >= kKeys.size()) break;
        char key = kKeys[k++];
        sf.keys[key] = b.button;
        sf.rows.emplace_back(y, b.button);
        std::string line = std::string("[") + key + "] " + b.label + "  (" + b.panel + ")";
        mvaddnstr(y++, x, line.c_str(), w);
    }
    mvaddnstr(rows - 1, 2, " keys tap buttons, space drops, mouse clicks a button line, q quits ", cols - 4);
    refresh();
    return sf;
}

Button* DropButton(const WidgetView& v) {
    for (auto& b : v.buttons)
        if (b.button->gameObject()->name.find("Drop") != std::string::npos ||
            b.button->gameObject()->name.find("drop") != std::string::npos)
            return b.button;
    return nullptr;
}
} // namespace

int RunTerminal(Session& session) {
    // The engine's console lines would scribble over the screen.
    Debug::SetSink([](Debug::Level, std::string_view) {});
    initscr();
    cbreak();
    noecho();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    curs_set(0);
    mousemask(BUTTON1_CLICKED | BUTTON1_PRESSED, nullptr);

    session.Start();
    using clock = std::chrono::steady_clock;
    const auto frame = std::chrono::microseconds(1'000'000 / std::max(1, session.Options().fps));
    auto next = clock::now();
    bool quit = false;
    while (!quit && !Application::QuitRequested()) {
        session.Frame();
        WidgetView view = WidgetView::Capture();
        Screenful sf = Draw(view, session.Elapsed());
        for (int ch = getch(); ch != ERR; ch = getch()) {
            if (ch == 'q' || ch == 'Q') {
                quit = true;
            } else if (ch == ' ') {
                if (Button* b = DropButton(view)) b->Click();
            } else if (ch == KEY_MOUSE) {
                MEVENT ev;
                if (getmouse(&ev) == OK)
                    for (auto& [row, b] : sf.rows)
                        if (row == ev.y) b->Click();
            } else if (auto it = sf.keys.find(static_cast<char>(ch)); it != sf.keys.end()) {
                it->second->Click();
            }
        }
        next += frame;
        std::this_thread::sleep_until(next);
        if (clock::now() - next > std::chrono::milliseconds(250)) next = clock::now();
    }
    endwin();
    session.Close();
    Debug::SetSink({});
    return 0;
}

} // namespace quokka::app
