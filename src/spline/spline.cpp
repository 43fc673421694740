// The process-wide Bezier spline: the static table and the handle pass run
// when a build ends.
#include "spline/spline.h"

#include <math.h>

SplinePoint splinePoints[SPLINE_MAX_POINTS];
int32_t splinePointCount = 0;
int32_t splineBuilding = 0;
int32_t splineClosed = 0;
uint64_t splineBuildCount = 0;

namespace {

// Divisors of the handle lengths: a point with two neighbours reaches 1/2.5
// of the way to each, an end point 1/4 of the way to its neighbour.
const double kInnerHandleDivisor = 2.5;
const double kEndHandleDivisor = 4.0;
// Below this length a neighbour's handle counts as never computed.
const double kMinTangentLength = 0.0001;

struct DVec3 {
    double x, y, z;
};

DVec3 D(const Vec3& v)
{
    return DVec3{v.x, v.y, v.z};
}

Vec3 F(const DVec3& v)
{
    return Vec3{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

DVec3 Sub(const DVec3& a, const DVec3& b)
{
    return DVec3{a.x - b.x, a.y - b.y, a.z - b.z};
}

DVec3 Add(const DVec3& a, const DVec3& b)
{
    return DVec3{a.x + b.x, a.y + b.y, a.z + b.z};
}

DVec3 Scale(const DVec3& a, double s)
{
    return DVec3{a.x * s, a.y * s, a.z * s};
}

double Dot(const DVec3& a, const DVec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

double Length(const DVec3& a)
{
    return sqrt(Dot(a, a));
}

// Unit vector along a; the zero vector when a has no length, so coinciding
// points give a zero handle direction rather than NaN.
DVec3 Normalise(const DVec3& a)
{
    const double len = Length(a);
    if (!(len > 0.0))
        return DVec3{0.0, 0.0, 0.0};
    return Scale(a, 1.0 / len);
}

SplinePoint MakePoint(float x, float y, float z)
{
    SplinePoint p;
    p.position = Vec3{x, y, z};
    p.inTangent = Vec3{0.0f, 0.0f, 0.0f};
    p.outTangent = Vec3{0.0f, 0.0f, 0.0f};
    p.inLength = 1.0f;
    p.outLength = 1.0f;
    p.inSet = 0;
    p.outSet = 0;
    return p;
}

// Handles of a point with both neighbours: parallel to the chord from prev
// to next, each as long as 1/2.5 of the distance to its own neighbour.
void TwoNeighbourRule(SplinePoint* point, const SplinePoint& prev, const SplinePoint& next)
{
    const DVec3 p = D(point->position);
    const DVec3 a = D(prev.position);
    const DVec3 b = D(next.position);
    if (point->inSet == 0) {
        point->inTangent = F(Normalise(Sub(a, b)));
        point->inLength = static_cast<float>(Length(Sub(a, p)) / kInnerHandleDivisor);
        point->inSet = 1;
    }
    if (point->outSet == 0) {
        point->outTangent = F(Normalise(Sub(b, a)));
        point->outLength = static_cast<float>(Length(Sub(b, p)) / kInnerHandleDivisor);
        point->outSet = 1;
    }
}

// The handle direction of an end point p whose only neighbour n has the
// handle direction t on the side facing p: t mirrored in the plane that
// bisects p-n at right angles, as a unit vector. With |t| <= 0.0001 (a
// handle never computed) it is the direction from p to n.
void Spline_EndTangent(Vec3* out, const Vec3* p, const Vec3* n, const Vec3* t)
{
    const DVec3 P = D(*p);
    const DVec3 N = D(*n);
    const DVec3 T = D(*t);
    const DVec3 toNeighbour = Normalise(Sub(N, P));
    if (!(Length(T) > kMinTangentLength)) {
        *out = F(toNeighbour);
        return;
    }
    const DVec3 A = Sub(N, P);
    const double at = Dot(A, T);
    if (at == 0.0) {
        // T lies in the bisecting plane (or the two points coincide): the
        // intersection below does not exist, but the mirror image of T in
        // that plane, T - 2 (T . a) a, still does.
        const DVec3 a = toNeighbour;
        *out = F(Normalise(Sub(T, Scale(a, 2.0 * Dot(T, a)))));
        return;
    }
    // E is where the line through N along T meets the plane that bisects
    // P-N at right angles; the direction from P to E mirrors T in that plane.
    const DVec3 M = Scale(Add(N, P), 0.5);
    const DVec3 C = Sub(N, M);
    const double s = -Dot(A, C) / at;
    const DVec3 E = Add(N, Scale(T, s));
    const DVec3 G = Normalise(Sub(E, P));
    const double d1 = Dot(toNeighbour, T);
    const double d2 = Dot(G, Normalise(Sub(P, N)));
    *out = F(d1 * d2 < 0.0 ? Scale(G, -1.0) : G);
}

void EndHandle(Vec3* tangent, float* length, int32_t* set, const SplinePoint& end,
               const SplinePoint& neighbour, const Vec3& neighbourTangent)
{
    if (*set != 0)
        return;
    Spline_EndTangent(tangent, &end.position, &neighbour.position, &neighbourTangent);
    *length =
        static_cast<float>(Length(Sub(D(end.position), D(neighbour.position))) / kEndHandleDivisor);
    *set = 1;
}

// The tangent pass run by Spline_End.
void Spline_ComputeTangents()
{
    const int32_t n = splinePointCount;
    // With fewer than two points no rule has a neighbour to work from; the
    // stored points keep their initial handles and no segment exists.
    if (n < 2)
        return;
    for (int32_t i = 1; i <= n - 2; ++i)
        TwoNeighbourRule(&splinePoints[i], splinePoints[i - 1], splinePoints[i + 1]);
    if (splineClosed != 0) {
        // The last point repeats the first, so point n - 2 precedes point 0.
        SplinePoint& first = splinePoints[0];
        TwoNeighbourRule(&first, splinePoints[n - 2], splinePoints[1]);
        SplinePoint& last = splinePoints[n - 1];
        last.inTangent = first.inTangent;
        last.inLength = first.inLength;
        last.outTangent = first.outTangent;
        last.outLength = first.outLength;
        last.inSet = 1;
        last.outSet = 1;
    } else {
        // Point 0 first: with two points, point 1's in handle then mirrors
        // point 0's new out handle.
        SplinePoint& first = splinePoints[0];
        EndHandle(&first.outTangent, &first.outLength, &first.outSet, first, splinePoints[1],
                  splinePoints[1].inTangent);
        SplinePoint& last = splinePoints[n - 1];
        EndHandle(&last.inTangent, &last.inLength, &last.inSet, last, splinePoints[n - 2],
                  splinePoints[n - 2].outTangent);
    }
}

} // namespace

qxResult Spline_Begin()
{
    if (splineBuilding != 0)
        return E_FAIL;
    splinePointCount = 0;
    splineClosed = 0;
    splineBuilding = 1;
    ++splineBuildCount;
    return S_OK;
}

qxResult Spline_AddPoint(float x, float y, float z)
{
    if (splineBuilding == 0 || splinePointCount >= SPLINE_MAX_POINTS)
        return E_FAIL;
    splinePoints[splinePointCount] = MakePoint(x, y, z);
    ++splinePointCount;
    return S_OK;
}

qxResult Spline_SetClosed(int32_t closed)
{
    if (splineBuilding == 0)
        return E_FAIL;
    splineClosed = closed;
    return S_OK;
}

qxResult Spline_End()
{
    if (splineBuilding == 0)
        return E_FAIL;
    splineBuilding = 0;
    Spline_ComputeTangents();
    return S_OK;
}

void Spline_EvaluateSegmentInDouble(int32_t segment, float t, Vec3* out)
{
    const SplinePoint& p = splinePoints[segment];
    const SplinePoint& q = splinePoints[segment + 1];
    const DVec3 p0 = D(p.position);
    const DVec3 p1 = Add(p0, Scale(D(p.outTangent), p.outLength));
    const DVec3 p3 = D(q.position);
    const DVec3 p2 = Add(p3, Scale(D(q.inTangent), q.inLength));
    const double td = t;
    const double u = 1.0 - td;
    const double b0 = u * u * u;
    const double b1 = 3.0 * td * u * u;
    const double b2 = 3.0 * td * td * u;
    const double b3 = td * td * td;
    *out = F(Add(Add(Scale(p0, b0), Scale(p1, b1)), Add(Scale(p2, b2), Scale(p3, b3))));
}
