#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "web/ServeAddress.h"

namespace quokka::web {

// A tap's answer, as the page reads it: the codes of HTTP, whose meanings the page knows.
enum class TapStatus : int {
    Done = 200,
    BadRequest = 400,
    Unknown = 404,  // no such widget
    Refused = 409,  // the widget does not take taps now
    TooLarge = 413, // a text longer than a tap may carry
    TooMany = 429,  // the page has as many taps waiting as it may
    Busy = 503,     // the game is busy or stopping: the tap was not made, try again
};

// A tap the page asked for, waiting for the main thread, which makes it and answers it once.
struct TapRequest {
    std::string id; // the widget view's id
    bool hasText = false;
    std::string text;
    // Sends the answer to the page that asked; any thread.
    void Answer(TapStatus status) {
        if (auto r = std::exchange(reply, nullptr)) r(status);
    }
    std::function<void(TapStatus)> reply;
    uint64_t page = 0; // the page's socket: a tap of a page that left is withdrawn, never made
};

// The network side of `quokka serve`, on one thread of its own driven by events: the page's
// files over HTTP, and for each tab one WebSocket that carries the game's state out and the
// tab's taps in. The game's main thread publishes state into it and takes taps out of it, so
// nothing of the game is touched from here.
//
// Only the player's own page may act: every request must name this server in its Host, a
// socket must come from the page's own origin with the token the server writes into the page,
// and off loopback every request needs the token (in the address, then in a cookie). Slow or
// many clients are cut by time-outs over the whole request, caps per client address and in
// all, and a bound on what a tab may leave unread.
class WebServer {
public:
    // Who may fetch the page: anyone who names the server (the token guards the socket), or
    // only who holds the token (a server the network reaches).
    enum class Access { PageToken, TokenEverywhere };
    struct Options {
        ServeAddress address;
        int port = 8480;
        Access access = Access::PageToken;
        std::string webRoot;   // the page's files
        std::string soundRoot; // the game's sounds
        size_t maxTapBytes = 4096;
        size_t maxConnections = 1024;
        size_t maxPerAddress = 256;
        size_t maxQueuedTaps = 64; // for the main thread, from all pages
        size_t maxTapsPerPage = 8; // waiting for their answers
        // The whole request, from its first byte (or the end of the one before) to its end.
        std::chrono::milliseconds requestTimeout{10'000};
        // A tab whose socket has taken none of a message for this long has stopped reading.
        std::chrono::milliseconds stallTimeout{5'000};
        // A socket that says nothing for this long, not even to the server's pings, is closed.
        std::chrono::milliseconds idleTimeout{20'000};
    };
    explicit WebServer(Options options);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // The page's files: web/ beside the program, else the build tree's copy (the build
    // copies web/page there, not into the packaged data).
    static std::string PageRoot();

    // Binds and starts serving; false with a reason when the address cannot be had.
    bool Start(std::string& error);
    // Closes every connection and answers the taps still waiting; quick whatever the clients do.
    void Stop();
    int Port() const;
    // The secret of this run, which the served page carries.
    const std::string& Token() const;

    // Whether a page is watching: the main thread skips building state for nobody.
    bool HasWatchers() const;
    // Whether a page has joined since the last call: it needs the scene even if unchanged.
    bool WantsScene();
    // State for the pages (main thread): the board every frame, the scene when it changed,
    // the sounds played this frame, and what the page adds to every scene (the constants:
    // sent to each page once, and when they change). The board comes as a function that
    // writes it, run on the server's thread once for every page.
    void Publish(std::function<std::string()> board, const std::string* scene,
                 const std::vector<std::string>& sounds, const std::string* constants = nullptr);
    // Taps that arrived since the last call (main thread), each to be answered.
    std::vector<std::unique_ptr<TapRequest>> TakeTaps();

    // Bytes written to pages' sockets so far.
    uint64_t BytesStreamed() const;

    struct Impl;

private:
    std::unique_ptr<Impl> mImpl;
};

} // namespace quokka::web
