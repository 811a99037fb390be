#pragma once
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/base/AudioClip.h"

namespace quokka::engine {

// A packaged resource the program needs is missing or malformed: a fault of the build.
class ResourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Packaged resources by name, from the data directory: "JsonFile/Quokka_Slot"
// is data/JsonFile/Quokka_Slot.json (or .txt, .bytes). Missing means "nothing".
class Resources {
public:
    // The text of a resource, or nothing when it does not exist.
    static std::optional<std::string> LoadText(const std::string& name);
    // A WAV clip by name ("SFX/Click" is data/SFX/Click.wav), cached; nullptr when missing or unreadable.
    static std::shared_ptr<AudioClip> LoadAudio(const std::string& name);

    // The data directory: QUOKKA_DATA in the environment, else the one the build was made from.
    static const std::string& Root();
    static void SetRoot(std::string root);
};

} // namespace quokka::engine
