#pragma once

// Scalar helpers. Angles are in degrees unless a name says otherwise.

#include <limits>

namespace plat::Mathf {

inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
inline constexpr float Infinity = std::numeric_limits<float>::infinity();

float Clamp(float value, float min, float max);
int Clamp(int value, int min, int max);
float Clamp01(float value);

float Lerp(float a, float b, float t);  // t clamped to 0..1
float LerpUnclamped(float a, float b, float t);
float LerpAngle(float a, float b, float t);  // along the shortest way, t clamped
// Where value lies between a and b, clamped to 0..1; 0 when a == b.
float InverseLerp(float a, float b, float value);

// t wrapped into [0, length).
float Repeat(float t, float length);
// t bounced back and forth between 0 and length.
float PingPong(float t, float length);
// Shortest signed difference from current to target, in (-180, 180].
float DeltaAngle(float current, float target);

float MoveTowards(float current, float target, float maxDelta);
float MoveTowardsAngle(float current, float target, float maxDelta);

// Critically damped spring towards target. velocity is the caller's state,
// carried from one call to the next; dt is the step in seconds.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float dt);
float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float maxSpeed, float dt);

// |a-b| < max(1e-6 * max(|a|,|b|), 8 * smallest denormal).
bool Approximately(float a, float b);

// 1 for values >= 0 (zero included), -1 otherwise.
float Sign(float f);

}  // namespace plat::Mathf
