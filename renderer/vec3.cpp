/*
 * Vector helpers whose subtraction and length widen each component to double before computing.
 */
#include "renderer/vec3.h"

#include <cmath>

void vec3Set(Vec3& v, float x, float y, float z) {
    v.x = x;
    v.y = y;
    v.z = z;
}

Vec3 vec3Subtract(const Vec3& a, const Vec3& b) {
    return Vec3(static_cast<float>(static_cast<double>(a.x) - static_cast<double>(b.x)),
                static_cast<float>(static_cast<double>(a.y) - static_cast<double>(b.y)),
                static_cast<float>(static_cast<double>(a.z) - static_cast<double>(b.z)));
}

// The squares cannot overflow: even the largest float squared is about 1.2e77, far inside double's
// range. For (3, 4, 0) the result is 5.
double vec3Length(const Vec3& v) {
    const double x = v.x;
    const double y = v.y;
    const double z = v.z;
    return std::sqrt((x * x + y * y) + z * z);
}
