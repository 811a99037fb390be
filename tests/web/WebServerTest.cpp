/*
 * Runs real servers on loopback ports and talks to them as web pages, as raw HTTP clients and as
 * the game. A test sets the options, calls Start, and only then asks for the port and token that
 * clients need. Data flows out through Publish to the open sockets, and taps flow back through
 * TakeTaps to whoever plays the game's main thread, whose answer returns to the page by tap
 * number. The later tests lower one limit at a time and check who is refused or cut off.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Clients.h"
#include "web/WebServer.h"

using namespace quokka::web;
using namespace quokka::web::testing;
using namespace std::chrono_literals;

namespace {

// Port 0 lets the system pick a free port, so tests do not collide with each other or with a
// running server. Tests change single options on the returned copy.
WebServer::Options Loopback() {
    WebServer::Options o;
    std::string error;
    EXPECT_TRUE(ServeAddress::Resolve("127.0.0.1", o.address, error)) << error;
    o.port = 0;
    o.webRoot = QUOKKA_DATA_DIR; // any folder: these tests read no page
    return o;
}

// The Host header value the server accepts as its own. It needs a started server, because the port
// is not chosen before that.
std::string HostOf(const WebServer& s) {
    return "127.0.0.1:" + std::to_string(s.Port());
}

// Answers the server's taps the way the game's main thread does, until told to stop.
struct MainThread {
    MainThread(WebServer& s, TapStatus a, std::chrono::milliseconds d = 0ms)
        : server(s), answer(a), delay(d) {
        // Started in the constructor's body, when the members, stop and seen among them, are
        // already built. A server must outlive this object; the tests declare the server first, so
        // the thread is joined before the server is destroyed.
        thread = std::thread([this] {
            while (!stop) {
                for (auto& tap : server.TakeTaps()) {
                    // A tap with text is noted as "id=text", one without as its id alone.
                    seen.push_back(tap->id + (tap->hasText ? "=" + tap->text : ""));
                    // The delay falls between taking the tap and answering it, which is how a slow
                    // game looks to the server.
                    std::this_thread::sleep_for(delay);
                    tap->Answer(answer);
                }
                std::this_thread::sleep_for(1ms);
            }
        });
    }
    WebServer& server;
    TapStatus answer;
    std::chrono::milliseconds delay;
    std::atomic<bool> stop{false};
    // Written by the thread without a lock, so tests read it only after Join.
    std::vector<std::string> seen;
    std::thread thread;
    ~MainThread() { Join(); }
    // Can be called again: the destructor calls it after a test already has, and joinable() then
    // skips the second join. Taps of a batch already taken are still answered before the loop sees
    // stop.
    void Join() {
        stop = true;
        if (thread.joinable()) thread.join();
    }
};

// Polls every 2 ms and looks at the condition before the clock, so a condition that came true
// during the last sleep still counts.
template <class F> bool WaitFor(F done, std::chrono::milliseconds limit = 3000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Wraps the inner fields with the tap's number: Tap(1, "\"id\":\"a\"") gives {"n":1,"id":"a"}. The
// answer is looked up by that number.
std::string Tap(int n, const std::string& body) {
    return "{\"n\":" + std::to_string(n) + "," + body + "}";
}

int StatusIn(const std::optional<std::string>& answer) {
    if (!answer) return 0;
    const size_t at = answer->find("\"status\":");
    // The searched text is 9 characters long, so the three digits of the status start at at + 9. A
    // missing answer or status gives 0, which matches no expected code.
    return at == std::string::npos ? 0 : std::stoi(answer->substr(at + 9, 3));
}

} // namespace

TEST(WebServer, StreamsSceneSoundsAndTheNewestBoardToEverySocket) {
    WebServer server(Loopback());
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    PageClient a(server.Port(), server.Token()), b(server.Port(), server.Token());
    ASSERT_TRUE(a.Open() && b.Open()) << a.Error().message();
    ASSERT_TRUE(WaitFor([&] { return server.HasWatchers(); }));
    EXPECT_TRUE(server.WantsScene()); // a page joined
    // Asking clears the request, so the second call is false until another page joins.
    EXPECT_FALSE(server.WantsScene());
    std::atomic<int> writes{0};
    const std::string scene = "{\"scene\":1}", constants = "{\"names\":1}";
    for (int i = 1; i <= 3; ++i) {
        // The board is passed as a function that the server calls later on its own thread, so i is
        // captured by value. Scene and constants come only with the first publish and the sound
        // only with the second.
        server.Publish(
            [&, i] {
                ++writes;
                return "{\"board\":" + std::to_string(i) + "}";
            },
            i == 1 ? &scene : nullptr,
            i == 2 ? std::vector<std::string>{"click"} : std::vector<std::string>{},
            i == 1 ? &constants : nullptr);
        // Leaves time for each board to be written out on its own, which the exact count of three
        // writes below relies on.
        std::this_thread::sleep_for(50ms);
    }
    for (PageClient* page : {&a, &b}) {
        std::string got;
        // Gathers messages until the last board arrives, or stops when a read gives nothing, and
        // then the checks below print what came.
        while (got.find("{\"board\":3}") == std::string::npos)
            if (auto m = page->Read())
                got += *m + "\n";
            else
                break;
        EXPECT_NE(got.find("{\"e\":\"scene\",\"d\":{\"scene\":1}}"), std::string::npos) << got;
        // Both came in the same publish, yet the constants must go first. If they never came, find
        // gives npos, the largest value, and the comparison fails too.
        EXPECT_LT(got.find("{\"e\":\"const\",\"d\":{\"names\":1}}"), got.find("\"scene\":1")) << got;
        EXPECT_NE(got.find("{\"e\":\"sound\",\"d\":[\"click\"]}"), std::string::npos) << got;
        EXPECT_NE(got.find("{\"e\":\"board\",\"d\":{\"board\":3}}"), std::string::npos) << got;
    }
    EXPECT_EQ(writes.load(), 3); // each board is written once for every page, off the publisher's thread
    EXPECT_GT(server.BytesStreamed(), 100u);

    // A page that joins while others watch is sent what they have at once, the constants first.
    PageClient c(server.Port(), server.Token());
    // The declarators are evaluated from left to right, so first really holds the earlier message.
    auto first = c.Read(), second = c.Read();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, "{\"e\":\"const\",\"d\":{\"names\":1}}");
    EXPECT_NE(second->find("\"scene\":1"), std::string::npos) << *second;

    // After a quiet spell with no page, the next one waits for the scene as it is then.
    for (PageClient* page : {&a, &b, &c})
        page->Close();
    ASSERT_TRUE(WaitFor([&] { return !server.HasWatchers(); }));
    server.Publish([] { return std::string("{\"board\":4}"); }, nullptr, {});
    // Uses up the request left by c's joining. Otherwise the wait below could succeed before d has
    // joined.
    server.WantsScene(); // c's
    PageClient d(server.Port(), server.Token());
    ASSERT_TRUE(WaitFor([&] { return server.WantsScene(); }));
    const std::string now = "{\"scene\":2}";
    // Sent only after d's request was seen. That d gets scene 2 and not scene 1 shows that the
    // stored scene was not replayed to it.
    server.Publish([] { return std::string("{\"board\":5}"); }, &now, {});
    auto kept = d.Read(), fresh = d.Read();
    ASSERT_TRUE(kept && fresh);
    EXPECT_EQ(*kept, "{\"e\":\"const\",\"d\":{\"names\":1}}"); // they do not go stale
    EXPECT_EQ(*fresh, "{\"e\":\"scene\",\"d\":{\"scene\":2}}");
}

TEST(WebServer, TapsReachTheMainThreadAndBadOnesDoNot) {
    WebServer server(Loopback());
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    // Answers Unknown to whatever reaches it, so 404 in the table means the tap got through, while
    // 400 and 413 come from the server itself.
    MainThread main{server, TapStatus::Unknown};
    PageClient page(server.Port(), server.Token());
    ASSERT_TRUE(page.Open());
    struct Case {
        std::string body;
        int status;
    };
    int n = 0;
    for (const Case& c : {
             Case{R"("id":"MainMenu/NoSuchBtn")", 404}, // the main thread's answer
             Case{R"("id":"ProductRewardPanel/NamePanel/NameInput","text":"Kim")", 404},
             Case{R"("id":7)", 400},
             Case{R"("id":"x","text":5)", 400},
             Case{R"("di":"x")", 400},
             Case{R"("id":")" + std::string(5000, 'x') + "\"", 413},
         }) {
        ASSERT_TRUE(page.Send(Tap(++n, c.body)));
        EXPECT_EQ(StatusIn(page.AnswerTo(n)), c.status) << c.body.substr(0, 60);
    }
    ASSERT_TRUE(page.Send("not json"));
    // Text that cannot be parsed has no tap number, so its answer carries 0.
    EXPECT_EQ(StatusIn(page.AnswerTo(0)), 400);
    main.Join();
    // Only the two well-formed taps are here; the malformed and oversized ones never got as far as
    // the queue.
    EXPECT_EQ(main.seen,
              (std::vector<std::string>{"MainMenu/NoSuchBtn", "ProductRewardPanel/NamePanel/NameInput=Kim"}));
}

TEST(WebServer, TapsOverThePagesBoundOrTheQueueAreAnsweredAtOnceAndNeverMade) {
    WebServer::Options o = Loopback();
    o.maxTapsPerPage = 2;
    o.maxQueuedTaps = 3;
    WebServer server(o);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    PageClient a(server.Port(), server.Token()), b(server.Port(), server.Token());
    ASSERT_TRUE(a.Open() && b.Open());
    // No main thread yet: taps wait, and those beyond the bounds are answered now.
    for (int n = 1; n <= 3; ++n)
        a.Send(Tap(n, R"("id":"a")"));
    // Page a may have two taps waiting, so its third gets 429. Seeing that answer also proves that
    // taps 1 and 2 are already counted before b begins.
    EXPECT_EQ(StatusIn(a.AnswerTo(3)), 429);
    b.Send(Tap(1, R"("id":"b")"));
    b.Send(Tap(2, R"("id":"b")"));
    // The queue holds a's two taps and b's first, which makes three. Page b is within its own
    // bound of two, so this refusal, 503, is the queue's and not the page's.
    EXPECT_EQ(StatusIn(b.AnswerTo(2)), 503);
    MainThread main{server, TapStatus::Done};
    EXPECT_EQ(StatusIn(a.AnswerTo(1)), 200);
    EXPECT_EQ(StatusIn(a.AnswerTo(2)), 200);
    EXPECT_EQ(StatusIn(b.AnswerTo(1)), 200);
    main.Join();
    // The taps that were refused do not appear, and the waiting ones were made in the order they
    // arrived.
    EXPECT_EQ(main.seen, (std::vector<std::string>{"a", "a", "b"}));
}

TEST(WebServer, ATapIsMadeOnceOrNotAtAll) {
    WebServer server(Loopback());
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    {
        // The page leaves before the game takes its tap: it is withdrawn.
        PageClient page(server.Port(), server.Token());
        ASSERT_TRUE(page.Open());
        page.Send(Tap(1, R"("id":"gone")"));
        ASSERT_TRUE(WaitFor([&] { return server.HasWatchers(); }));
        // Gives the server time to queue the tap, so that closing the page tests the withdrawal
        // and not a tap that never arrived.
        std::this_thread::sleep_for(50ms);
        page.Close();
        ASSERT_TRUE(WaitFor([&] { return !server.HasWatchers(); }));
        EXPECT_TRUE(server.TakeTaps().empty());
    }
    // A game slower than any time-out still answers, and the page gets that answer.
    MainThread main{server, TapStatus::Done, 1500ms};
    PageClient page(server.Port(), server.Token());
    page.Send(Tap(7, R"("id":"slow")"));
    EXPECT_EQ(StatusIn(page.AnswerTo(7)), 200);
    main.Join();
    // One entry shows that the long wait did not make the server hand out the tap a second time.
    EXPECT_EQ(main.seen, std::vector<std::string>{"slow"});
}

TEST(WebServer, StopEndsSocketsAndAnswersWaitingTapsAtOnce) {
    WebServer server(Loopback());
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    PageClient page(server.Port(), server.Token());
    page.Send(Tap(1, R"("id":"MainMenu/DropBtn")"));
    int slow = Connect(server.Port()); // a client in the middle of its request
    ::send(slow, "GET / HT", 8, MSG_NOSIGNAL);
    ASSERT_TRUE(WaitFor([&] { return server.HasWatchers(); }));
    std::this_thread::sleep_for(100ms); // the tap waits for a main thread that never comes
    auto start = std::chrono::steady_clock::now();
    server.Stop();
    // The limit is short on purpose: Stop must wait neither for the unanswered tap nor for the
    // half-sent request.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    // The waiting tap's answer (not made, try again) goes out or the socket ends; it never succeeds.
    const auto answer = page.AnswerTo(1);
    EXPECT_TRUE(!answer || StatusIn(answer) == 503) << *answer;
    EXPECT_TRUE(EndedByServer(slow));
    ::close(slow);
}

TEST(WebServer, AnAddressInUseIsRefused) {
    WebServer first(Loopback());
    std::string error;
    ASSERT_TRUE(first.Start(error)) << error;
    WebServer::Options o = Loopback();
    // Takes the port the first server was actually given; its option still says 0.
    o.port = first.Port();
    WebServer second(o);
    EXPECT_FALSE(second.Start(error));
    EXPECT_NE(error.find("cannot listen"), std::string::npos) << error;
}

TEST(WebServer, OnlyTheServersOwnNamesOriginAndTokenAreServed) {
    WebServer server(Loopback());
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    const int port = server.Port();
    const std::string host = HostOf(server), token = server.Token();
    const std::string upgrade = "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    // Builds the handshake by hand so that host, origin and token can be wrong one at a time. An
    // empty origin leaves the header out altogether.
    auto ws = [&](const std::string& h, const std::string& origin, const std::string& k) {
        return StatusOf(Raw(port,
                            "GET /api/ws?k=" + k + " HTTP/1.1\r\nHost: " + h + "\r\n" + upgrade +
                                (origin.empty() ? "" : "Origin: " + origin + "\r\n") + "\r\n",
                            300ms)); // an open socket is not closed
    };
    struct Case {
        const char* what;
        int status, expected;
    };
    // The requests are sent while the list is being built; the loop only compares. A 404 or 101
    // means the request passed the checks, 421 means a host that is not the server's, and 403 a
    // wrong origin or token. The rebinding socket carries the right token and an origin matching
    // its host, and still gets 421.
    for (const Case& c : {
             Case{"the page by its address", StatusOf(Get(port, "/", host)), 404}, // no index.html in data/
             Case{"localhost", StatusOf(Get(port, "/", "localhost:" + std::to_string(port))), 404},
             Case{"a rebinding name", StatusOf(Get(port, "/", "evil.example:" + std::to_string(port))), 421},
             Case{"another port", StatusOf(Get(port, "/", "127.0.0.1:1")), 421},
             Case{"no Host", StatusOf(Raw(port, "GET / HTTP/1.1\r\nConnection: close\r\n\r\n")), 421},
             Case{"a socket of a rebinding name",
                  ws("evil.example:" + std::to_string(port), "http://evil.example:" + std::to_string(port),
                     token),
                  421},
             Case{"a socket from another origin", ws(host, "http://127.0.0.1:9", token), 403},
             Case{"a socket with no origin", ws(host, "", token), 403},
             Case{"a socket without the token", ws(host, "http://" + host, "guess"), 403},
             Case{"the page's socket", ws(host, "http://" + host, token), 101},
             Case{"a tap as a form post",
                  StatusOf(Raw(port, "POST /api/tap HTTP/1.1\r\nHost: " + host +
                                         "\r\nContent-Type: text/plain\r\nContent-Length: 10\r\nConnection: "
                                         "close\r\n\r\n{\"id\":\"x\"}")),
                  405},
         })
        EXPECT_EQ(c.status, c.expected) << c.what;
    PageClient other(port, token, "http://localhost:9999");
    EXPECT_FALSE(other.Open());
}

TEST(WebServer, OffLoopbackEveryRequestNeedsTheToken) {
    WebServer::Options o = Loopback();
    // Turns the rule on for a loopback address, so the test needs no outside network interface.
    o.access = WebServer::Access::TokenEverywhere;
    o.webRoot = QUOKKA_DATA_DIR "/..";
    WebServer server(o);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    const int port = server.Port();
    const std::string host = HostOf(server), token = server.Token();
    EXPECT_EQ(StatusOf(Get(port, "/CMakeLists.txt", host)), 403);
    // A key of the right length with its characters shifted by one place.
    EXPECT_EQ(StatusOf(Get(port, "/CMakeLists.txt?k=" + token.substr(1) + "0", host)), 403);
    const std::string keyed = Get(port, "/CMakeLists.txt?k=" + token, host);
    EXPECT_EQ(StatusOf(keyed), 200);
    // Browsers share cookies between the ports of a host, so the port in the name keeps two
    // servers' keys apart. The last check sends the right key under port 1's name and is refused.
    const std::string cookie = "quokka_k" + std::to_string(port) + "=" + token;
    EXPECT_NE(keyed.find("Set-Cookie: " + cookie + "; Path=/; HttpOnly; SameSite=Strict"), std::string::npos)
        << keyed;
    EXPECT_EQ(StatusOf(Get(port, "/CMakeLists.txt", host, "Cookie: a=b; " + cookie + "\r\n")), 200);
    EXPECT_EQ(StatusOf(Get(port, "/CMakeLists.txt", host, "Cookie: quokka_k1=" + token + "\r\n")), 403);
}

TEST(WebServer, FilesComeWithTheirTypeAndTheHeadersThatKeepThemInTheirPage) {
    WebServer::Options o = Loopback();
    o.webRoot = QUOKKA_DATA_DIR "/..";
    o.soundRoot = QUOKKA_DATA_DIR "/SFX";
    WebServer server(o);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    const std::string host = HostOf(server);
    const std::string page = Get(server.Port(), "/web/page/index.html", host);
    EXPECT_EQ(StatusOf(page), 200);
    // The last two are directives inside a longer policy header, so all of them are searched for
    // as plain substrings.
    for (const char* header : {"Content-Type: text/html; charset=utf-8", "X-Content-Type-Options: nosniff",
                               "X-Frame-Options: DENY", "frame-ancestors 'none'", "script-src 'self'"})
        EXPECT_NE(page.find(header), std::string::npos) << header;
    EXPECT_NE(Get(server.Port(), "/sfx/click.wav", host).find("Content-Type: audio/wav"), std::string::npos);
    EXPECT_EQ(StatusOf(Get(server.Port(), "/web/page/index.html%00.js", host)), 400);
    // The step up is refused as a bad path, not resolved to a file that does exist under the web
    // root.
    EXPECT_EQ(StatusOf(Get(server.Port(), "/sfx/../CMakeLists.txt", host)), 400);
}

TEST(WebServer, ARequestHasItsTimeAsAWholeNotPerByte) {
    WebServer::Options o = Loopback();
    o.requestTimeout = 300ms;
    WebServer server(o);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    int fd = Connect(server.Port());
    const auto start = std::chrono::steady_clock::now();
    // More than 80 bytes at 20 ms each take over 1.6 s, and the header never ends. No single gap
    // comes near 300 ms, so a time limit restarted by each byte would never cut this client off.
    const std::string request =
        "GET / HTTP/1.1\r\nHost: " + HostOf(server) + "\r\nX-Slow: " + std::string(40, 'a');
    bool cut = false;
    for (char c : request) {
        if (::send(fd, &c, 1, MSG_NOSIGNAL) != 1) {
            cut = true;
            break;
        }
        std::this_thread::sleep_for(20ms);
        char probe;
        // A result of 0 means the server has closed its side; with nothing to read the call gives
        // -1 at once. This notices the cut even when a send still succeeds.
        if (::recv(fd, &probe, 1, MSG_DONTWAIT) == 0) {
            cut = true;
            break;
        }
    }
    const auto took = std::chrono::steady_clock::now() - start;
    ::close(fd);
    EXPECT_TRUE(cut);
    EXPECT_LT(took, 800ms);
}

TEST(WebServer, OneClientCannotTakeEveryConnection) {
    WebServer::Options o = Loopback();
    o.maxPerAddress = 4;
    WebServer server(o);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    // Clients that never finish a request make room for newer ones, oldest first...
    std::vector<int> idle;
    for (int i = 0; i < 6; ++i) {
        idle.push_back(Connect(server.Port(), 300ms));
        ::send(idle.back(), "G", 1, MSG_NOSIGNAL);
        // Spaces the connections out so that which one is oldest is certain.
        std::this_thread::sleep_for(20ms);
    }
    // ...so the page still loads, and the sockets open.
    EXPECT_EQ(StatusOf(Get(server.Port(), "/", HostOf(server))), 404);
    PageClient a(server.Port(), server.Token()), b(server.Port(), server.Token()),
        c(server.Port(), server.Token()), d(server.Port(), server.Token());
    EXPECT_TRUE(a.Open() && b.Open() && c.Open() && d.Open());
    // With a share of four, six idle clients and then the page's own request, the first client is
    // the earliest to go.
    EXPECT_TRUE(EndedByServer(idle[0])); // pushed out
    // Four open sockets are the address's share: a fifth connection is turned away.
    int fifth = Connect(server.Port(), 500ms);
    // Open sockets are not pushed out as unfinished requests are, so here the newcomer loses.
    EXPECT_TRUE(EndedByServer(fifth));
    for (int fd : idle)
        ::close(fd);
    ::close(fifth);
}

TEST(WebServer, ATabThatStopsReadingIsDropped) {
    WebServer::Options o = Loopback();
    o.stallTimeout = 200ms;
    WebServer server(o);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    PageClient page(server.Port(), server.Token()); // never reads
    ASSERT_TRUE(WaitFor([&] { return server.HasWatchers(); }));
    const std::string big(256 * 1024, 'x');
    // Each board is 256 KiB, so the unread data soon fills the connection's buffers and writing
    // stalls. Publishing goes on until the server gives the page up, with 10 s instead of the
    // usual 3 s to get there.
    const bool dropped = WaitFor(
        [&] {
            server.Publish([&] { return "\"" + big + "\""; }, nullptr, {});
            std::this_thread::sleep_for(5ms);
            return !server.HasWatchers();
        },
        10s);
    EXPECT_TRUE(dropped);
    // 64 MiB would be 256 of these boards; the server must drop the page before it has sent that
    // much.
    EXPECT_LT(server.BytesStreamed(), 64u << 20);
}
