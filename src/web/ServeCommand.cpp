#include "web/ServeCommand.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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
struct ServeOptions {
    session::SessionOptions session;
    std::string host = "127.0.0.1";
    int port = 8480;
    bool open = false;
    bool verbose = false;
};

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

int Serve(ServeOptions o) {
    o.session.realtime = true;
    session::Session session(o.session);
    std::string error;
    if (!session.Open(error)) {
        std::fprintf(stderr, "quokka: %s\n", error.c_str());
        return 2;
    }
    WebServer::Options wo;
    wo.host = o.host;
    wo.port = o.port;
    wo.webRoot = Resources::Root() + "/web";
    wo.soundRoot = Resources::Root() + "/SFX";
    WebServer server(wo);
    if (!server.Start(error)) {
        std::fprintf(stderr, "quokka: %s\n", error.c_str());
        return 1;
    }
    const std::string shownHost = o.host == "0.0.0.0" ? "127.0.0.1" : o.host;
    const std::string url = "http://" + shownHost + ":" + std::to_string(server.Port()) + "/";
    std::printf("Quokka Spinner is at %s (Ctrl-C stops)\n", url.c_str());
    std::fflush(stdout);
    if (o.open && !(Application::HasDesktop() && Application::LaunchDesktop("xdg-open", url)))
        std::fprintf(stderr, "quokka: no desktop browser to open; open %s yourself\n", url.c_str());

    if (!o.verbose) Debug::SetSink([](Debug::Level, std::string_view) {});
    gStop = 0;
    auto oldInt = std::signal(SIGINT, OnSignal);
    auto oldTerm = std::signal(SIGTERM, OnSignal);

    session.Start();
    SceneStream stream;
    using clock = std::chrono::steady_clock;
    const auto frame = std::chrono::microseconds(1'000'000 / std::max(1, o.session.fps));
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
    server.Stop();
    int code = session.CloseAndReport();
    Debug::SetSink({});
    return code;
}
} // namespace

void RegisterServe(CLI::App& cli) {
    auto o = std::make_shared<ServeOptions>();
    auto* cmd = cli.add_subcommand("serve", "play in the browser: serves the game at http://HOST:PORT/");
    cmd->add_option("--port", o->port, "port to listen on (0: any free port)")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    cmd->add_option("--host", o->host, "address to listen on; other machines reach it only when not loopback")
        ->capture_default_str();
    cmd->add_option("--data-dir", o->session.dataDir,
                    "persistent data directory (default ~/.local/share/quokka-spinner)");
    cmd->add_flag("--open", o->open, "open the page in the desktop's browser");
    cmd->add_option("--seed", o->session.seed, "random seed of the session")->capture_default_str();
    cmd->add_option("--fps", o->session.fps, "frames per second")
        ->check(CLI::Range(1, 1000))
        ->capture_default_str();
    cmd->add_flag("--verbose", o->verbose, "show the game's log lines");
    // The game has stopped and stored its progress; the command ends here with its code.
    cmd->callback([o] {
        int rc = Serve(*o);
        std::fflush(stdout);
        std::exit(rc);
    });
}

} // namespace quokka::web
