/*
 * Checks the text that a panel's widgets turn into: one widget through WidgetLine, a whole panel
 * through PanelLines::Lines, a reel through ReelGlyph and ReelLook. The builders fill in widgets
 * by hand, and Text and Texts flatten the resulting runs to UTF-8 strings, so wording and order
 * are compared apart from colour, which is checked on single runs. A PanelLines object remembers a
 * panel's rows from one call to the next, so the order of Lines calls on the same object is part
 * of what is tested.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "terminal/PanelLines.h"
#include "terminal/Utf8Locale.h"
#include "terminal/WidgetText.h"

namespace quokka::terminal {
namespace {
using Widget = view::WidgetView::Widget;
using Kind = view::WidgetView::Kind;

using PanelLinesTest = Utf8Locale;

// Drops each run's look and id, so an expectation on wording does not depend on where a line is
// split into runs.
std::string Text(const Line& line) {
    std::string out;
    for (auto& run : line)
        for (wchar_t c : run.text)
            out += Utf8(c);
    return out;
}

// A line without runs stays in the result as "", which lets a test see the blank rows.
std::vector<std::string> Texts(const std::vector<Line>& lines) {
    std::vector<std::string> out;
    for (auto& l : lines)
        out.push_back(Text(l));
    return out;
}

// Rows count downwards while y grows upwards: row 2 lies at y = -40. The text goes in as one span
// without a colour; a test that wants colours replaces the spans.
Widget TextWidget(const std::string& id, const std::string& text, float row, const std::string& label = {}) {
    Widget w;
    w.id = id;
    w.kind = Kind::Text;
    w.text = text;
    w.spans = {{text, ""}};
    w.label = label;
    w.at = {0, -20 * row};
    return w;
}

// Key 0 means that the button has no key, which shows as "[ ]".
Widget ButtonWidget(const std::string& id, char key, const std::string& text, float row) {
    Widget w;
    w.id = id;
    w.kind = Kind::Button;
    w.text = text;
    w.key = key;
    w.tappable = true;
    w.at = {0, -20 * row};
    return w;
}

TEST_F(PanelLinesTest, AWidgetShowsAsThePlayerReadsIt) {
    Widget labelled = ButtonWidget("P/Claim", '3', "Claim", 0);
    labelled.label = "Daily";
    // Same id and caption as the button above, but without a key and not tappable: it must still
    // show, only dimmed.
    Widget covered = ButtonWidget("P/Claim", 0, "Claim", 0);
    covered.tappable = false;
    Widget language = ButtonWidget("P/En", '2', "English", 0);
    language.on = true;
    // The caption is the bare number; the picture's name follows it as the unit, giving "0 coins".
    Widget coins = ButtonWidget("P/Coins", '6', "0", 0);
    coins.tone = "coin";
    coins.picture = "coins";
    Widget field;
    field.id = "P/Name";
    field.kind = Kind::Input;
    field.key = '1';
    field.label = "Name";
    field.text = "old";
    field.tappable = true;
    Widget bar;
    bar.kind = Kind::Image;
    bar.label = "Fever meter";
    bar.filled = true;
    // The bar has ten cells, so 0.3 fills three of them.
    bar.fill = 0.3f;
    Widget gift;
    gift.kind = Kind::Image;
    gift.picture = "gift";
    // A copy of the gift, so it has a picture too: once there is a text, that shows instead of
    // "(gift)".
    Widget stop = gift;
    stop.on = true;
    stop.text = "Tablet";
    // The text is empty and the spans are not, so "x2" can only come from the spans.
    Widget coloured = TextWidget("P/Won", "", 0, "Balls");
    coloured.spans = {{"x", "#FF0000"}, {"2", ""}};

    struct Case {
        Widget widget;
        const char* text;
    };
    // The empty second argument of WidgetLine means that no field is being typed into, so the
    // input shows its stored "old". The same flag "on" gives ★ on a button and ▶ on a picture.
    for (const Case& c : std::vector<Case>{
             {labelled, "[3] Claim (Daily)"},
             {covered, "[ ] Claim"},
             {language, "[2] ★ English"},
             {coins, "[6] 0 coins"},
             {field, "[1] Name: [old]"},
             {bar, "Fever meter: ███░░░░░░░ "},
             {gift, "(gift)"},
             {stop, "▶ Tablet"},
             {coloured, "Balls: x2"},
         })
        EXPECT_EQ(Text(WidgetLine(c.widget, {})), c.text);

    // The field being typed into shows what is typed and the cursor.
    EXPECT_EQ(Text(WidgetLine(field, {"P/Name", "Zoë"})), "[1] Name: [Zoë▏]");
    // Run 0 is the key, so the reversed look starts with the run after it.
    EXPECT_EQ(WidgetLine(field, {"P/Name", "Zoë"})[1].look, (Look{Ink::Default, Emphasis::Reverse}));
    // A button's every run carries its id, for the mouse; a key is bright only while it taps.
    for (auto& run : WidgetLine(labelled, {}))
        EXPECT_EQ(run.id, "P/Claim");
    EXPECT_EQ(WidgetLine(labelled, {})[0].look, (Look{Ink::Key, Emphasis::Bold}));
    for (auto& run : WidgetLine(covered, {}))
        EXPECT_EQ(run.look, kDim);
    EXPECT_EQ(WidgetLine(coins, {})[1].look, ToneLook("coin"));
    // Run 0 is the label "Balls: ", run 1 the first span: its #FF0000 has to come out as the
    // terminal's red.
    EXPECT_EQ(WidgetLine(coloured, {})[1].look, (Look{Ink::Red, Emphasis::Bold}));
}

TEST_F(PanelLinesTest, AHiddenTextKeepsItsRowAndAButtonDoesNot) {
    // One object for all the calls below, since the blank row depends on what the first call saw.
    PanelLines lines;
    view::WidgetView::Panel panel{"P", "Panel", true, {}};
    Widget a = TextWidget("P/A", "first", 0), b = TextWidget("P/B", "second", 1),
           c = TextWidget("P/C", "third", 2), go = ButtonWidget("P/Go", '1', "Go", 1);
    // The button has the same y as "second", yet it gets a line of its own: a text and a button
    // beside it are not joined here.
    go.at.x = 10; // beside the second text
    panel.widgets = {a, b, go, c};
    EXPECT_EQ(Texts(lines.Lines(panel, 30, {})),
              (std::vector<std::string>{"first", "second", "[1] Go", "third"}));
    // The second text and the button are both gone. The text leaves "" in its place and the button
    // leaves nothing, so there are three lines and not four.
    panel.widgets = {a, c};
    EXPECT_EQ(Texts(lines.Lines(panel, 30, {})), (std::vector<std::string>{"first", "", "third"}));
    // Trailing empty rows say nothing.
    panel.widgets = {a, b};
    EXPECT_EQ(Texts(lines.Lines(panel, 30, {})), (std::vector<std::string>{"first", "second"}));
    // Each panel keeps its own rows.
    view::WidgetView::Panel other{"Q", "Other", true, {TextWidget("P/C", "third", 2)}};
    // The widget has the id "P/C", which panel P has already shown on its third row. No blank rows
    // come before it, so rows are remembered by panel and not by widget id alone.
    EXPECT_EQ(Texts(lines.Lines(other, 30, {})), (std::vector<std::string>{"third"}));
}

// The expected lines also show that a text equal to the panel's title is left out, and that a
// count with the bar's label joins the bar without repeating that label.
TEST_F(PanelLinesTest, ButtonsShareALineWhileTheyFitAndABarTakesItsCount) {
    view::WidgetView::Panel panel{"Main", "Main screen", false, {}};
    Widget bar;
    bar.id = "Main/Fever";
    bar.kind = Kind::Image;
    bar.label = "Fever meter";
    bar.filled = true;
    bar.fill = 0;
    panel.widgets = {TextWidget("Main/Title", "Main screen", 0),
                     bar,
                     TextWidget("Main/FeverText", "0/10", 1, "Fever meter"),
                     ButtonWidget("Main/Settings", '1', "Settings", 2),
                     ButtonWidget("Main/Cash", '2', "Cash out", 2),
                     ButtonWidget("Main/Tasks", '3', "Tasks", 2)};
    // Gives the three buttons of the row distinct places from left to right: -1, 0 and 1.
    panel.widgets[3].at.x = -1;
    panel.widgets[5].at.x = 1;
    // Separate objects, so that nothing remembered at one width can affect the other.
    PanelLines wide, narrow;
    EXPECT_EQ(
        Texts(wide.Lines(panel, 43, {})),
        (std::vector<std::string>{"Fever meter: ░░░░░░░░░░ 0/10", "[1] Settings  [2] Cash out  [3] Tasks"}));
    // The first two buttons take 12 + 2 + 12 = 26 columns. The third would make it 26 + 2 + 9 =
    // 37, which fits in 43 but not in 30, so it moves to the next line whole.
    EXPECT_EQ(Texts(narrow.Lines(panel, 30, {})),
              (std::vector<std::string>{"Fever meter: ░░░░░░░░░░ 0/10", "[1] Settings  [2] Cash out",
                                        "[3] Tasks"}));
}

// Side by side on screen, numbered cards of a picture, a name, a bar and a count read as
// rows of names, then of bars: each card is one line of its own instead.
TEST_F(PanelLinesTest, NumberedCardsInColumnsReadAsOneRowEach) {
    view::WidgetView::Panel panel;
    panel.id = "Lucky";
    panel.widgets.push_back(TextWidget("Lucky/Ticker", "Mia just won a tablet", 0));
    const char* names[] = {"Smartphone", "Tablet", "Earbuds"};
    for (int i = 0; i < 3; ++i) {
        const std::string card = "Lucky/Gifts/Gift" + std::to_string(i);
        // The cards stand at x = -300, -150 and 0. Within a card the name, bar and count lie at y
        // = -80, -100 and -120, so sorting by height alone would put the three names first.
        const float x = -300.0f + 150.0f * static_cast<float>(i);
        Widget name = TextWidget(card + "/NameText", names[i], 4);
        Widget bar;
        bar.id = card + "/Progress";
        bar.kind = Kind::Image;
        bar.filled = true;
        bar.fill = 0.5f;
        bar.at = {0, -100};
        Widget count = TextWidget(card + "/AmountText", std::to_string(i + 1) + "/10", 6);
        // The panel gets copies, so x must be set before the widget is added.
        for (Widget* w : {&name, &bar, &count}) {
            w->at.x = x;
            panel.widgets.push_back(*w);
        }
    }
    PanelLines lines;
    EXPECT_EQ(Texts(lines.Lines(panel, 60, {})),
              (std::vector<std::string>{"Mia just won a tablet", "Smartphone █████░░░░░ 1/10",
                                        "Tablet █████░░░░░ 2/10", "Earbuds █████░░░░░ 3/10"}));

    // Numbered items stacked one under the other (the task list) already read as rows.
    view::WidgetView::Panel tasks;
    tasks.id = "Tasks";
    // Task0 takes rows 0 and 1, Task1 rows 3 and 4, all at x = 0. A number in the id is therefore
    // not enough to join the parts into one line, and the unused row 2 adds no blank line.
    for (int i = 0; i < 2; ++i) {
        const std::string item = "Tasks/List/Task" + std::to_string(i);
        tasks.widgets.push_back(
            TextWidget(item + "/Name", "Throw " + std::to_string(i + 1) + "00 balls", 3.0f * i));
        tasks.widgets.push_back(
            TextWidget(item + "/Count", "0/" + std::to_string(i + 1) + "00", 3.0f * i + 1));
    }
    EXPECT_EQ(Texts(lines.Lines(tasks, 60, {})),
              (std::vector<std::string>{"Throw 100 balls", "0/100", "Throw 200 balls", "0/200"}));
}

TEST_F(PanelLinesTest, ReelsShowTheirGlyphs) {
    struct Case {
        int icon;
        const char* glyph;
        Look look;
    };
    // Several icons may share a look and differ in glyph, as 1 and 3 do. The last two cases, 10
    // and -1, have to give a placeholder in bold.
    for (const Case& c : std::vector<Case>{{0, "7", kBold},
                                           {1, "$$$", ToneLook("cash")},
                                           {3, "$", ToneLook("cash")},
                                           {4, "¢¢¢", ToneLook("coin")},
                                           {7, "Q", ToneLook("fever")},
                                           {9, "♦", kBold},
                                           {10, "?", kBold},
                                           {-1, "·", kBold}}) {
        view::WidgetView::Reel reel;
        reel.icon = c.icon;
        EXPECT_EQ(ReelGlyph(reel), c.glyph) << c.icon;
        EXPECT_EQ(ReelLook(reel), c.look) << c.icon;
    }
}

} // namespace
} // namespace quokka::terminal
