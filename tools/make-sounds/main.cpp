// Writes the game's sound effects and music as small PCM WAV files, synthesised
// from tones, so every clip is our own and has a real length.
//   make-sounds <output dir>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {
constexpr double kPi = 3.14159265358979323846;

// Mono samples with a nominal range of -1 to 1. Overlapping notes are summed and may go beyond it;
// Write clamps them.
struct Clip {
    int rate;
    std::vector<double> samples;
};

// False when the file could not be written in full.
bool Write(const std::string& path, const Clip& c) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    // Writes the bytes lowest first, as WAV requires, whatever the byte order of the machine.
    auto u32 = [&](uint32_t v) { out.put(char(v)).put(char(v >> 8)).put(char(v >> 16)).put(char(v >> 24)); };
    auto u16 = [&](uint16_t v) { out.put(char(v)).put(char(v >> 8)); };
    uint32_t bytes = static_cast<uint32_t>(c.samples.size() * 2);
    out << "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36. A clip of 8820 samples has 17640 data bytes and stores 17676
    // here.
    u32(36 + bytes);
    out << "WAVEfmt ";
    // The format chunk: its length of 16, then PCM, one channel, the sample rate, bytes per
    // second, bytes per sample and bits per sample. The 2s and the 16 must change together if the
    // sample size does.
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<uint32_t>(c.rate));
    u32(static_cast<uint32_t>(c.rate * 2));
    u16(2);
    u16(16);
    out << "data";
    u32(bytes);
    for (double s : c.samples) {
        // Clamping comes before the cast, since converting a value outside the int16 range is
        // undefined. Full scale maps to 32000, a little under the limit of 32767.
        double v = std::max(-1.0, std::min(1.0, s));
        u16(static_cast<uint16_t>(static_cast<int16_t>(v * 32000)));
    }
    // Closing flushes the buffer, so a full disk may show up only now; the stream's state is
    // tested after it.
    out.close();
    return static_cast<bool>(out);
}

// A note: frequency glide from f0 to f1, with a short attack and exponential decay.
void Note(Clip& c, double start, double length, double f0, double f1, double gain = 0.5, double decay = 4) {
    size_t from = static_cast<size_t>(start * c.rate), n = static_cast<size_t>(length * c.rate);
    // Only ever lengthens the clip. New samples are zero and notes are added onto what is there,
    // so they may overlap and come in any order.
    if (c.samples.size() < from + n) c.samples.resize(from + n);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / c.rate;
        double f = f0 + (f1 - f0) * (t / length);
        // The phase is summed step by step so that the pitch follows f. Taking the sine of f times
        // t would glide twice as far: 1800 to 1500 would end at 1200.
        phase += 2 * kPi * f / c.rate;
        // The 5 ms ramp avoids a click at the start. The decay is relative to the note's length,
        // so at the default of 4 any note ends at about 2% of its level.
        double env = std::min(1.0, t / 0.005) * std::exp(-decay * t / length);
        // A touch of the second harmonic makes it rounder than a pure sine.
        c.samples[from + i] += gain * env * (std::sin(phase) + 0.25 * std::sin(2 * phase));
    }
}

Clip Make(int rate, const std::function<void(Clip&)>& body) {
    Clip c{rate, {}};
    body(c);
    return c;
}

// Note 69 is 440 Hz and 12 steps double the frequency, so 72 gives about 523 Hz.
double Midi(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// A small tune: a melody over a bass line, repeated.
Clip Tune(const std::vector<int>& melody, const std::vector<int>& bass, double beat, int repeats) {
    // Music uses half the sample rate of the effects, which halves the size of these much longer
    // clips.
    return Make(11025, [&](Clip& c) {
        double t = 0;
        for (int r = 0; r < repeats; ++r)
            for (size_t i = 0; i < melody.size(); ++i, t += beat) {
                // A 0 in the melody is a rest: nothing is added, but the time still moves on by a
                // beat.
                if (melody[i] > 0) Note(c, t, beat * 0.95, Midi(melody[i]), Midi(melody[i]), 0.3, 3);
                // A bass note starts on every second melody step and lasts nearly two beats. The
                // line wraps around, so 16 steps play a four-note bass twice; the empty check also
                // keeps the modulo from dividing by zero.
                if (i % 2 == 0 && !bass.empty()) {
                    int b = bass[(i / 2) % bass.size()];
                    Note(c, t, beat * 1.9, Midi(b), Midi(b), 0.25, 2);
                }
            }
    });
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-sounds <output dir>\n");
        return 2;
    }
    std::string dir = argv[1];
    if (!std::filesystem::is_directory(dir)) {
        std::fprintf(stderr, "make-sounds: %s is not a directory\n", dir.c_str());
        return 1;
    }
    bool failed = false;
    const int r = 22050;
    // A failed clip is reported and remembered, but the remaining ones are still written; the exit
    // code tells of it at the end.
    auto put = [&](const std::string& name, const Clip& c) {
        std::string path = dir + "/" + name + ".wav";
        if (!Write(path, c)) {
            std::fprintf(stderr, "make-sounds: cannot write %s\n", path.c_str());
            failed = true;
        }
    };

    put("click", Make(r, [](Clip& c) { Note(c, 0, 0.06, 1800, 1500, 0.5, 6); }));
    put("shutdown", Make(r, [](Clip& c) { Note(c, 0, 0.18, 900, 300, 0.5, 3); }));
    put("appear", Make(r, [](Clip& c) {
            Note(c, 0, 0.12, Midi(72), Midi(72));
            Note(c, 0.08, 0.2, Midi(79), Midi(79));
        }));
    put("rewardGet", Make(r, [](Clip& c) {
            for (int i = 0; i < 4; ++i)
                Note(c, i * 0.08, 0.25, Midi(72 + 4 * i), Midi(72 + 4 * i), 0.4);
        }));
    put("slotHole", Make(r, [](Clip& c) { Note(c, 0, 0.35, 300, 1200, 0.5, 2); }));
    put("dogHole", Make(r, [](Clip& c) {
            Note(c, 0, 0.12, 600, 500);
            Note(c, 0.12, 0.18, 700, 900);
        }));
    put("numberHole", Make(r, [](Clip& c) {
            Note(c, 0, 0.1, Midi(84), Midi(84));
            Note(c, 0.07, 0.2, Midi(88), Midi(88), 0.4);
        }));
    put("moveGet", Make(r, [](Clip& c) { Note(c, 0, 0.4, 400, 1600, 0.45, 2); }));
    put("numberGun", Make(r, [](Clip& c) {
            for (int i = 0; i < 10; ++i)
                Note(c, i * 0.05, 0.04, 1200 + 60 * i, 1200 + 60 * i, 0.35, 5);
        }));
    put("fruitslot", Make(r, [](Clip& c) {
            // Odd steps glide from 900 up to 1100 and even ones stay at 900, which gives a
            // two-tone rattle.
            for (int i = 0; i < 16; ++i)
                Note(c, i * 0.09, 0.06, 900, 900 + (i % 2) * 200, 0.35, 5);
        }));
    put("luck", Make(r, [](Clip& c) {
            for (int i = 0; i < 8; ++i)
                Note(c, i * 0.12, 0.2, Midi(67 + (i % 4) * 3), Midi(67 + (i % 4) * 3), 0.4);
        }));
    put("slotMachine", Make(r, [](Clip& c) {
            for (int i = 0; i < 24; ++i)
                Note(c, i * 0.1, 0.08, 500 + 40 * (i % 6), 520 + 40 * (i % 6), 0.35, 4);
        }));
    // One result jingle per slot reward id; higher ids climb a little higher.
    for (int id = 1; id <= 12; ++id)
        put("reward_" + std::to_string(id), Make(r, [id](Clip& c) {
                // Five notes, three semitones apart, begin at 64 + id: id 1 plays 65, 68, 71, 74
                // and 77, and id 12 starts at 76.
                for (int i = 0; i < 5; ++i)
                    Note(c, i * 0.1, 0.3, Midi(64 + id + 3 * i), Midi(64 + id + 3 * i), 0.35);
            }));

    // The beat is in seconds: 16 steps of 0.25, three times over, take 12 seconds. The closing 0
    // leaves the last step to the bass.
    put("bgm_0",
        Tune({72, 76, 79, 76, 74, 77, 81, 77, 72, 76, 79, 84, 83, 79, 76, 0}, {48, 53, 48, 55}, 0.25, 3));
    put("bgm_1",
        Tune({67, 69, 71, 74, 72, 71, 69, 67, 64, 67, 69, 71, 69, 67, 64, 0}, {43, 45, 40, 43}, 0.3, 3));
    put("bgm_2",
        Tune({76, 0, 76, 79, 81, 79, 76, 74, 72, 0, 72, 76, 77, 76, 74, 0}, {45, 41, 48, 43}, 0.22, 3));
    put("bgm_fever", Tune({84, 88, 91, 88, 86, 89, 93, 89}, {48, 50}, 0.12, 6));
    return failed ? 1 : 0;
}
