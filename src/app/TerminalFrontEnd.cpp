/*
 * Plays a session in an ncurses screen. Each turn of the loop runs one game frame, captures the
 * widgets, draws them and then handles the waiting keys and mouse events. Draw returns the key and
 * row of each button line it drew, so input is matched against exactly what is on screen. The
 * button pointers come from that frame's capture and are replaced on the next turn.
 */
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
// Keys are handed out in this order, 34 in all. There is no q, because q quits.
const std::string kKeys = "1234567890abcdefgijklmnoprstuvwxyz";

struct Screenful {
    std::map<char, Button*> keys;
    std::vector<std::pair<int, Button*>> rows; // screen row of each button line, for the mouse
};

// Maps the x-z plane to character cells, with z growing up the screen, and draws the rim, then
// labels, then balls.
void DrawBoard(const WidgetView& v, int top, int left, int height, int width) {
    // The ring of hole labels sets the scale; the rim is drawn a little outside it.
    float ring = 0;
    for (auto& m : v.marks)
        if (!m.ball) ring = std::max(ring, std::hypot(m.position.x, m.position.z));
    // With no label away from the centre there is no scale to take, and dividing by zero must be
    // avoided.
    if (ring <= 0) ring = 2.5f;
    // The rim is drawn at 1.25 times the ring, so 1.35 leaves a margin around it. A ring of 2.5
    // gives an extent of 3.375.
    const float extent = ring * 1.35f;
    auto at = [&](float x, float z, int& col, int& row) {
        // x from -extent to +extent becomes 0 to width - 1: with width 41, x = 0 lands 20 columns
        // from the left edge.
        col = left + static_cast<int>((x / extent + 1) * 0.5f * static_cast<float>(width - 1));
        row = top + static_cast<int>((1 - (z / extent + 1) * 0.5f) * static_cast<float>(height - 1));
    };
    for (int y = 0; y < height; ++y)
        mvhline(top + y, left, ' ', width);
    // 72 dots, 5 degrees apart, close the full circle.
    for (int i = 0; i < 72; ++i) {
        float a = static_cast<float>(i) * 5.0f * kDeg2Rad;
        int c, r;
        at(std::cos(a) * ring * 1.25f, std::sin(a) * ring * 1.25f, c, r);
        mvaddch(r, c, '.');
    }
    // Labels first, balls over them.
    for (int pass = 0; pass < 2; ++pass)
        for (auto& m : v.marks) {
            if (m.ball != (pass == 1)) continue;
            int x, y;
            at(m.position.x, m.position.z, x, y);
            std::string s = m.text.substr(0, 6);
            // Labels are centred on their point; a ball is a single character and needs no shift.
            x -= m.ball ? 0 : static_cast<int>(s.size() / 2);
            // Balls and labels can lie beyond the extent, so they are held at the edge of the
            // board and do not spill into the panels.
            x = std::clamp(x, left, left + width - static_cast<int>(s.size()));
            y = std::clamp(y, top, top + height - 1);
            int attr = m.ball ? A_BOLD : (s == "U" ? A_REVERSE : A_DIM);
            attron(attr);
            mvaddstr(y, x, s.c_str());
            attroff(attr);
        }
}

struct PanelGroup {
    std::string name;
    std::vector<std::string> texts;
    std::vector<const WidgetView::ButtonEntry*> buttons;
};

// Gathers texts and buttons by panel name, in order of first appearance, texts first. The groups
// point into v.buttons, so v must outlive them.
std::vector<PanelGroup> Group(const WidgetView& v) {
    std::vector<PanelGroup> groups;
    // The reference is good only until the next push_back, so callers use it at once.
    auto find = [&](const std::string& name) -> PanelGroup& {
        for (auto& g : groups)
            if (g.name == name) return g;
        groups.push_back({name, {}, {}});
        return groups.back();
    };
    for (auto& t : v.texts)
        find(t.panel).texts.push_back(t.text);
    for (auto& b : v.buttons)
        find(b.panel).buttons.push_back(&b);
    return groups;
}

Screenful Draw(const WidgetView& v, double elapsed, std::vector<std::string>& recentSounds) {
    Screenful sf;
    erase();
    int rows, cols;
    getmaxyx(stdscr, rows, cols);
    // A character cell is about twice as tall as wide, so the board is twice as many columns as
    // rows. On an 80 by 24 screen this gives 40 columns and 20 rows.
    int boardW = std::min(cols / 2, 2 * (rows - 3));
    int boardH = std::max(5, boardW / 2);
    box(stdscr, 0, 0);
    mvprintw(0, 2, " Quokka Spinner  %.0fs ", elapsed);
    DrawBoard(v, 1, 1, std::min(boardH, rows - 3), boardW);

    int x = boardW + 3, y = 1, w = cols - x - 2;
    if (!v.reels.empty()) {
        std::string line = "Slot machine:";
        for (auto& r : v.reels)
            line += " [" + r.sprite + "]";
        mvaddnstr(y++, x, line.c_str(), w);
        y++;
    }
    size_t k = 0;
    for (auto& g : Group(v)) {
        int lines = static_cast<int>(g.texts.size() + g.buttons.size());
        // Keeps the last rows for the sound line and the help line. With 24 rows and y = 1, a
        // panel of 19 lines fits and one of 20 does not. Drawing stops at the first panel that
        // does not fit, and the buttons from there on get no key.
        if (y + lines + 2 >= rows - 1) break;
        // Each panel is a box with its texts and its buttons.
        mvhline(y, x, ACS_HLINE, w);
        mvaddch(y, x, ACS_ULCORNER);
        mvaddch(y, x + w - 1, ACS_URCORNER);
        mvaddnstr(y, x + 2, (" " + Readable(g.name) + " ").c_str(), w - 4);
        for (int i = 1; i <= lines; ++i) {
            mvaddch(y + i, x, ACS_VLINE);
            mvaddch(y + i, x + w - 1, ACS_VLINE);
        }
        mvhline(y + lines + 1, x, ACS_HLINE, w);
        mvaddch(y + lines + 1, x, ACS_LLCORNER);
        mvaddch(y + lines + 1, x + w - 1, ACS_LRCORNER);
        int row = y + 1;
        for (auto& t : g.texts)
            mvaddnstr(row++, x + 2, t.c_str(), w - 4);
        for (auto* b : g.buttons) {
            // Out of keys: the remaining buttons are neither drawn nor clickable.
            if (k >= kKeys.size()) break;
            char key = kKeys[k++];
            sf.keys[key] = b->button;
            // Remembers the row before the drawing below advances it.
            sf.rows.emplace_back(row, b->button);
            std::string line = std::string("[") + key + "] " + b->label;
            attron(A_BOLD);
            mvaddnstr(row++, x + 2, line.c_str(), w - 4);
            attroff(A_BOLD);
        }
        y += lines + 2;
    }
    for (auto& s : v.sounds)
        recentSounds.push_back(s);
    // Keeps the newest four. The list belongs to the caller, so sounds stay readable for longer
    // than the frame they were played in.
    if (recentSounds.size() > 4) recentSounds.erase(recentSounds.begin(), recentSounds.end() - 4);
    std::string heard;
    for (auto& s : recentSounds)
        heard += (heard.empty() ? "" : ", ") + s;
    if (!heard.empty()) mvaddnstr(rows - 2, x, ("sound: " + heard).c_str(), w);
    mvaddnstr(rows - 1, 2, " keys tap buttons, space drops, mouse clicks a button line, q quits ", cols - 4);
    refresh();
    return sf;
}

// Finds the button for the space bar by its object's name, so it works in any caption language.
// Null when no such button can be tapped now, and space then does nothing.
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
    // Lets getch report mouse events and special keys as single codes.
    keypad(stdscr, TRUE);
    // getch returns ERR at once when nothing is waiting, so input never holds up the game.
    nodelay(stdscr, TRUE);
    curs_set(0);
    mousemask(BUTTON1_CLICKED | BUTTON1_PRESSED, nullptr);

    session.Start();
    using clock = std::chrono::steady_clock;
    // 60 fps gives 16666 microseconds; the lower bound of 1 keeps the division valid.
    const auto frame = std::chrono::microseconds(1'000'000 / std::max(1, session.Options().fps));
    auto next = clock::now();
    bool quit = false;
    std::vector<std::string> recentSounds;
    while (!quit && !Application::QuitRequested()) {
        session.Frame();
        // Leaves before drawing; the reason is printed once the terminal is restored.
        if (!session.Failure().empty()) break;
        WidgetView view = WidgetView::Capture();
        Screenful sf = Draw(view, session.Elapsed(), recentSounds);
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
        // Sleeping until a planned time, not for a fixed span, keeps the time spent on drawing
        // from slowing the game.
        next += frame;
        std::this_thread::sleep_until(next);
        // More than 250 ms behind, as after a suspended terminal, the plan restarts from now;
        // otherwise the game would rush through the missed frames.
        if (clock::now() - next > std::chrono::milliseconds(250)) next = clock::now();
    }
    // Must come before the message below, which would otherwise be written onto the ncurses
    // screen.
    endwin();
    std::string failure = session.Failure();
    session.Close();
    Debug::SetSink({});
    if (!failure.empty()) {
        std::fprintf(stderr, "quokka: %s\n", failure.c_str());
        return 3;
    }
    return 0;
}

} // namespace quokka::app
