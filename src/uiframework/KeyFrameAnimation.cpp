/*
 * Reads keyframe animations from JSON and plays them on scene objects. Load fetches the text,
 * LoadText checks its shape, Parse builds a tree of animations, and Init binds each node to its
 * target and builds its tracks. Animate is then driven with the time step: it advances a clock
 * counted in frames, applies the tracks on top of base values kept in the target's
 * UIAnimationInitState, and passes the step to the children. That state stays on the object for
 * later animations, so its base values and flags matter beyond a single run.
 */
#include "uiframework/KeyFrameAnimation.h"

#include <cmath>
#include <limits>

#include "engine/base/JsonReader.h"
#include "engine/base/ParseNumber.h"
#include "engine/base/Random.h"
#include "engine/base/Resources.h"
#include "foundation/Log.h"
#include "uiframework/InterpolatorFactory.h"
#include "uiframework/UIAnimationListener.h"
#include "uiframework/UIAnimationManager.h"

namespace quokka::uiframework {

using nlohmann::json;

namespace {

// The game's own animation files: plain numbers; anything else counts as 0. A number past a
// float's range saturates, as the frame counts made of it do.
float Number(const std::string& text) {
    if (std::optional<float> v = engine::ParseNumber<float>(text)) return *v;
    // Text that fails as a float but reads as a double lies outside float's range: "1e-60" becomes
    // 0 and "-1e60" minus infinity.
    if (std::optional<double> wide = engine::ParseNumber<double>(text)) {
        constexpr float kHuge = std::numeric_limits<float>::infinity();
        return std::fabs(*wide) < 1 ? 0.0f : *wide > 0 ? kHuge : -kHuge;
    }
    return 0.0f;
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

const json* Member(const json& obj, const json* spawnFrom, const char* key) {
    if (obj.contains(key)) return &obj[key];
    if (spawnFrom && spawnFrom->is_object() && spawnFrom->contains(key)) return &(*spawnFrom)[key];
    return nullptr;
}

// An unreadable entry counts as 0 but keeps its place, so later values do not shift. Anything but
// an array gives no keys, and Init then builds no track.
std::vector<float> Keys(const json* arr) {
    std::vector<float> out;
    if (!arr || !arr->is_array()) return out;
    for (const json& v : *arr)
        out.push_back(KeyFrameAnimation::ParseValue(v));
    return out;
}

std::string Text(const json* v) {
    return v && v->is_string() ? v->get<std::string>() : "";
}

// A member of the wrong type reads as absent rather than failing the whole text.
bool Flag(const json* v) {
    if (!v) return false;
    if (v->is_boolean()) return v->get<bool>();
    return v->is_number() && v->get<double>() != 0;
}

float NumberOr(const json* v, float def) {
    return v ? KeyFrameAnimation::ParseValue(v->is_null() ? json(def) : *v) : def;
}

// A float (possibly infinite) to a whole number of frames, within int's range.
int WholeFrames(float v) {
    if (std::isnan(v)) return 0;
    // max() rounds up to 2147483648 as a float, so >= also catches that value; casting it to int
    // would be undefined.
    if (v >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= static_cast<float>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

constexpr int kMaxDepth = 32;
// Spawned children copy the first child's tree, so a small text can stand for a huge one.
constexpr int kMaxAnimations = 4096;
// Counts Parse calls over the whole recursion; LoadText sets it back to 0 before each text.
int gParsedAnimations = 0;
struct TooManyAnimations {};

// What the parser relies on: an object whose "children", when present, is an array of
// objects, nested at most kMaxDepth deep, and no number beyond float's range.
// Returns why the text is refused, or "" when it is sound.
std::string ShapeProblem(const json& obj, int depth) {
    // The root is depth 0, so 32 levels of children pass. Testing the depth first also bounds this
    // function's own recursion.
    if (depth > kMaxDepth) return "children nested deeper than " + std::to_string(kMaxDepth);
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const json& v = it.value();
        // ParseValue narrows numbers to float, and a double beyond float's range has no defined
        // result there.
        if (v.is_number_float() && std::fabs(v.get<double>()) > std::numeric_limits<float>::max())
            return "\"" + it.key() + "\" is out of range";
        if (v.is_array())
            for (const json& e : v)
                if (e.is_number_float() && std::fabs(e.get<double>()) > std::numeric_limits<float>::max())
                    return "a value of \"" + it.key() + "\" is out of range";
    }
    if (!obj.contains("children")) return "";
    const json& kids = obj["children"];
    if (!kids.is_array()) return "\"children\" is not an array";
    for (const json& child : kids) {
        if (!child.is_object()) return "a child is not an object";
        if (auto why = ShapeProblem(child, depth + 1); !why.empty()) return why;
    }
    return "";
}

} // namespace

// NaN marks a pivot value the text does not give, as 0 would be a usable one. Parse overwrites
// only those present.
KeyFrameAnimation::KeyFrameAnimation()
    : scale_px(std::numeric_limits<float>::quiet_NaN()), scale_py(std::numeric_limits<float>::quiet_NaN()),
      rotate_px(std::numeric_limits<float>::quiet_NaN()), rotate_py(std::numeric_limits<float>::quiet_NaN()) {
}

float KeyFrameAnimation::ParseValue(const json& value) {
    if (value.is_number()) return value.get<float>();
    if (value.is_boolean()) return value.get<bool>() ? 1.0f : 0.0f;
    if (!value.is_string()) return 0;
    std::string s = Trim(value.get<std::string>());
    if (s.empty()) return 0;
    // The search starts at 1 so that a leading minus stays a sign: "-5" is -5, while "2-12" is 2 *
    // 24 + 12 = 60. A percentage is divided by 100, "50%" giving 0.5.
    if (size_t dash = s.find('-', 1); dash != std::string::npos)
        return Number(s.substr(0, dash)) * 24.0f + Number(s.substr(dash + 1));
    if (s.back() == '%') return Number(s.substr(0, s.size() - 1)) / 100.0f;
    return Number(s);
}

std::shared_ptr<KeyFrameAnimation> KeyFrameAnimation::Parse(const json& obj) {
    if (++gParsedAnimations > kMaxAnimations) throw TooManyAnimations{};
    auto a = std::make_shared<KeyFrameAnimation>();
    a->animationName = Text(Member(obj, nullptr, "anim_name"));
    a->name = a->animationName;
    // "name" is what Init looks up below the parent to find the target, while "anim_name" names
    // the animation itself.
    a->targetName = Text(Member(obj, nullptr, "name"));
    a->fps = NumberOr(Member(obj, nullptr, "fps"), 0);
    a->startDelay = NumberOr(Member(obj, nullptr, "start_delay"), 0);
    a->endTime = WholeFrames(NumberOr(Member(obj, nullptr, "end_time"), 0));
    a->restore_on_end = Flag(Member(obj, nullptr, "restore_on_end"));
    float randomTime = NumberOr(Member(obj, nullptr, "random_time"), 0);
    a->frameTime = randomTime > 0 ? engine::Random::Range(0.0f, randomTime) : 0.0f;
    if (const json* v = Member(obj, nullptr, "rotate_px")) a->rotate_px = ParseValue(*v);
    if (const json* v = Member(obj, nullptr, "rotate_py")) a->rotate_py = ParseValue(*v);
    if (const json* v = Member(obj, nullptr, "scale_px")) a->scale_px = ParseValue(*v);
    if (const json* v = Member(obj, nullptr, "scale_py")) a->scale_py = ParseValue(*v);
    a->nextAnimation = Text(Member(obj, nullptr, "next_anim"));
    a->translateFrames = Keys(Member(obj, nullptr, "translate_frames"));
    a->rotateFrames = Keys(Member(obj, nullptr, "rotate_frames"));
    a->scaleFrames = Keys(Member(obj, nullptr, "scale_frames"));
    a->scaleXYFrames = Keys(Member(obj, nullptr, "scale_xy_frames"));
    a->alphaFrames = Keys(Member(obj, nullptr, "alpha_frames"));
    a->translateInterpolator = InterpolatorFactory::Get(Text(Member(obj, nullptr, "translate_interpolator")));
    a->rotateInterpolator = InterpolatorFactory::Get(Text(Member(obj, nullptr, "rotate_interpolator")));
    a->scaleInterpolator = InterpolatorFactory::Get(Text(Member(obj, nullptr, "scale_interpolator")));
    a->scaleXYInterpolator = InterpolatorFactory::Get(Text(Member(obj, nullptr, "scale_xy_interpolator")));
    a->alphaInterpolator = InterpolatorFactory::Get(Text(Member(obj, nullptr, "alpha_interpolator")));
    if (const json* kids = Member(obj, nullptr, "children"); kids && kids->is_array()) {
        const json* first = kids->empty() ? nullptr : &(*kids)[0];
        for (const json& child : *kids) {
            if (!child.is_object()) continue;
            bool spawn = child.contains("spawn") && ParseValue(child["spawn"]) != 0;
            // The first child is the source and is parsed as it stands. A merged copy sits at the
            // same level, so the depth checked earlier still holds.
            if (spawn && first && &child != first) {
                // A spawned child takes what it lacks from the first child, one level only.
                json merged = child;
                // The child's own keys win: if the first child has fps 12 and alpha_frames, a
                // spawned one with only fps 30 keeps 30 and takes the alpha_frames.
                for (auto it = first->begin(); it != first->end(); ++it)
                    if (!merged.contains(it.key())) merged[it.key()] = it.value();
                a->children.push_back(Parse(merged));
            } else {
                a->children.push_back(Parse(child));
            }
        }
    }
    return a;
}

// Gives null with a logged warning when the text is refused. The shape check must come before
// Parse, which recurses without a depth limit of its own.
std::shared_ptr<KeyFrameAnimation> KeyFrameAnimation::LoadText(const std::string& text,
                                                               engine::Transform* root) {
    std::string why;
    json obj = engine::JsonReader::Value<json>(text, engine::JsonKind::Config, &why);
    if (obj.is_discarded() || !obj.is_object()) {
        foundation::Log::W("KeyFrameAnimation: the animation text is not a JSON object" +
                           (why.empty() ? std::string() : ": " + why));
        return nullptr;
    }
    if (std::string why = ShapeProblem(obj, 0); !why.empty()) {
        foundation::Log::W("KeyFrameAnimation: the animation text is refused: " + why);
        return nullptr;
    }
    std::shared_ptr<KeyFrameAnimation> a;
    gParsedAnimations = 0;
    try {
        a = Parse(obj);
    } catch (const TooManyAnimations&) {
        foundation::Log::W("KeyFrameAnimation: the animation text is refused: more than " +
                           std::to_string(kMaxAnimations) + " animations");
        return nullptr;
    }
    a->Init(24, root);
    return a;
}

std::shared_ptr<KeyFrameAnimation> KeyFrameAnimation::Load(const std::string& path, engine::Transform* root) {
    auto text = engine::Resources::LoadText("Animation/" + path);
    if (!text) {
        foundation::Log::W("KeyFrameAnimation: no animation Animation/" + path);
        return nullptr;
    }
    auto a = LoadText(*text, root);
    if (a) a->resPath = path;
    return a;
}

void KeyFrameAnimation::Init(float parentFps, engine::Transform* parent, float timeLimit) {
    // Resolved before the children are bound, so a child without an fps inherits this one.
    if (fps <= 0) fps = parentFps;
    auto track = [](const char* type, int comp, const std::vector<float>& keys,
                    const std::shared_ptr<const Interpolator>& interp) -> std::unique_ptr<UIAnimationFrame> {
        // A list shorter than comp gives no track, and Animate then leaves that property alone:
        // two numbers in translate_frames add no movement.
        if (static_cast<int>(keys.size()) < comp) return nullptr;
        return std::make_unique<UIAnimationFrame>(type, comp, keys, interp);
    };
    translateFrame = track("translate", 3, translateFrames, translateInterpolator);
    rotateFrame = track("rotate", 2, rotateFrames, rotateInterpolator);
    scaleFrame = track("scale", 2, scaleFrames, scaleInterpolator);
    scaleXYFrame = track("scale", 3, scaleXYFrames, scaleXYInterpolator);
    alphaFrame = track("alpha", 2, alphaFrames, alphaInterpolator);

    engine::Transform* target = nullptr;
    if (parent) target = targetName.empty() ? parent : parent->Find(targetName);
    if (target) {
        trObject = target->gameObject();
        go = target->gameObject();
        if (alphaFrame) {
            engine::Graphic* g = nullptr;
            engine::CanvasGroup* cg = nullptr;
            GetAlphaComponent(*target, g, cg);
            graphic = g;
            canvasGroup = cg;
        }
        // The state is kept as a component of the object, so a later animation reuses its base
        // values instead of taking a pose in mid-animation for them.
        auto* state = go->GetComponent<UIAnimationInitState>();
        if (!state) {
            state = go->AddComponent<UIAnimationInitState>();
            state->Init(rotate_px, rotate_py, scale_px, scale_py, false);
        }
        initState = state;
        state->animating = true;
        uiAnimationListener = go->GetComponent<UIAnimationListener>();
        if (uiAnimationListener) uiAnimationListener->OnAnimationStart(this);
        if (startListener) startListener(this);
        if (!go->activeSelf()) go->SetActive(true);
    }
    // Children look their targets up below this one; when it was not found, they get no target
    // either.
    for (auto& child : children)
        child->Init(fps, target, timeLimit);
}

void KeyFrameAnimation::Reset() {
    // The delay is a negative clock in frames: start_delay 12 at 24 fps takes half a second to
    // reach frame 0.
    frameTime = -startDelay;
    mEnded = false;
    for (auto& child : children)
        child->Reset();
}

// Returns true when the target is disabled or the end was reached, false while running or without
// a state. A disabled target does not advance the clock.
bool KeyFrameAnimation::Animate(float dt) {
    if (!IsTargetEnabled()) return true;
    UIAnimationInitState* state = initState.get();
    if (!state) return false;
    if (mEnded) return true;
    engine::Transform& t = *tr();
    state->CheckSize();
    // Set by an animation that ended without restoring; the base is set up anew before the tracks
    // are applied.
    if (state->dirty) {
        state->Init(rotate_px, rotate_py, scale_px, scale_py, true);
        state->dirty = false;
    }
    state->isClickAnimation = isClickAnimation;
    frameTime += fps * dt;

    // Each call starts again from the base position, so offsets do not pile up.
    float x = state->x0, y = state->y0;
    if (translateFrame) {
        const float* v = translateFrame->Interpolate(frameTime);
        x += v[0];
        y += v[1];
    }
    float angle = state->r0;
    if (rotateFrame) {
        float a = rotateFrame->Interpolate(frameTime)[0];
        angle = state->r0 + a;
        engine::Vec3 e = t.localEulerAngles();
        t.SetLocalEulerAngles({e.x, e.y, angle});
        // Rotation turns about the object's own pivot. For another centre a shift is worked out,
        // scaled and turned like the object itself, and added to the position; the scale must come
        // before the base rotation.
        if (state->offsetRotate) {
            float cx = state->rotateCenter.x, cy = state->rotateCenter.y;
            Rotate(a, cx, cy, true);
            Scale(state->sx0, state->sy0, cx, cy);
            Rotate(state->r0, cx, cy);
            x += cx;
            y += cy;
        }
    }
    // Uses the angle found above, so rotation has to be handled before scale.
    auto applyScale = [&](float sx, float sy) {
        float z = t.localScale().z;
        t.SetLocalScale({state->sx0 * sx, state->sy0 * sy, z});
        if (state->offsetScale) {
            float cx = state->scaleCenter.x, cy = state->scaleCenter.y;
            Scale(sx, sy, cx, cy, true);
            Scale(state->sx0, state->sy0, cx, cy);
            Rotate(angle, cx, cy);
            x += cx;
            y += cy;
        }
    };
    if (scaleFrame) {
        float s = scaleFrame->Interpolate(frameTime)[0];
        applyScale(s, s);
    }
    if (scaleXYFrame) {
        const float* v = scaleXYFrame->Interpolate(frameTime);
        float sx = v[0], sy = v[1];
        applyScale(sx, sy);
    }
    t.SetLocalPosition({x, y, 0});
    if (alphaFrame) {
        float v = alphaFrame->Interpolate(frameTime)[0];
        ApplyAlphaToComponent(graphic.get(), canvasGroup.get(), state->a0 * v);
    }
    // Each child turns dt into frames with its own fps. Its result is ignored, so this node ends
    // by its own endTime alone.
    for (auto& child : children)
        child->Animate(dt);
    if (uiAnimationListener) uiAnimationListener->OnAnimation(this);
    if (animationListener) animationListener(this);

    // An endTime of 0 runs on without end. The test is strict and follows the drawing: with
    // endTime 24, frame 24 still runs, and the first step past it is drawn before the end is
    // reported.
    if (endTime > 0 && frameTime > static_cast<float>(endTime)) {
        // Set before the listeners run, so that an endListener calling Reset is not undone.
        mEnded = true;
        state->animating = false;
        // Makes the next Animate to run on this object call state->Init again; with restore_on_end
        // the earlier base stays in use.
        if (!restore_on_end) state->dirty = true;
        if (uiAnimationListener) uiAnimationListener->OnAnimationEnd(this);
        if (endListener) endListener(this);
        if (!nextAnimation.empty()) UIAnimationManager::StartAnimation(nextAnimation, &t);
        return true;
    }
    return false;
}

} // namespace quokka::uiframework
