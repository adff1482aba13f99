/*
 * Builds quaternions from an axis, Euler angles or a view direction, reads them back as degrees,
 * and blends or compares them. Euler() chains three AngleAxis() turns, and EulerAngles() undoes
 * that order. Inputs are taken to be unit quaternions; Slerp() normalises its own result.
 */
#include "platform/math.h"

namespace pf {

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
  axis = Normalize(axis);
  float half = degrees * kDeg2Rad * 0.5f;
  float s = std::sin(half);
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
}

Quat Quat::Euler(Vec3 d) {
  // Applied z, then x, then y: q = qy * qx * qz.
  return AngleAxis(d.y, Vec3::Up()) * AngleAxis(d.x, Vec3::Right()) * AngleAxis(d.z, Vec3::Forward());
}

static float WrapDegrees(float a) {
  a = std::fmod(a, 360.0f);
  if (a < 0) a += 360.0f;
  // A tiny negative angle plus 360 rounds to 360 itself, which has to read as 0.
  if (a >= 360.0f - 1e-4f) a = 0;
  return a;
}

Vec3 Quat::EulerAngles() const {
  // Inverse of Euler() for the y * x * z order.
  float sinX = 2.0f * (w * x - y * z);
  float ex, ey, ez;
  // Within about 0.8 degrees of straight up or down, yaw and roll turn about the same axis. Roll
  // becomes 0 and yaw carries both: Euler(90, 30, 10) reads back as about (90, 20, 0).
  if (std::fabs(sinX) >= 0.9999f) {
    ex = std::copysign(90.0f, sinX);
    ey = std::atan2(2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z)) * -kRad2Deg;
    ez = 0;
  } else {
    ex = std::asin(sinX) * kRad2Deg;
    ey = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y)) * kRad2Deg;
    ez = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z)) * kRad2Deg;
  }
  return {WrapDegrees(ex), WrapDegrees(ey), WrapDegrees(ez)};
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = Normalize(forward);
  if (Length(f) < 1e-6f) return Identity();
  Vec3 r = Normalize(Cross(up, f));
  if (Length(r) < 1e-6f) r = Vec3::Right();
  Vec3 u = Cross(f, r);
  // Rotation matrix columns r, u, f to quaternion.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quat q;
  // The branch is picked so that s, four times one component of q, stays well away from 0. Looking
  // along (0, 0, -1) gives trace -1 and m11 = 1, so s = 4 and q = (0, 1, 0, 0).
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q;
}

Quat Slerp(Quat a, Quat b, float t) {
  t = Clamp01(t);
  float cosTheta = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // b and -b are the same rotation; flipping the sign makes the blend take the shorter arc.
  if (cosTheta < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    cosTheta = -cosTheta;
  }
  float wa, wb;
  // For nearly equal rotations sin(theta) approaches 0, so linear weights replace the division;
  // the normalisation below restores unit length.
  if (cosTheta > 0.9995f) {
    wa = 1 - t;
    wb = t;
  } else {
    float theta = std::acos(cosTheta);
    float s = std::sin(theta);
    wa = std::sin((1 - t) * theta) / s;
    wb = std::sin(t * theta) / s;
  }
  Quat q{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
  float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  return {q.x / n, q.y / n, q.z / n, q.w / n};
}

float AngleBetween(Quat a, Quat b) {
  // fabs makes q and -q count as equal, and min stops rounding above 1 from turning acos into NaN.
  float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
  return 2.0f * std::acos(std::min(d, 1.0f)) * kRad2Deg;
}

}  // namespace pf
