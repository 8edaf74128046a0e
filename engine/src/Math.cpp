#include "engine/Math.hpp"

#include <numbers>

namespace engine {
namespace {
constexpr float kDeg = std::numbers::pi_v<float> / 180.0f;
}

Quat Quat::AxisAngle(Vec3 axis, float degrees) {
  Vec3 a = axis.Normalized();
  float h = degrees * kDeg * 0.5f;
  float s = std::sin(h);
  return {a.x * s, a.y * s, a.z * s, std::cos(h)};
}

Quat Quat::FromEuler(Vec3 d) {
  // z first, then x, then y (so y is the outermost rotation).
  return AxisAngle({0, 1, 0}, d.y) * AxisAngle({1, 0, 0}, d.x) * AxisAngle({0, 0, 1}, d.z);
}

Vec3 Quat::ToEuler() const {
  // Inverse of FromEuler (y * x * z order).
  float sinx = 2.0f * (w * x - y * z);
  sinx = Clamp(sinx, -1.0f, 1.0f);
  float ex = std::asin(sinx);
  float ey, ez;
  if (std::fabs(sinx) < 0.9999f) {
    ey = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y));
    ez = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z));
  } else {
    ey = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z));
    ez = 0;
  }
  return {ex / kDeg, ey / kDeg, ez / kDeg};
}

}  // namespace engine
