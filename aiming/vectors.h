// Three-component vectors in world or body axes, and their arithmetic: the
// one vector kit of the aiming modules.
#pragma once

#include <cmath>

// The sight-tuning reference, which judges these modules, keeps a vector
// type of its own (Vec3 in sight_tuning/vector3.h) and shares none of this.
struct Vector3 {
    double v1, v2, v3;
};

inline Vector3 operator+(Vector3 a, Vector3 b) { return {a.v1 + b.v1, a.v2 + b.v2, a.v3 + b.v3}; }
inline Vector3 operator-(Vector3 a, Vector3 b) { return {a.v1 - b.v1, a.v2 - b.v2, a.v3 - b.v3}; }
inline Vector3 operator*(double s, Vector3 a) { return {s * a.v1, s * a.v2, s * a.v3}; }
inline double dot(Vector3 a, Vector3 b) { return a.v1 * b.v1 + a.v2 * b.v2 + a.v3 * b.v3; }
inline double length(Vector3 e) { return std::sqrt(e.v1 * e.v1 + e.v2 * e.v2 + e.v3 * e.v3); }
inline bool finite(Vector3 v) { return std::isfinite(v.v1) && std::isfinite(v.v2) && std::isfinite(v.v3); }
inline Vector3 cross(Vector3 a, Vector3 b)
{
    return {a.v2 * b.v3 - a.v3 * b.v2, a.v3 * b.v1 - a.v1 * b.v3, a.v1 * b.v2 - a.v2 * b.v1};
}
