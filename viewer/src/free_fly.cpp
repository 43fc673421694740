/*
 * Turns a frame's mouse and key input into angles and a position, and those into a view matrix.
 * FreeFlyStep turns before it moves, so a step follows the new look direction, and FreeFlyView
 * derives its axes from the same angles.
 */
#include "free_fly.h"

#include <algorithm>
#include <cmath>

#include "gl_convention.h"

namespace {

const float kFastFactor = 4.0f; // with Shift held
const float kMouseRadians = 0.0025f;
// The cosine of 1.50 is about 0.07, so the look direction keeps a horizontal part from which
// FreeFlyLookAlong can recover the yaw.
const float kMaxPitch = 1.50f; // just short of straight up or down

} // namespace

qxVec3 FreeFlyForward(const FreeFly& fly)
{
    return qxVec3{std::sin(fly.yaw) * std::cos(fly.pitch), std::sin(fly.pitch),
                  std::cos(fly.yaw) * std::cos(fly.pitch)};
}

void FreeFlyStep(FreeFly& fly, const FreeFlyInput& input, float seconds)
{
    fly.yaw += static_cast<float>(input.mouseDx) * kMouseRadians;
    fly.pitch -= static_cast<float>(input.mouseDy) * kMouseRadians;
    fly.pitch = std::clamp(fly.pitch, -kMaxPitch, kMaxPitch);
    const float pi = 3.14159265f;
    // One wrap is enough while a frame turns less than a full circle, about 2513 pixels; a yaw of
    // 3.2 becomes about -3.08.
    if (fly.yaw > pi)
        fly.yaw -= 2.0f * pi;
    if (fly.yaw < -pi)
        fly.yaw += 2.0f * pi;

    const qxVec3 f = FreeFlyForward(fly);
    // Right has no y part, so strafing keeps the height whatever the pitch.
    const qxVec3 r{std::cos(fly.yaw), 0.0f, -std::sin(fly.yaw)};
    const float step = seconds * fly.speed * (input.fast ? kFastFactor : 1.0f);
    const float fw = static_cast<float>(input.forward) * step;
    const float st = static_cast<float>(input.strafe) * step;
    const float up = static_cast<float>(input.rise) * step;
    fly.position.x += f.x * fw + r.x * st;
    fly.position.y += f.y * fw + up;
    fly.position.z += f.z * fw + r.z * st;
}

void FreeFlyLookAlong(FreeFly& fly, const qxVec3& position, const qxVec3& direction)
{
    fly.position = position;
    const float horizontal = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    // A zero direction has no angles, so the old ones stay.
    if (horizontal > 0.0f || direction.y != 0.0f) {
        fly.yaw = std::atan2(direction.x, direction.z);
        fly.pitch = std::clamp(std::atan2(direction.y, horizontal), -kMaxPitch, kMaxPitch);
    }
}

qxMatrix4 FreeFlyView(const FreeFly& fly)
{
    const qxVec3 f = FreeFlyForward(fly);
    const qxVec3 r{std::cos(fly.yaw), 0.0f, -std::sin(fly.yaw)};
    // up = forward x right, which is +y for the unrolled camera looking along +z.
    const qxVec3 u{f.y * r.z - f.z * r.y, f.z * r.x - f.x * r.z, f.x * r.y - f.y * r.x};
    return ViewFromBasis(fly.position, r, u, f);
}
