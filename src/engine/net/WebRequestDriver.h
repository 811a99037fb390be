#pragma once
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/WebRequest.h"

namespace quokka::engine {

// The transfers under way and what every transport does alike with them. A transport (libcurl
// natively, XMLHttpRequest in the browser) defines WebRequest's Start, Finish, Release, progress
// and polling, and calls these.
struct WebRequestDriver {
    struct Entry {
        WebRequest* request;
        // Keeps a shared request alive while it runs, as the awaiting task may let go of it.
        std::shared_ptr<WebRequest> keep;
    };
    std::vector<Entry> running;

    static WebRequestDriver& Get();
    // A transfer the transport has started.
    void Add(WebRequest* r);
    void Forget(WebRequest* r);
    // Takes entry i out of the running ones; the reference returned is the last one the request
    // may have, so the caller lets it go only after it is done with the request.
    std::shared_ptr<WebRequest> Remove(size_t i);

    // Past its time-out, on the wall clock: a game-time session runs the device's clock a
    // thousand times fast, and a real server's answer would come "late" and be asked again.
    static bool TimedOut(const WebRequest& r, std::chrono::steady_clock::time_point now);
    // Ends a transfer past its time-out, already taken out of the running ones.
    static void TimeOut(WebRequest& r);
    // One line of an answer's head. A status line begins a new answer (after a redirect or a
    // 100 Continue), which replaces the last one's headers.
    static void ReadHeaderLine(WebRequest& r, const std::string& line);
    static std::string Lower(std::string s);
};

} // namespace quokka::engine
