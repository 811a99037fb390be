#include "terminal/TerminalFrontEnd.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncurses.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <langinfo.h>
#include <map>
#include <set>
#include <thread>
#include <tuple>

#include "engine/base/Application.h"
#include "engine/base/Debug.h"
#include "engine/base/ParseNumber.h"
#include "engine/scene/Engine.h"
#include "engine/store/PlayerPrefs.h"
#include "scenes/Words.h"
#include "view/WidgetView.h"

namespace quokka::terminal {
using namespace quokka::engine;
using Widget = view::WidgetView::Widget;
using Kind = view::WidgetView::Kind;

namespace {
// The smallest screen that shows the board beside one panel.
constexpr int kMinCols = 60;
constexpr int kMinRows = 18;

enum Pair : short { kPlain = 0, kCoin = 1, kCash, kFever, kTitle, kKey, kRed, kBlue, kCyan, kMagenta };

void InitColours() {
    if (!has_colors()) return;
    start_color();
    use_default_colors();
    init_pair(kCoin, COLOR_YELLOW, -1);
    init_pair(kCash, COLOR_GREEN, -1);
    init_pair(kFever, COLOR_MAGENTA, -1);
    init_pair(kTitle, COLOR_CYAN, -1);
    init_pair(kKey, COLOR_WHITE, -1);
    init_pair(kRed, COLOR_RED, -1);
    init_pair(kBlue, COLOR_BLUE, -1);
    init_pair(kCyan, COLOR_CYAN, -1);
    init_pair(kMagenta, COLOR_MAGENTA, -1);
}

int ToneAttr(const std::string& tone) {
    if (tone == "coin") return COLOR_PAIR(kCoin) | A_BOLD;
    if (tone == "cash") return COLOR_PAIR(kCash) | A_BOLD;
    if (tone == "fever") return COLOR_PAIR(kFever) | A_BOLD;
    return 0;
}

// The nearest of the terminal's eight colours to "#RRGGBB".
int ColourAttr(const std::string& hex) {
    if (hex.size() != 7) return 0;
    auto channel = [&](int i) {
        return ParseNumber<int>(std::string_view(hex).substr(static_cast<size_t>(1 + 2 * i), 2), 16)
            .value_or(0);
    };
    int r = channel(0) > 127, g = channel(1) > 127, b = channel(2) > 127;
    switch (r << 2 | g << 1 | b) {
    case 4:
        return COLOR_PAIR(kRed) | A_BOLD;
    case 2:
        return COLOR_PAIR(kCash) | A_BOLD;
    case 1:
        return COLOR_PAIR(kBlue) | A_BOLD;
    case 6:
        return COLOR_PAIR(kCoin) | A_BOLD;
    case 5:
        return COLOR_PAIR(kMagenta) | A_BOLD;
    case 3:
        return COLOR_PAIR(kCyan) | A_BOLD;
    default:
        return A_BOLD;
    }
}

std::wstring Wide(const std::string& s) {
    std::wstring out;
    std::mbstate_t state{};
    const char* p = s.data();
    const char* end = p + s.size();
    while (p < end) {
        wchar_t c;
        size_t n = std::mbrtowc(&c, p, static_cast<size_t>(end - p), &state);
        if (n == 0) break;
        if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
            out += L'?';
            state = {};
            ++p;
            continue;
        }
        out += c;
        p += n;
    }
    return out;
}

int Width(const std::wstring& s) {
    int w = 0;
    for (wchar_t c : s)
        w += std::max(0, ::wcwidth(c));
    return w;
}

// A run of text in one attribute; a button's runs carry its id for the mouse.
struct Seg {
    std::wstring text;
    int attr = 0;
    std::string id;
};
using Line = std::vector<Seg>;

int Width(const Line& line) {
    int w = 0;
    for (auto& s : line)
        w += Width(s.text);
    return w;
}

// Wraps segments into lines no wider than width, breaking at spaces where it can.
std::vector<Line> Wrap(const Line& in, int width) {
    std::vector<Line> lines(1);
    int used = 0;
    for (const Seg& seg : in) {
        std::wstring rest = seg.text;
        while (!rest.empty()) {
            int room = width - used;
            if (Width(rest) <= room) {
                lines.back().push_back({rest, seg.attr, seg.id});
                used += Width(rest);
                break;
            }
            // The longest head that fits, cut after a space when there is one.
            size_t cut = 0;
            int w = 0;
            size_t lastSpace = std::wstring::npos;
            while (cut < rest.size() && w + std::max(0, ::wcwidth(rest[cut])) <= room) {
                w += std::max(0, ::wcwidth(rest[cut]));
                if (rest[cut] == L' ') lastSpace = cut;
                ++cut;
            }
            if (lastSpace != std::wstring::npos && cut < rest.size()) cut = lastSpace + 1;
            if (cut == 0 && used == 0) cut = 1; // a character wider than the line
            if (cut > 0) lines.back().push_back({rest.substr(0, cut), seg.attr, seg.id});
            rest.erase(0, cut);
            lines.emplace_back();
            used = 0;
            while (!rest.empty() && rest.front() == L' ')
                rest.erase(0, 1);
        }
    }
    if (lines.back().empty() && lines.size() > 1) lines.pop_back();
    return lines;
}

struct Hit {
    int row, from, to;
    std::string id;
};

// Draws a line at (row, col), clipped to width; records where each button lies.
void Put(int row, int col, int width, const Line& line, std::vector<Hit>* hits) {
    int x = col;
    for (const Seg& seg : line) {
        std::wstring t = seg.text;
        while (!t.empty() && x + Width(t) > col + width)
            t.pop_back();
        if (t.empty()) break;
        attron(seg.attr);
        mvaddnwstr(row, x, t.c_str(), static_cast<int>(t.size()));
        attroff(seg.attr);
        if (hits && !seg.id.empty()) hits->push_back({row, x, x + Width(t) - 1, seg.id});
        x += Width(t);
    }
}

void PutText(int row, int col, int width, const std::string& text, int attr = 0) {
    Put(row, col, width, Line{{Wide(text), attr, {}}}, nullptr);
}

// Short glyphs for the main machine's icons: what each shows, as the legend says.
const char* kReelGlyphs[] = {"7", "$$$", "$$", "$", "¢¢¢", "¢¢", "¢", "Q", "♣", "♦"};

std::string ReelGlyph(const view::WidgetView::Reel& r) {
    if (r.icon >= 0 && r.icon < 10) return kReelGlyphs[r.icon];
    return "?";
}

int ReelAttr(const view::WidgetView::Reel& r) {
    if (r.icon >= 1 && r.icon <= 3) return ToneAttr("cash");
    if (r.icon >= 4 && r.icon <= 6) return ToneAttr("coin");
    if (r.icon == 7) return ToneAttr("fever");
    return A_BOLD;
}

std::string Bar(float fill, int cells) {
    int full = static_cast<int>(std::lround(fill * static_cast<float>(cells)));
    std::string s;
    for (int i = 0; i < cells; ++i)
        s += i < full ? "█" : "░";
    return s;
}

// One widget as segments: texts with their label, buttons with their key.
Line Render(const Widget& w, const std::string& editing, const std::string& editText) {
    Line line;
    int tone = ToneAttr(w.tone);
    auto add = [&](const std::string& s, int attr, const std::string& id = {}) {
        line.push_back({Wide(s), attr, id});
    };
    switch (w.kind) {
    case Kind::Text:
        if (!w.label.empty()) add(w.label + ": ", A_DIM);
        for (auto& span : w.spans)
            add(span.text, span.colour.empty() ? tone : ColourAttr(span.colour));
        if (!w.picture.empty()) add(" " + w.picture, tone);
        break;
    case Kind::Image:
        if (!w.label.empty()) add(w.label + ": ", A_DIM);
        if (w.filled) add(Bar(w.fill, 10) + " ", tone);
        if (w.on) add("▶ ", A_BOLD | COLOR_PAIR(kTitle));
        if (!w.text.empty())
            add(w.text, w.on ? A_BOLD | A_REVERSE : tone);
        else if (!w.picture.empty())
            add("(" + w.picture + ")", tone);
        break;
    case Kind::Button:
    case Kind::Toggle:
    case Kind::Input: {
        int attr = w.tappable ? A_BOLD : A_DIM;
        std::string key = w.key ? std::string("[") + w.key + "]" : "[ ]";
        add(key + " ", w.tappable ? COLOR_PAIR(kKey) | A_BOLD : A_DIM, w.id);
        if (w.kind == Kind::Input) {
            bool typing = editing == w.id;
            std::string label = w.label.empty() ? "" : w.label + ": ";
            add(label + "[" + (typing ? editText + "▏" : w.text) + "]", typing ? A_REVERSE : attr, w.id);
            break;
        }
        if (w.on && w.kind == Kind::Button) add("★ ", ToneAttr("coin"), w.id);
        add(w.text, w.tappable ? (tone ? tone : attr) : A_DIM, w.id);
        if (!w.picture.empty() && !w.on) add(" " + w.picture, w.tappable ? tone : A_DIM, w.id);
        if (!w.label.empty()) add(" (" + w.label + ")", A_DIM, w.id);
        break;
    }
    }
    return line;
}

// Keeps each panel's rows in place: a text that comes and goes leaves its row empty
// instead of moving everything under it.
class Layout {
public:
    std::vector<Line> Lines(const view::WidgetView::Panel& panel, int width, const std::string& editing,
                            const std::string& editText) {
        auto& slots = mSlots[panel.id];
        std::map<std::string, const Widget*> present;
        // A bar and the count that goes with it (the same label) share one line.
        std::map<std::string, const Widget*> barText;
        std::set<std::string> barLabels;
        for (auto& w : panel.widgets)
            if (w.kind == Kind::Image && w.filled && !w.label.empty()) barLabels.insert(w.label);
        for (auto& w : panel.widgets) {
            if (w.flying) continue;
            present[w.id] = &w;
            bool attached = w.kind == Kind::Text && barLabels.count(w.label);
            if (attached) barText[w.label] = &w;
            // Top to bottom, left to right, then the scene's order: fixed for a widget, so one
            // that comes back finds its row.
            Place place{static_cast<int>(std::lround(-w.at.y / 20)), static_cast<int>(w.at.x), w.order};
            // Only plain texts keep an empty row while hidden: bars and buttons take turns
            // (the fever bar for the meter) or share lines.
            bool keepsRow =
                w.kind == Kind::Text && !attached && (w.label.empty() || !barLabels.count(w.label));
            if (!slots.count(w.id))
                slots[w.id] = {place, keepsRow && w.id.find("(Clone)") == std::string::npos};
        }
        std::vector<std::pair<Place, std::string>> ordered;
        for (auto& [id, slot] : slots)
            ordered.emplace_back(slot.place, id);
        std::sort(ordered.begin(), ordered.end());
        std::vector<Line> out;
        Line buttons;
        auto flush = [&] {
            if (buttons.empty()) return;
            for (auto& l : Wrap(buttons, width))
                out.push_back(l);
            buttons.clear();
        };
        for (auto& [place, id] : ordered) {
            auto it = present.find(id);
            if (it == present.end()) {
                if (slots[id].keepsRow) {
                    flush();
                    out.emplace_back();
                }
                continue;
            }
            const Widget& w = *it->second;
            if (w.kind == Kind::Text && barLabels.count(w.label)) continue; // drawn with its bar
            if (w.kind == Kind::Text && w.text == panel.title) continue;    // the box says it
            Line line = Render(w, editing, editText);
            // Buttons and pictures share a line while they fit; their captions do not change.
            if (w.kind == Kind::Button || w.kind == Kind::Toggle || (w.kind == Kind::Image && !w.filled)) {
                if (!buttons.empty()) {
                    if (Width(buttons) + 2 + Width(line) > width)
                        flush();
                    else
                        buttons.push_back({L"  ", 0, {}});
                }
                for (auto& s : line)
                    buttons.push_back(s);
                continue;
            }
            flush();
            if (w.kind == Kind::Image && w.filled)
                if (auto t = barText.find(w.label); t != barText.end()) {
                    Line count = Render(*t->second, editing, editText);
                    if (!count.empty()) line.insert(line.end(), count.begin() + 1, count.end());
                }
            for (auto& l : Wrap(line, width))
                out.push_back(l);
        }
        flush();
        // Trailing empty rows say nothing.
        while (!out.empty() && out.back().empty())
            out.pop_back();
        return out;
    }

private:
    using Place = std::tuple<int, int, int>;
    struct Slot {
        Place place;
        bool keepsRow = false;
    };
    std::map<std::string, std::map<std::string, Slot>> mSlots;
};

void DrawBoard(const view::WidgetView& v, int top, int left, int height, int width) {
    // The ring of hole labels sets the scale; the rim is drawn a little outside it.
    float ring = 0;
    for (auto& m : v.marks)
        if (!m.ball && m.text != "U") ring = std::max(ring, std::hypot(m.position.x, m.position.z));
    if (ring <= 0) ring = 2.5f;
    const float extent = ring * 1.35f;
    auto at = [&](float x, float z, int& col, int& row) {
        col = left + static_cast<int>((x / extent + 1) * 0.5f * static_cast<float>(width - 1));
        row = top + static_cast<int>((1 - (z / extent + 1) * 0.5f) * static_cast<float>(height - 1));
    };
    int rim = v.fever ? ToneAttr("fever") : A_DIM;
    attron(rim);
    for (int i = 0; i < 72; ++i) {
        float a = static_cast<float>(i) * 5.0f * kDeg2Rad;
        int c, r;
        at(std::cos(a) * ring * 1.25f, std::sin(a) * ring * 1.25f, c, r);
        mvaddch(r, c, '.');
    }
    attroff(rim);
    // Labels first, balls over them.
    for (int pass = 0; pass < 2; ++pass)
        for (auto& m : v.marks) {
            if (m.ball != (pass == 1)) continue;
            // A ball below the disc or past its rim is on its way to the catch-all.
            if (m.ball && (m.position.y < -1.0f || std::hypot(m.position.x, m.position.z) > extent)) continue;
            int x, y;
            at(m.position.x, m.position.z, x, y);
            std::wstring s = Wide(m.text).substr(0, 4);
            x -= m.ball ? 0 : Width(s) / 2;
            x = std::clamp(x, left, left + width - Width(s));
            y = std::clamp(y, top, top + height - 1);
            int attr =
                m.ball ? (m.cash ? ToneAttr("cash") : ToneAttr("coin")) : (m.text == "U" ? A_REVERSE : A_DIM);
            attron(attr);
            mvaddnwstr(y, x, s.c_str(), static_cast<int>(s.size()));
            attroff(attr);
        }
}

void Frame(int top, int left, int height, int width, const std::string& title, int attr) {
    attron(attr);
    mvhline(top, left + 1, ACS_HLINE, width - 2);
    mvhline(top + height - 1, left + 1, ACS_HLINE, width - 2);
    mvvline(top + 1, left, ACS_VLINE, height - 2);
    mvvline(top + 1, left + width - 1, ACS_VLINE, height - 2);
    mvaddch(top, left, ACS_ULCORNER);
    mvaddch(top, left + width - 1, ACS_URCORNER);
    mvaddch(top + height - 1, left, ACS_LLCORNER);
    mvaddch(top + height - 1, left + width - 1, ACS_LRCORNER);
    attroff(attr);
    if (!title.empty()) PutText(top, left + 2, width - 4, " " + title + " ", attr | A_BOLD);
}

struct Screen {
    std::vector<Hit> hits;
    int scrollMax = 0;
};

struct State {
    Layout layout;
    int scroll = 0;
    std::string scrollPanel;
    bool help = false;
    std::string editing; // the input field being typed into
    std::string editText;
    std::string status;
    std::chrono::steady_clock::time_point statusUntil;
    std::vector<std::string> recentSounds;
    std::string lastGain;
    int lastGainAttr = 0;
};

Screen Draw(const view::WidgetView& v, double elapsed, State& st) {
    Screen sc;
    erase();
    int rows, cols;
    getmaxyx(stdscr, rows, cols);
    if (cols < kMinCols || rows < kMinRows) {
        PutText(rows / 2, 0, cols,
                "terminal too small (needs " + std::to_string(kMinCols) + "×" + std::to_string(kMinRows) +
                    ")",
                A_BOLD);
        if (rows > rows / 2 + 1)
            PutText(rows / 2 + 1, 0, cols,
                    "now " + std::to_string(cols) + "×" + std::to_string(rows) + "; q quits", A_DIM);
        refresh();
        return sc;
    }
    Frame(0, 0, rows, cols, "Quokka Spinner", COLOR_PAIR(kTitle));
    char clock[32];
    std::snprintf(clock, sizeof clock, " %02d:%02d ", static_cast<int>(elapsed) / 60,
                  static_cast<int>(elapsed) % 60);
    PutText(0, cols - 10, 8, clock, A_DIM);

    // The board on the left, its legend under it.
    int boardW = std::clamp(cols * 2 / 5, 20, 2 * (rows - 6));
    int boardH = std::max(6, std::min(boardW / 2, rows - 5));
    DrawBoard(v, 1, 1, boardH, boardW);
    PutText(boardH + 1, 2, boardW,
            "o " + scenes::words::Get(scenes::words::kLegendCoin) + "  $ " +
                scenes::words::Get(scenes::words::kLegendCash) + "  U " +
                scenes::words::Get(scenes::words::kLegendBasket),
            A_DIM);
    PutText(boardH + 2, 2, boardW, scenes::words::Get(scenes::words::kLegendRatios), A_DIM);
    if (v.fever)
        PutText(boardH + 3, 2, boardW, "★ " + scenes::words::Get(scenes::words::kFever) + " ★",
                ToneAttr("fever") | A_BLINK);

    const int x = boardW + 2, w = cols - x - 1;
    int y = 1;
    const int bottom = rows - 3; // the last row for panels; below: sounds, status and keys

    // The wallet shows over every panel; labels flying to it show on its line.
    for (auto& p : v.panels)
        for (auto& wd : p.widgets)
            if (wd.flying && !wd.text.empty()) {
                st.lastGain = wd.text;
                st.lastGainAttr = ToneAttr(wd.tone);
            }
    const view::WidgetView::Panel* front = v.front >= 0 ? &v.panels[static_cast<size_t>(v.front)] : nullptr;
    std::vector<Line> lines;
    auto panelLines = [&](const view::WidgetView::Panel& p, int width) {
        return st.layout.Lines(p, width, st.editing, st.editText);
    };
    if (const auto* money = v.FindPanel("MoneyPanel")) {
        Line wallet;
        for (auto& l : panelLines(*money, w))
            for (auto& s : l) {
                if (!wallet.empty() && !s.text.empty() && s.text.rfind(L"[", 0) == 0)
                    wallet.push_back({L"   ", 0, {}});
                wallet.push_back(s);
            }
        if (!st.lastGain.empty()) {
            wallet.push_back({L"   ", 0, {}});
            wallet.push_back({Wide(st.lastGain), st.lastGainAttr, {}});
        }
        Put(y++, x, w, wallet, &sc.hits);
    }
    if (!v.reels.empty()) {
        Line reel{{Wide(scenes::words::Get(scenes::words::kSlotMachine) + ": "), A_DIM, {}}};
        for (auto& r : v.reels) {
            reel.push_back({L"[", 0, {}});
            std::wstring g = Wide(ReelGlyph(r));
            while (Width(g) < 3)
                g = (Width(g) % 2 ? L" " : L"") + g + (Width(g) % 2 ? L"" : L" ");
            reel.push_back({g, ReelAttr(r), {}});
            reel.push_back({L"] ", 0, {}});
        }
        Put(y++, x, w, reel, nullptr);
    }
    y++;

    std::string boxTitle;
    int boxAttr = 0;
    if (v.video.playing) {
        boxTitle = scenes::words::Get(scenes::words::kVideo);
        lines.push_back({{Wide(scenes::words::Get(scenes::words::kVideoPlaying,
                                                  std::lround(std::ceil(v.video.secondsLeft)))),
                          A_BOLD,
                          {}}});
        boxAttr = ToneAttr("fever");
    } else if (front) {
        boxTitle = front->title;
        boxAttr = A_BOLD;
        if (!v.freeReels.empty() && front->id == "FreeStepPanel") {
            Line reel;
            for (auto& r : v.freeReels)
                reel.push_back({Wide("[" + (r.picture.empty() ? std::string("?") : r.picture) + "] "),
                                ToneAttr("coin"),
                                {}});
            lines.push_back(reel);
        }
        for (auto& l : panelLines(*front, w - 4))
            lines.push_back(l);
    } else {
        // The main screen: every panel that shows, back to front; the wallet is drawn above.
        for (auto& p : v.panels) {
            if (p.id == "MoneyPanel") continue;
            auto pl = panelLines(p, w - 4);
            if (pl.empty()) continue;
            if (!lines.empty()) lines.emplace_back();
            lines.push_back({{Wide(p.title), COLOR_PAIR(kTitle) | A_BOLD, {}}});
            for (auto& l : pl)
                lines.push_back(l);
        }
    }

    // The box: a panel that does not fit scrolls.
    const int boxTop = y, boxH = bottom - boxTop + 1;
    const std::string scrollOwner = front ? front->id : std::string("main");
    if (st.scrollPanel != scrollOwner) {
        st.scrollPanel = scrollOwner;
        st.scroll = 0;
    }
    const int inner = boxH - 2;
    sc.scrollMax = std::max(0, static_cast<int>(lines.size()) - inner);
    st.scroll = std::clamp(st.scroll, 0, sc.scrollMax);
    Frame(boxTop, x, boxH, w, boxTitle, boxAttr);
    for (int i = 0; i < inner && st.scroll + i < static_cast<int>(lines.size()); ++i)
        Put(boxTop + 1 + i, x + 2, w - 4, lines[static_cast<size_t>(st.scroll + i)], &sc.hits);
    const std::string more = scenes::words::Get(scenes::words::kMore);
    const int moreWidth = Width(Wide(more)) + 4;
    if (st.scroll > 0) PutText(boxTop, x + w - 2 - moreWidth, moreWidth, " ↑ " + more + " ", A_BOLD);
    if (st.scroll < sc.scrollMax)
        PutText(boxTop + boxH - 1, x + w - 2 - moreWidth, moreWidth, " ↓ " + more + " ", A_BOLD);

    // Sounds heard, what just happened, the keys.
    for (auto& s : v.sounds)
        st.recentSounds.push_back(s);
    if (st.recentSounds.size() > 4) st.recentSounds.erase(st.recentSounds.begin(), st.recentSounds.end() - 4);
    std::string heard;
    for (auto& s : st.recentSounds)
        heard += (heard.empty() ? "♪ " : ", ") + s;
    PutText(rows - 2, 2, cols / 2 - 2, heard, A_DIM);
    if (!st.status.empty() && std::chrono::steady_clock::now() < st.statusUntil)
        PutText(rows - 2, cols / 2, cols / 2 - 1, st.status, A_BOLD);
    std::string keys =
        " " + scenes::words::Get(st.editing.empty() ? scenes::words::kKeyLine : scenes::words::kTypingLine) +
        " ";
    PutText(rows - 1, 2, cols - 4, keys, A_DIM);

    if (st.help) {
        std::vector<std::string> help;
        for (int key = scenes::words::kHelpFirst; key <= scenes::words::kHelpLast; ++key) {
            std::string line = scenes::words::Get(key);
            // A blank line before each heading.
            if (!help.empty() && !line.empty() && line[0] != ' ') help.emplace_back();
            help.push_back(line);
        }
        int hw = std::min(cols - 4, 76), hh = std::min(rows - 2, static_cast<int>(help.size()) + 2);
        int hx = (cols - hw) / 2, hy = (rows - hh) / 2;
        for (int r = 0; r < hh; ++r)
            mvhline(hy + r, hx, ' ', hw);
        Frame(hy, hx, hh, hw, scenes::words::Get(scenes::words::kHelp), COLOR_PAIR(kTitle));
        for (int i = 0; i < hh - 2; ++i) {
            const std::string& line = help[static_cast<size_t>(i)];
            PutText(hy + 1 + i, hx + 2, hw - 4, line, line.empty() || line[0] != ' ' ? A_BOLD : 0);
        }
        sc.hits.clear();
    }
    refresh();
    return sc;
}

std::string Utf8(wint_t c) {
    std::string out(MB_CUR_MAX, '\0');
    std::mbstate_t state{};
    size_t n = std::wcrtomb(out.data(), static_cast<wchar_t>(c), &state);
    if (n == static_cast<size_t>(-1)) return {};
    out.resize(n);
    return out;
}

void PopLastCharacter(std::string& s) {
    while (!s.empty()) {
        unsigned char c = static_cast<unsigned char>(s.back());
        s.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
}

// The UTF-8 locale the wide library needs, even when the environment names none.
void UseUtf8Locale() {
    std::setlocale(LC_ALL, "");
    const char* codeset = nl_langinfo(CODESET);
    if (codeset && std::strcmp(codeset, "UTF-8") == 0) return;
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "en_US.UTF-8");
}

const Widget* FindTappable(const view::WidgetView& v, const std::string& id) {
    const Widget* w = v.Find(id);
    return w && w->tappable ? w : nullptr;
}
} // namespace

int RunTerminal(session::Session& session) {
    // The engine's console lines would scribble over the screen.
    Debug::SetSink(Debug::Discard);
    UseUtf8Locale();
    ::setenv("ESCDELAY", "25", 0);
    initscr();
    cbreak();
    noecho();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    curs_set(0);
    InitColours();
    mousemask(BUTTON1_CLICKED | BUTTON1_PRESSED | BUTTON1_RELEASED, nullptr);
    mouseinterval(0);

    session.Start();
    using clock = std::chrono::steady_clock;
    const auto frame = std::chrono::microseconds(1'000'000 / std::max(1, session.Options().fps));
    auto next = clock::now();
    bool quit = false;
    State st;
    auto tap = [&](const Widget* w) {
        if (!w) return;
        if (w->kind == Kind::Input) {
            st.editing = w->id;
            st.editText = w->text;
            return;
        }
        view::WidgetView::Tap(w->id);
    };
    view::WidgetView view;
    Screen sc;
    while (!quit && !Application::QuitRequested()) {
        session.Frame();
        if (!session.Failure().empty() || !PlayerPrefs::Failure().empty()) break;
        // A scene that has just loaded shows once its objects have started: before, they
        // look as they were made (every button of every kind of player).
        if (!Engine::SceneAwaitsStart()) {
            view = view::WidgetView::Capture();
            for (auto& url : view.openedUrls) {
                st.status = scenes::words::Get(scenes::words::kOpened) + url;
                st.statusUntil = clock::now() + std::chrono::seconds(6);
            }
            if (!st.editing.empty() && !FindTappable(view, st.editing)) st.editing.clear();
            sc = Draw(view, session.Elapsed(), st);
        }
        wint_t ch;
        for (int kind = get_wch(&ch); kind != ERR; kind = get_wch(&ch)) {
            const bool special = kind == KEY_CODE_YES;
            if (!st.editing.empty()) {
                if (!special && ch == 27) {
                    st.editing.clear();
                } else if (!special && (ch == '\n' || ch == '\r')) {
                    view::WidgetView::Type(st.editing, st.editText);
                    st.editing.clear();
                } else if ((special && ch == KEY_BACKSPACE) || (!special && (ch == 127 || ch == 8))) {
                    PopLastCharacter(st.editText);
                } else if (special && ch == KEY_ENTER) {
                    view::WidgetView::Type(st.editing, st.editText);
                    st.editing.clear();
                } else if (!special && ch >= 32) {
                    st.editText += Utf8(ch);
                }
                continue;
            }
            if (st.help) {
                if (!(special && ch == KEY_MOUSE)) st.help = false;
                continue;
            }
            if (special) {
                if (ch == KEY_MOUSE) {
                    MEVENT ev;
                    if (getmouse(&ev) == OK && (ev.bstate & (BUTTON1_CLICKED | BUTTON1_PRESSED)))
                        for (auto& h : sc.hits)
                            if (h.row == ev.y && ev.x >= h.from && ev.x <= h.to) {
                                tap(FindTappable(view, h.id));
                                break;
                            }
                } else if (ch == KEY_NPAGE || ch == KEY_DOWN) {
                    st.scroll += ch == KEY_NPAGE ? 5 : 1;
                } else if (ch == KEY_PPAGE || ch == KEY_UP) {
                    st.scroll -= ch == KEY_PPAGE ? 5 : 1;
                }
                continue;
            }
            if (ch == 'q' || ch == 'Q') {
                quit = true;
            } else if (ch == '?') {
                st.help = true;
            } else if (ch == 27) {
                // The front panel's close button; on a screen of its own (the lucky spin), its back button.
                const Widget* close = nullptr;
                for (auto p = view.panels.rbegin(); p != view.panels.rend() && !close; ++p)
                    for (auto& w : p->widgets)
                        if (w.closes && w.tappable) {
                            close = &w;
                            break;
                        }
                if (close) view::WidgetView::Tap(close->id);
            } else if (ch == ' ') {
                for (auto& p : view.panels)
                    for (auto& w : p.widgets)
                        if (w.name == "DropBtn" && w.tappable) view::WidgetView::Tap(w.id);
            } else if (ch < 128) {
                tap(view.ByKey(static_cast<char>(ch)));
            }
            // One tap a frame: the next key reads the screen the tap made.
            break;
        }
        next += frame;
        std::this_thread::sleep_until(next);
        if (clock::now() - next > std::chrono::milliseconds(250)) next = clock::now();
    }
    endwin();
    int code = session.CloseAndReport();
    Debug::SetSink({});
    return code;
}

} // namespace quokka::terminal
