#pragma once
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "terminal/TextCells.h"
#include "terminal/WidgetText.h"
#include "view/WidgetView.h"

namespace quokka::terminal {

// A panel's widgets as lines of a width. Keeps each panel's rows in place: a text that
// comes and goes leaves its row empty instead of moving everything under it, so it
// remembers every widget it has seen.
class PanelLines {
public:
    std::vector<Line> Lines(const view::WidgetView::Panel& panel, int width, const Editing& editing);

private:
    // Top to bottom, left to right, then the scene's order.
    using Place = std::tuple<int, int, int>;
    struct Slot {
        Place place;
        bool keepsRow = false;
    };
    struct Shown;
    // What of the panel shows now; gives a place to each widget not seen before.
    Shown Remember(const view::WidgetView::Panel& panel);
    std::map<std::string, std::map<std::string, Slot>> mSlots; // by panel, then widget
};

} // namespace quokka::terminal
