/*
 * Finds or makes logs in the registry shared with plain ring files, and prepares line prefixes. A
 * leveled call begins its file line here, the header's template appends the arguments, and the
 * console text then reuses the same buffer.
 */
#include "foundation/Log.h"

#include <stdexcept>

#include "engine/base/DateTime.h"
#include "engine/base/Debug.h"

namespace quokka::foundation {
namespace {
std::shared_ptr<Log>& DefaultSlot() {
    static std::shared_ptr<Log> slot;
    return slot;
}
} // namespace

std::shared_ptr<Log> Log::GetLog(const std::string& fileName, int32_t capacity) {
    auto& files = Files();
    if (auto it = files.find(fileName); it != files.end()) {
        // A log already registered keeps its own capacity; the argument counts only for a new one.
        if (auto log = std::dynamic_pointer_cast<Log>(it->second)) return log;
        throw std::runtime_error(fileName + " is used as " + it->second->ToString());
    }
    std::shared_ptr<Log> log(new Log(fileName, capacity));
    // Must precede the first write, which opens the file and checks this flag.
    log->mLogWhenOpen = true;
    files[fileName] = log;
    return log;
}

void Log::DeleteLog(const std::string& fileName) {
    RecyclerFile::DeleteFile(fileName);
}

Log& Log::sDefaultFile() {
    auto& slot = DefaultSlot();
    if (!slot || slot->IsClosed()) {
        slot = GetLog(DefaultLog, DEFAULT_CAPACITY);
        // Copied only when the slot is refilled, so later changes to these statics don't reach an
        // open default log.
        slot->outputOption = OUTPUT_OPTION;
        slot->logLevelMin = LOG_LEVEL_LIMIT;
    }
    return *slot;
}

void Log::color(std::string_view value) {
    mColor = value.empty() ? std::string() : "<color=" + std::string(value) + ">";
}

void Log::tag(std::string_view value) {
    mTag = value.empty() ? std::string() : "|" + std::string(value) + "| ";
}

std::string& Log::QuickBuilder() {
    static std::string sb;
    return sb;
}

void Log::ToConsole(int level, const std::string& text) {
    using L = engine::Debug::Level;
    engine::Debug::GameLine(level == Error ? L::Error : level == Warning ? L::Warning : L::Log, text);
}

void Log::BeginFileLine(int level) {
    mSB.clear();
    if (!hideTime) {
        engine::DateTime now = engine::DateTime::Now();
        mSB += fmt::format("[{:02}:{:02}:{:02}] ", now.Hour(), now.Minute(), now.Second());
    }
    // Max (5) clamps to 4 and gets "E "; unclamped, it would index past the five prefixes.
    mSB += LOG_LEVELS[ClampLevel(level)];
    mSB += mTag;
}

} // namespace quokka::foundation
