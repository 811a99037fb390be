#include "session/SessionClock.h"

#include <filesystem>
#include <sstream>

#include "engine/base/AtomicFile.h"
#include "engine/base/Clock.h"
#include "engine/base/DataFile.h"
#include "engine/base/Debug.h"

namespace quokka::session {
using namespace quokka::engine;

namespace {
// The clock the program reads; set by Install.
const SessionClock* gInstalled = nullptr;
} // namespace

std::string SessionClock::FileIn(const std::string& dir) {
    return (std::filesystem::path(dir) / "session_clock").string();
}

namespace {
// The stored line, read by the data directory's rules; empty when there is none.
std::string StoredLine(const std::string& dir) {
    DataFile::Text file = DataFile::Read(SessionClock::FileIn(dir), 4096);
    if (!file.error.empty()) DataFile::Tell(file.error);
    return file.text.substr(0, file.text.find('\n'));
}
} // namespace

int64_t SessionClock::StoredEnd(const std::string& dir) {
    std::istringstream in(StoredLine(dir));
    std::string id;
    int64_t endTicks = 0;
    if (!(in >> id >> endTicks) || endTicks < 0) return 0;
    return endTicks;
}

void SessionClock::Open(const std::string& dir, DateTime start) {
    mDir = dir;
    mNow = DateTime(start.Ticks(), DateTime::Kind::Local);
    mCarry = 0;
    // A new device was switched on an hour ago.
    mBootTicks = TimeSpan::FromHours(1).ticks;
    mBootId = "session-" + std::to_string(start.Ticks());
    std::string line = StoredLine(dir);
    if (line.empty()) return;
    std::istringstream fields(line);
    std::string id;
    int64_t endTicks = 0, endBoot = 0;
    if (!(fields >> id >> endTicks >> endBoot) || endTicks < 0 || endBoot < 0) return;
    mBootId = id;
    // Setting the device clock back passes no time on the boot-time clock.
    mBootTicks = endBoot + std::max<int64_t>(0, mNow.Ticks() - endTicks);
}

void SessionClock::Install() {
    gInstalled = this;
    Clock::SetLocalSource([] { return gInstalled->Now(); });
    Clock::SetBootSource([] { return gInstalled->BootTicks(); }, [] { return gInstalled->BootId(); });
    // The device clock is the true time here; no time service is asked.
    SecureClock::SetNetworkSource({});
    SecureClock::Reset();
}

void SessionClock::Uninstall() {
    Clock::SetLocalSource({});
    Clock::SetBootSource({}, {});
    SecureClock::Reset();
    gInstalled = nullptr;
}

void SessionClock::Advance(double seconds) {
    if (seconds <= 0) return;
    double ticks = seconds * static_cast<double>(kTicksPerSecond) + mCarry;
    auto whole = static_cast<int64_t>(ticks);
    mCarry = ticks - static_cast<double>(whole);
    mNow = mNow.AddTicks(whole);
    mBootTicks += whole;
}

bool SessionClock::Save(std::string& error) const {
    std::string line = mBootId + ' ' + std::to_string(mNow.Ticks()) + ' ' + std::to_string(mBootTicks) + '\n';
    // Whole after a kill of the program. A link or the like in the file's place is kept aside.
    std::string why, aside;
    if (DataFile::Check(FileIn(mDir), &why) == FileState::Refused && DataFile::SetAside(FileIn(mDir), &aside))
        DataFile::Tell(why + "; kept as " + aside);
    if (!WriteFileAtomic(FileIn(mDir), line, &error, false)) {
        error = "cannot write " + FileIn(mDir) + ": " + error;
        return false;
    }
    return true;
}

} // namespace quokka::session
