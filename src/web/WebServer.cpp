/*
 * Serves the page's files, streams the game's state as server-sent events and takes taps by POST.
 * Publish stores new state under mMutex, raises the sequence numbers and wakes the streams; each
 * stream calls StreamTo with its own cursors and sends what is newer than them. A tap goes the
 * other way: its handler queues it with a promise, TakeTaps hands it to the caller, and the
 * handler waits for the answer. Start must register its handlers and bind before the listening
 * thread runs, and Stop must release waiting handlers before it joins that thread.
 */
#include "web/WebServer.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/base/JsonReader.h"
#include "web/SceneStream.h"

namespace quokka::web {

namespace {
// Bounds the sounds held for streams: a page more than 64 behind loses the oldest.
constexpr size_t kSoundsKept = 64;
// How long a tap waits for the main thread before the page is told to try again.
constexpr auto kTapWait = std::chrono::seconds(3);
} // namespace

#ifndef QUOKKA_WEB_BUILD_DIR
#define QUOKKA_WEB_BUILD_DIR "web"
#endif

std::string WebServer::PageRoot() {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> candidates;
    // If the link cannot be read, only the build directory is left as a candidate.
    if (fs::path self = fs::read_symlink("/proc/self/exe", ec); !ec)
        candidates.push_back(self.parent_path() / "web");
    candidates.emplace_back(QUOKKA_WEB_BUILD_DIR);
    for (const auto& c : candidates)
        if (fs::is_regular_file(c / "index.html", ec)) return c.string();
    return candidates.back().string(); // named in the error when the server cannot mount it
}

WebServer::WebServer(Options options) : mOptions(std::move(options)) {}

WebServer::~WebServer() {
    // Joins the listening thread, since destroying a std::thread that is still joinable ends the
    // program.
    Stop();
}

bool WebServer::Start(std::string& error) {
    mServer = std::make_unique<httplib::Server>();
    httplib::Server& s = *mServer;
    // Each watching page holds a thread for its stream; taps and files need the rest.
    s.new_task_queue = [] { return new httplib::ThreadPool(16); };
    s.set_payload_max_length(mOptions.maxRequestBytes);
    // The library's default shares the port (SO_REUSEPORT) with a server already there, which
    // would take a share of the pages silently; a restart after a quick stop still binds.
    s.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    if (!s.set_mount_point("/", mOptions.webRoot)) {
        error = "the page's files are missing: " + mOptions.webRoot + " (build the project first)";
        return false;
    }
    if (!mOptions.soundRoot.empty()) s.set_mount_point("/sfx", mOptions.soundRoot);
    // With no-cache the browser may keep a file but must ask whether it is still current before
    // using it.
    s.set_file_request_handler(
        [](const httplib::Request&, httplib::Response& res) { res.set_header("Cache-Control", "no-cache"); });

    s.Get("/api/stream", [this](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        // Board, scene and sound positions, in that order, all starting at zero. They are shared
        // because the provider goes on using them after this handler has returned.
        auto cursors = std::make_shared<std::array<uint64_t, 3>>();
        {
            std::lock_guard lock(mMutex);
            // Paired with the decrement in the release callback below, so the count covers the
            // stream's whole life.
            ++mWatchers;
            // A new page sees the scene and board at once, and only the sounds that follow.
            (*cursors)[2] = mSoundSeq;
        }
        res.set_chunked_content_provider(
            "text/event-stream",
            [this, cursors](size_t, httplib::DataSink& sink) {
                auto& c = *cursors;
                return StreamTo(c[0], c[1], c[2], [&sink](const std::string& chunk) {
                    return sink.is_writable() && sink.write(chunk.data(), chunk.size());
                });
            },
            [this](bool) {
                std::lock_guard lock(mMutex);
                --mWatchers;
            });
    });

    s.Post("/api/tap", [this](const httplib::Request& req, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        auto tap = std::make_unique<TapRequest>();
        auto body = engine::JsonReader::Value<nlohmann::json>(req.body, engine::JsonKind::Answer);
        // The tests run in this order because each relies on the one before: contains needs an
        // object, and get throws on a value that is not a string.
        if (body.is_discarded() || !body.is_object() || !body.contains("id") || !body["id"].is_string()) {
            res.status = 400;
            res.set_content("a tap is {\"id\": \"<widget id>\"}\n", "text/plain");
            return;
        }
        tap->id = body["id"].get<std::string>();
        if (body.contains("text")) {
            if (!body["text"].is_string()) {
                res.status = 400;
                res.set_content("\"text\" must be a string\n", "text/plain");
                return;
            }
            tap->hasText = true;
            tap->text = body["text"].get<std::string>();
        }
        // Taken before the tap is queued: from then on another thread may own the tap and destroy
        // it.
        std::future<int> answer = tap->status.get_future();
        {
            std::lock_guard lock(mMutex);
            // Checked under the lock Stop uses to empty the queue, so no tap can slip in after
            // that and wait for nobody.
            if (mStopping) {
                res.status = 503;
                return;
            }
            mTaps.push_back(std::move(tap));
        }
        if (answer.wait_for(kTapWait) != std::future_status::ready) {
            res.status = 503;
            res.set_content("the game did not answer in time\n", "text/plain");
            return;
        }
        // If the promise was destroyed without an answer, get throws and the exception handler
        // below replies with 500.
        res.status = answer.get();
        static const char* const kWhy[] = {"", "no such widget\n", "the widget does not take taps now\n"};
        res.set_content(res.status == 200 ? "ok\n" : res.status == 404 ? kWhy[1] : kWhy[2], "text/plain");
    });

    mServer->set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) { res.status = 500; });

    // Port 0 lets the system choose a free one. Either branch gives -1 on failure.
    int port = mOptions.port == 0 ? s.bind_to_any_port(mOptions.host)
                                  : (s.bind_to_port(mOptions.host, mOptions.port) ? mOptions.port : -1);
    if (port <= 0) {
        error = "cannot listen on " + mOptions.host + ":" + std::to_string(mOptions.port) +
                " (address in use or not this machine's)";
        return false;
    }
    // The port really bound, which differs from the option when that was 0.
    mPort = port;
    mThread = std::thread([this] {
        mServer->listen_after_bind();
        // Lets the wait below finish even if the listener ended before it was seen running.
        mListenEnded = true;
    });
    // A stop before the listener runs would be lost, and the listener would never end.
    while (!mServer->is_running() && !mListenEnded)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

// Works once: later calls, the destructor's included, return at the flag. It may also be called
// before Start, as the server and the thread are both tested.
void WebServer::Stop() {
    {
        std::lock_guard lock(mMutex);
        if (mStopping) return;
        mStopping = true;
        // Wakes the handlers waiting on these taps now; otherwise they could hold up the shutdown
        // until kTapWait runs out.
        for (auto& tap : mTaps)
            tap->status.set_value(503);
        mTaps.clear();
    }
    // Streams asleep in StreamTo wake, see mStopping and end.
    mChanged.notify_all();
    if (mServer) mServer->stop();
    if (mThread.joinable()) mThread.join();
}

bool WebServer::HasWatchers() const {
    std::lock_guard lock(mMutex);
    return mWatchers > 0;
}

uint64_t WebServer::BytesStreamed() const {
    std::lock_guard lock(mMutex);
    return mBytes;
}

void WebServer::Publish(std::function<std::string()> board, const std::string* scene,
                        const std::vector<std::string>& sounds) {
    {
        std::lock_guard lock(mMutex);
        mBoardWriter = std::move(board);
        // Empty text marks the board as not yet written; the first stream that needs it runs the
        // writer.
        mBoard.clear();
        // Raised on every call, which is also what wakes the streams for new sounds, as their wait
        // does not look at mSoundSeq.
        ++mBoardSeq;
        if (scene) {
            mScene = *scene;
            ++mSceneSeq;
        }
        for (auto& name : sounds) {
            // Numbers start at 1, so a cursor of 0 is behind every sound.
            mSounds.push_back({++mSoundSeq, name});
            if (mSounds.size() > kSoundsKept) mSounds.pop_front();
        }
    }
    mChanged.notify_all();
}

std::vector<std::unique_ptr<TapRequest>> WebServer::TakeTaps() {
    std::lock_guard lock(mMutex);
    // The queue is left empty and the caller owns the taps, so it can make them without holding
    // the lock.
    return std::exchange(mTaps, {});
}

bool WebServer::StreamTo(uint64_t& boardSeq, uint64_t& sceneSeq, uint64_t& soundSeq,
                         const std::function<bool(const std::string&)>& write) {
    std::string chunk;
    std::string board;
    {
        std::unique_lock lock(mMutex);
        // The condition is tested before sleeping, so state published between two calls is not
        // missed.
        bool woke = mChanged.wait_for(lock, std::chrono::seconds(1), [&] {
            return mStopping || mBoardSeq != boardSeq || mSceneSeq != sceneSeq;
        });
        if (mStopping) return false;
        if (!woke) {
            chunk = ": idle\n\n"; // finds a closed page while the game stands still
        } else {
            // The scene must be one line of text, as a line break would end the event's data
            // field.
            if (mSceneSeq != sceneSeq && !mScene.empty()) chunk += "event: scene\ndata: " + mScene + "\n\n";
            sceneSeq = mSceneSeq;
            std::string names;
            for (auto& s : mSounds)
                if (s.seq > soundSeq) {
                    // Builds a JSON array as it goes: with the cursor at 5 and sounds 4 to 7 kept,
                    // it holds 6 and 7. The closing bracket is added below, and no new sounds
                    // means no event.
                    names += names.empty() ? "[" : ",";
                    AppendJsonString(names, s.name);
                }
            soundSeq = mSoundSeq;
            if (!names.empty()) chunk += "event: sound\ndata: " + names + "]\n\n";
            // A page that falls behind skips to the newest board.
            if (mBoardSeq != boardSeq && mBoardWriter) {
                boardSeq = mBoardSeq;
                if (mBoard.empty()) {
                    // Written here, off the game's thread, once for all pages.
                    auto writer = mBoardWriter;
                    uint64_t seq = mBoardSeq;
                    // The writer runs unlocked so that Publish is not held up, and as a copy
                    // because Publish may replace mBoardWriter meanwhile.
                    lock.unlock();
                    board = writer();
                    lock.lock();
                    // If board 11 was published while 10 was being written, the text of 10 still
                    // goes to this page but is not kept as the current one. The cursor stays at
                    // 10, so the next call sends 11.
                    if (seq == mBoardSeq) mBoard = board;
                } else {
                    board = mBoard;
                }
            }
        }
        if (!board.empty()) chunk += "data: " + board + "\n\n";
        mBytes += chunk.size();
    }
    // Done after the lock is released, so a slow page holds up neither the game nor the other
    // streams.
    return write(chunk);
}

} // namespace quokka::web
