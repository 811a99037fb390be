#include "web/WebServer.h"

#include <sys/random.h>
#include <sys/resource.h>

#include <filesystem>

#include "engine/base/Debug.h"
#include "web/HttpConnection.h"
#include "web/PageSocket.h"
#include "web/SceneStream.h"
#include "web/WebServerImpl.h"

namespace quokka::web {

namespace {
constexpr size_t kSoundsKept = 64;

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

} // namespace

WebServer::Impl::Impl(Options o)
    : options(std::move(o)), files(options.webRoot, options.soundRoot),
      table(options.maxConnections, options.maxPerAddress), token(MakeToken()) {}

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
