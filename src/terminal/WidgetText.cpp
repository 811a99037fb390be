/*
 * Turns one widget into a line of styled text runs, and draws bars and reel icons as glyphs.
 * WidgetLine takes its looks from the widget's tone, or dims them when a control cannot be tapped.
 * Runs of buttons, toggles and inputs carry the widget's id, those of texts and images none, so a
 * run on screen can be matched to its control.
 */
#include "terminal/WidgetText.h"

#include <cmath>

namespace quokka::terminal {
using Kind = view::WidgetView::Kind;

Line WidgetLine(const view::WidgetView::Widget& w, const Editing& editing) {
    Line line;
    const Look tone = ToneLook(w.tone);
    auto add = [&](const std::string& s, Look look, const std::string& id = {}) {
        line.push_back({Wide(s), look, id});
    };
    switch (w.kind) {
    case Kind::Text:
        if (!w.label.empty()) add(w.label + ": ", kDim);
        for (auto& span : w.spans)
            add(span.text, span.colour.empty() ? tone : ColourLook(span.colour));
        if (!w.picture.empty()) add(" " + w.picture, tone);
        break;
    case Kind::Image:
        if (!w.label.empty()) add(w.label + ": ", kDim);
        if (w.filled) add(Bar(w.fill, 10) + " ", tone);
        if (w.on) add("▶ ", {Ink::Title, Emphasis::Bold});
        if (!w.text.empty())
            add(w.text, w.on ? Look{Ink::Default, Emphasis::Bold | Emphasis::Reverse} : tone);
        else if (!w.picture.empty())
            add("(" + w.picture + ")", tone);
        break;
    case Kind::Button:
    case Kind::Toggle:
    case Kind::Input: {
        const Look look = w.tappable ? kBold : kDim;
        std::string key = w.key ? std::string("[") + w.key + "]" : "[ ]";
        add(key + " ", w.tappable ? Look{Ink::Key, Emphasis::Bold} : kDim, w.id);
        if (w.kind == Kind::Input) {
            // While this field is being typed into, the text in editing is shown in place of the
            // widget's own value.
            bool typing = editing.field == w.id;
            std::string label = w.label.empty() ? "" : w.label + ": ";
            add(label + "[" + (typing ? editing.text + "▏" : w.text) + "]",
                typing ? Look{Ink::Default, Emphasis::Reverse} : look, w.id);
            break;
        }
        if (w.on && w.kind == Kind::Button) add("★ ", ToneLook("coin"), w.id);
        add(w.text, w.tappable ? (tone != kPlain ? tone : look) : kDim, w.id);
        if (!w.picture.empty() && !w.on) add(" " + w.picture, w.tappable ? tone : kDim, w.id);
        if (!w.label.empty()) add(" (" + w.label + ")", kDim, w.id);
        break;
    }
    }
    return line;
}

std::string Bar(float fill, int cells) {
    // Rounded to the nearest cell, halves up: 0.25 of 10 is 2.5, so 3 are full. A fill a little
    // outside 0 to 1 still yields the same number of cells, all empty or all full.
    int full = static_cast<int>(std::lround(fill * static_cast<float>(cells)));
    std::string s;
    for (int i = 0; i < cells; ++i)
        s += i < full ? "█" : "░";
    return s;
}

namespace {
// Indexed by icon, 0 to 9: the bound in ReelGlyph and the ranges in ReelLook must change with this
// table.
const char* kReelGlyphs[] = {"7", "$$$", "$$", "$", "¢¢¢", "¢¢", "¢", "Q", "♣", "♦"};
} // namespace

std::string ReelGlyph(const view::WidgetView::Reel& r) {
    if (r.icon < 0) return "·"; // not spun yet: no result to show
    if (r.icon < 10) return kReelGlyphs[r.icon];
    return "?";
}

Look ReelLook(const view::WidgetView::Reel& r) {
    // Icons 1 to 3 are the "$" glyphs, 4 to 6 the "¢" glyphs and 7 is "Q".
    if (r.icon >= 1 && r.icon <= 3) return ToneLook("cash");
    if (r.icon >= 4 && r.icon <= 6) return ToneLook("coin");
    if (r.icon == 7) return ToneLook("fever");
    return kBold;
}

} // namespace quokka::terminal
