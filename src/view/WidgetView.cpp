/*
 * Describes the screen as panels of named widgets that can be read, tapped and typed into by id.
 * CaptureWith reads the video, reels and fever, then runs a Capturer, which walks the canvases
 * from back to front, gives out keys, collects widgets and finally decides which of them take
 * taps. Tap and Type make a fresh capture first, so they act on the game as it is now and not on
 * an older view. Capture alone moves the marks for sounds and opened addresses; the other queries
 * leave them in place.
 */
#include "view/WidgetView.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "board/BallObj.h"
#include "core/DataMgr.h"
#include "engine/base/Application.h"
#include "engine/base/ParseNumber.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/UI.h"
#include "platform/AdNetwork.h"
#include "productreward/SpinDraw.h"
#include "scenes/SceneNames.h"
#include "scenes/Words.h"
#include "slots/MainColumn.h"
#include "slots/MainSlotMachine.h"
#include "slots/NewColumn.h"
#include "slots/NewSlotMachine.h"
#include "slots/ShowRewardPanel.h"
#include "ui/AudioMgr.h"
#include "ui/ToggleButton.h"

namespace quokka::view {
using namespace quokka::engine;
namespace names = scenes::names;

// Climbs while remembering the object one step below, so on reaching the canvas it names that
// canvas's direct child. An object that carries the canvas itself gives its own name, and one
// under no canvas gives the name of its topmost ancestor.
std::string PanelOf(const SceneObject* object) {
    const Transform* t = &object->transform();
    const Transform* below = t;
    for (; t; t = t->parent()) {
        if (t->gameObject()->GetComponent<Canvas>()) return below->gameObject()->name;
        below = t;
    }
    return below->gameObject()->name;
}

// Takes the first text that shows something, whereas the capture below joins all of them.
std::string CaptionOf(const Button* button) {
    for (Text* t : button->gameObject()->GetComponentsInChildren<Text>())
        if (!t->Shown().empty()) return t->Shown();
    return Readable(button->gameObject()->name);
}

bool IsCloseButton(const std::string& name) {
    return name.rfind(names::kClosePrefix, 0) == 0;
}

// Takes off one ending at most: "DropButton" becomes "Drop" and "ButtonText" becomes "Button". A
// name that is nothing but the ending stays whole, so the result is not empty unless the name was.
std::string Readable(const std::string& name) {
    std::string n = name;
    for (const char* suffix : {"Text", "Btn", "Button"}) {
        std::string sfx = suffix;
        if (n.size() > sfx.size() && n.compare(n.size() - sfx.size(), sfx.size(), sfx) == 0) {
            n.resize(n.size() - sfx.size());
            break;
        }
    }
    return n;
}

// Splits text into runs of one colour, using a stack of the open colour tags. Size, bold and
// italic tags are dropped, and unknown tags stay as text. For example "a<color=red>b</color>c"
// gives "a" without a colour, "b" in #FF0000 and "c" without a colour.
std::vector<WidgetView::Span> ParseMarkup(const std::string& text) {
    std::vector<WidgetView::Span> spans;
    std::vector<std::string> colours;
    auto add = [&](std::string piece) {
        if (piece.empty()) return;
        std::string colour = colours.empty() ? std::string() : colours.back();
        // Pieces of the same colour are merged, so a stray or empty colour tag does not split a
        // run in two.
        if (!spans.empty() && spans.back().colour == colour)
            spans.back().text += piece;
        else
            spans.push_back({std::move(piece), colour});
    };
    static const std::map<std::string, std::string> kNamed = {
        {"red", "#FF0000"},   {"green", "#00FF00"},  {"blue", "#0000FF"},   {"yellow", "#FFFF00"},
        {"white", "#FFFFFF"}, {"black", "#000000"},  {"orange", "#FFA500"}, {"purple", "#800080"},
        {"cyan", "#00FFFF"},  {"magenta", "#FF00FF"}};
    size_t i = 0;
    std::string plain;
    while (i < text.size()) {
        size_t open = text.find('<', i);
        size_t close = open == std::string::npos ? std::string::npos : text.find('>', open);
        // A "<" with no ">" after it is ordinary text, as in "1 < 2", and so is all that follows.
        if (close == std::string::npos) {
            plain += text.substr(i);
            break;
        }
        plain += text.substr(i, open - i);
        std::string tag = text.substr(open + 1, close - open - 1);
        std::string lower = tag;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        bool known = true;
        if (lower.rfind("color=", 0) == 0) {
            // Cut from the tag as written, not from the lower-case copy, so colour names match
            // only in lower case.
            std::string value = tag.substr(6);
            if (!value.empty() && (value.front() == '"' || value.front() == '\'')) value = value.substr(1);
            if (!value.empty() && (value.back() == '"' || value.back() == '\'')) value.pop_back();
            std::string colour;
            // Alpha digits are cut off and the rest put in capitals, the same form as the named
            // colours: "#ff8800cc" becomes "#FF8800".
            if (value.size() >= 7 && value[0] == '#') {
                colour = value.substr(0, 7);
                std::transform(colour.begin(), colour.end(), colour.begin(),
                               [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            } else if (auto it = kNamed.find(value); it != kNamed.end()) {
                colour = it->second;
            }
            // The text gathered so far belongs to the colour before this tag, so it is flushed
            // before the stack changes.
            add(std::exchange(plain, {}));
            // A colour that was not understood is pushed too, as an empty one; otherwise its
            // closing tag would end the colour around it.
            colours.push_back(colour);
        } else if (lower == "/color") {
            add(std::exchange(plain, {}));
            // A closing tag without an opening one is swallowed.
            if (!colours.empty()) colours.pop_back();
        } else if (lower == "b" || lower == "/b" || lower == "i" || lower == "/i" ||
                   lower.rfind("size=", 0) == 0 || lower == "/size") {
        } else {
            known = false;
        }
        if (!known) plain += text.substr(open, close - open + 1);
        i = close + 1;
    }
    // Flushes what is left after the last colour tag. Empty text gives no span, so an empty input
    // returns an empty list.
    add(plain);
    return spans;
}

namespace {
using Widget = WidgetView::Widget;
using Kind = WidgetView::Kind;

// Without q (quit) and x, the key of every close button, whatever the panel.
const std::string kKeys = "1234567890abcdefghijklmnoprstuvwyz";
constexpr char kCloseKey = 'x';

bool Contains(const std::string& s, const char* part) {
    return s.find(part) != std::string::npos;
}

std::string Plain(const std::vector<WidgetView::Span>& spans) {
    std::string s;
    for (auto& span : spans)
        s += span.text;
    return s;
}

// Scans back over all the digits at the end, so "slot_icon_12" gives 12 and not 2.
int TrailingNumber(const std::string& s) {
    size_t end = s.size(), start = end;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(s[start - 1])))
        --start;
    // A sprite's index; digits past an int's range name no sprite.
    return engine::ParseNumber<int>(std::string_view(s).substr(start)).value_or(-1);
}

// Steps won by each free-step card, from the free-step table (card i is row i).
int CardSteps(int card) {
    // The table is read once, on first use. If reading throws, the rows gathered so far are kept
    // and later cards count as unknown.
    static std::vector<int> steps = [] {
        std::vector<int> out;
        try {
            for (auto& row : core::DataMgr::LoadTableJsonData("Quokka_FreeStep"))
                out.push_back(core::DataMgr::GetInt(row, "stepAmount"));
        } catch (const std::exception&) {
        }
        return out;
    }();
    // Covers the -1 that TrailingNumber may return as well as cards beyond the table.
    return card >= 0 && card < static_cast<int>(steps.size()) ? steps[static_cast<size_t>(card)] : -1;
}

// A text's spans: its markup read, unless it is a player's own text, shown as written.
std::vector<WidgetView::Span> SpansOf(const Text& text) {
    // Markup in such a text must not be read, or a player could colour or hide parts of a name by
    // typing tags.
    if (!text.richText) return {{text.Shown(), {}}};
    return ParseMarkup(text.Shown());
}

// The slot outcome that fills the windfall gauge.
constexpr int kWindfallReward = 8;

// What a picture carries, or empty for decoration; sets on for lit and selected ones.
std::string Describe(const std::string& sprite, bool& on, std::string& tone) {
    // Decoration is ruled out first, so a name such as "gift_bg" counts as background and not as a
    // gift. The flag for lit pictures is set but never cleared here, which lets a caller pass the
    // same one for several pictures.
    if (sprite.empty() || Contains(sprite, "_bg") || Contains(sprite, "highlight") ||
        sprite == "language_mark" || sprite == "language_item_off" || sprite == "progress_bar_fill")
        return {};
    if (sprite == "icon_coin" || sprite == "reward_coins") {
        tone = "coin";
        return scenes::words::Get(scenes::words::kPicCoins);
    }
    if (sprite == "icon_cash" || sprite == "reward_cash") {
        tone = "cash";
        return scenes::words::Get(scenes::words::kPicCash);
    }
    if (sprite == "reward_cash_balls") {
        tone = "cash";
        return scenes::words::Get(scenes::words::kPicCashBalls);
    }
    // The slot's other rewards show the quokka of the windfall gauge.
    if (sprite == "reward_other") {
        tone = "fever";
        return scenes::words::Get(scenes::words::kPicWindfall);
    }
    if (sprite.rfind("gift_", 0) == 0) return scenes::words::Get(scenes::words::kPicGift);
    if (sprite == "star_on") {
        on = true;
        return scenes::words::Get(scenes::words::kPicStar);
    }
    if (sprite == "language_item_on") {
        on = true;
        return scenes::words::Get(scenes::words::kPicSelected);
    }
    if (sprite.rfind("product_", 0) == 0)
        return scenes::words::Get(scenes::words::kPicPrize, TrailingNumber(sprite));
    if (sprite.rfind("slot_icon_", 0) == 0)
        return scenes::words::Get(scenes::words::kPicSlotIcon, TrailingNumber(sprite));
    if (sprite.rfind("free_step_card_", 0) == 0) {
        int steps = CardSteps(TrailingNumber(sprite));
        // A card missing from the table yields no picture text, since its number of balls is not
        // known.
        return steps < 0 ? std::string() : scenes::words::Get(scenes::words::kPicBalls, steps);
    }
    return {};
}

// Labels for counters whose text alone is a bare number, and captions for buttons without one.
int LabelKey(const std::string& name) {
    static const std::map<std::string, int> kLabels = {
        {names::kStepText, scenes::words::kBalls},
        {names::kLhjCountText, scenes::words::kSlotSpins},
        {names::kDogProgressText, scenes::words::kFeverMeter},
        {names::kDogProgress, scenes::words::kFeverMeter},
        {names::kFreeModeTimeText, scenes::words::kFever},
        {names::kFreeModeTimeProgress, scenes::words::kFever},
        {names::kUserNameText, scenes::words::kPlayer},
        {names::kNameInput, scenes::words::kName},
    };
    auto it = kLabels.find(name);
    // Zero stands for no label, and the callers test for it. The caption and title lookups below
    // follow the same rule.
    return it == kLabels.end() ? 0 : it->second;
}

int CaptionKey(const std::string& name) {
    static const std::map<std::string, int> kCaptions = {
        {names::kSettingButton, scenes::words::kSettings},
        {names::kCashOutButton, scenes::words::kCashOut},
        {names::kTaskButton, scenes::words::kTasks},
        {names::kLuckySpinButton, scenes::words::kLuckySpin},
        {names::kDropButton, scenes::words::kDrop},
    };
    auto it = kCaptions.find(name);
    return it == kCaptions.end() ? 0 : it->second;
}

int TitleKey(const std::string& panel) {
    static const std::map<std::string, int> kTitles = {
        {names::kMainMenu, scenes::words::kMainScreen},
        {names::kMoneyPanel, scenes::words::kWallet},
        {names::kMainSlotMachine, scenes::words::kSlotMachine},
        {names::kTaskPanel, scenes::words::kDailyTasks},
        {names::kSettingPanel, scenes::words::kSettings},
        {names::kRatingPanel, scenes::words::kRateUs},
        {names::kLanguagePanel, scenes::words::kLanguage},
        {names::kFreeStepPanel, scenes::words::kFreeBalls},
        {names::kLhjRewardPanel, scenes::words::kSlotReward},
        {names::kShowRewardPanel, scenes::words::kReward},
        {names::kCashOutPanel, scenes::words::kCashOut},
        {names::kRedeemPanel, scenes::words::kRedeem},
        {names::kNetErrorPanel, scenes::words::kNetwork},
        {names::kMessageBox, scenes::words::kMessage},
        {names::kProductRewardPanel, scenes::words::kLuckySpin},
        {names::kRewardPanel, scenes::words::kPrize},
        {names::kNamePanel, scenes::words::kName},
    };
    auto it = kTitles.find(panel);
    return it == kTitles.end() ? 0 : it->second;
}

// A slot reward's "No, thanks" closes its panel too, so Esc takes it; the scripted player
// leaves that panel by its close button.
bool Closes(const std::string& name) {
    return IsCloseButton(name) || name == names::kNoButton;
}

std::string ToneOf(const SceneObject* o, const SceneObject* root) {
    // The panel's own name says nothing of one widget ("CashOutPanel" holds a close button).
    for (const Transform* t = &o->transform(); t && t->gameObject() != root; t = t->parent()) {
        const std::string& n = t->gameObject()->name;
        if (Contains(n, "Coin")) return "coin";
        if (Contains(n, "Cash")) return "cash";
        if (Contains(n, "FreeMode") || Contains(n, "Fever")) return "fever";
    }
    return {};
}

// Compares the box's own size with the canvas and ignores where it stands. An object without a
// RectTransform covers nothing.
bool Covers(const SceneObject* o, Vec2 canvas) {
    auto* rect = o->GetComponent<RectTransform>();
    return rect && rect->sizeDelta.x >= canvas.x && rect->sizeDelta.y >= canvas.y;
}

// Whether any object under root (inactive ones too, unless activeOnly) covers the canvas.
bool AnyCovers(const SceneObject* o, Vec2 canvas, bool activeOnly) {
    // An inactive object ends this branch at once, as nothing under it can be shown either.
    if (activeOnly && !o->activeInHierarchy()) return false;
    if (Covers(o, canvas)) return true;
    for (Transform* c : o->transform().children())
        if (AnyCovers(c->gameObject(), canvas, activeOnly)) return true;
    return false;
}

} // namespace

// Numbers siblings of the same name by their place: three children called "Item" become "Item",
// "Item#1" and "Item#2". Hidden siblings count as well, so showing or hiding one leaves the ids of
// the others alone, but reordering them does not.
std::string ChildId(const SceneObject* o) {
    const Transform* parent = o->transform().parent();
    if (!parent) return o->name;
    int same = 0;
    for (Transform* c : parent->children()) {
        if (c->gameObject() == o) break;
        if (c->gameObject()->name == o->name) ++same;
    }
    return same == 0 ? o->name : o->name + "#" + std::to_string(same);
}

namespace {

// The working state of a single capture. It fills the view it refers to, which must outlive it,
// and is used once through Run.
struct Capturer {
    WidgetView& view;
    // Ids with their live components, which the view itself does not carry. The pointers hold only
    // as long as the game does not move on.
    std::vector<std::pair<std::string, Selectable*>> found;
    std::set<const SceneObject*> consumed;   // icons already told by the text over them
    std::map<const SceneObject*, int> order; // tree place of every object of the panel
    size_t blockedAt = 0;                    // panels shown under the last input blocker

    struct KeyCounter {
        size_t next = 0;
        // There are 34 keys. From the 35th request on the answer is zero, which ByKey treats as no
        // key, so such a widget can be reached by its id alone.
        char Take() { return next < kKeys.size() ? kKeys[next++] : (next++, '\0'); }
    };

    // Gives each button, toggle and input under root, shown or not, its key in the order the
    // objects were made: the game moves items among their siblings (the chosen language first,
    // claimed tasks last), and a key must stay with its button when that happens.
    void AssignKeys(const SceneObject* root, KeyCounter& keys, std::map<const SceneObject*, char>& out) {
        std::vector<const SceneObject*> tappable;
        CollectTappable(root, tappable);
        std::stable_sort(tappable.begin(), tappable.end(), [](const SceneObject* a, const SceneObject* b) {
            return a->GetInstanceID() < b->GetInstanceID();
        });
        // Close buttons do not use up a key, so adding one leaves the keys of the others as they
        // were.
        for (const SceneObject* o : tappable)
            out[o] = IsCloseButton(o->name) ? kCloseKey : keys.Take();
    }

    void CollectTappable(const SceneObject* o, std::vector<const SceneObject*>& out) {
        // The right side is evaluated before the new entry is made, so the first object gets 0.
        // The map is not emptied between panels, so the numbers run on through the whole capture.
        order[o] = static_cast<int>(order.size());
        if (o->GetComponent<Button>() || o->GetComponent<Toggle>() || o->GetComponent<InputField>())
            out.push_back(o);
        for (Transform* c : o->transform().children())
            CollectTappable(c->gameObject(), out);
    }

    // Adds the widgets of one object and its children to the panel. The position passed in is the
    // parent's, and offsets are summed on the way down without regard to scale or rotation.
    // Parents come before children, which lets a parent claim a child's text or picture before the
    // child is visited.
    void Walk(const SceneObject* o, const SceneObject* root, const std::string& path, Vec2 at,
              WidgetView::Panel& panel, const std::map<const SceneObject*, char>& keys) {
        if (!o->activeInHierarchy() || o->IsDestroyed()) return;
        // Canvas position: a box's anchors place it within its parent's box.
        Vec3 local = o->transform().localPosition();
        Vec2 anchorShift{};
        // The middle of the anchors, measured from the parent's centre, is scaled by the parent's
        // size. Anchors at the top right corner (1, 1) in a box of 1080 by 1920 shift by (540,
        // 960), and centred ones by nothing. The panel's root is left out.
        if (auto* rect = o->GetComponent<RectTransform>(); rect && o != root)
            if (const Transform* parent = o->transform().parent())
                if (auto* box = parent->gameObject()->GetComponent<RectTransform>()) {
                    Vec2 mid{(rect->anchorMin.x + rect->anchorMax.x) / 2,
                             (rect->anchorMin.y + rect->anchorMax.y) / 2};
                    anchorShift = {(mid.x - 0.5f) * box->sizeDelta.x, (mid.y - 0.5f) * box->sizeDelta.y};
                }
        at = {at.x + anchorShift.x + local.x, at.y + anchorShift.y + local.y};
        // Reels are read as reels, not as a heap of pictures.
        if (o->GetComponent<slots::MainColumn>() || o->GetComponent<slots::NewColumn>()) return;

        // Fills in what all kinds have in common. It refers to the position by reference and so
        // relies on the sum above being finished.
        auto base = [&](Kind kind) {
            Widget w;
            w.id = path;
            w.kind = kind;
            w.name = o->name;
            w.at = at;
            if (auto it = order.find(o); it != order.end()) w.order = it->second;
            w.tone = ToneOf(o, root);
            // Any ancestor below the root may mark the widget as flying, not just the direct
            // parent.
            for (const Transform* t = &o->transform(); t && t->gameObject() != root; t = t->parent())
                if (t->gameObject()->name == names::kFlyLayer) w.flying = true;
            return w;
        };
        auto* button = o->GetComponent<Button>();
        auto* toggle = o->GetComponent<Toggle>();
        auto* input = o->GetComponent<InputField>();
        if (button || toggle) {
            // An object with both components is a button for its kind and its click, but its on
            // state is still taken from the toggle further down.
            Widget w = base(toggle && !button ? Kind::Toggle : Kind::Button);
            Selectable* s = button ? static_cast<Selectable*>(button) : toggle;
            // The caption: every shown text under it; pictures under it tell what it is about.
            std::string caption;
            for (Text* t : o->GetComponentsInChildren<Text>()) {
                std::string shown = Plain(SpansOf(*t));
                if (shown.empty()) continue;
                caption += (caption.empty() ? "" : " ") + shown;
            }
            // The first picture that means something is kept, while the last tone found wins over
            // earlier ones and over the tone from the names.
            for (Image* image : o->GetComponentsInChildren<Image>()) {
                std::string tone;
                std::string picture = Describe(image->sprite, w.on, tone);
                if (!picture.empty() && w.picture.empty()) w.picture = picture;
                if (!tone.empty()) w.tone = tone;
            }
            // The game's own switch is built on a button, so it is turned into a toggle here. A
            // real Toggle component has the last word on the state.
            if (auto* sw = o->GetComponent<ui::ToggleButton>()) {
                w.kind = Kind::Toggle;
                w.on = sw->IsSelected();
            }
            if (toggle) w.on = toggle->isOn;
            if (int key = CaptionKey(o->name)) w.label = scenes::words::Get(key);
            // A button without text takes its label as caption, and the label is then cleared so
            // that the same word is not shown twice. A button that shows "30" and has a label
            // keeps both.
            if (caption.empty()) caption = w.label.empty() ? Readable(o->name) : w.label;
            if (w.label == caption) w.label.clear();
            w.text = caption;
            w.spans = {{caption, {}}};
            w.enabled = s->IsClickable();
            if (auto it = keys.find(o); it != keys.end()) w.key = it->second;
            w.closes = Closes(o->name);
            panel.widgets.push_back(std::move(w));
            // Recorded under the same path as the widget's id, which is how Reach gets from an id
            // to something it can click.
            found.emplace_back(path, s);
            return; // texts and pictures under a button are its caption
        }
        if (input) {
            Widget w = base(Kind::Input);
            w.text = input->text;
            w.spans = {{input->text, {}}};
            if (int key = LabelKey(o->name)) w.label = scenes::words::Get(key);
            w.enabled = input->IsClickable();
            if (auto it = keys.find(o); it != keys.end()) w.key = it->second;
            panel.widgets.push_back(std::move(w));
            found.emplace_back(path, input);
            // Children are not visited, so the texts inside a field are not reported as widgets of
            // their own.
            return;
        }
        // Texts already claimed by a picture above them are skipped, or the same words would
        // appear twice.
        if (auto* text = o->GetComponent<Text>(); text && !text->Shown().empty() && !consumed.count(o)) {
            Widget w = base(Kind::Text);
            w.spans = SpansOf(*text);
            w.text = Plain(w.spans);
            if (int key = LabelKey(o->name)) w.label = scenes::words::Get(key);
            // An icon under a text says what its number counts ("×30" cash balls).
            for (Transform* c : o->transform().children())
                if (auto* icon = c->gameObject()->GetComponent<Image>(); icon && icon->isActiveAndEnabled()) {
                    std::string tone;
                    w.picture = Describe(icon->sprite, w.on, tone);
                    if (!tone.empty()) w.tone = tone;
                    if (!w.picture.empty()) {
                        // The walk reaches this icon later, as a child; the mark stops it from
                        // becoming a second widget. The search ends at the first icon that has a
                        // meaning.
                        consumed.insert(c->gameObject());
                        break;
                    }
                }
            panel.widgets.push_back(std::move(w));
        }
        if (auto* image = o->GetComponent<Image>();
            image && image->isActiveAndEnabled() && !consumed.count(o)) {
            Widget w = base(Kind::Image);
            w.sprite = image->sprite;
            std::string tone;
            w.picture = Describe(image->sprite, w.on, tone);
            // The slot's other picture stands for the windfall gauge's points only when they
            // were won; the outcomes that pay nothing show it too.
            if (auto* reward = o->GetComponentInParent<slots::ShowRewardPanel>();
                reward && image->sprite == "reward_other" && reward->rewardID != kWindfallReward) {
                // The tone goes as well, so that an outcome without a prize is not coloured like a
                // fever one.
                w.picture = scenes::words::Get(scenes::words::kPicNothing);
                tone.clear();
            }
            if (!tone.empty()) w.tone = tone;
            if (image->type == Image::Type::Filled) {
                w.filled = true;
                // Clamped, because the game's value may lie outside the range a gauge can show.
                w.fill = std::clamp(image->fillAmount, 0.0f, 1.0f);
            }
            if (int key = LabelKey(o->name)) w.label = scenes::words::Get(key);
            // The wheel's stop: the prize at the highlight's position.
            if (auto* items = o->transform().parent(); items && items->parent())
                if (auto* draw = items->parent()->gameObject()->GetComponent<productreward::SpinDraw>();
                    draw && o->name == names::WheelItem(draw->curPosIndex))
                    w.on = true;
            // A name under a picture is its caption (the wheel's prizes).
            for (Transform* c : o->transform().children())
                if (auto* name = c->gameObject()->GetComponent<Text>(); name && !name->Shown().empty()) {
                    w.spans = SpansOf(*name);
                    w.text = Plain(w.spans);
                    consumed.insert(c->gameObject());
                    break;
                }
            // Pure decoration ends here: a picture with no meaning, fill, lit state or caption
            // gives no widget.
            if (!w.picture.empty() || w.filled || w.on || !w.text.empty())
                panel.widgets.push_back(std::move(w));
        }
        for (Transform* c : o->transform().children())
            Walk(c->gameObject(), root, path + "/" + ChildId(c->gameObject()), at, panel, keys);
    }

    // Handles the panels of one canvas in sibling order, which is also the order in which they are
    // drawn over one another.
    void Canvas(const SceneObject* canvas) {
        // Stands in when the canvas has no RectTransform; otherwise its own size is used.
        Vec2 size{1080, 1920};
        if (auto* rect = canvas->GetComponent<RectTransform>()) size = rect->sizeDelta;
        // The first panel that covers the canvas is the screen itself; later ones cover it.
        bool baseSeen = false;
        KeyCounter baseKeys;
        for (Transform* c : canvas->transform().children()) {
            const SceneObject* root = c->gameObject();
            // Hidden objects count here, so a panel's kind does not change when it opens or
            // closes, and neither does the set of keys it draws from.
            bool canCover = AnyCovers(root, size, false);
            bool modalKind = canCover && baseSeen;
            if (canCover) baseSeen = true;
            std::map<const SceneObject*, char> keys;
            KeyCounter own;
            // Panels on the base screen share one counter, so their keys do not clash, while a
            // covering panel starts again from "1". Keys are given before hidden panels are
            // skipped, so a panel that appears does not shift the keys of the others.
            AssignKeys(root, modalKind ? own : baseKeys, keys);
            if (!root->activeInHierarchy() || root->IsDestroyed()) continue;
            WidgetView::Panel panel;
            panel.id = root->name;
            int titleKey = TitleKey(root->name);
            panel.title = titleKey ? scenes::words::Get(titleKey) : Readable(root->name);
            // Being able to cover is not enough: something active must cover the canvas at this
            // moment for the panel to hold back those behind it.
            panel.modal = modalKind && AnyCovers(root, size, true);
            Walk(root, root, ChildId(root), {}, panel, keys);
            if (panel.widgets.empty()) {
                // Nothing to show: an input blocker at most, which hides nothing but stops taps.
                if (panel.modal) {
                    view.blocked = true;
                    // Remembers how many panels lie below the blocker, so that Run can tell
                    // whether a modal panel came after it.
                    blockedAt = view.panels.size();
                }
                continue;
            }
            std::stable_sort(panel.widgets.begin(), panel.widgets.end(),
                             [](const Widget& a, const Widget& b) {
                                 // Widgets are read in rows of 20 units from the top down, then
                                 // from left to right. Heights 412 and 418 both round to row 21
                                 // and are ordered by x, while 405 falls in row 20 and comes
                                 // later. Comparing rounded rows keeps the order consistent, which
                                 // a plain "closer than 20" test would not.
                                 float ay = std::round(a.at.y / 20), by = std::round(b.at.y / 20);
                                 if (ay != by) return ay > by;
                                 return a.at.x < b.at.x;
                             });
            view.panels.push_back(std::move(panel));
        }
    }

    void Run() {
        std::vector<SceneObject*> canvases;
        for (SceneObject* o : Engine::RootObjects())
            if (o->activeInHierarchy() && !o->IsDestroyed() && o->GetComponent<engine::Canvas>())
                canvases.push_back(o);
        // Lower canvases come first, so a later index in the panels always means nearer to the
        // player. The search for the front panel and ByKey depend on this.
        std::stable_sort(canvases.begin(), canvases.end(), [](SceneObject* a, SceneObject* b) {
            return a->GetComponent<engine::Canvas>()->sortingOrder <
                   b->GetComponent<engine::Canvas>()->sortingOrder;
        });
        for (SceneObject* c : canvases)
            Canvas(c);
        // The last modal panel wins. With two panels below the blocker the mark is 2, so a modal
        // panel at index 2 or above lifts the block and one at index 1 does not.
        for (size_t i = 0; i < view.panels.size(); ++i)
            if (view.panels[i].modal) view.front = static_cast<int>(i);
        // A panel opened over the blocker takes taps again.
        if (view.blocked && view.front >= 0 && static_cast<size_t>(view.front) >= blockedAt)
            view.blocked = false;
        // This needs all the panels, since a later one can cover those before it. Without a modal
        // panel every panel takes taps; with one, just that panel does.
        for (size_t i = 0; i < view.panels.size(); ++i)
            for (auto& w : view.panels[i].widgets)
                w.tappable = w.enabled && w.kind != Kind::Text && w.kind != Kind::Image &&
                             !view.video.playing && !view.blocked &&
                             (view.front < 0 || static_cast<int>(i) == view.front);
    }
};

// Describe also reports a lit state and a tone, which a reel has no use for. An empty sprite gives
// icon -1.
WidgetView::Reel ReelOf(const std::string& sprite) {
    WidgetView::Reel r;
    r.sprite = sprite;
    r.icon = sprite.empty() ? -1 : TrailingNumber(sprite);
    bool on = false;
    std::string tone;
    r.picture = Describe(sprite, on, tone);
    return r;
}

// The icon a main column shows: the active picture nearest the middle of its window.
std::string MainReelIcon(const slots::MainColumn* column) {
    const Image* best = nullptr;
    float bestDistance = 1e9f;
    for (Image* image : column->gameObject()->GetComponentsInChildren<Image>()) {
        // The column's own image is its window and not an icon, so it is passed over, like
        // pictures without a sprite.
        if (image->gameObject() == column->gameObject() || image->sprite.empty()) continue;
        float d = std::fabs(image->transform().localPosition().y);
        if (d < bestDistance) {
            bestDistance = d;
            best = image;
        }
    }
    return best ? best->sprite : "";
}

// The card a free-step column shows: the one nearest the middle of its one-card window.
std::string FreeReelCard(const slots::NewColumn* column) {
    const Image* best = nullptr;
    float bestDistance = 1e9f;
    // The cards hang under a root that rolls, so both offsets count: with the root at -300, the
    // card at 300 stands in the middle.
    float roll = column->cardRoot ? column->cardRoot->transform().localPosition().y : 0;
    for (auto& card : column->cardImageList) {
        if (!card || !card->isActiveAndEnabled()) continue;
        float d = std::fabs(roll + card->transform().localPosition().y);
        if (d < bestDistance) {
            bestDistance = d;
            best = card.get();
        }
    }
    return best ? best->sprite : "";
}

// These marks belong to the whole program, not to one view: whatever one Capture hands out, the
// next one leaves out, whoever calls it.
size_t gSoundsSeen = 0;
size_t gUrlsSeen = 0;

// The shared reading behind the public calls. The video state must be filled in before the
// Capturer runs, because a playing video makes every widget refuse taps.
WidgetView CaptureWith(std::vector<std::pair<std::string, Selectable*>>* targets) {
    WidgetView v;
    v.scene = SceneManager::ActiveSceneName();
    {
        auto& ads = platform::AdNetwork::Instance();
        v.video.playing = ads.IsFullScreenShowing();
        if (v.video.playing) {
            v.video.secondsLeft = ads.FullScreenSecondsLeft();
            v.video.rewarded = ads.FullScreenRewarded();
        }
    }
    // Before its first spin the machine shows its columns as they were made (three sevens):
    // no result, so none is shown.
    if (auto* machine = slots::MainSlotMachine::instance; machine && machine->isActiveAndEnabled())
        for (auto& column : machine->columns)
            if (column)
                v.reels.push_back(machine->rewardID == 0 && !machine->IsSpin()
                                      ? WidgetView::Reel{}
                                      : ReelOf(MainReelIcon(column.get())));
    if (auto* machine = slots::NewSlotMachine::instance; machine && machine->isActiveAndEnabled())
        for (auto& column : machine->columns)
            if (column) v.freeReels.push_back(ReelOf(FreeReelCard(column.get())));
    if (SceneObject* icon = SceneObject::Find(names::kFreeModeIcon)) v.fever = icon->activeInHierarchy();

    Capturer capturer{v, {}, {}, {}};
    capturer.Run();
    // Handed over only on request, for Reach, which uses the pointers at once.
    if (targets) *targets = std::move(capturer.found);

    // Marks are read from all objects and not from the canvases. An object may leave more than
    // one, for instance a basket that also carries a text.
    for (SceneObject* o : Engine::AllObjects()) {
        if (!o->activeInHierarchy() || o->IsDestroyed()) continue;
        if (o->CompareTag(names::kBallTag)) {
            bool cash = board::BallObj::NamesCashBall(o->name);
            v.marks.push_back({o->transform().position(), cash ? "$" : "o", true, cash});
        }
        if (auto* tm = o->GetComponent<TextMesh>(); tm && tm->isActiveAndEnabled() && !tm->text.empty())
            v.marks.push_back({o->transform().position(), tm->text, false, false});
        if (o->name == names::kBasket) v.marks.push_back({o->transform().position(), "U", false, false});
    }
    return v;
}
} // namespace

// Asks each button whether it can be clicked, but not whether a panel covers it; that test is part
// of a capture.
std::vector<WidgetView::ButtonEntry> WidgetView::ClickableButtons() {
    std::vector<ButtonEntry> out;
    for (SceneObject* o : Engine::AllObjects()) {
        if (!o->activeInHierarchy() || o->IsDestroyed()) continue;
        if (auto* b = o->GetComponent<Button>(); b && b->IsClickable()) out.push_back({b, PanelOf(o)});
    }
    return out;
}

bool WidgetView::VideoPlaying() {
    return platform::AdNetwork::Instance().IsFullScreenShowing();
}

// Needs a full capture, since the answer depends on which panels are empty and on their order.
bool WidgetView::InputBlocked() {
    return CaptureWith(nullptr).blocked;
}

WidgetView WidgetView::Capture() {
    WidgetView v = CaptureWith(nullptr);
    auto& played = ui::AudioMgr::playedSounds;
    // A list shorter than the mark has been cut or emptied, so it is read from its start; without
    // this the range below would begin past the end. The same holds for the addresses.
    if (gSoundsSeen > played.size()) gSoundsSeen = 0;
    v.sounds.assign(played.begin() + static_cast<long>(gSoundsSeen), played.end());
    gSoundsSeen = played.size();
    auto& urls = Application::OpenedURLs();
    if (gUrlsSeen > urls.size()) gUrlsSeen = 0;
    v.openedUrls.assign(urls.begin() + static_cast<long>(gUrlsSeen), urls.end());
    gUrlsSeen = urls.size();
    return v;
}

// The result points into this view and is valid as long as the view is neither changed nor
// destroyed.
const WidgetView::Panel* WidgetView::FindPanel(const std::string& id) const {
    for (auto& p : panels)
        if (p.id == id) return &p;
    return nullptr;
}

const WidgetView::Widget* WidgetView::Find(const std::string& id) const {
    for (auto& p : panels)
        for (auto& w : p.widgets)
            if (w.id == id) return &w;
    return nullptr;
}

const WidgetView::Widget* WidgetView::ByKey(char key) const {
    // Widgets left without a key hold zero, so looking for zero would find one of them.
    if (key == 0) return nullptr;
    // Searches from the top panel down, because panels may share keys, and passes over widgets
    // that do not take taps.
    for (auto p = panels.rbegin(); p != panels.rend(); ++p)
        for (auto& w : p->widgets)
            if (w.key == key && w.tappable) return &w;
    return nullptr;
}

namespace {
// Finds the component for an id in a fresh capture and says why when it cannot be tapped. The
// target is set only when the result is Done.
WidgetView::TapResult Reach(const std::string& id, Selectable*& target) {
    std::vector<std::pair<std::string, Selectable*>> targets;
    WidgetView v = CaptureWith(&targets);
    const WidgetView::Widget* w = v.Find(id);
    if (!w || w->kind == Kind::Text || w->kind == Kind::Image) return WidgetView::TapResult::Unknown;
    // Tested before covering, so a disabled widget behind a panel is reported as Disabled, not
    // Covered.
    if (!w->enabled) return WidgetView::TapResult::Disabled;
    if (!w->tappable) return WidgetView::TapResult::Covered;
    for (auto& [path, s] : targets)
        if (path == id) {
            target = s;
            return WidgetView::TapResult::Done;
        }
    return WidgetView::TapResult::Unknown;
}
} // namespace

// The click itself can still refuse, and this too is reported as Disabled.
WidgetView::TapResult WidgetView::Tap(const std::string& id) {
    Selectable* target = nullptr;
    TapResult r = Reach(id, target);
    if (r != TapResult::Done) return r;
    if (auto* b = dynamic_cast<Button*>(target)) return b->Click() ? TapResult::Done : TapResult::Disabled;
    if (auto* t = dynamic_cast<Toggle*>(target)) return t->Click() ? TapResult::Done : TapResult::Disabled;
    // An input field takes a tap as the start of typing; nothing changes yet.
    return TapResult::Done;
}

WidgetView::TapResult WidgetView::Type(const std::string& id, const std::string& text) {
    Selectable* target = nullptr;
    TapResult r = Reach(id, target);
    if (r != TapResult::Done) return r;
    auto* input = dynamic_cast<InputField*>(target);
    // A button or toggle can be reached but not typed into, so it counts as unknown for this call.
    if (!input) return TapResult::Unknown;
    input->Type(text);
    return TapResult::Done;
}

} // namespace quokka::view
