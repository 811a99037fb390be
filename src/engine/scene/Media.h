#pragma once
// Camera, animator, particles and audio sources as data with their timing.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/AudioClip.h"
#include "engine/base/Math.h"
#include "engine/scene/Component.h"

namespace quokka::engine {

// A perspective camera looking along its transform's forward axis.
class Camera : public Component {
public:
    float fieldOfView = 60; // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    // Screen pixels (origin bottom left) and the depth along the view axis.
    Vec3 WorldToScreenPoint(Vec3 world) const;
    float Aspect() const;
    // The first enabled camera tagged "MainCamera", or nullptr.
    static Camera* Main();
};

// Named states played by name; the front end and tests read what is playing.
class Animator : public Component {
public:
    void Play(const std::string& state);
    void SetTrigger(const std::string& name);
    void SetBool(const std::string& name, bool value) { mBools[name] = value; }
    bool GetBool(const std::string& name) const;
    // Back to the default state, forgetting parameters.
    void Rebind();
    const std::string& CurrentState() const { return mState; }
    // Every state played, in order, since the last Rebind.
    const std::vector<std::string>& History() const { return mHistory; }
    double StateStartTime() const { return mStateStart; }
    float speed = 1;

private:
    std::string mState;
    std::vector<std::string> mHistory;
    std::map<std::string, bool> mBools;
    double mStateStart = 0;
};

class ParticleSystem : public Component {
public:
    float duration = 1;
    bool loop = false;
    void Play();
    void Stop();
    void Clear() { Stop(); }
    bool IsPlaying() const;
    int PlayCount() const { return mPlays; }

private:
    bool mPlaying = false;
    double mStart = 0;
    int mPlays = 0;
};

// Plays clips for their real length on the unscaled clock, with or without a
// sound device: a muted source still "plays", silently.
class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    bool mute = false;
    bool playOnAwake = false;
    float volume = 1;

    void Play();
    void Stop();
    void Pause() { Stop(); }
    // Overlaps with what is playing; does not touch clip or loop.
    void PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale = 1);
    bool isPlaying() const;
    // One-shots still sounding.
    int ActiveOneShots() const;
    // Seconds into the current clip.
    float time() const;
    // Times Play() has started a clip.
    int PlayCount() const { return mPlays; }

protected:
    void Awake() override;

private:
    bool mPlaying = false;
    double mStart = 0;
    int mPlays = 0;
    mutable std::vector<std::pair<double, double>> mOneShots; // start, end
};

} // namespace quokka::engine
