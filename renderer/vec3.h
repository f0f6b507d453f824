#pragma once

// A point or colour of three single-precision components.
struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vec3() = default;
    Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
};

void vec3Set(Vec3& v, float x, float y, float z);
// Componentwise a − b, each component rounded to single precision.
Vec3 vec3Subtract(const Vec3& a, const Vec3& b);
// sqrt((x² + y²) + z²), formed in double precision.
double vec3Length(const Vec3& v);
