/*
 * Paints a captured view with ncurses, one whole frame per Draw. Each frame is erased, laid out
 * for the current terminal size and drawn back to front, so later parts such as the notice and the
 * help cover earlier ones. Drawing a button's text also records its cells, and ButtonAt answers
 * clicks from that record until the next Draw. Scroll positions are moved freely between frames
 * and brought into range only while drawing, when the number of lines is known. InitColours must
 * run after curses has started and before the first Draw, or the looks stay without colour.
 */
#include "terminal/ScreenPainter.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncurses.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "engine/base/Math.h"
#include "scenes/SceneNames.h"
#include "scenes/Words.h"

namespace quokka::terminal {
namespace words = scenes::words;
using Panel = view::WidgetView::Panel;

namespace {
// Shared by the drawing helpers below; while it is false, Attr leaves the colour pair out.
bool gColours = false;

int Attr(Look look) {
    // The ink's enum value is also its pair number, the same one InitColours registers it under.
    int attr = gColours ? COLOR_PAIR(static_cast<short>(look.ink)) : 0;
    if (Has(look.emphasis, Emphasis::Bold)) attr |= A_BOLD;
    if (Has(look.emphasis, Emphasis::Dim)) attr |= A_DIM;
    if (Has(look.emphasis, Emphasis::Reverse)) attr |= A_REVERSE;
    if (Has(look.emphasis, Emphasis::Blink)) attr |= A_BLINK;
    return attr;
}

// Draws a line at (row, col), clipped to width; records where each button lies. A run
// clipped away ends the line.
void Put(int row, int col, int width, const Line& line, std::vector<ScreenPainter::Hit>* hits) {
    int x = col;
    for (const TextRun& run : line) {
        // The room left shrinks as x advances: at column 10 with width 20, a run that starts at
        // column 25 gets 5 cells.
        std::wstring t = Clip(run.text, col + width - x);
        if (t.empty()) break;
        const int attr = Attr(run.look);
        attron(attr);
        mvaddnwstr(row, x, t.c_str(), static_cast<int>(t.size()));
        attroff(attr);
        // The last column is inclusive, as ButtonAt expects: 7 cells from column 10 are recorded
        // as 10 to 16. Only the clipped part that is really drawn can be clicked.
        if (hits && !run.id.empty()) hits->push_back({row, x, x + Width(t) - 1, run.id});
        x += Width(t);
    }
}

void PutText(int row, int col, int width, const std::string& text, Look look = kPlain) {
    Put(row, col, width, Line{{Wide(text), look, {}}}, nullptr);
}

void PutText(const Rect& r, const std::string& text, Look look) {
    PutText(r.top, r.left, r.width, text, look);
}

// Lines go first and corners over their ends. The title then overwrites part of the top line,
// starting two columns in and limited to width - 4 so that it cannot reach the right corner.
void Frame(const Rect& r, const std::string& title, Look look) {
    const int attr = Attr(look);
    const int top = r.top, left = r.left, height = r.height, width = r.width;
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
    if (!title.empty()) PutText(top, left + 2, width - 4, " " + title + " ", look | Emphasis::Bold);
}

void DrawTooSmall(int cols, int rows) {
    PutText(rows / 2, 0, cols,
            "terminal too small (needs " + std::to_string(ScreenLayout::kMinCols) + "×" +
                std::to_string(ScreenLayout::kMinRows) + ")",
            kBold);
    // Skipped when the second line would fall below the screen: with 2 rows the first line is on
    // row 1 and row 2 does not exist.
    if (rows > rows / 2 + 1)
        PutText(rows / 2 + 1, 0, cols,
                "now " + std::to_string(cols) + "×" + std::to_string(rows) + "; q quits", kDim);
}

void DrawClock(const Rect& r, double elapsed) {
    char clock[32];
    // Minutes are not split into hours: 125.7 seconds show as 02:05 and 3725 as 62:05.
    std::snprintf(clock, sizeof clock, " %02d:%02d ", static_cast<int>(elapsed) / 60,
                  static_cast<int>(elapsed) % 60);
    PutText(r, clock, kDim);
}

void DrawBoard(const view::WidgetView& v, const Rect& r) {
    const int top = r.top, left = r.left, height = r.height, width = r.width;
    // The ring of hole labels sets the scale; the rim is drawn a little outside it.
    float ring = 0;
    for (auto& m : v.marks)
        if (!m.ball && m.text != "U") ring = std::max(ring, std::hypot(m.position.x, m.position.z));
    // Without hole labels the ring would be 0 and the scaling below would divide by zero.
    if (ring <= 0) ring = 2.5f;
    // Larger than the 1.25 used for the rim, so the rim lies inside the rectangle with a small
    // margin.
    const float extent = ring * 1.35f;
    // Maps -extent..extent onto the rectangle's columns and rows, with z flipped so that larger
    // values are higher on the screen. On a 32×16 board the centre lands at column offset 15 and
    // row offset 7, both cut down from a half.
    auto at = [&](float x, float z, int& col, int& row) {
        col = left + static_cast<int>((x / extent + 1) * 0.5f * static_cast<float>(width - 1));
        row = top + static_cast<int>((1 - (z / extent + 1) * 0.5f) * static_cast<float>(height - 1));
    };
    const int rim = Attr(v.fever ? ToneLook("fever") : kDim);
    attron(rim);
    // 72 steps of 5 degrees make the full circle.
    for (int i = 0; i < 72; ++i) {
        float a = static_cast<float>(i) * 5.0f * engine::kDeg2Rad;
        int c, row;
        at(std::cos(a) * ring * 1.25f, std::sin(a) * ring * 1.25f, c, row);
        mvaddch(row, c, '.');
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
            // A label is centred on its point, while a ball's text starts at it.
            x -= m.ball ? 0 : Width(s) / 2;
            // Keeps text near the edge inside the board. The text has at most four characters and
            // the layout gives the board at least 20 columns, so the upper bound stays above the
            // lower one.
            x = std::clamp(x, left, left + width - Width(s));
            y = std::clamp(y, top, top + height - 1);
            const Look look = m.ball ? (m.cash ? ToneLook("cash") : ToneLook("coin"))
                                     : (m.text == "U" ? Look{Ink::Default, Emphasis::Reverse} : kDim);
            const int attr = Attr(look);
            attron(attr);
            mvaddnwstr(y, x, s.c_str(), static_cast<int>(s.size()));
            attroff(attr);
        }
}

void DrawLegend(const view::WidgetView& v, const Rect& r) {
    PutText(r.top, r.left, r.width,
            "o " + words::Get(words::kLegendCoin) + "  $ " + words::Get(words::kLegendCash) + "  U " +
                words::Get(words::kLegendBasket),
            kDim);
    PutText(r.top + 1, r.left, r.width, words::Get(words::kLegendRatios), kDim);
    if (v.fever)
        PutText(r.top + 2, r.left, r.width, "★ " + words::Get(words::kFever) + " ★",
                ToneLook("fever") | Emphasis::Blink);
}

Line ReelLine(const view::WidgetView& v) {
    Line reel{{Wide(words::Get(words::kSlotMachine) + ": "), kDim, {}}};
    for (auto& r : v.reels) {
        reel.push_back({L"[", kPlain, {}});
        // Centred to three cells so that the brackets keep their places as the glyphs change.
        reel.push_back({Centre(Wide(ReelGlyph(r)), 3), ReelLook(r), {}});
        reel.push_back({L"] ", kPlain, {}});
    }
    return reel;
}

// What the sound line calls a sound; nothing for one it has no word for.
std::string SoundWord(const std::string& sound) {
    static const std::map<std::string, int> kWords = {
        {"click", words::kSoundClick},       {"shutdown", words::kSoundClose},
        {"appear", words::kSoundAppear},     {"rewardGet", words::kSoundReward},
        {"numberHole", words::kSoundHole},   {"dogHole", words::kSoundWindfallHole},
        {"slotHole", words::kSoundBasket},   {"fruitslot", words::kSoundReels},
        {"slotMachine", words::kSoundReels}, {"luck", words::kSoundLuckySpin},
        {"moveGet", words::kSoundCoins},     {"numberGun", words::kSoundPop}};
    // Covers the whole family of names with this prefix, so new ones need no entry in the table.
    if (sound.rfind("reward_", 0) == 0) return words::Get(words::kSoundReward);
    auto it = kWords.find(sound);
    // An empty word makes DrawFooter leave the sound out of the list.
    return it == kWords.end() ? std::string() : words::Get(it->second);
}
} // namespace

void ScreenPainter::InitColours() {
    const char* noColour = std::getenv("NO_COLOR");
    // NO_COLOR counts only when it has a value; set but empty, it leaves colours on.
    gColours = has_colors() && !(noColour && *noColour);
    if (!gColours) return;
    start_color();
    // Allows -1 as the background below, meaning the terminal's own; it has to follow start_color
    // and come before the pairs are made.
    use_default_colors();
    auto pair = [](Ink ink, short colour) { init_pair(static_cast<short>(ink), colour, -1); };
    pair(Ink::Coin, COLOR_YELLOW);
    pair(Ink::Cash, COLOR_GREEN);
    pair(Ink::Fever, COLOR_MAGENTA);
    pair(Ink::Title, COLOR_CYAN);
    pair(Ink::Key, COLOR_WHITE);
    pair(Ink::Red, COLOR_RED);
    pair(Ink::Blue, COLOR_BLUE);
    pair(Ink::Cyan, COLOR_CYAN);
    pair(Ink::Magenta, COLOR_MAGENTA);
}

void ScreenPainter::Draw(const view::WidgetView& v, double elapsed, const Editing& editing,
                         const Overlay& overlay) {
    // Cleared before the early return too, so on a screen that is too small ButtonAt finds nothing
    // instead of buttons from an older frame.
    mHits.clear();
    // Blanks the window in memory only, so refresh can send just the cells that changed; clear
    // would force a full repaint and flicker.
    erase();
    int rows, cols;
    getmaxyx(stdscr, rows, cols);
    const ScreenLayout layout = ScreenLayout::For(cols, rows, v);
    if (layout.tooSmall) {
        DrawTooSmall(cols, rows);
        refresh();
        return;
    }
    // Goes first because the clock is written over its top line and the key line over its bottom
    // one.
    Frame(layout.whole, "Quokka Spinner", {Ink::Title, Emphasis::None});
    DrawClock(layout.clock, elapsed);
    DrawBoard(v, layout.board);
    DrawLegend(v, layout.legend);

    // The wallet shows over every panel; labels flying to it show on its line.
    NoteGains(v);
    // The gain is noted before this line is built, so a label shows here in the same frame it is
    // first seen flying.
    if (const Panel* money = v.FindPanel(scenes::names::kMoneyPanel)) {
        const Rect& r = layout.wallet;
        Put(r.top, r.left, r.width, WalletLine(*money, r.width, editing), &mHits);
    }
    if (!v.reels.empty()) Put(layout.reels.top, layout.reels.left, layout.reels.width, ReelLine(v), nullptr);

    // The 4 columns are the two borders and a blank beside each; DrawBox draws the lines at this
    // same width.
    const Box box = BoxOf(v, layout.box.width - 4, editing);
    DrawBox(layout.box, box, v.front >= 0 ? v.panels[static_cast<size_t>(v.front)].id : std::string("main"));
    DrawFooter(layout, v, editing, overlay.status);
    // Has to follow DrawBox, since it covers the foot of the box and removes the hits recorded
    // there.
    if (!overlay.notice.empty()) DrawNotice(layout.box, overlay.notice);
    if (overlay.help) {
        DrawHelp(cols, rows);
        // Nothing under the help can be clicked while it is open.
        mHits.clear();
    }
    refresh();
}

std::string ScreenPainter::ButtonAt(int row, int col) const {
    for (auto& h : mHits)
        if (h.row == row && col >= h.from && col <= h.to) return h.id;
    return {};
}

void ScreenPainter::DrawHelp(int cols, int rows) {
    std::vector<Line> help;
    // Repeats the width HelpBox chooses, less borders and margins: 72 for 80 columns. The two must
    // change together, because the text is wrapped before the box can be sized from its line
    // count.
    const int textWidth = std::min(cols - 4, 76) - 4;
    for (int key = words::kHelpFirst; key <= words::kHelpLast; ++key) {
        const std::string line = words::Get(key);
        // A blank line before each heading.
        if (!help.empty() && !line.empty() && line[0] != ' ') help.emplace_back();
        // Help lines that start with a space are body text; the others are headings and stand out
        // in bold.
        const Look look = line.empty() || line[0] != ' ' ? kBold : kPlain;
        for (Line& l : Wrap(Line{{Wide(line), look, {}}}, textWidth))
            help.push_back(std::move(l));
    }
    const Rect r = HelpBox(cols, rows, static_cast<int>(help.size()));
    const int inner = r.height - 2;
    // ScrollHelp adds without limits, so the range is enforced here. With 40 lines and 20 inner
    // rows the offset stays within 0 to 20, and the -1000 sent when the help opens becomes 0.
    mHelpScroll = std::clamp(mHelpScroll, 0, std::max(0, static_cast<int>(help.size()) - inner));
    // The box lies over parts already drawn, and Frame draws only the border, so the inside is
    // blanked first.
    for (int i = 0; i < r.height; ++i)
        mvhline(r.top + i, r.left, ' ', r.width);
    Frame(r, words::Get(words::kHelp), {Ink::Title, Emphasis::None});
    for (int i = 0; i < inner && mHelpScroll + i < static_cast<int>(help.size()); ++i)
        Put(r.top + 1 + i, r.left + 2, r.width - 4, help[static_cast<size_t>(mHelpScroll + i)], nullptr);
    const std::string more = words::Get(words::kMore);
    // The 4 extra cells are the arrow and the three spaces around it and the word.
    const int moreWidth = Width(Wide(more)) + 4;
    // Ends the marker one border cell short of the right corner.
    const int moreLeft = r.left + r.width - 2 - moreWidth;
    if (mHelpScroll > 0) PutText(r.top, moreLeft, moreWidth, " ↑ " + more + " ", kBold);
    if (mHelpScroll + inner < static_cast<int>(help.size()))
        PutText(r.Bottom(), moreLeft, moreWidth, " ↓ " + more + " ", kBold);
}

// At the foot of the panels' box, wrapped: a notice is too long for the status row.
void ScreenPainter::DrawNotice(const Rect& over, const std::string& notice) {
    std::vector<Line> lines = Wrap(Line{{Wide(notice), kBold, {}}}, over.width - 4);
    // Two rows are for the border. A notice taller than the panels' box is cut at the box's
    // height, and the lines beyond it are not shown.
    const int height = std::min(static_cast<int>(lines.size()) + 2, over.height);
    // Aligned to the bottom row: over a box on rows 4 to 21, a notice of 5 rows takes 17 to 21.
    const Rect r{over.Bottom() - height + 1, over.left, height, over.width};
    for (int i = 0; i < r.height; ++i)
        mvhline(r.top + i, r.left, ' ', r.width);
    Frame(r, words::Get(words::kMessage), {Ink::Red, Emphasis::Bold});
    for (int i = 0; i < r.height - 2; ++i)
        Put(r.top + 1 + i, r.left + 2, r.width - 4, lines[static_cast<size_t>(i)], nullptr);
    // The buttons it covers cannot be clicked through it.
    std::erase_if(mHits, [&](const Hit& h) { return h.row >= r.top && h.row <= r.Bottom(); });
}

// When several labels fly at once, the last in panel order wins. The text is kept after its label
// is gone, so the wallet goes on showing the latest gain until another replaces it.
void ScreenPainter::NoteGains(const view::WidgetView& v) {
    for (auto& p : v.panels)
        for (auto& w : p.widgets)
            if (w.flying && !w.text.empty()) {
                mLastGain = w.text;
                mLastGainLook = ToneLook(w.tone);
            }
}

// Flattens the money panel's lines into a single one. A run starting with a bracket gets three
// spaces before it unless it opens the line, and the last gain goes at the end, where Put clips it
// first if the row is too narrow.
Line ScreenPainter::WalletLine(const Panel& money, int width, const Editing& editing) {
    Line wallet;
    auto covered = [&](const TextRun& run) {
        // Only a bracketed run with an id can count as covered; the wallet's plain texts pass
        // through whether or not their widget can be tapped.
        if (run.id.empty() || run.text.empty() || run.text[0] != L'[') return false;
        for (auto& w : money.widgets)
            if (w.id == run.id) return !w.tappable;
        return false;
    };
    for (auto& l : mPanels.Lines(money, width, editing))
        for (auto& s : l) {
            // Under a panel its buttons do nothing: their keys would promise they do.
            if (covered(s)) {
                // The hidden button still leaves a gap, so the texts on either side of it do not
                // run together.
                if (!wallet.empty()) wallet.push_back({L"   ", kPlain, {}});
                continue;
            }
            if (!wallet.empty() && !s.text.empty() && s.text.rfind(L"[", 0) == 0)
                wallet.push_back({L"   ", kPlain, {}});
            wallet.push_back(s);
        }
    if (!mLastGain.empty()) {
        wallet.push_back({L"   ", kPlain, {}});
        wallet.push_back({Wide(mLastGain), mLastGainLook, {}});
    }
    return wallet;
}

// Picks one of three contents in order of precedence: a playing video hides every panel, an open
// front panel hides the others, and otherwise the panels are listed one under another.
ScreenPainter::Box ScreenPainter::BoxOf(const view::WidgetView& v, int width, const Editing& editing) {
    Box box;
    if (v.video.playing) {
        box.title = words::Get(words::kVideo);
        // Rounded up, so 4.2 seconds show as 5 and the count reaches 0 only when no time is left.
        box.lines.push_back(
            {{Wide(words::Get(words::kVideoPlaying, std::lround(std::ceil(v.video.secondsLeft)))),
              kBold,
              {}}});
        box.look = ToneLook("fever");
    } else if (v.front >= 0) {
        const Panel& front = v.panels[static_cast<size_t>(v.front)];
        box.title = front.title;
        box.look = kBold;
        // The reels are not among the panel's own lines, so they are put above them, with a
        // question mark for a reel that has no picture yet.
        if (!v.freeReels.empty() && front.id == scenes::names::kFreeStepPanel) {
            Line reel;
            for (auto& r : v.freeReels)
                reel.push_back({Wide("[" + (r.picture.empty() ? std::string("?") : r.picture) + "] "),
                                ToneLook("coin"),
                                {}});
            box.lines.push_back(reel);
        }
        for (auto& l : mPanels.Lines(front, width, editing))
            box.lines.push_back(l);
    } else {
        // The main screen: every panel that shows, back to front; the wallet is drawn above.
        for (auto& p : v.panels) {
            if (p.id == scenes::names::kMoneyPanel) continue;
            auto pl = mPanels.Lines(p, width, editing);
            // A panel with nothing to show gets neither a title nor the blank line that separates
            // panels.
            if (pl.empty()) continue;
            if (!box.lines.empty()) box.lines.emplace_back();
            box.lines.push_back({{Wide(p.title), {Ink::Title, Emphasis::Bold}, {}}});
            for (auto& l : pl)
                box.lines.push_back(l);
        }
    }
    return box;
}

void ScreenPainter::DrawBox(const Rect& r, const Box& box, const std::string& scrollOwner) {
    // A different panel starts at its top. Only one offset is kept, so coming back to the main
    // screen starts at the top as well.
    if (mScrollPanel != scrollOwner) {
        mScrollPanel = scrollOwner;
        mScroll = 0;
    }
    const int inner = r.height - 2;
    const int lines = static_cast<int>(box.lines.size());
    const int scrollMax = std::max(0, lines - inner);
    // Limits what Scroll added since the last frame: 30 lines in 15 inner rows allow 0 to 15, and
    // further presses at the end are not saved up.
    mScroll = std::clamp(mScroll, 0, scrollMax);
    Frame(r, box.title, box.look);
    // Hits are recorded only for the rows drawn, so a button scrolled out of the box cannot be
    // clicked.
    for (int i = 0; i < inner && mScroll + i < lines; ++i)
        Put(r.top + 1 + i, r.left + 2, r.width - 4, box.lines[static_cast<size_t>(mScroll + i)], &mHits);
    const std::string more = words::Get(words::kMore);
    const int moreWidth = Width(Wide(more)) + 4;
    const int moreLeft = r.left + r.width - 2 - moreWidth;
    if (mScroll > 0) PutText(r.top, moreLeft, moreWidth, " ↑ " + more + " ", kBold);
    if (mScroll < scrollMax) PutText(r.Bottom(), moreLeft, moreWidth, " ↓ " + more + " ", kBold);
}

void ScreenPainter::DrawFooter(const ScreenLayout& layout, const view::WidgetView& v, const Editing& editing,
                               const std::string& status) {
    // Draw has to see each captured view once: drawing the same one again would add its sounds a
    // second time.
    for (auto& s : v.sounds)
        if (std::string word = SoundWord(s); !word.empty()) mRecentSounds.push_back(word);
    // Keeps the newest four, repeats included: of six, the first two are dropped.
    if (mRecentSounds.size() > 4) mRecentSounds.erase(mRecentSounds.begin(), mRecentSounds.end() - 4);
    std::string heard;
    for (auto& s : mRecentSounds)
        heard += (heard.empty() ? "♪ " : ", ") + s;
    // One row for both: what just happened matters more than what was heard.
    if (!status.empty())
        PutText(layout.status, status, kBold);
    else
        PutText(layout.sounds, heard, kDim);
    // The hint follows the mode of the keyboard: while a field is being edited, it tells the
    // typing keys instead of the game's.
    const std::string keys =
        " " + words::Get(editing.field.empty() ? words::kKeyLine : words::kTypingLine) + " ";
    PutText(layout.keys, keys, kDim);
}

} // namespace quokka::terminal
