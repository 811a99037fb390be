#include "terminal/PanelLines.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace quokka::terminal {
using Widget = view::WidgetView::Widget;
using Kind = view::WidgetView::Kind;

struct PanelLines::Shown {
    std::map<std::string, const Widget*> byId;
    // A card: the widgets under one of several numbered siblings ("Gift0".."Gift5"), by the
    // card's path. Laid out in columns, their pictures, names, bars and counts would read as
    // a list of names, then a list of bars; a card is one row instead.
    std::map<std::string, std::string> cardOf; // widget id to its card
    // A bar and the count that goes with it (the same label) share one line.
    std::set<std::string> barLabels;
    std::map<std::string, const Widget*> barCounts; // by label
};

namespace {
std::string ParentOf(const std::string& id) {
    const size_t slash = id.rfind('/');
    return slash == std::string::npos ? std::string() : id.substr(0, slash);
}

// A path's last name without its trailing digits, and whether it had any.
std::pair<std::string, bool> Stem(const std::string& path) {
    const std::string name = path.substr(path.rfind('/') + 1);
    const size_t end = name.find_last_not_of("0123456789");
    return {ParentOf(path) + "/" + name.substr(0, end + 1), end + 1 < name.size()};
}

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
    // Cards side by side: numbered siblings whose tops are on one row (stacked ones, as the
    // task list's, already read as rows).
    std::map<std::string, std::map<std::string, float>> topsByStem; // stem, card, its top
    for (auto& w : panel.widgets)
        if (const std::string parent = ParentOf(w.id); !parent.empty() && !w.flying)
            if (auto [stem, numbered] = Stem(parent); numbered) {
                auto [top, added] = topsByStem[stem].emplace(parent, w.at.y);
                if (!added) top->second = std::max(top->second, w.at.y);
            }
    std::set<std::string> sideBySide;
    for (auto& [stem, tops] : topsByStem) {
        if (tops.size() < 2) continue;
        const float row = std::round(tops.begin()->second / 20);
        if (std::all_of(tops.begin(), tops.end(), [&](auto& t) { return std::round(t.second / 20) == row; }))
            sideBySide.insert(stem);
    }
    for (auto& w : panel.widgets)
        if (const std::string parent = ParentOf(w.id); !parent.empty())
            if (auto [stem, numbered] = Stem(parent); numbered && sideBySide.count(stem))
                shown.cardOf[w.id] = parent;
    for (auto& w : panel.widgets) {
        if (w.flying) continue;
        shown.byId[w.id] = &w;
        bool attached = w.kind == Kind::Text && shown.barLabels.count(w.label);
        if (attached) shown.barCounts[w.label] = &w;
        // Fixed for a widget, so one that comes back finds its row.
        Place place{static_cast<int>(std::lround(-w.at.y / 20)), static_cast<int>(w.at.x), w.order};
        // Only plain texts keep an empty row while hidden: bars and buttons take turns
        // (the fever bar for the meter) or share lines.
        bool keepsRow = w.kind == Kind::Text && !attached && !shown.cardOf.count(w.id) &&
                        (w.label.empty() || !shown.barLabels.count(w.label));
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
    std::set<std::string> cardsDone;
    for (auto& [place, id] : ordered) {
        auto it = shown.byId.find(id);
        if (it == shown.byId.end()) {
            if (slots.at(id).keepsRow) rows.AddEmpty();
            continue;
        }
        const Widget& w = *it->second;
        if (auto card = shown.cardOf.find(id); card != shown.cardOf.end()) {
            // The whole card at its first widget's place, its widgets in their own order.
            if (!cardsDone.insert(card->second).second) continue;
            Line line;
            for (auto& [cardPlace, cardId] : ordered) {
                auto member = shown.byId.find(cardId);
                auto of = shown.cardOf.find(cardId);
                if (member == shown.byId.end() || of == shown.cardOf.end() || of->second != card->second)
                    continue;
                Line part = WidgetLine(*member->second, editing);
                if (part.empty()) continue;
                if (!line.empty() && !line.back().text.empty() && line.back().text.back() != L' ')
                    line.push_back({L" ", kPlain, {}});
                line.insert(line.end(), part.begin(), part.end());
            }
            rows.Add(line);
            continue;
        }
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
