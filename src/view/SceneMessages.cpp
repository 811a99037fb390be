/*
 * Turns the running game into JSON text for a page: the moving board on each watched frame, the
 * widget trees and the rest of the scene less often. Next drives this: it takes the sounds,
 * refreshes the cached widget view when due, builds the scene text from it, compares that with the
 * previous text and captures the board. SceneJson walks the live canvases and joins them by path
 * with what the widget view says. The writers append to a shared string, and several begin with a
 * comma, so they must follow an earlier member of an open object.
 */
#include "view/SceneMessages.h"

#include <fmt/format.h>

#include <cmath>
#include <unordered_map>
#include <utility>

#include "engine/scene/Engine.h"
#include "engine/scene/Media.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/UI.h"
#include "scenes/SceneNames.h"
#include "scenes/Words.h"
#include "view/WidgetView.h"

namespace quokka::view {
using namespace quokka::engine;

void AppendJsonString(std::string& out, const std::string& text) {
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20)
                fmt::format_to(std::back_inserter(out), "\\u{:04x}", c);
            else
                out += static_cast<char>(c);
        }
    }
    out += '"';
}

namespace {
// Numbers are written short and fast: millimetres on the board, tenths on the canvas,
// no trailing zeros ("1.5", "2"); a third of the stream would be zeros otherwise.
void Num(std::string& out, double v, int decimals) {
    // The number of decimals indexes this table, so it must lie between 0 and 5.
    static constexpr int64_t kScale[] = {1, 10, 100, 1000, 10000, 100000};
    // JSON has no form for NaN or infinity, so both are written as 0.
    if (!std::isfinite(v)) v = 0;
    const int64_t scale = kScale[decimals];
    // Rounding comes before the sign test, so a tiny negative such as -0.0004 at three decimals
    // becomes 0 and gets no minus sign.
    int64_t q = std::llround(v * static_cast<double>(scale));
    if (q < 0) {
        out += '-';
        q = -q;
    }
    out += fmt::format_int(q / scale).c_str();
    // The fraction's digits are filled from the right to keep leading zeros, then trimmed. For
    // 0.05 at three decimals q is 50, the whole part 0 and the digits "050", which trim to "05"
    // and give "0.05". A zero fraction returns before the point is written, so the trimming loop
    // always stops at some digit.
    int64_t frac = q % scale;
    if (frac == 0) return;
    char digits[8];
    int n = decimals;
    for (int i = n - 1; i >= 0; --i, frac /= 10)
        digits[i] = static_cast<char>('0' + frac % 10);
    while (n > 0 && digits[n - 1] == '0')
        --n;
    out += '.';
    out.append(digits, static_cast<size_t>(n));
}

// Gives #rrggbbaa with alpha last. Channels are clamped first, so a colour brighter than 1 still
// takes two digits; 0.5 becomes 127.5, rounds to 128 and is written as 80.
std::string HexColor(const Color& c) {
    auto byte = [](float f) { return static_cast<int>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255)); };
    return fmt::format("#{:02x}{:02x}{:02x}{:02x}", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}

// Accepts null, so callers can pass a lookup's result straight in and test just the outcome.
SceneObject* Live(SceneObject* o) {
    return o && o->activeInHierarchy() && !o->IsDestroyed() ? o : nullptr;
}

void WriteQuat(std::string& out, Quat q) {
    // The page's world is right-handed: z is mirrored, so are the rotations.
    out += '[';
    // Mirroring z reverses turns about x and y but leaves those about z as they are, hence the two
    // minus signs. This has to agree with the negated z in WriteVec, or objects would stand in the
    // right place but turned the wrong way.
    Num(out, -q.x, 5);
    out += ',';
    Num(out, -q.y, 5);
    out += ',';
    Num(out, q.z, 5);
    out += ',';
    Num(out, q.w, 5);
    out += ']';
}

// Writes three bare numbers without brackets, because BoardJson splices them into a longer array;
// other callers put the brackets round it themselves.
void WriteVec(std::string& out, Vec3 p, int decimals) {
    Num(out, p.x, decimals);
    out += ',';
    Num(out, p.y, decimals);
    out += ',';
    Num(out, -p.z, decimals);
}

// The board's shapes, for the page to build its board from: the disc and its holes (centres
// as [x, z] on the disc's top face), the balls' radius, the basket's box.
void WriteGeometry(std::string& out, const StageView::Geometry& g) {
    // Starts with a comma: the text is either appended inside the scene object or collected apart,
    // where SceneJson cuts the first comma off.
    out += ",\"board\":{\"disc\":{\"r\":";
    Num(out, g.discRadius, 3);
    out += ",\"open\":";
    Num(out, g.openingRadius, 3);
    out += ",\"thick\":";
    Num(out, g.thickness, 3);
    out += ",\"hole\":";
    Num(out, g.holeRadius, 3);
    out += ",\"holes\":[";
    for (size_t i = 0; i < g.holeCentres.size(); ++i) {
        out += i ? ",[" : "[";
        Num(out, g.holeCentres[i].x, 3);
        out += ',';
        // The centres get the same z mirroring as the positions in WriteVec, so that the holes
        // match the disc's pose on the page.
        Num(out, -g.holeCentres[i].z, 3);
        out += ']';
    }
    out += "]},\"ball\":";
    Num(out, g.ballRadius, 3);
    // A size has no direction, so its z is not negated. Without a basket box the member is left
    // out.
    if (g.basketSize) {
        out += ",\"basket\":[";
        Num(out, g.basketSize->x, 3);
        out += ',';
        Num(out, g.basketSize->y, 3);
        out += ',';
        Num(out, g.basketSize->z, 3);
        out += ']';
    }
    out += '}';
}

// The page's own words (its loading, connection and refusal lines) in the current language.
void WriteWords(std::string& out) {
    namespace w = scenes::words;
    // Pairs the name the page looks up with the key of the word. The text is fetched at each call,
    // so after a change of language the next scene text differs and is sent.
    const std::pair<const char*, int> words[] = {
        {"connecting", w::kPageConnecting},
        {"loading", w::kPageLoading},
        {"lost", w::kPageLost},
        {"soundHint", w::kPageSoundHint},
        {"notNow", w::kPageNotNow},
        {"busy", w::kPageBusy},
        {"failed", w::kPageFailed},
        {"noBalls", w::kPageNoBalls},
        {"openedTab", w::kPageOpenedTab},
        {"openLink", w::kPageOpenLink},
        {"turnPhone", w::kPageTurnPhone},
        {"fever", w::kFever},
        {"video", w::kVideo},
        {"videoLeft", w::kVideoPlaying},
        {"soundOn", w::kSoundOn},
        {"soundOff", w::kSoundOff},
    };
    out += ",\"words\":{";
    for (const auto& [name, key] : words) {
        // The last character tells whether this is the first entry: only then is it the opening
        // brace.
        if (out.back() != '{') out += ',';
        AppendJsonString(out, name);
        out += ':';
        AppendJsonString(out, w::Get(key));
    }
    out += '}';
}

// The main menu's widgets the page places itself (on the phone the scene anchors them to the
// screen's edges), by the part each plays: the page keys its offsets by the parts and finds
// the widgets by these paths, so a renamed object moves with its name here.
const std::string& NamesJson() {
    // Built on the first call and kept for the life of the program, which is possible because
    // object names do not depend on the language or the scene's state.
    static const std::string json = [] {
        namespace names = scenes::names;
        const std::string menu = names::kMainMenu;
        const std::string top = menu + "/" + names::kTop;
        const std::string tube = menu + "/" + names::kBallTube;
        const std::string slotSpins = top + "/" + names::kLhjCount;
        const std::pair<const char*, std::string> parts[] = {
            {"top", top},
            {"settings", top + "/" + names::kSettingButton},
            {"tasks", top + "/" + names::kTaskButton},
            {"cashOut", top + "/" + names::kCashOutButton},
            {"luckySpin", top + "/" + names::kLuckySpinButton},
            {"slotSpins", slotSpins},
            {"slotSpinsText", slotSpins + "/" + names::kLhjCountText},
            {"feverMeter", top + "/" + names::kDogProgress},
            {"feverMeterText", top + "/" + names::kDogProgressText},
            {"dog", top + "/" + names::kDogAni},
            {"feverTime", top + "/" + names::kFreeModeTimeProgress},
            {"feverTimeText", top + "/" + names::kFreeModeTimeText},
            {"tube", tube},
            {"steps", tube + "/" + names::kStepText},
            {"nextStep", tube + "/" + names::kNextStepTimeText},
            {"feverIcon", tube + "/" + names::kFreeModeIcon},
            {"drop", menu + "/" + names::kDropButton},
            {"wallet", names::kMoneyPanel},
            {"slot", names::kMainSlotMachine},
        };
        std::string out = ",\"names\":{";
        for (const auto& [part, path] : parts) {
            if (out.back() != '{') out += ',';
            AppendJsonString(out, part);
            out += ':';
            AppendJsonString(out, path);
        }
        out += '}';
        return out;
    }();
    return json;
}

// Finds a widget or panel by its path while the trees are written. The pointers lead into the
// WidgetView given to SceneJson, so the index must not outlive it.
struct ViewIndex {
    std::unordered_map<std::string, const WidgetView::Widget*> widgets;
    std::unordered_map<std::string, const WidgetView::Panel*> panels;
};

// Writes one object and, by recursion, its live children. The path leaves out the canvas itself
// and is built from ChildId, the same way WidgetView builds its ids; if the two ever differed, the
// lookups below would find nothing and the page would get widgets without ids. The caller has
// already checked that the object is live.
void WriteWidget(std::string& out, SceneObject* o, const std::string& path, const ViewIndex& view) {
    const Transform& t = o->transform();
    auto* button = o->GetComponent<Button>();
    auto* toggle = o->GetComponent<Toggle>();
    auto* input = o->GetComponent<InputField>();
    fmt::format_to(std::back_inserter(out), "{{\"i\":{},\"n\":", o->GetInstanceID());
    AppendJsonString(out, o->name);
    if (auto it = view.panels.find(path); it != view.panels.end()) {
        out += ",\"title\":";
        AppendJsonString(out, it->second->title);
        if (it->second->modal) out += ",\"modal\":1";
    }
    if (auto it = view.widgets.find(path); it != view.widgets.end()) {
        const WidgetView::Widget& w = *it->second;
        using Kind = WidgetView::Kind;
        out += ",\"id\":";
        AppendJsonString(out, path);
        // Only buttons and toggles get a caption here; the words of a text go out further down as
        // "t", with their markup.
        if (w.kind == Kind::Button || w.kind == Kind::Toggle) {
            out += ",\"cap\":";
            AppendJsonString(out, w.text);
        }
        if (!w.label.empty()) {
            out += ",\"lbl\":";
            AppendJsonString(out, w.label);
        }
        if (!w.picture.empty()) {
            out += ",\"pic\":";
            AppendJsonString(out, w.picture);
        }
        // A toggle states both on and off; other kinds mention it just when it is on, which keeps
        // the message short.
        if (w.kind == Kind::Toggle || w.on)
            fmt::format_to(std::back_inserter(out), ",\"on\":{}", w.on ? 1 : 0);
        if (w.kind != Kind::Text && w.kind != Kind::Image)
            fmt::format_to(std::back_inserter(out), ",\"tap\":{}", w.tappable ? 1 : 0);
        // A key of zero means none was left for this widget. Keys are plain letters and digits, so
        // they need no escaping.
        if (w.key) fmt::format_to(std::back_inserter(out), ",\"key\":\"{}\"", w.key);
    } else if (((button && button->enabled()) || (toggle && toggle->enabled())) &&
               !(input && input->enabled())) {
        // A button the view has not read yet (it is read less often than the trees, and not
        // under another button) is called by its name as the view would call it.
        out += ",\"cap\":";
        AppendJsonString(out, view::Readable(o->name));
    }
    Vec3 p = t.localPosition();
    out += ",\"x\":";
    Num(out, p.x, 1);
    out += ",\"y\":";
    Num(out, p.y, 1);
    float rz = t.localEulerAngles().z;
    // The angle can come back just below 360 as well as near 0, and both count as unrotated:
    // 359.995 is left out like 0.005.
    if (std::fabs(rz) > 0.01f && std::fabs(rz - 360) > 0.01f) {
        out += ",\"r\":";
        Num(out, rz, 2);
    }
    Vec3 s = t.localScale();
    // If either scale differs from 1 both are written, so the page never has to combine one of
    // them with a default.
    if (s.x != 1 || s.y != 1) {
        out += ",\"sx\":";
        Num(out, s.x, 3);
        out += ",\"sy\":";
        Num(out, s.y, 3);
    }
    if (auto* rect = o->GetComponent<RectTransform>()) {
        out += ",\"w\":";
        Num(out, rect->sizeDelta.x, 1);
        out += ",\"h\":";
        Num(out, rect->sizeDelta.y, 1);
    }
    if (auto* text = o->GetComponent<Text>(); text && !text->Shown().empty()) {
        out += ",\"t\":";
        AppendJsonString(out, text->Shown());
        fmt::format_to(std::back_inserter(out), ",\"fs\":{}", text->fontSize);
        if (!text->richText) out += ",\"plain\":true"; // a player's text: no markup
        if (!(text->color == Color::White())) out += ",\"tc\":\"" + HexColor(text->color) + "\"";
    }
    // White is the default tint and is omitted, as for text above. The sprite name is written even
    // when it is empty, because the image itself is still there.
    if (auto* image = o->GetComponent<Image>(); image && image->enabled()) {
        out += ",\"img\":";
        AppendJsonString(out, image->sprite);
        if (image->type == Image::Type::Filled) {
            out += ",\"fill\":";
            Num(out, image->fillAmount, 3);
        }
        if (!(image->color == Color::White())) out += ",\"ic\":\"" + HexColor(image->color) + "\"";
    }
    if (button && button->enabled())
        fmt::format_to(std::back_inserter(out), ",\"btn\":{}", button->IsClickable() ? 1 : 0);
    // The toggle's state and whether it can be clicked are separate: a toggle can be on and yet
    // refuse clicks.
    if (toggle && toggle->enabled())
        fmt::format_to(std::back_inserter(out), ",\"tg\":{},\"btn\":{}", toggle->isOn ? 1 : 0,
                       toggle->IsClickable() ? 1 : 0);
    if (input && input->enabled()) {
        out += ",\"in\":";
        AppendJsonString(out, input->text);
        fmt::format_to(std::back_inserter(out), ",\"lim\":{},\"btn\":{}", input->characterLimit,
                       input->IsClickable() ? 1 : 0);
    }
    if (auto* group = o->GetComponent<CanvasGroup>(); group && group->alpha < 1) {
        out += ",\"a\":";
        Num(out, group->alpha, 2);
    }
    if (StageView::ClipsItsChildren(*o)) out += ",\"clip\":1";
    // The child array is opened at the first live child, so an object without any gets no "ch"
    // member at all.
    bool first = true;
    for (Transform* c : t.children()) {
        SceneObject* child = Live(c->gameObject());
        if (!child) continue;
        out += first ? ",\"ch\":[" : ",";
        first = false;
        // ChildId counts hidden siblings too, so the id stays the same whether or not a sibling of
        // the same name is skipped here.
        std::string id = view::ChildId(child);
        WriteWidget(out, child, path.empty() ? id : path + "/" + id, view);
    }
    if (!first) out += ']';
    out += '}';
}

} // namespace

SceneMessages::SceneMessages() = default;
SceneMessages::~SceneMessages() = default;

// Gives plain data and no text, so that BoardJson can format it later without touching the game.
StageView::Bodies SceneMessages::CaptureBoard(double gameTime) {
    return mStage.CaptureBodies(gameTime);
}

// Reads nothing but its argument. Each ball is a flat array of id, cash flag, x, y and mirrored z:
// a coin ball with id 7 at (0.1, 0.25, -0.3) becomes [7,0,0.1,0.25,0.3].
std::string SceneMessages::BoardJson(const StageView::Bodies& b) {
    std::string out;
    out.reserve(64 + 40 * b.balls.size());
    out += "{\"t\":";
    Num(out, b.t, 3);
    // Without a disc the member is missing; the list of balls is written even when empty.
    if (b.hasDisc) {
        out += ",\"disc\":{\"p\":[";
        WriteVec(out, b.discPosition, 3);
        out += "],\"q\":";
        WriteQuat(out, b.discRotation);
        out += '}';
    }
    out += ",\"balls\":[";
    for (size_t i = 0; i < b.balls.size(); ++i) {
        const StageView::Ball& ball = b.balls[i];
        if (i) out += ',';
        out += '[';
        out += fmt::format_int(ball.id).c_str();
        out += ball.cash ? ",1," : ",0,";
        WriteVec(out, ball.position, 3);
        out += ']';
    }
    out += "]}";
    return out;
}

// The order matters: the view is refreshed before the scene is built from it, and the constants
// are compared after SceneJson has filled them. The frame counter moves on only in frames that are
// ready and watched.
SceneMessages::Frame SceneMessages::Next(double gameTime, bool tapped, bool watched, bool joined,
                                         Constants constants) {
    Frame f;
    // A scene that has just loaded goes out once its objects have started; its sounds wait.
    if (engine::Engine::SceneAwaitsStart()) return f;
    // Sounds are taken before the test for a reader, so a page that starts watching later does not
    // receive a backlog.
    f.ready = true;
    f.sounds = NewSounds();
    if (!watched) {
        // Zero is a multiple of both intervals below, so the first watched frame after a pause
        // rereads the view and builds the scene.
        mFrames = 0;
        return f;
    }
    // The widget view is the dearest part and changes with taps and panels, not with
    // motion: it is read after a tap and twice a second. The widget trees carry the
    // moving labels and reels, fifteen times a second; the board goes every frame.
    if (joined || tapped || mFrames % 30 == 0 || !mView)
        mView = std::make_unique<WidgetView>(WidgetView::Capture());
    // A view read on frame 30 without a tap shows up in the scene of frame 32, since 30 is not a
    // multiple of 4.
    if (joined || tapped || mFrames % 4 == 0) {
        std::string scene = SceneJson(*mView, constants);
        // A page that has just joined has no earlier scene, so it counts as changed even when the
        // text is the same.
        f.sceneChanged = joined || scene != mLastScene;
        if (f.sceneChanged) mLastScene = std::move(scene);
        if (constants == Constants::Apart) {
            f.constantsChanged = mConstants != mLastConstants;
            if (f.constantsChanged) mLastConstants = mConstants;
        }
    }
    ++mFrames;
    f.board = CaptureBoard(gameTime);
    return f;
}

// Builds the whole scene as one object. With Constants::Apart the board's geometry and the widget
// names go into a second object kept in mConstants; otherwise they stay inline.
std::string SceneMessages::SceneJson(const WidgetView& view, Constants constants) {
    std::string apart;
    ViewIndex index;
    for (auto& panel : view.panels) {
        // Addresses of the view's own elements are stored, which is sound because the view is
        // const and outlives this call.
        index.panels[panel.id] = &panel;
        for (auto& w : panel.widgets)
            index.widgets[w.id] = &w;
    }
    std::string out;
    out.reserve(16384);
    out += "{\"canvases\":[";
    bool first = true;
    for (SceneObject* root : Engine::RootObjects()) {
        if (!Live(root) || !root->GetComponent<Canvas>()) continue;
        if (!first) out += ',';
        first = false;
        // Canvases follow the order of the root objects, not their stacking, so each carries its
        // sorting order for the page to arrange them.
        fmt::format_to(std::back_inserter(out),
                       "{{\"order\":{},\"root\":", root->GetComponent<Canvas>()->sortingOrder);
        WriteWidget(out, root, "", index);
        out += '}';
    }
    out += "]";
    const StageView::Scene stage = mStage.CaptureScene();
    // A disc with a motor but no holes still gives an empty array, unlike a scene without a motor,
    // which gives no member.
    if (stage.hasHoles) {
        out += ",\"holes\":[";
        for (size_t i = 0; i < stage.holes.size(); ++i) {
            const StageView::Hole& hole = stage.holes[i];
            if (i) out += ',';
            out += '{';
            out += "\"r\":" + std::to_string(hole.ratio);
            // An empty place keeps its entry and its ratio of -1, so the later holes keep their
            // index.
            if (hole.placed) {
                out += ",\"p\":[";
                WriteVec(out, hole.position, 3);
                out += ']';
            }
            out += '}';
        }
        out += ']';
    }
    if (stage.basket) {
        out += ",\"basket\":[";
        WriteVec(out, *stage.basket, 3);
        out += ']';
    }
    if (stage.catchAll) {
        out += ",\"catchAll\":[";
        WriteVec(out, *stage.catchAll, 3);
        out += ']';
    }
    if (stage.geometry) WriteGeometry(constants == Constants::Apart ? apart : out, *stage.geometry);
    if (auto* cam = Camera::Main()) {
        out += ",\"camera\":{\"p\":[";
        WriteVec(out, cam->transform().position(), 3);
        out += "],\"q\":";
        WriteQuat(out, cam->transform().rotation());
        out += ",\"fov\":";
        Num(out, cam->fieldOfView, 2);
        out += '}';
    }
    // Either source is enough: the board's own check or the icon the widget view found. The view
    // may be older than the stage capture by some frames.
    out += stage.fever || view.fever ? ",\"fever\":1" : ",\"fever\":0";
    // Addresses the game opened (contact, privacy, terms): the page says where they lead.
    for (size_t i = 0; i < view.openedUrls.size(); ++i) {
        out += i == 0 ? ",\"opened\":[" : ",";
        AppendJsonString(out, view.openedUrls[i]);
        if (i + 1 == view.openedUrls.size()) out += ']';
    }
    // The seconds are rounded up, so 0.4 seconds left shows as 1 and not as 0 while the video
    // still runs.
    if (view.video.playing)
        fmt::format_to(std::back_inserter(out), ",\"video\":{{\"left\":{},\"rewarded\":{}}}",
                       static_cast<int>(std::ceil(view.video.secondsLeft)), view.video.rewarded ? 1 : 0);
    // The clip is empty while nothing plays, but the member remains. A change of the play count
    // alone is enough to make the text differ from the last one.
    if (stage.music) {
        out += ",\"music\":{\"clip\":";
        AppendJsonString(out, stage.music->clip);
        fmt::format_to(std::back_inserter(out), ",\"loop\":{},\"mute\":{},\"plays\":{}}}",
                       stage.music->loop ? 1 : 0, stage.music->mute ? 1 : 0, stage.music->plays);
    }
    (constants == Constants::Apart ? apart : out) += NamesJson();
    WriteWords(out);
    out += '}';
    // The writers put a comma in front of their member; the first one is cut off here. NamesJson
    // always adds text, so there is at least that comma to cut.
    if (constants == Constants::Apart) mConstants = "{" + apart.substr(1) + "}";
    return out;
}

std::vector<std::string> SceneMessages::NewSounds() {
    return mStage.NewSounds();
}

} // namespace quokka::view
