#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quokka::engine {

// The persistent key-value store of 32-bit ints, 32-bit floats and strings, kept
// in an SQLite file. Reads come from memory; writes reach the file at a frame's end
// (the engine groups them, a crash loses at most a quarter second of them), and Save()
// makes them durable at once. A key read with another type than it holds gives the default.
class PlayerPrefs {
public:
    // Reads take a view: the game reads its keys by literal names many times a frame.
    static int GetInt(std::string_view key, int defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0);
    static std::string GetString(std::string_view key, const std::string& defaultValue = "");
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    static void SetString(const std::string& key, const std::string& value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Moves on with every change of a value (a set, even to the same value, a delete, an
    // open or close of the store): a reader of many keys can tell nothing changed.
    static uint64_t Generation();
    // Writes every pending change and waits until it is on disk.
    static void Save();

    // Opens the store file (default: "prefs.sqlite" in the persistent data directory);
    // pending writes of a previously open store are committed first. A store that cannot
    // be read whole is set aside under a new name, never written again, and a new store
    // starts with what could be read from it (the player is told on stderr). False, with
    // the reason in OpenError(), when no store can be written (read-only, unopenable).
    static bool Open(const std::string& path);
    static const std::string& OpenError();
    static void Close();
    static const std::string& Path();
    // Called by the engine at the end of a frame: writes every pending change, unflushed.
    static void CommitFrame();
    // Whether a change waits for the next commit (it may turn out to equal what is stored).
    static bool HasPendingWrites();

    // Why progress cannot be stored (writes kept failing, or the last save failed), or
    // empty. A failed write is retried at the next commit; the text stays after Close.
    static std::string Failure();
    // Where the store's errors go besides stderr (the game's log); errors raised
    // before a listener is set are handed to it when it is set.
    static void SetErrorListener(std::function<void(const std::string&)> listener);
    // Consecutive failed commits that make a Failure().
    static constexpr int kFailuresToGiveUp = 10;
};

} // namespace quokka::engine
