/*
 * Runs a real WebServer on the loopback address and talks to it with an HTTP client. Boards go out
 * through Publish to pages that hold /api/stream open; taps come in through /api/tap, wait in
 * TakeTaps for another thread, and return the status that thread sets. The tests therefore play
 * the browser and the game's main thread on threads of their own. Values those threads write
 * without a lock are read only after a join.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "web/WebServer.h"

using namespace quokka::web;
using namespace std::chrono_literals;

namespace {

WebServer::Options Loopback() {
    WebServer::Options o;
    // Port 0 lets the system pick a free port, so tests do not collide; Port() gives the real one
    // after Start.
    o.port = 0;
    o.webRoot = QUOKKA_DATA_DIR; // any folder: these tests read no page
    return o;
}

// Answers the server's taps the way the game's main thread does, until told to stop.
struct MainThread {
    WebServer& server;
    int answer;
    std::atomic<bool> stop{false};
    std::vector<std::string> seen;
    // The thread must stay the last member. Members are initialised in order, and this one starts
    // using server, answer, stop and seen at once.
    std::thread thread{[this] {
        while (!stop) {
            for (auto& tap : server.TakeTaps()) {
                seen.push_back(tap->id + (tap->hasText ? "=" + tap->text : ""));
                // The HTTP request is held until this value is set, and the value becomes its
                // response status.
                tap->status.set_value(answer);
            }
            std::this_thread::sleep_for(1ms);
        }
    }};
    ~MainThread() {
        stop = true;
        thread.join();
    }
};

} // namespace

TEST(WebServer, StreamsSceneSoundsAndTheNewestBoard) {
    WebServer server(Loopback());
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    std::string got;
    std::thread page([&] {
        httplib::Client client("127.0.0.1", server.Port());
        client.Get("/api/stream", [&](const char* data, size_t n) {
            got.append(data, n);
            // Searches all the text so far, not just this chunk, since an event may be split
            // between chunks. Returning false ends the request and lets the page thread finish.
            return got.find("\"board\":3") == std::string::npos;
        });
    });
    // The scene and the sound are each published once, so the page has to be connected before the
    // first Publish.
    while (!server.HasWatchers())
        std::this_thread::sleep_for(1ms);
    std::atomic<int> writes{0};
    const std::string scene = "{\"scene\":1}";
    for (int i = 1; i <= 3; ++i) {
        // The writer may run later on another thread, so i is captured by value; a reference would
        // follow the loop.
        server.Publish(
            [&, i] {
                ++writes;
                return "{\"board\":" + std::to_string(i) + "}";
            },
            i == 1 ? &scene : nullptr,
            i == 2 ? std::vector<std::string>{"click"} : std::vector<std::string>{});
        std::this_thread::sleep_for(50ms);
    }
    page.join();
    EXPECT_NE(got.find("event: scene\ndata: {\"scene\":1}\n\n"), std::string::npos) << got;
    EXPECT_NE(got.find("event: sound\ndata: [\"click\"]\n\n"), std::string::npos) << got;
    EXPECT_NE(got.find("data: {\"board\":3}\n\n"), std::string::npos) << got;
    EXPECT_LE(writes.load(), 3); // each board is written once at most, off the publisher's thread
    EXPECT_GT(server.BytesStreamed(), got.size() / 2);
}

// The main thread here answers 404 to whatever it gets, so a 400 or 413 can only come from the
// server itself. The list of seen taps then confirms that the four bad bodies never got through.
TEST(WebServer, TapsReachTheMainThreadAndBadOnesDoNot) {
    WebServer server(Loopback());
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    MainThread main{server, 404, {}, {}};
    httplib::Client client("127.0.0.1", server.Port());
    struct Case {
        std::string body;
        int status;
    };
    for (const Case& c : {
             Case{R"({"id":"MainMenu/NoSuchBtn"})", 404}, // the main thread's answer
             Case{R"({"id":"ProductRewardPanel/NamePanel/NameInput","text":"Kim"})", 404},
             Case{R"({"id":7})", 400},
             Case{R"({"id":"x","text":5})", 400},
             Case{"not json", 400},
             Case{R"({"id":")" + std::string(5000, 'x') + "\"}", 413},
         }) {
        auto res = client.Post("/api/tap", c.body, "application/json");
        ASSERT_TRUE(res) << c.body;
        EXPECT_EQ(res->status, c.status) << c.body.substr(0, 60);
    }
    // The thread is joined here so that seen can be read without a race. The destructor joins once
    // more, and joining a finished, already joined thread would throw, so an empty thread takes
    // its place.
    main.stop = true;
    main.thread.join();
    main.thread = std::thread([] {});
    EXPECT_EQ(main.seen,
              (std::vector<std::string>{"MainMenu/NoSuchBtn", "ProductRewardPanel/NamePanel/NameInput=Kim"}));
}

TEST(WebServer, StopEndsStreamsAndAnswersWaitingTaps) {
    WebServer server(Loopback());
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    std::atomic<bool> streamEnded{false};
    std::thread page([&] {
        httplib::Client client("127.0.0.1", server.Port());
        // The receiver never ends the stream by itself, so only Stop can make this call return.
        client.Get("/api/stream", [&](const char*, size_t) { return true; });
        streamEnded = true;
    });
    int tapStatus = 0;
    std::thread tapper([&] {
        httplib::Client client("127.0.0.1", server.Port());
        auto res = client.Post("/api/tap", R"({"id":"MainMenu/DropBtn"})", "application/json");
        tapStatus = res ? res->status : -1;
    });
    while (!server.HasWatchers())
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(100ms); // the tap waits for a main thread that never comes
    auto start = std::chrono::steady_clock::now();
    server.Stop();
    page.join();
    tapper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_TRUE(streamEnded);
    // A tap that nobody took is answered with 503 instead of being left to time out; -1 would mean
    // there was no response at all.
    EXPECT_EQ(tapStatus, 503);
}

TEST(WebServer, AnAddressInUseIsRefused) {
    WebServer first(Loopback());
    std::string error;
    ASSERT_TRUE(first.Start(error)) << error;
    WebServer::Options o = Loopback();
    // The first server is still listening on this port, so the second must fail in Start and fill
    // in the error.
    o.port = first.Port();
    WebServer second(o);
    EXPECT_FALSE(second.Start(error));
    EXPECT_NE(error.find("cannot listen"), std::string::npos) << error;
}
