#pragma once
#include <string>

#include "terminal/TextCells.h"
#include "view/WidgetView.h"

namespace quokka::terminal {

// The input field being typed into, and what has been typed so far.
struct Editing {
    std::string field; // the widget's id; empty when no field takes the keys
    std::string text;
};

// One widget as the terminal shows it: a text with its label, a bar with its fill, a button
// with its key, caption and label; the field being typed into with its cursor.
Line WidgetLine(const view::WidgetView::Widget& widget, const Editing& editing);

// A bar of the cells, filled in proportion to fill (0 to 1).
std::string Bar(float fill, int cells);

// The main machine's icons as short glyphs, what each shows as the legend says; "?" for none.
std::string ReelGlyph(const view::WidgetView::Reel& reel);
Look ReelLook(const view::WidgetView::Reel& reel);

} // namespace quokka::terminal
