#include "web/ServeCommand.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "engine/base/Application.h"
#include "engine/base/Debug.h"
#include "engine/base/Resources.h"
#include "session/Session.h"
#include "view/WidgetView.h"
#include "web/SceneStream.h"
#include "web/WebServer.h"

namespace quokka::web {
using namespace quokka::engine;

namespace {
volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) {
    gStop = 1;
}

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

// Plays the game in real time, with the page's taps, until SIGINT or SIGTERM, a quit or a
// stopped start-up.
void PlayUntilStopped(session::Session& session, WebServer& server) {
    gStop = 0;
    auto oldInt = std::signal(SIGINT, OnSignal);
    auto oldTerm = std::signal(SIGTERM, OnSignal);

    session.Start();
    SceneStream stream;
    using clock = std::chrono::steady_clock;
    const auto frame = std::chrono::microseconds(1'000'000 / std::max(1, session.Options().fps));
    auto next = clock::now();
    while (!gStop && !Application::QuitRequested()) {
        session.Frame();
        if (!session.Failure().empty()) break;
        bool tapped = false;
        for (auto& tap : server.TakeTaps()) {
            tap->status.set_value(AnswerOf(tap->hasText ? view::WidgetView::Type(tap->id, tap->text)
                                                        : view::WidgetView::Tap(tap->id)));
            tapped = true;
        }
        stream.Pump(server, session.Elapsed(), tapped);
        next += frame;
        std::this_thread::sleep_until(next);
        // After a stall (a suspended process) the game goes on from now instead of racing.
        if (clock::now() - next > std::chrono::milliseconds(250)) next = clock::now();
    }
    std::signal(SIGINT, oldInt);
    std::signal(SIGTERM, oldTerm);
}
} // namespace

ServeCommand::ServeCommand()
    : Command("serve", "play in the browser: serves the game at http://HOST:PORT/") {}

void ServeCommand::Declare(CLI::App& cmd) {
    cmd.add_option("--port", mPort, "port to listen on (0: any free port)")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    cmd.add_option("--host", mHost, "address to listen on; other machines reach it only when not loopback")
        ->capture_default_str();
    mSession.Register(cmd);
    cmd.add_flag("--open", mOpen, "open the page in the desktop's browser");
    cmd.add_flag("--verbose", mVerbose, "show the game's log lines");
}

cli::ExitCode ServeCommand::Execute() {
    std::unique_ptr<session::Session> opened;
    if (auto code = mSession.OpenInRealTime(opened); code != cli::ExitCode::Done) return code;
    session::Session& session = *opened;
    std::string error;
    WebServer::Options wo;
    wo.host = mHost;
    wo.port = mPort;
    wo.webRoot = WebServer::PageRoot();
    wo.soundRoot = Resources::Root() + "/SFX";
    WebServer server(wo);
    if (!server.Start(error)) {
        std::fprintf(stderr, "quokka: %s\n", error.c_str());
        return cli::ExitCode::Usage;
    }
    const std::string shownHost = mHost == "0.0.0.0" ? "127.0.0.1" : mHost;
    const std::string url = "http://" + shownHost + ":" + std::to_string(server.Port()) + "/";
    std::printf("Quokka Spinner is at %s (Ctrl-C stops)\n", url.c_str());
    std::fflush(stdout);
    if (mOpen && !(Application::HasDesktop() && Application::LaunchDesktop("xdg-open", url)))
        std::fprintf(stderr, "quokka: no desktop browser to open; open %s yourself\n", url.c_str());

    if (!mVerbose) Debug::SetSink([](Debug::Level, std::string_view) {});
    PlayUntilStopped(session, server);
    server.Stop();
    const auto code = session.CloseAndReport();
    Debug::SetSink({});
    return code;
}

} // namespace quokka::web
