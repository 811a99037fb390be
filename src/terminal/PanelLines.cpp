#include "terminal/PanelLines.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace quokka::terminal {
using Widget = view::WidgetView::Widget;
using Kind = view::WidgetView::Kind;

struct PanelLines::Shown {
    std::map<std::string, const Widget*> byId;
    // A bar and the count that goes with it (the same label) share one line.
    std::set<std::string> barLabels;
    std::map<std::string, const Widget*> barCounts; // by label
};

namespace {
// Lines as they are made: buttons and pictures gather on one line while they fit.
class Rows {
public:
    explicit Rows(int width) : mWidth(width) {}
    void Gather(const Line& line) {
        if (!mGathered.empty()) {
            if (Width(mGathered) + 2 + Width(line) > mWidth)
                Flush();
            else
                mGathered.push_back({L"  ", kPlain, {}});
        }
        mGathered.insert(mGathered.end(), line.begin(), line.end());
    }
    void Add(const Line& line) {
        Flush();
        for (auto& l : Wrap(line, mWidth))
            mOut.push_back(l);
    }
    void AddEmpty() {
        Flush();
        mOut.emplace_back();
    }
    std::vector<Line> Take() {
        Flush();
        // Trailing empty rows say nothing.
        while (!mOut.empty() && mOut.back().empty())
            mOut.pop_back();
        return std::move(mOut);
    }

private:
    void Flush() {
        if (mGathered.empty()) return;
        for (auto& l : Wrap(mGathered, mWidth))
            mOut.push_back(l);
        mGathered.clear();
    }
    int mWidth;
    Line mGathered;
    std::vector<Line> mOut;
};
} // namespace

PanelLines::Shown PanelLines::Remember(const view::WidgetView::Panel& panel) {
    auto& slots = mSlots[panel.id];
    Shown shown;
    for (auto& w : panel.widgets)
        if (w.kind == Kind::Image && w.filled && !w.label.empty()) shown.barLabels.insert(w.label);
    for (auto& w : panel.widgets) {
        if (w.flying) continue;
        shown.byId[w.id] = &w;
        bool attached = w.kind == Kind::Text && shown.barLabels.count(w.label);
        if (attached) shown.barCounts[w.label] = &w;
        // Fixed for a widget, so one that comes back finds its row.
        Place place{static_cast<int>(std::lround(-w.at.y / 20)), static_cast<int>(w.at.x), w.order};
        // Only plain texts keep an empty row while hidden: bars and buttons take turns
        // (the fever bar for the meter) or share lines.
        bool keepsRow =
            w.kind == Kind::Text && !attached && (w.label.empty() || !shown.barLabels.count(w.label));
        if (!slots.count(w.id)) slots[w.id] = {place, keepsRow && w.id.find("(Clone)") == std::string::npos};
    }
    return shown;
}

std::vector<Line> PanelLines::Lines(const view::WidgetView::Panel& panel, int width, const Editing& editing) {
    const Shown shown = Remember(panel);
    const auto& slots = mSlots[panel.id];
    std::vector<std::pair<Place, std::string>> ordered;
    for (auto& [id, slot] : slots)
        ordered.emplace_back(slot.place, id);
    std::sort(ordered.begin(), ordered.end());
    Rows rows(width);
    for (auto& [place, id] : ordered) {
        auto it = shown.byId.find(id);
        if (it == shown.byId.end()) {
            if (slots.at(id).keepsRow) rows.AddEmpty();
            continue;
        }
        const Widget& w = *it->second;
        if (w.kind == Kind::Text && shown.barLabels.count(w.label)) continue; // drawn with its bar
        if (w.kind == Kind::Text && w.text == panel.title) continue;          // the box says it
        Line line = WidgetLine(w, editing);
        // Buttons and pictures share a line while they fit; their captions do not change.
        if (w.kind == Kind::Button || w.kind == Kind::Toggle || (w.kind == Kind::Image && !w.filled)) {
            rows.Gather(line);
            continue;
        }
        if (w.kind == Kind::Image && w.filled)
            if (auto t = shown.barCounts.find(w.label); t != shown.barCounts.end()) {
                Line count = WidgetLine(*t->second, editing);
                if (!count.empty()) line.insert(line.end(), count.begin() + 1, count.end());
            }
        rows.Add(line);
    }
    return rows.Take();
}

} // namespace quokka::terminal
