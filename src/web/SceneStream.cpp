#include "web/SceneStream.h"

#include <fmt/format.h>

#include <cmath>

#include "board/BallObj.h"
#include "board/MotorCtrl.h"
#include "board/RewardCollect.h"
#include "board/UIEffectCtrl.h"
#include "engine/Engine.h"
#include "engine/Media.h"
#include "engine/SceneObject.h"
#include "engine/UI.h"
#include "slots/MainColumn.h"
#include "slots/NewColumn.h"
#include "ui/AudioMgr.h"
#include "ui/MainMenu.h"

namespace quokka::web {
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
// Numbers are written short: millimetres on the board, tenths on the canvas.
void Num(std::string& out, float v, int decimals) {
    if (!std::isfinite(v)) v = 0;
    fmt::format_to(std::back_inserter(out), "{:.{}f}", v, decimals);
    // "1.500" → "1.5", "2.000" → "2": a third of the stream is trailing zeros otherwise.
    if (out.find('.', out.size() - static_cast<size_t>(decimals) - 1) != std::string::npos) {
        while (out.back() == '0')
            out.pop_back();
        if (out.back() == '.') out.pop_back();
    }
    if (out.size() >= 2 && out.compare(out.size() - 2, 2, "-0") == 0) out.erase(out.size() - 2, 1);
}

std::string HexColor(const Color& c) {
    auto byte = [](float f) { return static_cast<int>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255)); };
    return fmt::format("#{:02x}{:02x}{:02x}{:02x}", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}

SceneObject* Live(SceneObject* o) {
    return o && o->activeInHierarchy() && !o->IsDestroyed() ? o : nullptr;
}

void WriteQuat(std::string& out, Quat q) {
    // The page's world is right-handed: z is mirrored, so are the rotations.
    out += '[';
    Num(out, -q.x, 5);
    out += ',';
    Num(out, -q.y, 5);
    out += ',';
    Num(out, q.z, 5);
    out += ',';
    Num(out, q.w, 5);
    out += ']';
}

void WriteVec(std::string& out, Vec3 p, int decimals) {
    Num(out, p.x, decimals);
    out += ',';
    Num(out, p.y, decimals);
    out += ',';
    Num(out, -p.z, decimals);
}

bool Clips(SceneObject* o) {
    // A reel's window shows only the icon inside it: the free-step column is its own
    // window, the main slot's column rolls inside one.
    if (o->GetComponent<slots::NewColumn>()) return true;
    for (Transform* c : o->transform().children())
        if (c->gameObject()->GetComponent<slots::MainColumn>()) return true;
    return false;
}

void WriteWidget(std::string& out, SceneObject* o) {
    const Transform& t = o->transform();
    fmt::format_to(std::back_inserter(out), "{{\"i\":{},\"n\":", o->GetInstanceID());
    AppendJsonString(out, o->name);
    Vec3 p = t.localPosition();
    out += ",\"x\":";
    Num(out, p.x, 1);
    out += ",\"y\":";
    Num(out, p.y, 1);
    float rz = t.localEulerAngles().z;
    if (std::fabs(rz) > 0.01f && std::fabs(rz - 360) > 0.01f) {
        out += ",\"r\":";
        Num(out, rz, 2);
    }
    Vec3 s = t.localScale();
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
        if (!(text->color == Color::White())) out += ",\"tc\":\"" + HexColor(text->color) + "\"";
    }
    if (auto* image = o->GetComponent<Image>(); image && image->enabled()) {
        out += ",\"img\":";
        AppendJsonString(out, image->sprite);
        if (image->type == Image::Type::Filled) {
            out += ",\"fill\":";
            Num(out, image->fillAmount, 3);
        }
        if (!(image->color == Color::White())) out += ",\"ic\":\"" + HexColor(image->color) + "\"";
    }
    if (auto* button = o->GetComponent<Button>(); button && button->enabled())
        fmt::format_to(std::back_inserter(out), ",\"btn\":{}", button->IsClickable() ? 1 : 0);
    if (auto* toggle = o->GetComponent<Toggle>(); toggle && toggle->enabled())
        fmt::format_to(std::back_inserter(out), ",\"tg\":{},\"btn\":{}", toggle->isOn ? 1 : 0,
                       toggle->IsClickable() ? 1 : 0);
    if (auto* input = o->GetComponent<InputField>(); input && input->enabled()) {
        out += ",\"in\":";
        AppendJsonString(out, input->text);
        fmt::format_to(std::back_inserter(out), ",\"lim\":{},\"btn\":{}", input->characterLimit,
                       input->IsClickable() ? 1 : 0);
    }
    if (auto* group = o->GetComponent<CanvasGroup>(); group && group->alpha < 1) {
        out += ",\"a\":";
        Num(out, group->alpha, 2);
    }
    if (Clips(o)) out += ",\"clip\":1";
    bool first = true;
    for (Transform* c : t.children()) {
        SceneObject* child = Live(c->gameObject());
        if (!child) continue;
        out += first ? ",\"ch\":[" : ",";
        first = false;
        WriteWidget(out, child);
    }
    if (!first) out += ']';
    out += '}';
}

SceneObject* FindLive(const char* name) {
    return Live(SceneObject::Find(name));
}

bool FeverOn() {
    if (auto* fx = board::UIEffectCtrl::sInstance; fx && fx->feverEffectObj)
        if (fx->feverEffectObj->activeInHierarchy()) return true;
    if (auto* menu = ui::MainMenu::sInstance; menu && menu->freeModeIcon)
        return menu->freeModeIcon->activeInHierarchy();
    return false;
}
} // namespace

std::string SceneStream::BoardJson(double gameTime) {
    std::string out;
    out.reserve(8192);
    out += "{\"t\":";
    Num(out, static_cast<float>(gameTime), 3);
    if (SceneObject* disc = FindLive("Disc")) {
        out += ",\"disc\":{\"p\":[";
        WriteVec(out, disc->transform().position(), 3);
        out += "],\"q\":";
        WriteQuat(out, disc->transform().rotation());
        out += '}';
    }
    out += ",\"balls\":[";
    bool first = true;
    if (SceneObject* root = FindLive("BallRoot")) {
        for (Transform* c : root->transform().children()) {
            SceneObject* ball = Live(c->gameObject());
            if (!ball || !ball->CompareTag("Ball")) continue;
            auto* obj = ball->GetComponent<board::BallObj>();
            if (!first) out += ',';
            first = false;
            fmt::format_to(std::back_inserter(out), "[{},{},", ball->GetInstanceID(),
                           obj && !board::BallObj::IsCoinBall(obj->ballType) ? 1 : 0);
            WriteVec(out, ball->transform().position(), 3);
            out += ']';
        }
    }
    out += "]}";
    return out;
}

std::string SceneStream::SceneJson() {
    std::string out;
    out.reserve(16384);
    out += "{\"canvases\":[";
    bool first = true;
    for (SceneObject* root : Engine::RootObjects()) {
        if (!Live(root) || !root->GetComponent<Canvas>()) continue;
        if (!first) out += ',';
        first = false;
        fmt::format_to(std::back_inserter(out),
                       "{{\"order\":{},\"root\":", root->GetComponent<Canvas>()->sortingOrder);
        WriteWidget(out, root);
        out += '}';
    }
    out += "]";
    if (SceneObject* disc = FindLive("Disc"))
        if (auto* motor = disc->GetComponent<board::MotorCtrl>()) {
            out += ",\"holes\":[";
            for (size_t i = 0; i < motor->rewardCollectList.size(); ++i) {
                board::RewardCollect* hole = motor->rewardCollectList[i];
                if (i) out += ',';
                out += '{';
                out += "\"r\":" + std::to_string(hole ? hole->ratio : -1);
                if (hole) {
                    out += ",\"p\":[";
                    WriteVec(out, hole->transform().localPosition(), 3);
                    out += ']';
                }
                out += '}';
            }
            out += ']';
        }
    if (SceneObject* basket = FindLive("Basket")) {
        out += ",\"basket\":[";
        WriteVec(out, basket->transform().position(), 3);
        out += ']';
    }
    if (SceneObject* catchAll = FindLive("CatchAll")) {
        out += ",\"catchAll\":[";
        WriteVec(out, catchAll->transform().position(), 3);
        out += ']';
    }
    if (auto* cam = Camera::Main()) {
        out += ",\"camera\":{\"p\":[";
        WriteVec(out, cam->transform().position(), 3);
        out += "],\"q\":";
        WriteQuat(out, cam->transform().rotation());
        out += ",\"fov\":";
        Num(out, cam->fieldOfView, 2);
        out += '}';
    }
    out += FeverOn() ? ",\"fever\":1" : ",\"fever\":0";
    if (auto* mgr = ui::AudioMgr::instance; mgr && mgr->bgmSources) {
        AudioSource* music = mgr->bgmSources;
        out += ",\"music\":{\"clip\":";
        AppendJsonString(out, music->clip && music->isPlaying() ? music->clip->name : std::string());
        fmt::format_to(std::back_inserter(out), ",\"loop\":{},\"mute\":{},\"plays\":{}}}",
                       music->loop ? 1 : 0, music->mute ? 1 : 0, music->PlayCount());
    }
    out += '}';
    return out;
}

std::vector<std::string> SceneStream::NewSounds() {
    auto& played = ui::AudioMgr::playedSounds;
    if (!mSoundsStarted) {
        // A page joining late hears what comes next, not the whole past.
        mSoundsStarted = true;
        mSoundsSeen = played.size();
        return {};
    }
    // The list drops its older half when it grows long.
    if (mSoundsSeen > played.size()) mSoundsSeen = mSoundsSeen >= 128 ? mSoundsSeen - 128 : 0;
    if (mSoundsSeen > played.size()) mSoundsSeen = 0;
    std::vector<std::string> fresh(played.begin() + static_cast<long>(mSoundsSeen), played.end());
    mSoundsSeen = played.size();
    return fresh;
}

// Whether a full-screen panel shown in front of the widget's own panel covers it, as
// an open panel covers the menu under it on the phone.
static bool Covered(SceneObject* o) {
    Transform* t = &o->transform();
    Transform* below = t;
    for (; t; t = t->parent()) {
        if (t->gameObject()->GetComponent<Canvas>()) break;
        below = t;
    }
    if (!t || below == t) return false;
    bool after = false;
    for (Transform* c : t->children()) {
        if (c == below) {
            after = true;
            continue;
        }
        SceneObject* panel = Live(c->gameObject());
        if (!after || !panel || panel->GetComponent<ui::MainMenu>()) continue;
        auto* rect = panel->GetComponent<RectTransform>();
        if (rect && rect->sizeDelta.x >= 1080 && rect->sizeDelta.y >= 1920) return true;
    }
    return false;
}

TapResult Tap(int id, const std::string* text) {
    for (SceneObject* o : Engine::AllObjects()) {
        if (o->GetInstanceID() != id) continue;
        if (!Live(o)) return TapResult::NoWidget;
        if (Covered(o) && (o->GetComponent<Selectable>())) return TapResult::NotInteractable;
        if (auto* input = o->GetComponent<InputField>()) {
            if (!input->IsClickable()) return TapResult::NotInteractable;
            input->Type(text ? *text : input->text);
            return TapResult::Done;
        }
        if (auto* toggle = o->GetComponent<Toggle>())
            return toggle->Click() ? TapResult::Done : TapResult::NotInteractable;
        if (auto* button = o->GetComponent<Button>())
            return button->Click() ? TapResult::Done : TapResult::NotInteractable;
        return TapResult::NoWidget;
    }
    return TapResult::NoWidget;
}

} // namespace quokka::web
