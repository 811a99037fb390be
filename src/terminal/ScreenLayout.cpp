/*
 * Divides a terminal's rows and columns into the rectangles the painter fills. The board is sized
 * first, the right column takes the width left over, and a running row places wallet, reels and
 * box so that an absent part leaves no gap.
 */
#include "terminal/ScreenLayout.h"

#include <algorithm>

#include "scenes/SceneNames.h"

namespace quokka::terminal {

ScreenLayout ScreenLayout::For(int cols, int rows, const view::WidgetView& view) {
    ScreenLayout l;
    l.whole = {0, 0, rows, cols};
    if (cols < kMinCols || rows < kMinRows) {
        l.tooSmall = true;
        return l;
    }
    l.clock = {0, cols - 10, 1, 8};
    // At 80×24 this gives 32 columns and 16 rows. The minimum of 18 rows keeps the upper bound at
    // 24 or more, above the lower one.
    const int boardW = std::clamp(cols * 2 / 5, 20, 2 * (rows - 6));
    const int boardH = std::max(6, std::min(boardW / 2, rows - 5));
    l.board = {1, 1, boardH, boardW};
    l.legend = {boardH + 1, 2, 3, boardW};

    const int x = boardW + 2, w = cols - x - 1;
    int y = 1;
    if (view.FindPanel(scenes::names::kMoneyPanel)) l.wallet = {y++, x, 1, w};
    if (!view.reels.empty()) l.reels = {y++, x, 1, w};
    y++;
    const int bottom = rows - 3; // the last row for panels
    l.box = {y, x, bottom - y + 1, w};

    // The status takes the sounds' row while it shows: side by side they ran into each other.
    l.sounds = {rows - 2, 2, 1, cols - 4};
    l.status = l.sounds;
    l.keys = {rows - 1, 2, 1, cols - 4};
    return l;
}

Rect HelpBox(int cols, int rows, int lines) {
    const int width = std::min(cols - 4, 76), height = std::min(rows - 2, lines + 2);
    return {(rows - height) / 2, (cols - width) / 2, height, width};
}

} // namespace quokka::terminal
