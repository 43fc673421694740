// Plain value types shared by the camera, the spline and the rotation code.
#ifndef QXCAM_MATH_TYPES_H
#define QXCAM_MATH_TYPES_H

struct Vec3 {
    float x, y, z;
};

// x, y, z, then the scalar part w. An orientation is a unit quaternion.
struct Quaternion {
    float x, y, z, w;
};

// Row-major, used with row vectors: m[r][c] is row r, column c.
struct Matrix4 {
    float m[4][4];
};

#endif
