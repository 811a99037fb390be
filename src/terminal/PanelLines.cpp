#include "terminal/PanelLines.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace quokka::terminal {
using Widget = view::WidgetView::Widget;
using Kind = view::WidgetView::Kind;

std::vector<Line> PanelLines::Lines(const view::WidgetView::Panel& panel, int width, const Editing& editing) {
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
        // Fixed for a widget, so one that comes back finds its row.
        Place place{static_cast<int>(std::lround(-w.at.y / 20)), static_cast<int>(w.at.x), w.order};
        // Only plain texts keep an empty row while hidden: bars and buttons take turns
        // (the fever bar for the meter) or share lines.
        bool keepsRow = w.kind == Kind::Text && !attached && (w.label.empty() || !barLabels.count(w.label));
        if (!slots.count(w.id)) slots[w.id] = {place, keepsRow && w.id.find("(Clone)") == std::string::npos};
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
        Line line = WidgetLine(w, editing);
        // Buttons and pictures share a line while they fit; their captions do not change.
        if (w.kind == Kind::Button || w.kind == Kind::Toggle || (w.kind == Kind::Image && !w.filled)) {
            if (!buttons.empty()) {
                if (Width(buttons) + 2 + Width(line) > width)
                    flush();
                else
                    buttons.push_back({L"  ", kPlain, {}});
            }
            for (auto& s : line)
                buttons.push_back(s);
            continue;
        }
        flush();
        if (w.kind == Kind::Image && w.filled)
            if (auto t = barText.find(w.label); t != barText.end()) {
                Line count = WidgetLine(*t->second, editing);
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

} // namespace quokka::terminal
