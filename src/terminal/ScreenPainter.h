#pragma once
#include <string>
#include <vector>

#include "terminal/PanelLines.h"
#include "terminal/ScreenLayout.h"
#include "terminal/TextCells.h"
#include "terminal/WidgetText.h"
#include "view/WidgetView.h"

namespace quokka::terminal {

// Draws the view on the terminal: the frame and clock, the board from above with its
// legend, the wallet and reels, the open panel (or every panel) in a box that scrolls,
// the sounds heard, the status, the key line and the help. Remembers what lasts between
// frames: where panel rows go, the scroll, the last sounds and the last gain.
class ScreenPainter {
public:
    // What the player is doing that the screen shows besides the game.
    struct Overlay {
        bool help = false;
        std::string status; // what just happened; empty for nothing
        std::string notice; // a notice of the program's (a damaged store), over the panels
    };

    // The colour pair of each ink; once, after the screen has started. Without colours (the
    // terminal has none, or NO_COLOR is set) the looks keep only their emphasis.
    static void InitColours();

    void Draw(const view::WidgetView& view, double elapsed, const Editing& editing, const Overlay& overlay);
    // Moves the box by rows (down when positive); kept within the box at the next Draw.
    void Scroll(int rows) { mScroll += rows; }
    // Moves the help by rows; kept within it at the next Draw.
    void ScrollHelp(int rows) { mHelpScroll += rows; }
    // The id of the button drawn at the cell by the last Draw; empty if none.
    std::string ButtonAt(int row, int col) const;

    // Where a button's text lies on a row.
    struct Hit {
        int row, from, to;
        std::string id;
    };

private:
    struct Box {
        std::string title;
        Look look;
        std::vector<Line> lines;
    };

    void NoteGains(const view::WidgetView& v);
    Line WalletLine(const view::WidgetView::Panel& money, int width, const Editing& editing);
    Box BoxOf(const view::WidgetView& v, int width, const Editing& editing);
    void DrawBox(const Rect& r, const Box& box, const std::string& scrollOwner);
    void DrawFooter(const ScreenLayout& layout, const view::WidgetView& v, const Editing& editing,
                    const std::string& status);
    void DrawHelp(int cols, int rows);
    void DrawNotice(const Rect& over, const std::string& notice);

    PanelLines mPanels;
    int mScroll = 0;
    int mHelpScroll = 0;
    std::string mScrollPanel; // whose scroll mScroll is: the front panel, or "main"
    std::vector<std::string> mRecentSounds;
    std::string mLastGain;
    Look mLastGainLook;
    std::vector<Hit> mHits;
};

} // namespace quokka::terminal
