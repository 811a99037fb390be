#include "gamesdk/PostScheduler.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/base/Application.h"
#include "engine/base/AtomicFile.h"
#include "engine/base/DataFile.h"
#include "engine/base/ParseNumber.h"
#include "engine/scene/Engine.h"
#include "engine/store/PlayerPrefs.h"
#include "foundation/Log.h"
#include "gamesdk/Cipher.h"
#include "gamesdk/GameSdkManager.h"
#include "gamesdk/Key.h"
#include "gamesdk/Protocol104Helper.h"
#include "gamesdk/Protocol19Helper.h"

namespace quokka::gamesdk {

using engine::PlayerPrefs;

namespace {
// Bounds the block built in one frame: 25 waiting bodies go out in three hand-overs of 10, 10 and
// 5.
constexpr size_t kBodiesPerFrame = 10;

std::string Trim(const std::string& s) {
    const char* blanks = " \t\r\n\v\f";
    size_t b = s.find_first_not_of(blanks);
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}
} // namespace

PostScheduler::PostScheduler(GameSdkManager* manager) : mManager(manager) {
    mScheduleCount = PlayerPrefs::GetInt(Key::PrefScheduledCount, 0);
    mPostedCount = PlayerPrefs::GetInt(Key::PrefPostedCount, 0);
    foundation::Log::I("PostScheduler.Init: mUploaded19=False mScheduleCount=" +
                       std::to_string(mScheduleCount) + " mPostedCount=" + std::to_string(mPostedCount));
    // A confirmed number is never given out again, whatever the stored counter says.
    mScheduleCount = std::max(mScheduleCount, mPostedCount);
    mFilePath =
        (std::filesystem::path(engine::Application::PersistentDataPath()) / "post_datas.txt").string();
    // Without a manager mPoster stays empty, and bodies are numbered and stored but not posted.
    if (mManager) {
        mPoster = [manager](const std::string& data, PostCallback callback) {
            manager->PostData(data, std::move(callback));
        };
    }
    // Last, because the thread starts by reading mFilePath.
    mWorker = std::thread([this] { Worker(); });
}

PostScheduler::~PostScheduler() {
    // Destroying a thread that is still joinable ends the program, so it has to be joined here if
    // nobody closed the scheduler before.
    CloseFileStream();
}

void PostScheduler::Worker() {
    // Before the job loop, so the old lines are in memory before a Rewrite can replace the file.
    ReadFile();
    for (;;) {
        std::unique_lock lock(mJobMutex);
        mJobReady.wait(lock, [this] { return mStop || mJob != Job::None; });
        // Reached without a job only when stopping. A job still waiting at the stop is done first.
        if (mJob == Job::None) break;
        Job job = mJob;
        // Taken under the lock but written without it, so the main thread can get the mutex during
        // a slow write.
        std::string lines = std::move(mSavingLines);
        lock.unlock();
        std::string error = SaveFile(job, lines);
        lock.lock();
        mJob = Job::None;
        mWriteError = std::move(error);
        // Cleared after the error is stored: once the main thread sees false, SettleWrite can
        // collect the result.
        mSaving.store(false, std::memory_order_release);
    }
    if (mFd >= 0) ::close(mFd);
    mFd = -1;
}

void PostScheduler::ReadFile() {
    std::vector<std::string> lines;
    std::string why;
    int fd = engine::DataFile::Open(mFilePath, O_RDONLY, &why);
    if (fd < 0 && errno == EINVAL) {
        // A link, FIFO or directory in the queue's place is kept under another name, never read
        // or written through (a FIFO would block for ever); the queue starts anew.
        std::string aside, moveWhy;
        std::string line =
            engine::DataFile::SetAside(mFilePath, &aside, &moveWhy)
                ? "PostScheduler.ReadFile: " + why + "; kept as " + aside + ", the queue starts anew"
                : "PostScheduler.ReadFile: " + why + "; " + moveWhy;
        engine::DataFile::Tell(line);
        engine::Engine::PostToMainThread([line] { foundation::Log::W(line); });
    } else if (fd < 0 && errno != ENOENT) {
        // Nothing is written or posted in this run, so the file stays as it is.
        std::string line = "PostScheduler.ReadFile: cannot read " + mFilePath + ": " + why;
        engine::Engine::PostToMainThread([line] { foundation::Log::W(line); });
        return;
    } else if (fd >= 0) {
        std::string line;
        char buf[1 << 16];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                std::string text =
                    "PostScheduler.ReadFile: cannot read " + mFilePath + ": " + std::strerror(errno);
                ::close(fd);
                engine::Engine::PostToMainThread([text] { foundation::Log::W(text); });
                return;
            }
            if (n == 0) break;
            for (std::string_view chunk(buf, static_cast<size_t>(n)); !chunk.empty();) {
                size_t nl = chunk.find('\n');
                line.append(chunk.substr(0, nl));
                if (nl == std::string_view::npos) break;
                if (!line.empty() && line.back() == '\r') line.pop_back();
                lines.push_back(std::move(line));
                line.clear();
                chunk.remove_prefix(nl + 1);
            }
        }
        ::close(fd);
        if (!line.empty()) {
            if (line.back() == '\r') line.pop_back();
            lines.push_back(std::move(line));
        }
    }
    mReadLines = std::move(lines);
    mRead.store(true, std::memory_order_release);
}

// Sorts out lines cut short in writing: [{"a":1}] passes by its last character, [{"a":1 does not.
bool PostScheduler::IsCompleteBody(const std::string& data) const {
    if (!data.empty() && data.back() == ']') return true;
    // An enciphering server's bodies are Base64 text: whole when they decipher to a JSON array.
    if (!mManager) return false;
    // Cut text may fail to decode or decipher; whatever throws counts as incomplete.
    try {
        Bytes bytes = Cipher::BytesFromBase64String(data, false);
        std::string plain = Cipher::GetString(Cipher::DecryptDES(bytes, std::string_view(mManager->mDesKey)));
        return !plain.empty() && plain.front() == '[' && plain.back() == ']';
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<std::string> PostScheduler::HandleDataLine(const std::string& line, int32_t& number) {
    size_t sep = line.find('>');
    if (sep == std::string::npos) return std::nullopt;
    number = 0;
    // The number this scheduler wrote, blanks around it allowed. One past the counter's range
    // is a damaged line, and so is a run of digits too long for any number; another head
    // reads as 0, a line already delivered.
    std::string head = Trim(line.substr(0, sep));
    std::optional<int64_t> v = engine::ParseNumber<int64_t>(head, 10, engine::NumberText::Padded);
    size_t sign = !head.empty() && (head[0] == '-' || head[0] == '+') ? 1 : 0;
    bool tooLong =
        !v && head.size() > sign && head.find_first_not_of("0123456789", sign) == std::string::npos;
    if ((v && *v > kMaxLineNumber) || tooLong) {
        foundation::Log::W("PostScheduler.HandleDataLine: broken line: " + line);
        return std::nullopt;
    }
    if (v && *v >= 0) number = static_cast<int32_t>(*v);
    if (number <= mPostedCount) return std::nullopt;
    std::string data = Trim(line.substr(sep + 1));
    if (!IsCompleteBody(data)) {
        foundation::Log::W("PostScheduler.HandleDataLine: broken line: " + line);
        return std::nullopt;
    }
    return data;
}

// Only queues in memory; the number and the file line come with a later DoSchedule.
void PostScheduler::SchedulePostData(std::string data) {
    mWriteQueue.push_back(std::move(data));
}

void PostScheduler::DoSchedule() {
    // New bodies wait for the first read: their numbers have to lie above those in the file, and
    // the Rewrite has to come before the first Append.
    if (!mRead.load(std::memory_order_acquire)) return;
    if (!mSaving.load(std::memory_order_acquire)) SettleWrite();

    // One hand-over to the writing thread a frame, whether or not the last one has finished yet.
    bool handedOver = false;
    if (mReadLines) {
        mReadLineCount += static_cast<int32_t>(mReadLines->size());
        std::string kept;
        int32_t highest = 0;
        for (const std::string& line : *mReadLines) {
            int32_t number = 0;
            auto data = HandleDataLine(line, number);
            if (!data) continue;
            mPostQueue.push_back(*data);
            mPostNumbers.push_back(number);
            kept += std::to_string(number) + ">" + *data + "\n";
            highest = std::max(highest, number);
        }
        mReadLines.reset();
        // A crash may have kept the file's lines but not the stored counter; never reuse a number.
        if (highest > mScheduleCount) {
            mScheduleCount = highest;
            PlayerPrefs::SetInt(Key::PrefScheduledCount, mScheduleCount);
        }
        WriteLines(std::move(kept), Job::Rewrite);
        handedOver = true;
    }

    // Waits for an idle writer, because WriteLines has room for one block only.
    if (!handedOver && !mSaving.load(std::memory_order_acquire) && !mWriteQueue.empty()) {
        std::string block;
        size_t n = std::min(kBodiesPerFrame, mWriteQueue.size());
        // Stops at the limit, since one more increment would overflow the counter.
        for (size_t i = 0; i < n && mScheduleCount < INT32_MAX; ++i) {
            std::string body = std::move(mWriteQueue.front());
            mWriteQueue.pop_front();
            ++mScheduleCount;
            // The line break ends the entry, so a body must not contain one itself.
            block += std::to_string(mScheduleCount) + ">" + body + "\n";
            mPostQueue.push_back(std::move(body));
            mPostNumbers.push_back(mScheduleCount);
        }
        if (mScheduleCount == INT32_MAX && !mWriteQueue.empty() && !mCounterFull) {
            mCounterFull = true;
            foundation::Log::E(
                "PostScheduler: the scheduled counter is at its limit; new records stay unsent");
        }
        if (!block.empty()) {
            // Kept aside until the write has ended; SettleWrite then puts it in the preferences.
            mCountToStore = mScheduleCount;
            WriteLines(std::move(block), Job::Append);
        }
    }

    if (!mPosting && !mPostQueue.empty() && mPoster) {
        // Set before the call, so a callback that runs at once can clear it again.
        mPosting = true;
        const std::string head = mPostQueue.front();
        foundation::Log::I("PostScheduler.Post: " + head);
        mPoster(head, [this](std::optional<std::string> posted) {
            // Only the body still at the head may be removed; a failure or a different body leaves
            // the queue as it is.
            if (posted && !mPostQueue.empty() && *posted == mPostQueue.front()) {
                // The counter is the number of the body just confirmed: a line dropped at
                // reload leaves a gap, and counting past it would send a delivered line again.
                int32_t number = mPostedCount < INT32_MAX ? mPostedCount + 1 : INT32_MAX;
                if (mPostNumbers.size() == mPostQueue.size()) {
                    number = std::max(number, mPostNumbers.front());
                    mPostNumbers.pop_front();
                }
                mPostQueue.pop_front();
                mPostedCount = number;
                PlayerPrefs::SetInt(Key::PrefPostedCount, mPostedCount);
            }
            // Cleared after a failure too: the next DoSchedule posts the same head again, which
            // keeps the order but lets one failing body hold back the rest.
            mPosting = false;
        });
    }
}

// Collects the result of the last write on the main thread. It runs in idle frames too, when the
// error is empty and mCountToStore is -1, meaning nothing to store.
void PostScheduler::SettleWrite() {
    std::string error;
    {
        std::lock_guard lock(mJobMutex);
        error = std::move(mWriteError);
        mWriteError.clear();
    }
    if (!error.empty()) foundation::Log::W(error);
    // Stored even when the write failed: the numbers are spent, and a confirmed number
    // must never be above the stored counter.
    if (mCountToStore >= 0) {
        PlayerPrefs::SetInt(Key::PrefScheduledCount, mCountToStore);
        mCountToStore = -1;
    }
}

// Holds a single job, so the caller has to make sure no write is pending, or the waiting lines
// would be replaced. After the stop the lines are not taken.
void PostScheduler::WriteLines(std::string lines, Job job) {
    std::lock_guard lock(mJobMutex);
    if (!mWorker.joinable() || mStop) return;
    mSavingLines = std::move(lines);
    mJob = job;
    mSaving.store(true, std::memory_order_release);
    mJobReady.notify_one();
}

std::string PostScheduler::SaveFile(Job job, const std::string& lines) {
    if (job == Job::Rewrite) {
        if (mFd >= 0) ::close(mFd);
        mFd = -1;
        std::string error;
        // Written beside the old queue and renamed over it: a crash leaves the old or the new file.
        if (!engine::WriteFileAtomic(mFilePath, lines, &error))
            return "PostScheduler.WriteLines: cannot open " + mFilePath + ": " + error;
        mFd = engine::DataFile::Open(mFilePath, O_WRONLY | O_APPEND, &error);
        if (mFd < 0) return "PostScheduler.WriteLines: " + error;
        return {};
    }
    if (mFd < 0) {
        std::string error;
        mFd = engine::DataFile::Open(mFilePath, O_WRONLY | O_APPEND | O_CREAT, &error);
        if (mFd < 0) return "PostScheduler.WriteLines: " + error;
    }
    const char* p = lines.data();
    size_t left = lines.size();
    while (left > 0) {
        ssize_t n = ::write(mFd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::string why =
                "PostScheduler.SaveFile: cannot write " + mFilePath + ": " + std::strerror(errno);
            // Reopened at the next write, which appends after whatever reached the file.
            ::close(mFd);
            mFd = -1;
            return why;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return {};
}

// Needs a manager. The 104 and 19 steps run once for each scheduler, guarded by their flags, while
// the 45 request is looked up at every call.
void PostScheduler::CheckSpecialProtocols() {
    if (!mUploaded104) {
        Protocol104Helper* h = Protocol104Helper::Instance();
        h->Protocol104ForRetention();
        h->RecordProtocol104Time(-1);
        mUploaded104 = true;
        h->StartPolling();
    }
    if (!mUploaded19) {
        mManager->Protocol19();
        mUploaded19 = true;
        Protocol19Helper* h = Protocol19Helper::Instance();
        h->RecordProtocol19Time(-1);
        h->StartPolling();
    }
    if (PlayerPrefs::GetInt(Key::PrefNeedUpload45, 0) == 1 && mUploaded19) {
        mManager->Protocol45(PlayerPrefs::GetString(Key::PrefAppsFlyerData, ""));
        // Cleared after the call, so a program that ends in between still finds the request at the
        // next start.
        PlayerPrefs::SetInt(Key::PrefNeedUpload45, 0);
    }
}

// Called from the manager's OnDestroy and again from the destructor; the second time there is no
// thread left to join.
void PostScheduler::CloseFileStream() {
    {
        std::lock_guard lock(mJobMutex);
        mStop = true;
        mJobReady.notify_one();
    }
    // The worker finishes the write in hand (and the first read) before it stops.
    if (mWorker.joinable()) mWorker.join();
    // With the worker gone, the last write's error and counter can still be collected here.
    if (mRead.load(std::memory_order_acquire)) SettleWrite();
}

} // namespace quokka::gamesdk
