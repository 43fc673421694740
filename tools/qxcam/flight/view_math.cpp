/*
 * Does the double-precision vector and rotation arithmetic behind the camera's roll and its
 * exported orientation. BasisFromView extracts the axes that RollDegrees and GltfRotation take,
 * while LibraryQuatFromView works on the view matrix directly. Both quaternion results pass
 * through QuatFromColumnMatrix, which needs a proper rotation: unit, perpendicular columns with no
 * mirroring.
 */
#include "flight/view_math.h"

#include <cmath>

double Dot(const Vec3d& a, const Vec3d& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3d Cross(const Vec3d& a, const Vec3d& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Length(const Vec3d& v)
{
    return std::sqrt(Dot(v, v));
}

Vec3d Normalized(const Vec3d& v)
{
    const double len = Length(v);
    // A zero vector comes back as it is, so a caller that needs a real direction has to test the
    // length itself.
    if (len == 0.0)
        return v;
    return {v.x / len, v.y / len, v.z / len};
}

Vec3d ToVec3d(const qxVec3& v)
{
    return {v.x, v.y, v.z};
}

CameraBasis BasisFromView(const qxMatrix4& view)
{
    CameraBasis b;
    // Each camera axis, in world coordinates, is read down one column of the view matrix; the last
    // row is not used.
    b.right = {view.m[0][0], view.m[1][0], view.m[2][0]};
    b.up = {view.m[0][1], view.m[1][1], view.m[2][1]};
    b.forward = {view.m[0][2], view.m[1][2], view.m[2][2]};
    return b;
}

namespace {

Quatd NormalizedQuat(Quatd q)
{
    const double len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (len == 0.0)
        return {0.0, 0.0, 0.0, 1.0};
    q = {q.x / len, q.y / len, q.z / len, q.w / len};
    // q and -q describe the same rotation; flipping to a non-negative w makes equal rotations give
    // the same numbers, except that the sign stays open when w is 0.
    if (q.w < 0.0)
        q = {-q.x, -q.y, -q.z, -q.w};
    return q;
}

// Quaternion of the rotation matrix m (column-vector convention: m maps
// local coordinates to world coordinates).
Quatd QuatFromColumnMatrix(const double m[3][3])
{
    const double trace = m[0][0] + m[1][1] + m[2][2];
    Quatd q;
    // Each branch divides by a component that is well away from zero. A half turn about y has the
    // diagonal -1, 1, -1 and trace -1, so the first formula would divide by zero; the third branch
    // gets s = 4 and y = 1, with the rest 0.
    if (trace > 0.0) {
        const double s = 0.5 / std::sqrt(trace + 1.0);
        q = {(m[2][1] - m[1][2]) * s, (m[0][2] - m[2][0]) * s, (m[1][0] - m[0][1]) * s, 0.25 / s};
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        const double s = 2.0 * std::sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]);
        q = {0.25 * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[2][1] - m[1][2]) / s};
    } else if (m[1][1] > m[2][2]) {
        const double s = 2.0 * std::sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]);
        q = {(m[0][1] + m[1][0]) / s, 0.25 * s, (m[1][2] + m[2][1]) / s, (m[0][2] - m[2][0]) / s};
    } else {
        const double s = 2.0 * std::sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]);
        q = {(m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25 * s, (m[1][0] - m[0][1]) / s};
    }
    return NormalizedQuat(q);
}

void SetColumn(double m[3][3], int c, const Vec3d& v)
{
    m[0][c] = v.x;
    m[1][c] = v.y;
    m[2][c] = v.z;
}

} // namespace

Quatd LibraryQuatFromView(const qxMatrix4& view)
{
    // The library's quaternion of a rotation block R is the usual
    // (column-vector) quaternion of R's transpose, i.e. of the matrix whose
    // columns are R's rows.
    double m[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = view.m[c][r];
    return QuatFromColumnMatrix(m);
}

double RollDegrees(const CameraBasis& basis)
{
    const Vec3d forward = Normalized(basis.forward);
    const Vec3d flat{forward.z, 0.0, -forward.x}; // world up x forward
    // Looking straight up or down leaves no horizontal right direction to measure the roll from.
    if (Length(flat) < 1e-9)
        return std::nan("");
    const Vec3d levelRight = Normalized(flat);
    const Vec3d levelUp = Cross(forward, levelRight);
    // The roll is positive when the right axis tips upward: with forward (0, 0, 1) and right
    // (0.866, 0.5, 0), level right is (1, 0, 0), level up is (0, 1, 0), and the result is 30
    // degrees.
    const double radians = std::atan2(Dot(basis.right, levelUp), Dot(basis.right, levelRight));
    return radians * kDegreesPerRadian;
}

Vec3d GltfPoint(const qxVec3& p)
{
    return {p.x, p.y, -static_cast<double>(p.z)};
}

Quatd GltfRotation(const CameraBasis& basis)
{
    auto mirror = [](const Vec3d& v) { return Vec3d{v.x, v.y, -v.z}; };
    const Vec3d right = Normalized(mirror(basis.right));
    const Vec3d up = Normalized(mirror(basis.up));
    const Vec3d forward = Normalized(mirror(basis.forward));
    double m[3][3];
    SetColumn(m, 0, right);
    SetColumn(m, 1, up);
    // Mirroring z alone would turn the basis into a reflection, which no quaternion can express.
    // Negating forward restores a proper rotation and fits glTF cameras, which look along their
    // local -z. An unrotated camera has forward (0, 0, 1), mirrored to (0, 0, -1) and negated
    // back, so it yields the identity.
    SetColumn(m, 2, {-forward.x, -forward.y, -forward.z});
    return QuatFromColumnMatrix(m);
}
