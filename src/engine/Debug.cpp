/*
 * Sends messages of three levels through Write, which drops them while disabled and otherwise
 * gives them to the sink or, without one, to stderr.
 */
#include "engine/Debug.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace quokka::engine {
namespace {
std::atomic<bool> gEnabled{true};
std::mutex gMutex;
Debug::Sink gSink;

void Write(Debug::Level level, std::string_view text) {
    if (!gEnabled.load(std::memory_order_relaxed)) return;
    // Held while the sink runs, so messages do not interleave; a sink must not log or call
    // SetSink, which would deadlock.
    std::lock_guard lock(gMutex);
    if (gSink) {
        gSink(level, text);
        return;
    }
    const char* prefix = level == Debug::Level::Error ? "[error] " : level == Debug::Level::Warning ? "[warning] " : "";
    // The length is passed because a string_view need not end in a null.
    std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
}
} // namespace

void Debug::Log(std::string_view text) { Write(Level::Log, text); }
void Debug::LogWarning(std::string_view text) { Write(Level::Warning, text); }
void Debug::LogError(std::string_view text) { Write(Level::Error, text); }
void Debug::SetEnabled(bool enabled) { gEnabled = enabled; }
bool Debug::IsEnabled() { return gEnabled; }
void Debug::SetSink(Sink sink) {
    std::lock_guard lock(gMutex);
    gSink = std::move(sink);
}

} // namespace quokka::engine
