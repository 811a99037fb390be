#pragma once
// A cpp-httplib server on 127.0.0.1 with a free port, and a frame pump for tests
// that wait for web requests.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "engine/scene/Engine.h"

namespace quokka::testing {

class LoopbackServer {
public:
    LoopbackServer() {
        // One request per connection, so stopping does not wait for idle keep-alive connections.
        server.set_keep_alive_max_count(1);
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() {
        server.stop();
        thread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }
    httplib::Server server;
    int port = 0;
    std::atomic<int> hits{0};

private:
    std::thread thread;
};

// Runs frames (in real time, so transfers can move) until the condition holds or the seconds pass.
inline bool PumpUntil(const std::function<bool()>& done, double seconds = 5) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        engine::Engine::Frame(1.0f / 60);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

} // namespace quokka::testing
