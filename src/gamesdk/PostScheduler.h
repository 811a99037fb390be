#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quokka::gamesdk {

class GameSdkManager;

// The statistics upload queue: every body is numbered, appended to "post_datas.txt"
// and posted one at a time, in order, until the server confirms it. The file is
// read and written on worker threads; the main thread hands over through two
// atomic flags.
class PostScheduler {
public:
    using PostCallback = std::function<void(std::optional<std::string>)>;
    // Posts one body and reports the posted text on success, nothing on failure.
    using Poster = std::function<void(const std::string& data, PostCallback callback)>;

    // Restores the counters and starts reading the queue file.
    explicit PostScheduler(GameSdkManager* manager);
    ~PostScheduler();
    PostScheduler(const PostScheduler&) = delete;
    PostScheduler& operator=(const PostScheduler&) = delete;

    void SchedulePostData(std::string data);
    // One pass: reload once, number and write up to 10 bodies, keep one post in flight.
    void DoSchedule();
    void CheckSpecialProtocols();
    void CloseFileStream();

    // Replaces the manager's post (tests and benchmarks).
    void SetPoster(Poster poster) { mPoster = std::move(poster); }
    // True once nothing is waiting to be written to the file.
    bool IsIdle() const { return mWriteQueue.empty() && !mSaving.load(std::memory_order_acquire); }
    // True while a write is handed to the writing thread.
    bool IsWriting() const { return mSaving.load(std::memory_order_acquire); }
    bool IsRead() const { return mRead.load(std::memory_order_acquire); }

    bool mUploaded19 = false;
    bool mUploaded104 = false;
    int32_t mPostedCount = 0;
    int32_t mScheduleCount = 0;
    std::string mFilePath;
    int32_t mReadLineCount = 0;
    bool mPosting = false;
    GameSdkManager* mManager = nullptr;
    std::deque<std::string> mPostQueue;
    std::deque<std::string> mWriteQueue;

private:
    void ReadFile();
    void WriteLines(std::string lines);
    void SaveFile();
    // The line's data when it is pending and whole; nothing when it is dropped.
    std::optional<std::string> HandleDataLine(const std::string& line, int32_t& number);
    bool IsCompleteBody(const std::string& data) const;

    // The line number of each body in mPostQueue, head first.
    std::deque<int32_t> mPostNumbers;

    std::atomic<bool> mRead{false};
    std::optional<std::vector<std::string>> mReadLines;
    std::atomic<bool> mSaving{false};
    std::string mSavingLines;
    std::unique_ptr<std::ofstream> mFileStream;
    std::thread mReadThread;
    std::thread mSaveThread;
    Poster mPoster;
};

} // namespace quokka::gamesdk
