#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quokka::engine {

// A decoded sound: PCM samples with their rate, so its length is real.
struct AudioClip {
    std::string name;
    int frequency = 44100;
    int channels = 1;
    std::vector<int16_t> samples; // interleaved
    float Length() const {
        return frequency > 0 && channels > 0 ? static_cast<float>(samples.size()) / (frequency * channels)
                                             : 0.0f;
    }
    // Parses a 16-bit or 8-bit PCM WAV file's bytes; nullptr when they are not one.
    static std::shared_ptr<AudioClip> FromWav(std::string name, const std::string& bytes);
};

} // namespace quokka::engine
