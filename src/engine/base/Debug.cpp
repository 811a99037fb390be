/*
 * Filters console lines and sends them on. The logging calls all go through Write, which drops a
 * line if the switch is off or the discarding sink is installed, then gives it to the installed
 * sink or prints it to stderr. Both flags are atomics read before gMutex is taken, so a dropped
 * line costs no lock; the mutex guards gSink and the output.
 */
#include "engine/base/Debug.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "engine/base/ParseNumber.h"

namespace quokka::engine {
namespace {
std::atomic<bool> gEnabled{true};
std::mutex gMutex;
Debug::Sink gSink;
std::atomic<bool> gDiscarding{false};

// Rich-text colour tags ("<color=#0C7325>...</color>") become terminal colours, or go.
std::string Render(std::string_view text, bool colour) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        // A tag is exactly 15 characters: eight of opening, six digits and '>'. Anything of
        // another shape is copied as plain text.
        if (text.compare(i, 8, "<color=#") == 0 && i + 15 <= text.size() && text[i + 14] == '>') {
            if (colour) {
                // 0C7325 splits into 12, 115 and 37; digits that do not parse give black.
                unsigned v = ParseNumber<unsigned>(text.substr(i + 8, 6), 16).value_or(0);
                out += "\x1b[38;2;" + std::to_string(v >> 16) + ";" + std::to_string((v >> 8) & 255) + ";" +
                       std::to_string(v & 255) + "m";
            }
            i += 15;
        } else if (text.compare(i, 8, "</color>") == 0) {
            if (colour) out += "\x1b[0m";
            i += 8;
        } else {
            out += text[i++];
        }
    }
    return out;
}

void Write(Debug::Level level, std::string_view text, bool always = false) {
    if (!always && !gEnabled.load(std::memory_order_relaxed)) return;
    if (gDiscarding.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(gMutex);
    if (gSink) {
        // The sink runs with gMutex held, so it must not log or call SetSink itself.
        gSink(level, text);
        return;
    }
    const char* prefix = level == Debug::Level::Error     ? "[error] "
                         : level == Debug::Level::Warning ? "[warning] "
                                                          : "";
    static const bool tty = isatty(STDERR_FILENO);
    std::string line = Render(text, tty);
    std::fprintf(stderr, "%s%s\n", prefix, line.c_str());
}
} // namespace

void Debug::Log(std::string_view text) {
    Write(Level::Log, text);
}
void Debug::LogWarning(std::string_view text) {
    Write(Level::Warning, text);
}
void Debug::LogError(std::string_view text) {
    Write(Level::Error, text);
}
void Debug::GameLine(Level level, std::string_view text) {
    Write(level, text, true);
}
void Debug::SetEnabled(bool enabled) {
    gEnabled = enabled;
}
bool Debug::IsEnabled() {
    return gEnabled;
}
void Debug::SetSink(Sink sink) {
    std::lock_guard lock(gMutex);
    // target() finds a plain function pointer only, so a lambda that wraps Discard still counts as
    // a listener.
    auto* fn = sink.target<void (*)(Level, std::string_view)>();
    gDiscarding = fn && *fn == &Debug::Discard;
    gSink = std::move(sink);
}
bool Debug::Listening() {
    return !gDiscarding.load(std::memory_order_relaxed);
}

} // namespace quokka::engine
