#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace quokka::engine {

// The engine's own console log, separate from the game's leveled log. Start-up
// may switch it off; a sink can be installed to capture lines (tests, front end).
class Debug {
public:
    enum class Level { Log, Warning, Error };
    using Sink = std::function<void(Level, std::string_view)>;

    // Writes a plain line when logging is enabled.
    static void Log(std::string_view text);
    // Writes a warning line when logging is enabled.
    static void LogWarning(std::string_view text);
    // Writes an error line when logging is enabled.
    static void LogError(std::string_view text);

    // Writes a line of the game's own log: the engine's switch does not silence it.
    static void GameLine(Level level, std::string_view text);

    // Switches the engine log on or off (the game's own log is unaffected).
    static void SetEnabled(bool enabled);
    static bool IsEnabled();
    // Replaces the output (stderr by default); an empty sink restores stderr.
    static void SetSink(Sink sink);
    // A sink that drops every line; with it installed nobody listens.
    static void Discard(Level, std::string_view) {}
    // False while lines would be thrown away, so callers need not format them.
    static bool Listening();
};

} // namespace quokka::engine
