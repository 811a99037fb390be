/*
 * Projects world points onto the screen and keeps the playback state of animations, particles and
 * sounds. Starting something only records a start time and a flag; later queries compare the clock
 * with that start, so playback runs out without an update call. Animator and particles go by the
 * scaled clock, audio by the unscaled one, so a changed time scale leaves sounds alone.
 */
#include "engine/scene/Media.h"

#include <cmath>

#include "engine/base/Application.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Time.h"

namespace quokka::engine {

float Camera::Aspect() const {
    return Screen::Height() > 0 ? static_cast<float>(Screen::Width()) / Screen::Height() : 1.0f;
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    Vec3 local = transform().rotation().Inverse() * (world - transform().position());
    float depth = local.z;
    float f = 1.0f / std::tan(fieldOfView * kDeg2Rad * 0.5f);
    float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
    // A point in the camera's own plane would divide by zero below, so it maps to the screen
    // centre. Points behind the camera still project, mirrored, and only a negative depth tells
    // them apart.
    if (std::fabs(depth) < 1e-6f) return {w / 2, h / 2, depth};
    float ndcX = local.x * f / (Aspect() * depth);
    float ndcY = local.y * f / depth;
    // With a 90 degree view f is 1, so on an 800x600 screen the local point (0, 1, 2) has ndcY 0.5
    // and lands at (400, 450).
    return {(ndcX + 1) * 0.5f * w, (ndcY + 1) * 0.5f * h, depth};
}

Camera* Camera::Main() {
    for (SceneObject* o : SceneObject::FindGameObjectsWithTag("MainCamera"))
        if (auto* c = o->GetComponent<Camera>(); c && c->isActiveAndEnabled()) return c;
    return nullptr;
}

void Animator::Play(const std::string& state) {
    mState = state;
    mHistory.push_back(state);
    mStateStart = Time::SinceStart();
}

void Animator::SetTrigger(const std::string& name) {
    Play(name);
}

bool Animator::GetBool(const std::string& name) const {
    auto it = mBools.find(name);
    return it != mBools.end() && it->second;
}

void Animator::Rebind() {
    mState.clear();
    mHistory.clear();
    mBools.clear();
    mStateStart = Time::SinceStart();
}

void ParticleSystem::Play() {
    mPlaying = true;
    mStart = Time::SinceStart();
    ++mPlays;
}

void ParticleSystem::Stop() {
    mPlaying = false;
}

bool ParticleSystem::IsPlaying() const {
    return mPlaying && (loop || Time::SinceStart() - mStart < duration);
}

void AudioSource::Awake() {
    if (playOnAwake && clip) Play();
}

void AudioSource::Play() {
    // Without a clip the source counts as stopped, and the play count stays as it was.
    mPlaying = clip != nullptr;
    mStart = Time::UnscaledSinceStart();
    if (mPlaying) ++mPlays;
}

void AudioSource::Stop() {
    mPlaying = false;
}

bool AudioSource::isPlaying() const {
    if (!mPlaying || !clip) return false;
    return loop || Time::UnscaledSinceStart() - mStart < clip->Length();
}

float AudioSource::time() const {
    if (!isPlaying()) return 0;
    double t = Time::UnscaledSinceStart() - mStart;
    float len = clip->Length();
    return len > 0 ? static_cast<float>(std::fmod(t, len)) : 0.0f;
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> oneShot, float) {
    if (!oneShot) return;
    double now = Time::UnscaledSinceStart();
    mOneShots.emplace_back(now, now + oneShot->Length());
}

int AudioSource::ActiveOneShots() const {
    double now = Time::UnscaledSinceStart();
    // Ended one-shots are dropped only when somebody asks for the count, which is why the list is
    // mutable.
    std::erase_if(mOneShots, [now](auto& s) { return s.second <= now; });
    return static_cast<int>(mOneShots.size());
}

} // namespace quokka::engine
