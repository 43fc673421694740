/*
 * Derives repeatable values from integer seeds in two ways. Rng is a sequence, so its results
 * depend on the order of the draws; the noise functions keep no state and hash lattice corners, so
 * a point's value does not depend on what was asked before.
 */
#include "noise.h"

#include <cmath>

Rng MakeRng(uint64_t seed)
{
    return Rng{seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull};
}

uint32_t NextU32(Rng& rng)
{
    // splitmix64
    uint64_t z = (rng.state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
}

float NextFloat(Rng& rng, float lo, float hi)
{
    const double unit = static_cast<double>(NextU32(rng)) / 4294967296.0;
    return lo + static_cast<float>(unit) * (hi - lo);
}

namespace {

float Lattice(int32_t x, int32_t z, uint32_t seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(z) * 0xD8163841u ^
                 seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xFFFFFFu) / 16777215.0f;
}

float Smooth(float t)
{
    // The slope is zero at t = 0 and t = 1, so neighbouring cells meet without a crease.
    return t * t * (3.0f - 2.0f * t);
}

} // namespace

float ValueNoise(float x, float z, uint32_t seed)
{
    // Flooring rather than truncating keeps the fraction right below zero: x = -0.25 gives cell -1
    // and fraction 0.75.
    const float fx = std::floor(x);
    const float fz = std::floor(z);
    const int32_t ix = static_cast<int32_t>(fx);
    const int32_t iz = static_cast<int32_t>(fz);
    const float tx = Smooth(x - fx);
    const float tz = Smooth(z - fz);
    const float a = Lattice(ix, iz, seed);
    const float b = Lattice(ix + 1, iz, seed);
    const float c = Lattice(ix, iz + 1, seed);
    const float d = Lattice(ix + 1, iz + 1, seed);
    const float top = a + (b - a) * tx;
    const float bottom = c + (d - c) * tx;
    return top + (bottom - top) * tz;
}

float FractalNoise(float x, float z, int octaves, uint32_t seed)
{
    float sum = 0.0f;
    float amplitude = 0.5f;
    float total = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * ValueNoise(x, z, seed + static_cast<uint32_t>(i) * 101u);
        total += amplitude;
        x *= 2.0f;
        z *= 2.0f;
        amplitude *= 0.5f;
    }
    // Dividing by the amplitudes used restores the range: two octaves total 0.75. octaves must be
    // at least 1.
    return sum / total;
}
