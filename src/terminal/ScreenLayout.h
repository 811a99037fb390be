#pragma once
#include "view/WidgetView.h"

namespace quokka::terminal {

// Cells of the screen, row 0 at the top; height 0 is a part that is not shown.
struct Rect {
    int top = 0, left = 0, height = 0, width = 0;
    int Bottom() const { return top + height - 1; }
    int Right() const { return left + width - 1; }
    bool operator==(const Rect&) const = default;
};

// Where each part of the screen goes for a terminal size: the board and its legend on the
// left; the wallet, the reels and the box of panels on the right; the sounds or the status
// (one row, the status over the sounds) and the key line at the bottom, over the frame's last row.
struct ScreenLayout {
    // The smallest screen that shows the board beside one panel.
    static constexpr int kMinCols = 60;
    static constexpr int kMinRows = 18;

    bool tooSmall = false; // then only whole is set
    Rect whole;
    Rect clock;
    Rect board;
    Rect legend; // three rows under the board: its marks, the hole ratios, fever
    Rect wallet; // one row, when the view has a wallet
    Rect reels;  // one row, when the view has reels
    Rect box;    // the open panel, or every panel on the main screen; what does not fit scrolls
    Rect sounds;
    Rect status;
    Rect keys;

    static ScreenLayout For(int cols, int rows, const view::WidgetView& view);
};

// The help box over everything, centred, for help of the lines.
Rect HelpBox(int cols, int rows, int lines);

} // namespace quokka::terminal
