#include "web/WebServer.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nettle/base64.h>
#include <nettle/sha2.h>
#include <nlohmann/json.hpp>

#include <sys/random.h>
#include <sys/resource.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include "engine/base/Debug.h"
#include "web/ConnectionTable.h"
#include "web/PageFiles.h"
#include "web/SceneStream.h"

namespace quokka::web {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using Message = std::shared_ptr<const std::string>;

namespace {
constexpr size_t kSoundsKept = 64;
constexpr size_t kHeaderBytes = 8192;
constexpr size_t kBodyBytes = 1024; // the page's requests carry none
constexpr size_t kSocketMessageBytes = 64 * 1024;
constexpr size_t kAnswersQueued = 256; // a page that taps without reading its answers
constexpr int kSocketSendBuffer = 256 * 1024;
constexpr std::string_view kSocketPath = "/api/ws";

std::string MakeToken() {
    unsigned char bytes[16];
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0) got += static_cast<size_t>(n);
    }
    static const char kHex[] = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        token += kHex[b >> 4];
        token += kHex[b & 15];
    }
    return token;
}

// Compares in time that does not tell how much of a guess was right.
bool SameSecret(std::string_view a, std::string_view b) {
    if (a.size() != b.size() || a.empty()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A query parameter's value, as written (the token has no characters to decode).
std::string_view QueryValue(std::string_view target, std::string_view name) {
    const size_t q = target.find('?');
    if (q == std::string_view::npos) return {};
    std::string_view query = target.substr(q + 1);
    query = query.substr(0, query.find('#'));
    while (!query.empty()) {
        const size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=')
            return pair.substr(name.size() + 1);
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return {};
}

std::string_view CookieValue(std::string_view header, std::string_view name) {
    while (!header.empty()) {
        const size_t semi = header.find(';');
        std::string_view pair = header.substr(0, semi);
        while (!pair.empty() && pair.front() == ' ')
            pair.remove_prefix(1);
        if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=')
            return pair.substr(name.size() + 1);
        if (semi == std::string_view::npos) break;
        header.remove_prefix(semi + 1);
    }
    return {};
}

std::string PathOf(std::string_view target) {
    return std::string(target.substr(0, target.find_first_of("?#")));
}

// The page's inline scripts (its import map) by their hashes, so that no other inline script runs.
std::string InlineScriptHashes(const std::string& html) {
    std::string out;
    size_t at = 0;
    while ((at = html.find("<script", at)) != std::string::npos) {
        const size_t open = html.find('>', at);
        if (open == std::string::npos) break;
        const size_t close = html.find("</script>", open);
        if (close == std::string::npos) break;
        const std::string_view tag(html.data() + at, open - at);
        if (tag.find(" src=") == std::string_view::npos) {
            sha256_ctx ctx;
            sha256_init(&ctx);
            sha256_update(&ctx, close - open - 1, reinterpret_cast<const uint8_t*>(html.data() + open + 1));
            uint8_t digest[SHA256_DIGEST_SIZE];
            sha256_digest(&ctx, sizeof digest, digest);
            char text[BASE64_ENCODE_RAW_LENGTH(SHA256_DIGEST_SIZE) + 1] = {};
            base64_encode_raw(text, sizeof digest, digest);
            out += " 'sha256-" + std::string(text) + "'";
        }
        at = close;
    }
    return out;
}

const char* WhyOf(TapStatus s) {
    switch (s) {
    case TapStatus::Done:
        return "done";
    case TapStatus::BadRequest:
        return "a tap is {\"id\": \"<widget id>\"} with an optional string \"text\"";
    case TapStatus::Unknown:
        return "no such widget";
    case TapStatus::Refused:
        return "the widget does not take taps now";
    case TapStatus::TooLarge:
        return "the tap is too long";
    case TapStatus::TooMany:
        return "too many taps waiting for their answers";
    case TapStatus::Busy:
        return "the game is busy: the tap was not made, try again";
    }
    return "";
}

Message Wrap(std::string_view event, std::string_view data) {
    auto m = std::make_shared<std::string>();
    m->reserve(data.size() + 16);
    *m += "{\"e\":\"";
    *m += event;
    *m += "\",\"d\":";
    *m += data;
    *m += '}';
    return m;
}

class HttpConnection;
class PageSocket;

} // namespace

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
    explicit Impl(Options o)
        : options(std::move(o)), files(options.webRoot, options.soundRoot),
          table(options.maxConnections, options.maxPerAddress), token(MakeToken()) {}

    void Accept();
    void OnAccepted(tcp::socket socket);
    void Broadcast();
    bool Enqueue(std::unique_ptr<TapRequest> tap);
    void Withdraw(uint64_t page);
    void CloseAll();
    std::string Csp(const std::string* html, std::string_view host) const;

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

namespace {

// A page's socket: the game's state out, as it comes; its taps in, each answered.
class PageSocket : public std::enable_shared_from_this<PageSocket> {
public:
    PageSocket(WebServer::Impl& server, uint64_t id, beast::tcp_stream&& stream)
        : mServer(server), mId(id), mWs(std::move(stream)) {}
    ~PageSocket() { mServer.table.Release(mId); }

    void Start(http::request<http::string_body> request) {
        mRequest = std::move(request);
        beast::get_lowest_layer(mWs).expires_never();
        websocket::stream_base::timeout t{};
        t.handshake_timeout = std::chrono::seconds(5);
        t.idle_timeout = mServer.options.idleTimeout;
        t.keep_alive_pings = true;
        mWs.set_option(t);
        mWs.read_message_max(kSocketMessageBytes);
        mWs.set_option(websocket::stream_base::decorator(
            [](websocket::response_type& res) { res.set(http::field::server, "quokka"); }));
        boost::system::error_code ec;
        beast::get_lowest_layer(mWs).socket().set_option(
            asio::socket_base::send_buffer_size(kSocketSendBuffer), ec);
        mWs.async_accept(mRequest, [self = shared_from_this()](beast::error_code ec) { self->OnAccept(ec); });
    }

    // New state for the page; what it has not taken yet is replaced by the newer (sounds add up).
    void Offer(const Message& constants, const Message& scene, const Message& sound, const Message& board) {
        if (mClosed || !mOpen) return;
        if (mWriting && Clock::now() - mWriteStarted > mServer.options.stallTimeout) {
            Drop(); // it stopped reading
            return;
        }
        if (constants) mConstants = constants;
        if (scene) mScene = scene;
        if (sound) {
            if (mSounds.size() >= 32) mSounds.pop_front();
            mSounds.push_back(sound);
        }
        if (board) mBoard = board;
        WriteNext();
    }

    void Answer(int64_t n, TapStatus status, bool wasWaiting) {
        if (mClosed) return;
        if (wasWaiting && mWaiting > 0) --mWaiting;
        if (mAnswers.size() >= kAnswersQueued) {
            Drop();
            return;
        }
        std::string text = "{\"e\":\"tap\",\"n\":" + std::to_string(n) +
                           ",\"status\":" + std::to_string(static_cast<int>(status)) + ",\"why\":";
        AppendJsonString(text, WhyOf(status));
        text += '}';
        mAnswers.push_back(std::make_shared<const std::string>(std::move(text)));
        WriteNext();
    }

    void Drop() {
        if (mClosed) return;
        mClosed = true;
        mServer.Withdraw(mId);
        if (mOpen) {
            mServer.watchers.fetch_sub(1);
            mServer.sockets.erase(mId);
            if (mServer.sockets.empty()) {
                // What the next page would be sent first would be stale by then.
                mServer.lastScene.reset();
                mServer.lastBoard.reset();
            }
        }
        boost::system::error_code ec;
        beast::get_lowest_layer(mWs).socket().shutdown(tcp::socket::shutdown_both, ec);
        beast::get_lowest_layer(mWs).close();
    }

private:
    void OnAccept(beast::error_code ec) {
        if (ec || mClosed) return;
        mOpen = true;
        mServer.sockets.emplace(mId, shared_from_this());
        mServer.watchers.fetch_add(1);
        mServer.sceneWanted = true;
        mWs.text(true);
        mWs.auto_fragment(false); // a message is one frame, the scene's too
        Offer(mServer.lastConstants, mServer.lastScene, nullptr, mServer.lastBoard);
        Read();
    }

    void Read() {
        mWs.async_read(mIn, [self = shared_from_this()](beast::error_code ec, size_t) {
            if (ec) {
                self->Drop();
                return;
            }
            std::string text = beast::buffers_to_string(self->mIn.data());
            self->mIn.consume(self->mIn.size());
            self->OnTap(text);
            if (!self->mClosed) self->Read();
        });
    }

    void OnTap(const std::string& text) {
        auto body = nlohmann::json::parse(text, nullptr, false);
        int64_t n = 0;
        if (body.is_object() && body.contains("n") && body["n"].is_number_integer())
            n = body["n"].get<int64_t>();
        if (text.size() > mServer.options.maxTapBytes) return Answer(n, TapStatus::TooLarge, false);
        if (!body.is_object() || !body.contains("id") || !body["id"].is_string() ||
            (body.contains("text") && !body["text"].is_string()))
            return Answer(n, TapStatus::BadRequest, false);
        if (mWaiting >= mServer.options.maxTapsPerPage) return Answer(n, TapStatus::TooMany, false);
        auto tap = std::make_unique<TapRequest>();
        tap->id = body["id"].get<std::string>();
        if (body.contains("text")) {
            tap->hasText = true;
            tap->text = body["text"].get<std::string>();
        }
        tap->page = mId;
        std::weak_ptr<PageSocket> weak = weak_from_this();
        tap->reply = [mailbox = mServer.mailbox, weak, n](TapStatus status) {
            mailbox->Post([weak, n, status] {
                if (auto self = weak.lock()) self->Answer(n, status, true);
            });
        };
        ++mWaiting;
        if (!mServer.Enqueue(std::move(tap))) {
            --mWaiting;
            Answer(n, TapStatus::Busy, false);
        }
    }

    void WriteNext() {
        if (mWriting || mClosed) return;
        Message next;
        if (!mAnswers.empty()) {
            next = std::move(mAnswers.front());
            mAnswers.pop_front();
        } else if (mConstants) {
            next = std::exchange(mConstants, nullptr); // before the scene that leaves them out
        } else if (mScene) {
            next = std::exchange(mScene, nullptr);
        } else if (!mSounds.empty()) {
            next = std::move(mSounds.front());
            mSounds.pop_front();
        } else if (mBoard) {
            next = std::exchange(mBoard, nullptr);
        } else {
            return;
        }
        mWriting = true;
        mWriteStarted = Clock::now();
        mWs.async_write(asio::buffer(*next),
                        [self = shared_from_this(), next](beast::error_code ec, size_t n) {
                            self->mWriting = false;
                            if (ec) {
                                self->Drop();
                                return;
                            }
                            self->mServer.bytes.fetch_add(n, std::memory_order_relaxed);
                            self->WriteNext();
                        });
    }

    WebServer::Impl& mServer;
    uint64_t mId;
    websocket::stream<beast::tcp_stream> mWs;
    http::request<http::string_body> mRequest; // the upgrade, until it is answered
    beast::flat_buffer mIn;
    bool mOpen = false, mClosed = false, mWriting = false;
    Clock::time_point mWriteStarted;
    Message mConstants, mScene, mBoard;
    std::deque<Message> mSounds, mAnswers;
    size_t mWaiting = 0; // taps with the main thread
};

// One client connection over HTTP: requests for the page's files, or the upgrade to a socket.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
public:
    HttpConnection(WebServer::Impl& server, uint64_t id, tcp::socket socket)
        : mServer(server), mId(id), mStream(std::move(socket)) {}
    ~HttpConnection() {
        mServer.connections.erase(mId);
        if (!mHandedOver) mServer.table.Release(mId);
    }

    void Read() {
        mServer.table.SetWaiting(mId, true);
        mParser.emplace();
        mParser->header_limit(kHeaderBytes);
        mParser->body_limit(kBodyBytes);
        // Over the whole request, not each read: a client that sends a byte at a time is cut.
        mStream.expires_after(mServer.options.requestTimeout);
        http::async_read(mStream, mBuffer, *mParser,
                         [self = shared_from_this()](beast::error_code ec, size_t) {
                             self->mServer.table.SetWaiting(self->mId, false);
                             self->OnRead(ec);
                         });
    }

    void Close() {
        boost::system::error_code ec;
        mStream.socket().shutdown(tcp::socket::shutdown_both, ec);
        mStream.close();
    }

private:
    using Response = http::response<http::string_body>;

    void OnRead(beast::error_code ec) {
        if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
            ec == asio::error::operation_aborted || ec == asio::error::connection_reset ||
            ec == asio::error::eof) {
            Close();
            return;
        }
        if (ec) {
            const bool tooLarge = ec == http::error::body_limit || ec == http::error::header_limit;
            Send(Plain(tooLarge ? http::status::payload_too_large : http::status::bad_request,
                       tooLarge ? "the request is too large\n" : "a bad request\n", false),
                 false);
            return;
        }
        Handle(mParser->release());
    }

    Response Plain(http::status status, std::string_view text, bool keepAlive) const {
        Response res{status, 11};
        res.set(http::field::content_type, "text/plain; charset=utf-8");
        res.set(http::field::cache_control, "no-store");
        res.body() = std::string(text);
        res.keep_alive(keepAlive);
        return res;
    }

    void Handle(http::request<http::string_body> req) {
        const std::string host(req[http::field::host]);
        // A page that reached the port under another name (a rebinding name) is not ours.
        if (!mServer.options.address.Names(host, mServer.port))
            return Send(Plain(static_cast<http::status>(421), "this server is not that host\n", false),
                        false);
        const std::string_view target = req.target();
        const std::string_view key = QueryValue(target, "k");
        const bool keyGiven = SameSecret(key, mServer.token);
        const bool cookieGiven =
            SameSecret(CookieValue(req[http::field::cookie], mServer.cookieName), mServer.token);
        if (mServer.options.access == WebServer::Access::TokenEverywhere && !keyGiven && !cookieGiven)
            return Send(Plain(http::status::forbidden,
                              "open the address quokka serve printed, with its key\n", req.keep_alive()),
                        false);
        const std::string path = PathOf(target);
        if (path == kSocketPath) {
            const std::string_view origin = req[http::field::origin];
            if (!websocket::is_upgrade(req))
                return Send(
                    Plain(http::status::bad_request, "this is the page's WebSocket\n", req.keep_alive()),
                    false);
            // The page's own origin only, and with the token only the page was given.
            if (!EqualNoCase(origin, "http://" + host) || !keyGiven)
                return Send(Plain(http::status::forbidden, "only the game's own page may connect\n", false),
                            false);
            mHandedOver = true;
            auto socket = std::make_shared<PageSocket>(mServer, mId, std::move(mStream));
            socket->Start(std::move(req));
            return;
        }
        if (req.method() != http::verb::get && req.method() != http::verb::head) {
            Response res = Plain(http::status::method_not_allowed, "the server only serves the page\n",
                                 req.keep_alive());
            res.set(http::field::allow, "GET, HEAD");
            return Send(std::move(res), keyGiven);
        }
        PageFiles::File file = mServer.files.Read(target);
        if (file.outcome != PageFiles::Outcome::Found) {
            const bool bad = file.outcome == PageFiles::Outcome::BadPath;
            return Send(Plain(bad ? http::status::bad_request : http::status::not_found,
                              bad ? "a bad path\n" : "no such file\n", req.keep_alive()),
                        keyGiven);
        }
        Response res{http::status::ok, 11};
        res.set(http::field::content_type, file.type);
        res.keep_alive(req.keep_alive());
        if (file.page) {
            // The page carries the token for its socket; it is stored nowhere else.
            const std::string meta = "\n<meta name=\"quokka-token\" content=\"" + mServer.token + "\">";
            size_t head = file.body.find("<head>");
            if (head == std::string::npos) head = file.body.find("<HEAD>");
            file.body.insert(head == std::string::npos ? 0 : head + 6, meta);
            res.set(http::field::cache_control, "no-store");
            res.set("Content-Security-Policy", mServer.Csp(&file.body, host));
        } else {
            res.set(http::field::cache_control, "no-cache");
        }
        if (req.method() == http::verb::head) {
            res.content_length(file.body.size());
        } else {
            res.body() = std::move(file.body);
        }
        Send(std::move(res), keyGiven);
    }

    void Send(Response res, bool setCookie) {
        if (!res.has_content_length()) res.prepare_payload();
        res.set(http::field::server, "quokka");
        res.set("X-Content-Type-Options", "nosniff");
        res.set("X-Frame-Options", "DENY");
        res.set("Referrer-Policy", "no-referrer");
        res.set("Cross-Origin-Resource-Policy", "same-origin");
        if (!res.count("Content-Security-Policy"))
            res.set("Content-Security-Policy", mServer.Csp(nullptr, {}));
        if (setCookie && mServer.options.access == WebServer::Access::TokenEverywhere)
            res.set(http::field::set_cookie,
                    mServer.cookieName + "=" + mServer.token + "; Path=/; HttpOnly; SameSite=Strict");
        auto owned = std::make_shared<Response>(std::move(res));
        // Writing is bounded in time too: a client that does not read its answer is cut.
        mStream.expires_after(mServer.options.requestTimeout);
        http::async_write(mStream, *owned, [self = shared_from_this(), owned](beast::error_code ec, size_t) {
            if (ec || !owned->keep_alive()) {
                self->Close();
                return;
            }
            self->Read();
        });
    }

    WebServer::Impl& mServer;
    uint64_t mId;
    beast::tcp_stream mStream;
    beast::flat_buffer mBuffer{kHeaderBytes + kBodyBytes};
    std::optional<http::request_parser<http::string_body>> mParser;
    bool mHandedOver = false;
};

} // namespace

std::string WebServer::Impl::Csp(const std::string* html, std::string_view host) const {
    std::string csp = "default-src 'none'; script-src 'self'";
    if (html) csp += InlineScriptHashes(*html);
    // The panels set styles on their elements.
    csp += "; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; media-src 'self' blob:; "
           "connect-src 'self'";
    if (!host.empty()) csp += " ws://" + std::string(host);
    csp += "; font-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
    return csp;
}

void WebServer::Impl::Accept() {
    acceptor->async_accept([this](beast::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || !acceptor->is_open()) return;
        if (ec) {
            // Out of descriptors: the waiting clients stay in the backlog a moment.
            acceptPause->expires_after(std::chrono::milliseconds(50));
            acceptPause->async_wait([this](beast::error_code e) {
                if (!e) Accept();
            });
            return;
        }
        OnAccepted(std::move(socket));
        Accept();
    });
}

void WebServer::Impl::OnAccepted(tcp::socket socket) {
    boost::system::error_code ec;
    const auto peer = socket.remote_endpoint(ec);
    if (ec) return;
    const ConnectionTable::Admission a = table.Admit(peer.address().to_string());
    if (!a.admitted) {
        socket.close(ec); // every connection of that client is busy being answered
        return;
    }
    if (a.evicted)
        if (auto it = connections.find(a.evicted); it != connections.end())
            if (auto old = it->second.lock()) old->Close();
    socket.set_option(tcp::no_delay(true), ec);
    auto connection = std::make_shared<HttpConnection>(*this, a.id, std::move(socket));
    connections[a.id] = connection;
    connection->Read();
}

void WebServer::Impl::Broadcast() {
    broadcastPosted = false;
    std::function<std::string()> writer;
    std::string scene, constants;
    bool newScene = false, newConstants = false;
    std::vector<std::string> sounds;
    {
        std::lock_guard lock(shared.mutex);
        if (shared.constantsSeq != lastConstantsSeq) {
            constants = shared.constants;
            lastConstantsSeq = shared.constantsSeq;
            newConstants = true;
        }
        if (shared.boardSeq != lastBoardSeq) {
            writer = shared.boardWriter;
            lastBoardSeq = shared.boardSeq;
        }
        if (shared.sceneSeq != lastSceneSeq) {
            scene = shared.scene;
            lastSceneSeq = shared.sceneSeq;
            newScene = true;
        }
        sounds.swap(shared.sounds);
    }
    Message constantsMsg, sceneMsg, soundMsg, boardMsg;
    // Kept with no page watching: a page that joins needs them whatever it waits for.
    if (newConstants) lastConstants = constantsMsg = Wrap("const", constants);
    if (sockets.empty()) return;
    if (newScene && !scene.empty()) lastScene = sceneMsg = Wrap("scene", scene);
    if (writer) lastBoard = boardMsg = Wrap("board", writer()); // written here, once for all pages
    if (!sounds.empty()) {
        std::string names = "[";
        for (auto& s : sounds) {
            if (names.size() > 1) names += ',';
            AppendJsonString(names, s);
        }
        names += ']';
        soundMsg = Wrap("sound", names);
    }
    // Offer may drop a socket, which leaves the map.
    std::vector<std::shared_ptr<PageSocket>> all;
    all.reserve(sockets.size());
    for (auto& [id, s] : sockets)
        all.push_back(s);
    for (auto& s : all)
        s->Offer(constantsMsg, sceneMsg, soundMsg, boardMsg);
}

bool WebServer::Impl::Enqueue(std::unique_ptr<TapRequest> tap) {
    std::lock_guard lock(shared.mutex);
    if (shared.stopping || shared.taps.size() >= options.maxQueuedTaps) return false;
    shared.taps.push_back(std::move(tap));
    return true;
}

void WebServer::Impl::Withdraw(uint64_t page) {
    std::lock_guard lock(shared.mutex);
    // Not taken yet, so never made: the page that asked has gone.
    std::erase_if(shared.taps, [page](const std::unique_ptr<TapRequest>& t) { return t->page == page; });
}

void WebServer::Impl::CloseAll() {
    boost::system::error_code ec;
    if (acceptor) acceptor->close(ec);
    if (acceptPause) acceptPause->cancel();
    std::vector<std::shared_ptr<HttpConnection>> open;
    for (auto& [id, weak] : connections)
        if (auto c = weak.lock()) open.push_back(c);
    for (auto& c : open)
        c->Close();
    std::vector<std::shared_ptr<PageSocket>> all;
    for (auto& [id, s] : sockets)
        all.push_back(s);
    for (auto& s : all)
        s->Drop();
}

#ifndef QUOKKA_WEB_BUILD_DIR
#define QUOKKA_WEB_BUILD_DIR "web"
#endif

std::string WebServer::PageRoot() {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> candidates;
    if (fs::path self = fs::read_symlink("/proc/self/exe", ec); !ec)
        candidates.push_back(self.parent_path() / "web");
    candidates.emplace_back(QUOKKA_WEB_BUILD_DIR);
    for (const auto& c : candidates)
        if (fs::is_regular_file(c / "index.html", ec)) return c.string();
    return candidates.back().string(); // named in the error when the server cannot open it
}

WebServer::WebServer(Options options) : mImpl(std::make_unique<Impl>(std::move(options))) {}

WebServer::~WebServer() {
    Stop();
}

int WebServer::Port() const {
    return mImpl->port;
}

const std::string& WebServer::Token() const {
    return mImpl->token;
}

bool WebServer::Start(std::string& error) {
    Impl& s = *mImpl;
    if (!s.files.Open(error)) return false;
    // Room for the connections the caps allow, if the system gives it.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        const rlim_t want = s.options.maxConnections + 128;
        if (files.rlim_cur < want && files.rlim_cur != RLIM_INFINITY) {
            files.rlim_cur = std::min(want, files.rlim_max);
            setrlimit(RLIMIT_NOFILE, &files);
            getrlimit(RLIMIT_NOFILE, &files);
        }
        if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < want)
            s.table =
                ConnectionTable(files.rlim_cur > 192 ? files.rlim_cur - 128 : 64, s.options.maxPerAddress);
    }
    s.io.emplace(1);
    s.acceptor.emplace(*s.io);
    s.acceptPause.emplace(*s.io);
    boost::system::error_code ec;
    const auto address = asio::ip::make_address(s.options.address.BindAddress(), ec);
    const tcp::endpoint endpoint(ec ? asio::ip::address_v4::loopback() : address,
                                 static_cast<unsigned short>(s.options.port));
    if (ec) {
        error = "cannot listen on " + s.options.address.BindAddress() + " (not an address)";
        return false;
    }
    s.acceptor->open(endpoint.protocol(), ec);
    // A restart after a quick stop still binds; a server already there is not shared.
    if (!ec) s.acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) s.acceptor->bind(endpoint, ec);
    if (!ec) s.acceptor->listen(1024, ec);
    if (ec) {
        error = "cannot listen on " + s.options.address.BindAddress() + ":" + std::to_string(s.options.port) +
                " (address in use or not this machine's)";
        s.acceptor.reset();
        return false;
    }
    s.port = s.acceptor->local_endpoint().port();
    s.cookieName = "quokka_k" + std::to_string(s.port); // a cookie is the host's, whatever the port
    {
        std::lock_guard lock(s.mailbox->mutex);
        s.mailbox->io = &*s.io;
    }
    s.Accept();
    s.thread = std::thread([&s] {
        for (;;) {
            try {
                s.io->run();
                return;
            } catch (const std::exception& e) {
                engine::Debug::LogError(std::string("web server: ") + e.what());
            }
        }
    });
    return true;
}

void WebServer::Stop() {
    Impl& s = *mImpl;
    std::deque<std::unique_ptr<TapRequest>> waiting;
    {
        std::lock_guard lock(s.shared.mutex);
        if (s.shared.stopping) return;
        s.shared.stopping = true;
        waiting.swap(s.shared.taps);
    }
    for (auto& tap : waiting)
        tap->Answer(TapStatus::Busy);
    if (!s.io) return;
    if (s.thread.joinable()) {
        asio::post(*s.io, [&s] {
            s.CloseAll();
            s.io->stop();
        });
        s.thread.join();
    }
    {
        std::lock_guard lock(s.mailbox->mutex);
        s.mailbox->io = nullptr;
    }
    s.acceptor.reset();
    s.acceptPause.reset();
    s.io.reset(); // its handlers go, and the connections they held
}

bool WebServer::HasWatchers() const {
    return mImpl->watchers.load() > 0;
}

bool WebServer::WantsScene() {
    return mImpl->sceneWanted.exchange(false);
}

uint64_t WebServer::BytesStreamed() const {
    return mImpl->bytes.load();
}

void WebServer::Publish(std::function<std::string()> board, const std::string* scene,
                        const std::vector<std::string>& sounds, const std::string* constants) {
    Impl& s = *mImpl;
    {
        std::lock_guard lock(s.shared.mutex);
        if (s.shared.stopping || !s.io) return;
        s.shared.boardWriter = std::move(board);
        ++s.shared.boardSeq;
        if (scene) {
            s.shared.scene = *scene;
            ++s.shared.sceneSeq;
        }
        if (constants) {
            s.shared.constants = *constants;
            ++s.shared.constantsSeq;
        }
        for (auto& name : sounds)
            if (s.shared.sounds.size() < kSoundsKept) s.shared.sounds.push_back(name);
    }
    // One hand-over waiting at a time: a server behind the game skips to the newest board.
    if (!s.broadcastPosted.exchange(true)) asio::post(*s.io, [&s] { s.Broadcast(); });
}

std::vector<std::unique_ptr<TapRequest>> WebServer::TakeTaps() {
    Impl& s = *mImpl;
    std::lock_guard lock(s.shared.mutex);
    std::vector<std::unique_ptr<TapRequest>> out;
    out.reserve(s.shared.taps.size());
    for (auto& t : s.shared.taps)
        out.push_back(std::move(t));
    s.shared.taps.clear();
    return out;
}

} // namespace quokka::web
