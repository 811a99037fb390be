#pragma once
// The inside of WebServer, which its connections and sockets share; the server's thread owns
// all of it but Shared, the atomics and the mailbox.
#include <utility> // before Asio, whose coroutine header uses std::exchange without it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "web/ConnectionTable.h"
#include "web/PageFiles.h"
#include "web/WebServer.h"

namespace quokka::web {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
// A message for the pages, written once and sent to each.
using Message = std::shared_ptr<const std::string>;

class HttpConnection;
class PageSocket;

// What the main thread and the server's thread share, under its mutex.
struct Shared {
    std::mutex mutex;
    bool stopping = false;
    std::function<std::string()> boardWriter;
    uint64_t boardSeq = 0, sceneSeq = 0, constantsSeq = 0;
    std::string scene, constants;
    std::vector<std::string> sounds; // played since the last hand-over
    std::deque<std::unique_ptr<TapRequest>> taps;
};

// Answers are posted to the server's thread while there is one.
struct Mailbox {
    std::mutex mutex;
    asio::io_context* io = nullptr;
    template <class F> void Post(F&& f) {
        std::lock_guard lock(mutex);
        if (io) asio::post(*io, std::forward<F>(f));
    }
};

struct WebServer::Impl {
    explicit Impl(Options o);

    void Accept();
    void OnAccepted(tcp::socket socket);
    void Broadcast();
    bool Enqueue(std::unique_ptr<TapRequest> tap);
    void Withdraw(uint64_t page);
    void CloseAll();

    Options options;
    PageFiles files;
    ConnectionTable table; // the server's thread
    std::string token;
    std::string cookieName;
    int port = 0;

    Shared shared;
    std::shared_ptr<Mailbox> mailbox = std::make_shared<Mailbox>();
    std::atomic<int> watchers{0};
    std::atomic<bool> sceneWanted{false};
    std::atomic<bool> broadcastPosted{false};
    std::atomic<uint64_t> bytes{0};

    // The server's thread: the connections, the sockets, what they were last sent.
    std::unordered_map<uint64_t, std::weak_ptr<HttpConnection>> connections;
    std::unordered_map<uint64_t, std::shared_ptr<PageSocket>> sockets;
    uint64_t lastBoardSeq = 0, lastSceneSeq = 0, lastConstantsSeq = 0;
    Message lastScene, lastBoard; // for a page that joins while others watch
    Message lastConstants;        // for every page that joins

    std::thread thread;
    std::optional<tcp::acceptor> acceptor;
    std::optional<asio::steady_timer> acceptPause;
    // Last: destroyed first, with the handlers that hold connections, while the rest is still there.
    std::optional<asio::io_context> io;
};

} // namespace quokka::web
