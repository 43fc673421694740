/*
 * Supplies the light, GL state and face orientation that worlds share. BeginWorldDraw comes first;
 * UseFrontFace then changes the winding for mirrored items, and that lasts in GL until it is set
 * again.
 */
#include "world.h"

#include <epoxy/gl.h>

#include <cmath>

Atmosphere Daylight(float fogDensity)
{
    Atmosphere air;
    const float d[3] = {-0.45f, 0.55f, -0.70f};
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int i = 0; i < 3; ++i)
        air.sun[i] = d[i] / len;
    air.fogDensity = fogDensity;
    return air;
}

// A determinant of 0 counts as not mirrored.
Winding FrontFaceFor(double modelDeterminant)
{
    return modelDeterminant < 0.0 ? Winding::Clockwise : Winding::CounterClockwise;
}

void UseFrontFace(Winding winding)
{
    glFrontFace(winding == Winding::CounterClockwise ? GL_CCW : GL_CW);
}

void BeginWorldDraw()
{
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    UseFrontFace(Winding::CounterClockwise);
}

qxVec3 FrontNormal(const qxVec3& a, const qxVec3& b, const qxVec3& c)
{
    const double e1[3] = {static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y,
                          static_cast<double>(b.z) - a.z};
    const double e2[3] = {static_cast<double>(c.x) - a.x, static_cast<double>(c.y) - a.y,
                          static_cast<double>(c.z) - a.z};
    // With a at the origin, b = (1, 0, 0) and c = (0, 1, 0), the cross product is (0, 0, 1) and
    // the result (0, 0, -1), towards a viewer looking along +z.
    const double n[3] = {-(e1[1] * e2[2] - e1[2] * e2[1]), -(e1[2] * e2[0] - e1[0] * e2[2]),
                         -(e1[0] * e2[1] - e1[1] * e2[0])};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Written as a negation so that a NaN length also gives the zero vector.
    if (!(length > 0.0))
        return qxVec3{0.0f, 0.0f, 0.0f};
    return qxVec3{static_cast<float>(n[0] / length), static_cast<float>(n[1] / length),
                  static_cast<float>(n[2] / length)};
}
