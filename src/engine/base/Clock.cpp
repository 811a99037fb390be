#include "engine/base/Clock.h"

#include <time.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "engine/base/Application.h"
#include "engine/base/AtomicFile.h"
#include "engine/base/DataFile.h"
#include "engine/base/Debug.h"
#include "engine/base/ProcessState.h"

namespace quokka::engine {
namespace {
std::mutex gMutex;
Clock::Source gLocalSource;
Clock::TicksSource gBootTicksSource;
Clock::IdSource gBootIdSource;
Clock::Source gSecureSource;
SecureClock::NetworkSource gNetworkSource;

// What the clock keeps between runs: the last time given and the boot-time reading
// and boot id it was given at.
struct Stored {
    int64_t ticks = 0;
    int64_t bootTicks = 0;
    std::string bootId;
};

struct SecureState {
    bool started = false;
    int64_t baseTicks = 0; // the time given at baseBoot
    int64_t baseBoot = 0;
    std::string bootId;
    int64_t lastGiven = 0;
    int64_t lastGivenBoot = 0;
    int64_t lastStored = 0;
} gSecure;

DateTime SystemLocalNow() {
    auto now = std::chrono::system_clock::now();
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    DateTime utc(kUnixEpochTicks + us * 10, DateTime::Kind::Utc);
    return utc.ToLocalTime();
}

int64_t SystemBootTicks() {
    timespec ts{};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * kTicksPerSecond + ts.tv_nsec / 100;
}

std::string SystemBootId() {
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string id;
    std::getline(in, id);
    while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
        id.pop_back();
    return id;
}

// A file of an earlier version holds the ticks alone; it reads with no boot id.
Stored ReadStored() {
    Stored s;
    DataFile::Text file = DataFile::Read(SecureClock::StateFile(), 4096);
    if (file.state != FileState::Regular) {
        if (!file.error.empty()) DataFile::Tell(file.error);
        return s;
    }
    std::istringstream fields(file.text.substr(0, file.text.find('\n')));
    int64_t ticks = 0, boot = 0;
    if (!(fields >> ticks) || ticks < 0) return s;
    s.ticks = ticks;
    std::string id;
    if (fields >> boot >> id && boot >= 0) {
        s.bootTicks = boot;
        s.bootId = id;
    }
    return s;
}

// Written whole to a side file and renamed, so a crash leaves the old state or the new.
void StoreLocked() {
    std::ostringstream out;
    out << gSecure.lastGiven << ' ' << gSecure.lastGivenBoot << ' '
        << (gSecure.bootId.empty() ? "-" : gSecure.bootId) << '\n';
    // Written often: whole after a kill of the program is enough, no flush to disk. The state is
    // read up to its first newline.
    if (WriteLineInPlace(SecureClock::StateFile(), out.str())) gSecure.lastStored = gSecure.lastGiven;
}

template <class F> F Copy(const F& f) {
    std::lock_guard lock(gMutex);
    return f;
}
} // namespace

DateTime Clock::LocalNow() {
    if (Source s = Copy(gLocalSource)) return DateTime(s().Ticks(), DateTime::Kind::Local);
    return SystemLocalNow();
}

DateTime Clock::UtcNow() {
    return LocalNow().ToUniversalTime();
}

void Clock::SetLocalSource(Source source) {
    std::lock_guard lock(gMutex);
    gLocalSource = std::move(source);
}

int64_t Clock::BootTicks() {
    if (TicksSource s = Copy(gBootTicksSource)) return s();
    return SystemBootTicks();
}

std::string Clock::BootId() {
    if (IdSource s = Copy(gBootIdSource)) return s();
    return SystemBootId();
}

void Clock::SetBootSource(TicksSource ticks, IdSource id) {
    std::lock_guard lock(gMutex);
    gBootTicksSource = std::move(ticks);
    gBootIdSource = std::move(id);
}

std::string SecureClock::StateFile() {
    return Application::PersistentDataPath() + "/secure_clock";
}

DateTime SecureClock::Now() {
    if (Clock::Source s = Copy(gSecureSource)) return DateTime(s().Ticks(), DateTime::Kind::Local);

    // The sources are read outside the lock: they may take time (a network answer).
    const int64_t boot = Clock::BootTicks();
    bool started;
    {
        std::lock_guard lock(gMutex);
        started = gSecure.started;
    }
    if (!started) {
        Stored stored = ReadStored();
        std::string bootId = Clock::BootId();
        int64_t base;
        if (!bootId.empty() && bootId == stored.bootId) {
            base = stored.ticks + std::max<int64_t>(0, boot - stored.bootTicks);
        } else {
            // First use or a reboot: the boot-time clock started again and tells nothing.
            NetworkSource network = Copy(gNetworkSource);
            std::optional<DateTime> utc = network ? network() : std::nullopt;
            int64_t fresh = utc ? utc->ToLocalTime().Ticks() : Clock::LocalNow().Ticks();
            base = std::max(stored.ticks, fresh);
        }
        std::lock_guard lock(gMutex);
        if (!gSecure.started) {
            gSecure.started = true;
            gSecure.baseTicks = base;
            gSecure.baseBoot = boot;
            gSecure.bootId = bootId;
            gSecure.lastStored = stored.ticks;
        }
    }
    std::lock_guard lock(gMutex);
    int64_t ticks = gSecure.baseTicks + std::max<int64_t>(0, boot - gSecure.baseBoot);
    if (ticks > gSecure.lastGiven) {
        gSecure.lastGiven = ticks;
        gSecure.lastGivenBoot = boot;
    }
    if (gSecure.lastGiven - gSecure.lastStored >= 10 * kTicksPerSecond) StoreLocked();
    return DateTime(gSecure.lastGiven, DateTime::Kind::Local);
}

void SecureClock::SetSource(Clock::Source source) {
    std::lock_guard lock(gMutex);
    gSecureSource = std::move(source);
}

void SecureClock::SetNetworkSource(NetworkSource source) {
    std::lock_guard lock(gMutex);
    gNetworkSource = std::move(source);
}

void SecureClock::Reset() {
    std::lock_guard lock(gMutex);
    gSecure = SecureState{};
}

void SecureClock::Persist() {
    std::lock_guard lock(gMutex);
    if (gSecure.started && gSecure.lastGiven > gSecure.lastStored) StoreLocked();
}

namespace {
// The times given are in the store; a new process takes them up from there.
const ProcessState::Registration kProcessState{ProcessState::Stage::Game, &SecureClock::Reset};
} // namespace

} // namespace quokka::engine
