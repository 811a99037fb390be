/*
 * Runs WebRequest against a real HTTP server on the loopback address, served by a second thread in
 * the same process. A request is sent from a coroutine task, and the test drives engine frames
 * until the task resumes, then checks how the result was sorted: success, an HTTP error with an
 * answer, or a network error without a usable one. Handlers run on the server's threads, so those
 * that block share a mutex, a condition variable and a flag with the test body. Handlers are set
 * before Start, and the blocking ones are released before the server is destroyed.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/base/Clock.h"
#include "engine/base/ProcessState.h"
#include "engine/net/WebRequest.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"

using namespace quokka::engine;

namespace {

// A loopback server on a free port, served from its own thread for the test's length.
class LoopbackServer {
public:
    httplib::Server server;
    int port = 0;
    void Start() {
        // One request per connection, so that stop() need not wait out an idle keep-alive.
        server.set_keep_alive_max_count(1);
        // Binding happens on the calling thread, so the port is known and clients can already
        // connect before the serving thread gets going.
        port = server.bind_to_any_port("127.0.0.1");
        // A failed assertion leaves Start before the thread is made, which is why the destructor
        // asks whether it can be joined.
        ASSERT_GT(port, 0);
        thread = std::thread([this] { server.listen_after_bind(); });
        // Connections wait in the listen queue meanwhile; this only keeps stop() orderly.
        for (int i = 0; i < 1000 && !server.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
    // stop() makes the listening call return and the join then waits for it, so a handler that
    // still blocks holds up the end of the test.
    ~LoopbackServer() {
        server.stop();
        if (thread.joinable()) thread.join();
    }

private:
    std::thread thread;
};

struct Outcome {
    bool done = false;
};

// The request is taken by value, so the coroutine keeps it alive during the transfer. The outcome
// is a plain pointer and must stay valid for as long as the task can resume.
Task Await(std::shared_ptr<WebRequest> req, Outcome* out) {
    co_await req->Send();
    out->done = true;
}

struct Host : Component {};

class WebRequestTest : public ::testing::Test {
protected:
    // Leaves out the data directory and preferences store of EngineTest, which these tests do not
    // use.
    void SetUp() override { ProcessState::Reset(); }
    void TearDown() override { ProcessState::Reset(); }

    // Sends from a frame task and drives frames until it resumes (or ten seconds pass).
    static Outcome Run(const std::shared_ptr<WebRequest>& req) {
        auto* host = SceneObject::Create("host")->AddComponent<Host>();
        Outcome out;
        host->StartTask(Await(req, &out));
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The limit is counted in real time, since the transfer is real too; the short sleep in
        // each round lets the server's thread work between frames.
        while (!out.done && std::chrono::steady_clock::now() < end) {
            Engine::Frame(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return out;
    }
};

TEST_F(WebRequestTest, GetReturnsStatusBodyAndHeaders) {
    LoopbackServer s;
    s.server.Get("/hello", [](const httplib::Request& rq, httplib::Response& rs) {
        // Sending the request's header back lets one exchange check both directions.
        rs.set_header("X-Echo", rq.get_header_value("X-Token"));
        rs.set_content("hello, quokka", "text/plain");
    });
    s.Start();
    auto req = WebRequest::Get(s.Url("/hello"));
    req->SetRequestHeader("X-Token", "abc");
    req->timeoutSeconds = 5;
    ASSERT_TRUE(Run(req).done);
    EXPECT_TRUE(req->IsSuccess());
    EXPECT_FALSE(req->IsHttpError());
    EXPECT_FALSE(req->IsNetworkError());
    EXPECT_EQ(req->responseCode, 200);
    EXPECT_EQ(req->downloadedText, "hello, quokka");
    EXPECT_EQ(req->error, "");
    // The lower-case name must find the header set as X-Echo, as HTTP header names ignore case.
    EXPECT_EQ(req->GetResponseHeader("x-echo"), "abc");
    EXPECT_EQ(req->downloadProgress(), 1.0f);
    EXPECT_EQ(WebRequest::Running(), 0);
}

TEST_F(WebRequestTest, ServerErrorIsAnHttpErrorWithItsBody) {
    LoopbackServer s;
    s.server.Get("/busy", [](const httplib::Request&, httplib::Response& rs) {
        rs.status = 503;
        rs.set_content("try later", "text/plain");
    });
    s.Start();
    auto req = WebRequest::Get(s.Url("/busy"));
    ASSERT_TRUE(Run(req).done);
    // A complete answer with an error status is kept apart from a failed transfer: code and body
    // are still there, and the error text is the status line.
    EXPECT_TRUE(req->IsHttpError());
    EXPECT_FALSE(req->IsNetworkError());
    EXPECT_FALSE(req->IsSuccess());
    EXPECT_EQ(req->responseCode, 503);
    EXPECT_EQ(req->downloadedText, "try later");
    EXPECT_EQ(req->error, "HTTP/1.1 503 Service Unavailable");
}

// A server that never stops sending would fill the memory: the transfer fails at the bound.
TEST_F(WebRequestTest, AnAnswerWithoutEndFailsAtTheBound) {
    LoopbackServer s;
    s.server.Get("/endless", [](const httplib::Request&, httplib::Response& rs) {
        // The provider is called again after each block and never marks the end, so only the
        // client can finish this transfer.
        rs.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
            static const std::string block(1 << 20, 'x');
            return sink.write(block.data(), block.size()); // false once the client has gone
        });
    });
    s.Start();
    auto req = WebRequest::Get(s.Url("/endless"));
    ASSERT_TRUE(Run(req).done);
    EXPECT_TRUE(req->IsNetworkError()) << req->error;
    EXPECT_FALSE(req->IsSuccess());
    // The bound is 16 MiB. With blocks of 1 MiB, the text kept must lie between 15728640 and
    // 16777216 bytes, which leaves room for a last block that did not fit.
    EXPECT_LE(req->downloadedText.size(), size_t{16} << 20);
    EXPECT_GE(req->downloadedText.size(), size_t{15} << 20) << "an answer under the bound is whole";
}

TEST_F(WebRequestTest, RefusedConnectionIsANetworkError) {
    int port;
    {
        LoopbackServer s;
        s.Start();
        // The number is kept past the server's destructor, giving a port that was free a moment
        // ago and now refuses connections.
        port = s.port;
    } // nothing listens there any more
    auto req = WebRequest::Get("http://127.0.0.1:" + std::to_string(port) + "/");
    ASSERT_TRUE(Run(req).done);
    EXPECT_TRUE(req->IsNetworkError());
    EXPECT_FALSE(req->IsHttpError());
    // Zero stands for no HTTP answer at all.
    EXPECT_EQ(req->responseCode, 0);
    EXPECT_FALSE(req->error.empty());
}

TEST_F(WebRequestTest, SlowServerTimesOut) {
    // Declared before the server: its handler may still be waiting on them while it stops.
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    LoopbackServer s;
    s.server.Get("/slow", [&](const httplib::Request&, httplib::Response& rs) {
        std::unique_lock lock(m);
        // The eight seconds are a fallback, so that a test that ends early without setting the
        // flag does not hang in the server's join.
        cv.wait_for(lock, std::chrono::seconds(8), [&] { return release; });
        rs.set_content("late", "text/plain");
    });
    s.Start();
    auto req = WebRequest::Get(s.Url("/slow"));
    req->timeoutSeconds = 1;
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(Run(req).done);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(req->IsNetworkError());
    EXPECT_NE(req->error.find("timed out"), std::string::npos) << req->error;
    EXPECT_GE(took, 0.9);
    // Must stay below the handler's eight seconds; otherwise an end brought about by the late
    // answer could pass for a time-out.
    EXPECT_LT(took, 5.0);
    {
        // The flag changes under the lock so that the handler cannot miss it between its check and
        // its wait. Without the release, the server's destructor would wait until the eight
        // seconds are over.
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
}

TEST_F(WebRequestTest, TimeOutCountsOnTheDevicesMonotonicClock) {
    // A game-time session runs the monotonic clock on game time: a minute passes in a few frames.
    // The handler's state outlives the server, whose thread may still be in the handler at the end.
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    LoopbackServer s;
    s.server.Get("/never", [&](const httplib::Request&, httplib::Response& rs) {
        std::unique_lock lock(m);
        cv.wait_for(lock, std::chrono::seconds(8), [&] { return release; });
        rs.set_content("late", "text/plain");
    });
    s.Start();
    int64_t boot = 0;
    // This source reads a local variable, so it has to be taken out again before the test returns.
    Clock::SetBootSource([&] { return boot; }, [] { return std::string("b"); });
    auto req = WebRequest::Get(s.Url("/never"));
    req->timeoutSeconds = 30;
    auto* host = SceneObject::Create("host")->AddComponent<Host>();
    Outcome out;
    host->StartTask(Await(req, &out));
    for (int i = 0; i < 5; ++i) {
        Engine::Frame(1.0f / 60);
        EXPECT_FALSE(out.done) << "29 game seconds are not enough";
        // Adds 5.8 s after each frame, so the frames see 0, 5.8, 11.6, 17.4 and 23.2 s, and the
        // clock stands at 29 s after the loop.
        boot += TimeSpan::FromSeconds(29.0 / 5).ticks;
    }
    // Now 30.5 s, just past the limit of 30.
    boot += TimeSpan::FromSeconds(1.5).ticks;
    auto start = std::chrono::steady_clock::now();
    Engine::Frame(1.0f / 60);
    // A second frame leaves room for the task to resume one frame after the transfer has ended.
    Engine::Frame(1.0f / 60);
    Clock::SetBootSource({}, {});
    EXPECT_TRUE(out.done);
    EXPECT_TRUE(req->IsNetworkError());
    EXPECT_NE(req->error.find("timed out"), std::string::npos) << req->error;
    // Little real time may pass here, which shows that the game-time clock ended the request and
    // not 30 real seconds.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
}

TEST_F(WebRequestTest, PostBodyArrivesByteForByte) {
    LoopbackServer s;
    std::string received, type;
    s.server.Post("/post", [&](const httplib::Request& rq, httplib::Response& rs) {
        received = rq.body;
        type = rq.get_header_value("Content-Type");
        rs.set_content("{\"sc\":\"SUCCESS\"}", "application/json");
    });
    s.Start();
    std::string body;
    // Since 7 and 256 have no common factor, each run of 256 bytes holds every byte value once.
    // The length is above 64 KiB, so the body does not fit a 16-bit size.
    for (int i = 0; i < 70000; ++i)
        body += static_cast<char>(i * 7 % 256); // NULs and high bytes too
    auto req = WebRequest::Post(s.Url("/post"), body, "application/json");
    ASSERT_TRUE(Run(req).done);
    EXPECT_EQ(req->responseCode, 200);
    EXPECT_EQ(received.size(), body.size());
    // Compared as a plain condition, so that a failure does not print 70000 bytes of binary data.
    EXPECT_TRUE(received == body);
    EXPECT_EQ(type, "application/json");
    EXPECT_EQ(req->downloadedText, "{\"sc\":\"SUCCESS\"}");

    // A form post sends its text URL-encoded.
    auto form = WebRequest::PostForm(s.Url("/post"), "a b&c=d");
    ASSERT_TRUE(Run(form).done);
    // The text is encoded as a whole, separators included: the space becomes %20, & becomes %26
    // and = becomes %3D.
    EXPECT_EQ(received, "a%20b%26c%3Dd");
    EXPECT_EQ(type, "application/x-www-form-urlencoded");
}

TEST_F(WebRequestTest, OnlyHttpAddressesAreFetched) {
    auto req = WebRequest::Get("file:///etc/hostname");
    ASSERT_TRUE(Run(req).done);
    // A refused scheme ends like a failed transfer, so the waiting task still resumes and no file
    // content is returned.
    EXPECT_TRUE(req->IsNetworkError());
    EXPECT_TRUE(req->downloadedText.empty());
}

TEST_F(WebRequestTest, ResetAbortsRunningTransfers) {
    // Declared before the server: its handler may still be waiting on them while it stops.
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    LoopbackServer s;
    s.server.Get("/slow", [&](const httplib::Request&, httplib::Response& rs) {
        std::unique_lock lock(m);
        cv.wait_for(lock, std::chrono::seconds(8), [&] { return release; });
        rs.set_content("late", "text/plain");
    });
    s.Start();
    auto req = WebRequest::Get(s.Url("/slow"));
    // Sent without a task awaiting it; the request runs and is counted all the same.
    req->Send();
    for (int i = 0; i < 5; ++i)
        Engine::Frame(1.0f / 60);
    EXPECT_EQ(WebRequest::Running(), 1);
    // The request object outlives the reset through the pointer held here, so the way it ended can
    // still be read.
    Engine::Reset();
    EXPECT_EQ(WebRequest::Running(), 0);
    EXPECT_TRUE(req->IsNetworkError());
    EXPECT_EQ(req->error, "Request aborted");
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
}

} // namespace
