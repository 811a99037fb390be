#include "browser/BrowserGame.h"

#include <emscripten.h>

#include <cstdio>
#include <cstring>

#include "engine/base/Debug.h"
#include "engine/scene/Engine.h"
#include "view/WidgetView.h"

namespace quokka::browser {
namespace {
// clang-format off
// The page reads the messages as the server's stream sends them: the board unnamed, the
// scene and the sounds named.
EM_JS(void, quokka_post, (const char* kind, const char* json), {
  postMessage({ kind: UTF8ToString(kind), data: UTF8ToString(json) });
});
// clang-format on

int AnswerOf(view::WidgetView::TapResult r) {
    using R = view::WidgetView::TapResult;
    switch (r) {
    case R::Done:
        return 200;
    case R::Unknown:
        return 404;
    case R::Covered:
    case R::Disabled:
        return 409;
    }
    return 500;
}

BrowserGame* gGame = nullptr;
} // namespace

BrowserGame::BrowserGame(uint64_t seed, int fps, std::string dataDir) {
    mOptions.seed = seed;
    mOptions.fps = fps > 0 ? fps : 60;
    mOptions.dataDir = std::move(dataDir);
    mOptions.realtime = true;
}

BrowserGame::~BrowserGame() {
    Close();
}

bool BrowserGame::Open(std::string& error) {
    mSession = std::make_unique<session::Session>(mOptions);
    if (!mSession->Open(error)) {
        mSession.reset();
        return false;
    }
    mSession->Start();
    return true;
}

bool BrowserGame::Step() {
    if (!mSession) return false;
    mSession->Frame();
    return mSession->Failure().empty();
}

int BrowserGame::Tap(const std::string& id, const std::string* text) {
    if (!mSession) return 503;
    return AnswerOf(text ? view::WidgetView::Type(id, *text) : view::WidgetView::Tap(id));
}

void BrowserGame::SetFocus(bool focused) {
    if (mSession) engine::Engine::SetApplicationFocus(focused);
}

void BrowserGame::Publish(bool tapped) {
    if (!mSession) return;
    view::SceneMessages::Frame f = mMessages.Next(mSession->Elapsed(), tapped, true);
    if (!f.ready) return;
    if (f.sceneChanged) quokka_post("scene", mMessages.LastScene().c_str());
    if (!f.sounds.empty()) {
        std::string names = "[";
        for (auto& sound : f.sounds) {
            if (names.size() > 1) names += ',';
            view::AppendJsonString(names, sound);
        }
        quokka_post("sound", (names + "]").c_str());
    }
    quokka_post("board", view::SceneMessages::BoardJson(f.board).c_str());
}

std::string BrowserGame::Failure() const {
    return mSession ? mSession->Failure() : std::string();
}

std::string BrowserGame::Close() {
    if (!mSession) return {};
    const cli::ExitCode code = mSession->CloseAndReport();
    mSession.reset();
    return code == cli::ExitCode::NotStored ? "the progress could not be stored" : "";
}

} // namespace quokka::browser

// What the worker calls (web/wasm/game-worker.js).
extern "C" {
using quokka::browser::BrowserGame;
using quokka::browser::gGame;

// 0, or the reason the game cannot start (the caller frees it).
// `verbose`: the game's log lines go to the console (else they are dropped, as `quokka serve` does).
EMSCRIPTEN_KEEPALIVE char* quokka_open(double seed, int fps, const char* dataDir, int verbose) {
    if (!verbose) quokka::engine::Debug::SetSink([](quokka::engine::Debug::Level, std::string_view) {});
    delete gGame;
    gGame = new BrowserGame(static_cast<uint64_t>(seed), fps, dataDir);
    std::string error;
    if (gGame->Open(error)) return nullptr;
    delete gGame;
    gGame = nullptr;
    return strdup(error.c_str());
}

// One frame: 1 while the game goes on.
EMSCRIPTEN_KEEPALIVE int quokka_step() {
    return gGame && gGame->Step() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int quokka_tap(const char* id, const char* text) {
    if (!gGame) return 503;
    std::string t = text ? text : "";
    return gGame->Tap(id, text ? &t : nullptr);
}

EMSCRIPTEN_KEEPALIVE void quokka_focus(int focused) {
    if (gGame) gGame->SetFocus(focused != 0);
}

EMSCRIPTEN_KEEPALIVE void quokka_publish(int tapped) {
    if (gGame) gGame->Publish(tapped != 0);
}

// Why the game stopped, or 0 (the caller frees it).
EMSCRIPTEN_KEEPALIVE char* quokka_failure() {
    std::string why = gGame ? gGame->Failure() : "";
    return why.empty() ? nullptr : strdup(why.c_str());
}

// Closes the game; 0, or why the progress was not stored (the caller frees it).
EMSCRIPTEN_KEEPALIVE char* quokka_close() {
    if (!gGame) return nullptr;
    std::string why = gGame->Close();
    delete gGame;
    gGame = nullptr;
    return why.empty() ? nullptr : strdup(why.c_str());
}
}
