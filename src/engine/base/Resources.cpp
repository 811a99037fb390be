/*
 * Finds packaged files under one root directory and returns them as text or decoded audio. Both
 * loaders refuse empty names and names containing "..", take the directory from Root and read
 * through ReadFile. gMutex guards the root and the clip cache but is not recursive, so it must not
 * be held when Root is called.
 */
#include "engine/base/Resources.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "engine/base/DataFile.h"
#include "engine/base/Debug.h"

#ifndef QUOKKA_DATA_DIR
#define QUOKKA_DATA_DIR "data"
#endif

namespace quokka::engine {
namespace {
std::string gRoot;
std::mutex gMutex;
std::map<std::string, std::shared_ptr<AudioClip>> gAudioCache;

// Far above any packaged file; what each kind of file may hold is checked by its reader.
constexpr size_t kResourceLimit = 16u << 20;

// Packaged files may be links (an install may share them), but must end at a regular file.
std::optional<std::string> ReadFile(const std::string& path) {
    DataFile::Text file = DataFile::Read(path, kResourceLimit, Links::Follow);
    if (file.state == FileState::Regular) return std::move(file.text);
    // A missing file stays silent because LoadText probes several extensions; other failures are
    // logged.
    if (file.state != FileState::Missing) Debug::LogError("resource " + file.error);
    return std::nullopt;
}

// Each byte goes through uint8_t because char may be signed; the top one is widened before its
// shift to keep it out of int's sign bit. The caller checks the bounds. Bytes 44 AC 00 00 give
// 44100.
uint32_t Le32(const std::string& b, size_t at) {
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
           static_cast<uint8_t>(b[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint16_t Le16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
} // namespace

// Walks the chunks until the first "data" and decodes it with the format read so far, so "fmt "
// must come earlier. Samples stay interleaved by channel.
std::shared_ptr<AudioClip> AudioClip::FromWav(std::string name, const std::string& b) {
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return nullptr;
    size_t at = 12;
    int format = 0, channels = 0, rate = 0, bits = 0;
    while (at + 8 <= b.size()) {
        uint32_t size = Le32(b, at + 4);
        size_t body = at + 8;
        // A length running past the end is cut to the bytes present, so a truncated file still
        // gives a clip and the reads below stay in bounds.
        if (size > b.size() - body) size = static_cast<uint32_t>(b.size() - body);
        if (b.compare(at, 4, "fmt ") == 0 && size >= 16) {
            format = Le16(b, body);
            channels = Le16(b, body + 2);
            rate = static_cast<int>(Le32(b, body + 4));
            bits = Le16(b, body + 14);
        } else if (b.compare(at, 4, "data") == 0) {
            // Format 1 is plain PCM. A rate too large for int has turned negative and is refused
            // here too.
            if (format != 1 || channels <= 0 || rate <= 0 || (bits != 16 && bits != 8)) return nullptr;
            auto clip = std::make_shared<AudioClip>();
            clip->name = std::move(name);
            clip->frequency = rate;
            clip->channels = channels;
            if (bits == 16) {
                clip->samples.resize(size / 2);
                for (size_t i = 0; i < clip->samples.size(); ++i)
                    clip->samples[i] = static_cast<int16_t>(Le16(b, body + 2 * i));
            } else {
                clip->samples.resize(size);
                // Eight-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and
                // 255 becomes 32512.
                for (size_t i = 0; i < size; ++i)
                    clip->samples[i] = static_cast<int16_t>((static_cast<uint8_t>(b[body + i]) - 128) << 8);
            }
            return clip;
        }
        // Chunks are padded to even length: a body at 20 with 5 bytes puts the next chunk at 26.
        at = body + size + (size & 1);
    }
    return nullptr;
}

const std::string& Resources::Root() {
    std::lock_guard lock(gMutex);
    // Empty means not yet resolved, so SetRoot with an empty string makes the next call consult
    // the environment again.
    if (gRoot.empty()) {
        const char* env = std::getenv("QUOKKA_DATA");
        gRoot = env && *env ? env : QUOKKA_DATA_DIR;
    }
    return gRoot;
}

void Resources::SetRoot(std::string root) {
    std::lock_guard lock(gMutex);
    gRoot = std::move(root);
    // Cached names belong to the old root; clips already handed out live on through their shared
    // pointers.
    gAudioCache.clear();
}

std::optional<std::string> Resources::LoadText(const std::string& name) {
    if (name.empty() || name.find("..") != std::string::npos) return std::nullopt;
    const std::string base = Root() + "/" + name;
    // The first extension that reads wins; the empty one last lets a name carry its own.
    for (const char* ext : {".json", ".txt", ".bytes", ""}) {
        if (auto text = ReadFile(base + ext)) return text;
    }
    return std::nullopt;
}

std::shared_ptr<AudioClip> Resources::LoadAudio(const std::string& name) {
    if (name.empty() || name.find("..") != std::string::npos) return nullptr;
    {
        std::lock_guard lock(gMutex);
        if (auto it = gAudioCache.find(name); it != gAudioCache.end()) return it->second;
    }
    auto bytes = ReadFile(Root() + "/" + name + ".wav");
    std::shared_ptr<AudioClip> clip;
    if (bytes) {
        auto slash = name.rfind('/');
        clip = AudioClip::FromWav(slash == std::string::npos ? name : name.substr(slash + 1), *bytes);
        if (!clip) Debug::LogWarning("audio resource is not a PCM WAV file: " + name);
    }
    std::lock_guard lock(gMutex);
    // A failed load is cached as null too, so it is not retried until SetRoot clears the map.
    gAudioCache[name] = clip;
    return clip;
}

} // namespace quokka::engine
