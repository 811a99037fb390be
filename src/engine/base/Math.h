/*
 * Value types for float vectors, rotations, colours and rectangles, with an interpolation and an
 * integer addition that saturates. Rotations build on the vectors: AngleAxis normalises its axis,
 * Euler multiplies three such turns, and a Quat times a Vec3 turns the vector. Angles enter and
 * leave in degrees and are radians just around the trigonometric calls. Equality compares
 * components exactly, so computed results need a tolerance of the caller's own.
 */
#pragma once
#include <algorithm>
#include <cmath>
#include <limits>

namespace quokka::engine {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr bool operator==(const Vec2&) const = default;
    float Length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) { return *this = *this + o; }
    Vec3& operator-=(Vec3 o) { return *this = *this - o; }
    constexpr bool operator==(const Vec3&) const = default;
    static constexpr Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static constexpr float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order of the arguments sets the sign: Cross(Right, Up) is Forward, and swapped it is the
    // negative.
    static constexpr Vec3 Cross(Vec3 a, Vec3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    float Length() const { return std::sqrt(Dot(*this, *this)); }
    Vec3 Normalized() const {
        float l = Length();
        // A vector too short to have a usable direction gives zero, so callers get no division by
        // zero but must expect a result without unit length.
        return l > 1e-12f ? *this / l : Vec3{};
    }
    static float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }
    // t is not clamped here, unlike in the free Lerp below: from 0 to 10 at 1.5 this gives 15, the
    // other 10.
    static constexpr Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
    static constexpr Vec3 Zero() { return {0, 0, 0}; }
    static constexpr Vec3 One() { return {1, 1, 1}; }
    static constexpr Vec3 Up() { return {0, 1, 0}; }
    static constexpr Vec3 Forward() { return {0, 0, 1}; }
    static constexpr Vec3 Right() { return {1, 0, 0}; }
};

// Unit quaternion; Euler angles in degrees applied z, then x, then y (the usual
// game-engine convention, so a rotation about y alone is a turn in the ground plane).
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    static constexpr Quat Identity() { return {}; }
    // The right factor acts first: (a * b) * v equals a * (b * v), up to rounding. Swapping the
    // factors generally gives another rotation.
    constexpr Quat operator*(Quat q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
                w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    // Rotates v without building a matrix; it holds for unit quaternions only. A 90 degree turn
    // about y has y and w near 0.707: for Forward, t is (1.414, 0, 0), t * w adds (1, 0, 0) and
    // the last cross product adds (0, 0, -1), which leaves Right.
    constexpr Vec3 operator*(Vec3 v) const {
        Vec3 u{x, y, z};
        Vec3 t = Vec3::Cross(u, v) * 2.0f;
        return v + t * w + Vec3::Cross(u, t);
    }
    constexpr bool operator==(const Quat&) const = default;
    // Negating the vector part inverts a unit quaternion; one of another length must be normalised
    // first.
    constexpr Quat Inverse() const { return {-x, -y, -z, w}; }
    // The axis may have any length above 1e-12. Half the angle is used because the product with a
    // vector applies the quaternion twice over.
    static Quat AngleAxis(float degrees, Vec3 axis) {
        Vec3 a = axis.Normalized();
        float h = degrees * kDeg2Rad * 0.5f;
        float s = std::sin(h);
        return {a.x * s, a.y * s, a.z * s, std::cos(h)};
    }
    static Quat Euler(float ex, float ey, float ez) {
        return AngleAxis(ey, Vec3::Up()) * AngleAxis(ex, Vec3::Right()) * AngleAxis(ez, Vec3::Forward());
    }
    static Quat Euler(Vec3 e) { return Euler(e.x, e.y, e.z); }
    Quat Normalized() const {
        float l = std::sqrt(x * x + y * y + z * z + w * w);
        return l > 1e-12f ? Quat{x / l, y / l, z / l, w / l} : Quat{};
    }
    // Euler angles in degrees in 0..360, inverse of Euler().
    Vec3 EulerAngles() const {
        // fmod keeps the sign, so -30 becomes 330. A tiny negative angle can round up to 360
        // itself.
        auto wrap = [](float d) {
            d = std::fmod(d, 360.0f);
            return d < 0 ? d + 360.0f : d;
        };
        float sinx = 2.0f * (w * x - y * z);
        // Rounding can push the sine just past 1, where asin would give NaN.
        sinx = std::clamp(sinx, -1.0f, 1.0f);
        float ex = std::asin(sinx);
        float ey, ez;
        // Close to straight up or down, the y and z turns share one axis and cannot be told apart.
        // The other branch puts the whole turn into y: Euler(90, 30, 10) comes back as about (90,
        // 20, 0).
        if (std::fabs(sinx) < 0.9999f) {
            ey = std::atan2(2.0f * (w * y + x * z), 1.0f - 2.0f * (x * x + y * y));
            ez = std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (x * x + z * z));
        } else {
            ey = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z));
            ez = 0;
        }
        return {wrap(ex * kRad2Deg), wrap(ey * kRad2Deg), wrap(ez * kRad2Deg)};
    }
    static float Angle(Quat a, Quat b) {
        // q and -q are the same rotation, so the sign is dropped and the result stays within 0 to
        // 180. A 90 degree turn against identity gives 0.707, whose arc cosine of 45 degrees is
        // doubled.
        float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
        return 2.0f * std::acos(std::min(d, 1.0f)) * kRad2Deg;
    }
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr bool operator==(const Rect&) const = default;
};

inline float Lerp(float a, float b, float t) {
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

} // namespace quokka::engine

namespace quokka::engine {

// a + b held at int's limits: a stored counter that reached a limit stays there
// instead of wrapping round (or being undefined).
constexpr int SaturatingAdd(int a, int b) {
    // Overflow needs both operands on the same side of zero, so the sign of b alone picks the
    // limit: the maximum plus 5 stays the maximum.
    int sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    return sum;
}

} // namespace quokka::engine
