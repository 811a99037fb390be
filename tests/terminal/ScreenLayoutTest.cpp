/*
 * Checks how ScreenLayout::For divides a terminal among the board, the box and the single rows
 * around them, and how HelpBox places the help. Tables pin exact rectangles for a few sizes, and a
 * sweep over many sizes checks the rules that hold at each of them. Sizes are passed as columns,
 * then rows, but a Rect is {top, left, height, width}, so the order flips between a call and its
 * expectation.
 */
#include <gtest/gtest.h>

#include <vector>

#include "terminal/ScreenLayout.h"

namespace quokka::terminal {
namespace {

// The panel gives the layout a wallet row and the three reels give it a reels row; without them
// those rows have height 0.
view::WidgetView WithWallet(bool reels) {
    view::WidgetView v;
    v.panels.push_back({"MoneyPanel", "Wallet", false, {}});
    if (reels) v.reels.resize(3);
    return v;
}

// Bottom and Right are the last cells inside, hence <=: rectangles ending on row 1 and starting on
// row 2 do not overlap. A height of 0 means the part is not shown, so it covers nothing.
bool Overlap(const Rect& a, const Rect& b) {
    if (a.height == 0 || b.height == 0) return false;
    return a.top <= b.Bottom() && b.top <= a.Bottom() && a.left <= b.Right() && b.left <= a.Right();
}

// The last row and column are inside the rectangle, so they must stay strictly below the counts.
// Height is not checked.
bool Inside(const Rect& r, int cols, int rows) {
    return r.top >= 0 && r.left >= 0 && r.Bottom() < rows && r.Right() < cols && r.width > 0;
}

TEST(ScreenLayoutTest, BelowTheSmallestScreenOnlyTheWholeIsSet) {
    struct Case {
        int cols, rows;
        bool tooSmall;
    };
    // 59 and 17 are each one short of the limit while the other side is large enough, so either
    // side alone makes the screen too small.
    for (const Case& c : std::vector<Case>{{59, 18, true}, {60, 17, true}, {0, 0, true}, {60, 18, false}}) {
        const ScreenLayout l = ScreenLayout::For(c.cols, c.rows, WithWallet(true));
        EXPECT_EQ(l.tooSmall, c.tooSmall) << c.cols << "x" << c.rows;
        EXPECT_EQ(l.whole, (Rect{0, 0, c.rows, c.cols}));
        if (c.tooSmall) {
            EXPECT_EQ(l.box, Rect{});
        }
    }
}

// The sizes people play at, as the terminal has always laid them out.
TEST(ScreenLayoutTest, CommonSizes) {
    struct Case {
        int cols, rows;
        Rect board, box;
    };
    // The board is twice as wide as it is high. At 80 columns it is 32 wide, two fifths of them,
    // though the rows would allow a height of 18; at 200x20 the height is held to 20 - 6 = 14. The
    // box starts two columns after the board's last one and ends before the frame: 80 - 1 - 34 =
    // 45 wide.
    for (const Case& c : std::vector<Case>{
             {80, 24, {1, 1, 16, 32}, {4, 34, 18, 45}},
             {160, 50, {1, 1, 32, 64}, {4, 66, 44, 93}},
             {60, 18, {1, 1, 12, 24}, {4, 26, 12, 33}},
             {200, 20, {1, 1, 14, 28}, {4, 30, 14, 169}}, // a wide, low screen: the rows bound the board
         }) {
        const ScreenLayout l = ScreenLayout::For(c.cols, c.rows, WithWallet(true));
        EXPECT_EQ(l.board, c.board) << c.cols << "x" << c.rows;
        EXPECT_EQ(l.box, c.box) << c.cols << "x" << c.rows;
        EXPECT_EQ(l.wallet, (Rect{1, c.box.left, 1, c.box.width}));
        EXPECT_EQ(l.reels, (Rect{2, c.box.left, 1, c.box.width}));
        EXPECT_EQ(l.keys, (Rect{c.rows - 1, 2, 1, c.cols - 4}));
    }
}

TEST(ScreenLayoutTest, TheBoxTakesTheRowsOfAWalletOrReelsThatAreNotShown) {
    view::WidgetView none;
    EXPECT_EQ(ScreenLayout::For(80, 24, none).box.top, 2);
    EXPECT_EQ(ScreenLayout::For(80, 24, none).wallet.height, 0);
    EXPECT_EQ(ScreenLayout::For(80, 24, none).reels.height, 0);
    EXPECT_EQ(ScreenLayout::For(80, 24, WithWallet(false)).box.top, 3);
    view::WidgetView reelsOnly;
    reelsOnly.reels.resize(3);
    // Without a wallet the reels move up to row 1, and the box follows to row 3.
    EXPECT_EQ(ScreenLayout::For(80, 24, reelsOnly).reels, (Rect{1, 34, 1, 45}));
    EXPECT_EQ(ScreenLayout::For(80, 24, reelsOnly).box.top, 3);
    // The box always ends above the sounds row.
    EXPECT_EQ(ScreenLayout::For(80, 24, none).box.Bottom(), 21);
}

TEST(ScreenLayoutTest, AtEverySizeThePartsFitAndDoNotCoverEachOther) {
    const view::WidgetView v = WithWallet(true);
    // The odd steps bring in both even and odd sizes, where halves and fifths round differently.
    for (int cols = 60; cols <= 240; cols += 7)
        for (int rows = 18; rows <= 80; rows += 3) {
            const ScreenLayout l = ScreenLayout::For(cols, rows, v);
            SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
            // Stops the test here, as the other parts are not worth comparing on a screen that is
            // too small.
            ASSERT_FALSE(l.tooSmall);
            // Inside the frame: the frame's own rows and columns stay clear, but the key
            // line, which is written over the bottom row.
            for (const Rect& r : {l.board, l.legend, l.wallet, l.reels, l.box, l.sounds, l.status}) {
                EXPECT_TRUE(Inside(r, cols, rows));
                EXPECT_GE(r.top, 1);
                EXPECT_GE(r.left, 1);
                EXPECT_LE(r.Right(), cols - 2);
                EXPECT_LE(r.Bottom(), rows - 2);
            }
            EXPECT_TRUE(Inside(l.keys, cols, rows));
            EXPECT_TRUE(Inside(l.clock, cols, rows));
            EXPECT_EQ(l.clock.top, 0);
            EXPECT_GE(l.box.height, 3); // a frame around at least one line
            EXPECT_EQ(l.status, l.sounds) << "the status shows in place of the sounds";
            // The status is left out because it equals the sounds and would count as an overlap.
            const std::vector<Rect> parts{l.board, l.legend, l.wallet, l.reels, l.box, l.sounds};
            for (size_t i = 0; i < parts.size(); ++i)
                for (size_t j = i + 1; j < parts.size(); ++j)
                    EXPECT_FALSE(Overlap(parts[i], parts[j])) << "parts " << i << " and " << j;
        }
}

TEST(ScreenLayoutTest, TheHelpBoxIsCentredAndFits) {
    struct Case {
        int cols, rows, lines;
        Rect box;
    };
    // The 21 lines and a frame need 23 rows. With 50 rows they fit, starting at (50 - 23) / 2 =
    // 13, rounded down; with 24 the height is cut to 22. The width is 76, or the columns less 4
    // when that is smaller: 56 at 60.
    for (const Case& c : std::vector<Case>{
             {80, 24, 21, {1, 2, 22, 76}},    // cut to the screen; what does not fit is not shown
             {160, 50, 21, {13, 42, 23, 76}}, // as wide as the help is, no wider
             {60, 18, 21, {1, 2, 16, 56}},
         })
        EXPECT_EQ(HelpBox(c.cols, c.rows, c.lines), c.box) << c.cols << "x" << c.rows;
}

} // namespace
} // namespace quokka::terminal
