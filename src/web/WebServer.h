#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace quokka::web {

// A tap the page asked for, waiting for the main thread: its answer is an HTTP status.
struct TapRequest {
    std::string id; // the widget view's id
    bool hasText = false;
    std::string text;
    std::promise<int> status;
};

// The HTTP side of `quokka serve`: files of the page, the state stream as server-sent
// events, and taps as POST requests. It runs on threads of its own; the game's main
// thread publishes state into it and takes taps out of it, so nothing of the game is
// touched from here.
class WebServer {
public:
    struct Options {
        std::string host = "127.0.0.1";
        int port = 8480;
        std::string webRoot;   // the page's files
        std::string soundRoot; // the game's sounds
        size_t maxRequestBytes = 4096;
    };
    explicit WebServer(Options options);
    ~WebServer();

    // The page's files: web/ beside the program, else the build tree's copy (the build
    // copies web/page there, not into the packaged data).
    static std::string PageRoot();

    // Binds and starts serving; false with a reason when the address cannot be had.
    bool Start(std::string& error);
    void Stop();
    int Port() const { return mPort; }

    // Whether a page is watching: the main thread skips building state for nobody.
    bool HasWatchers() const;
    // State for the pages (main thread): the board every frame, the scene when it changed,
    // the sounds played this frame.
    // The board comes as a function that writes it, run on a stream's thread when a page needs it.
    void Publish(std::function<std::string()> board, const std::string* scene,
                 const std::vector<std::string>& sounds);
    // Taps that arrived since the last call (main thread), each to be answered.
    std::vector<std::unique_ptr<TapRequest>> TakeTaps();

    // Bytes written to streams so far.
    uint64_t BytesStreamed() const;

private:
    struct Sound {
        uint64_t seq;
        std::string name;
    };
    bool StreamTo(uint64_t& boardSeq, uint64_t& sceneSeq, uint64_t& soundSeq,
                  const std::function<bool(const std::string&)>& write);

    Options mOptions;
    std::unique_ptr<httplib::Server> mServer;
    std::thread mThread;
    std::atomic<bool> mListenEnded{false};
    int mPort = 0;

    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    bool mStopping = false;
    int mWatchers = 0;
    uint64_t mBoardSeq = 0, mSceneSeq = 0, mSoundSeq = 0;
    std::function<std::string()> mBoardWriter;
    std::string mBoard; // mBoardWriter's text, once a stream has needed it
    std::string mScene;
    std::deque<Sound> mSounds;
    uint64_t mBytes = 0;
    std::vector<std::unique_ptr<TapRequest>> mTaps;
};

} // namespace quokka::web
