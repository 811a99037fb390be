#include "session/SessionClock.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/base/Clock.h"

namespace quokka::session {
using namespace quokka::engine;

namespace {
// The clock the program reads; set by Install.
const SessionClock* gInstalled = nullptr;
} // namespace

std::string SessionClock::FileIn(const std::string& dir) {
    return (std::filesystem::path(dir) / "session_clock").string();
}

int64_t SessionClock::StoredEnd(const std::string& dir) {
    std::ifstream in(FileIn(dir));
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
    std::ifstream in(FileIn(dir));
    std::string line;
    if (!in || !std::getline(in, line)) return;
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
    std::string file = FileIn(mDir), tmp = file + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << mBootId << ' ' << mNow.Ticks() << ' ' << mBootTicks << '\n';
        if (!out.flush()) {
            error = "cannot write " + tmp;
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        error = "cannot write " + file + ": " + ec.message();
        return false;
    }
    return true;
}

} // namespace quokka::session
