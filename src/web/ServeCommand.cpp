#include "web/ServeCommand.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "cli/StopSignals.h"
#include "engine/base/Application.h"
#include "engine/base/Debug.h"
#include "engine/base/Resources.h"
#include "session/Session.h"
#include "view/WidgetView.h"
#include "web/SceneStream.h"
#include "web/ServeAddress.h"
#include "web/WebServer.h"

namespace quokka::web {
using namespace quokka::engine;

namespace {
TapStatus AnswerOf(view::WidgetView::TapResult r) {
    using R = view::WidgetView::TapResult;
    switch (r) {
    case R::Done:
        return TapStatus::Done;
    case R::Unknown:
        return TapStatus::Unknown;
    case R::Covered:
    case R::Disabled:
        return TapStatus::Refused;
    }
    return TapStatus::Refused;
}

// Plays the game in real time, with the page's taps, until SIGINT or SIGTERM, a quit or a
// stopped start-up.
void PlayUntilStopped(session::Session& session, WebServer& server) {
    session.Start();
    SceneStream stream;
    using clock = std::chrono::steady_clock;
    const auto frame = std::chrono::microseconds(1'000'000 / std::max(1, session.Options().fps));
    auto next = clock::now();
    while (!cli::StopSignals::Caught() && !Application::QuitRequested()) {
        session.Frame();
        if (!session.Failure().empty()) break;
        bool tapped = false;
        for (auto& tap : server.TakeTaps()) {
            tap->Answer(AnswerOf(tap->hasText ? view::WidgetView::Type(tap->id, tap->text)
                                              : view::WidgetView::Tap(tap->id)));
            tapped = true;
        }
        stream.Pump(server, session.Elapsed(), tapped);
        next += frame;
        std::this_thread::sleep_until(next);
        // After a stall (a suspended process) the game goes on from now instead of racing.
        if (clock::now() - next > std::chrono::milliseconds(250)) next = clock::now();
    }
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
    std::string error;
    ServeAddress address;
    if (!ServeAddress::Resolve(mHost, address, error)) {
        std::fprintf(stderr, "quokka: %s\n", error.c_str());
        return cli::ExitCode::Usage;
    }
    // SIGINT and SIGTERM stop the game for as long as it stores its progress: a second one
    // while it stores is taken like the first, not the default's kill that would lose it.
    cli::StopSignals signals; // from the store's opening to its closing
    std::unique_ptr<session::Session> opened;
    if (auto code = mSession.OpenInRealTime(opened); code != cli::ExitCode::Done) return code;
    session::Session& session = *opened;
    WebServer::Options wo;
    wo.address = address;
    wo.port = mPort;
    // Off loopback the address is the key: without it nothing is served.
    wo.access = address.Loopback() ? WebServer::Access::PageToken : WebServer::Access::TokenEverywhere;
    wo.webRoot = WebServer::PageRoot();
    wo.soundRoot = Resources::Root() + "/SFX";
    WebServer server(wo);
    if (!server.Start(error)) {
        std::fprintf(stderr, "quokka: %s\n", error.c_str());
        return cli::ExitCode::Usage;
    }
    const std::string url = address.Url(server.Port(), server.Token());
    if (!address.Loopback())
        std::fprintf(stderr,
                     "quokka: warning: %s is open to the network: anyone with the address below can play "
                     "this game as you\n",
                     mHost.c_str());
    std::printf("Quokka Spinner is at %s (Ctrl-C stops)\n", url.c_str());
    std::fflush(stdout);
    if (mOpen && !(Application::HasDesktop() && Application::LaunchDesktop("xdg-open", url)))
        std::fprintf(stderr, "quokka: no desktop browser to open; open %s yourself\n", url.c_str());

    if (!mVerbose) Debug::SetSink([](Debug::Level, std::string_view) {});
    if (!cli::StopSignals::Caught()) PlayUntilStopped(session, server);
    server.Stop();
    const auto code = session.CloseAndReport();
    Debug::SetSink({});
    // Stopped by a signal after storing: the signal's own code, as for run and play.
    return code == cli::ExitCode::Done && cli::StopSignals::Caught() ? cli::StopSignals::Code() : code;
}

} // namespace quokka::web
