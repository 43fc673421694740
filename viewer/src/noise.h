// Deterministic pseudo-random numbers and value noise for the procedural
// world: the same seed gives the same world on every machine.
#ifndef QXCAM_VIEWER_NOISE_H
#define QXCAM_VIEWER_NOISE_H

#include <cstdint>

struct Rng {
    uint64_t state;
};

Rng MakeRng(uint64_t seed);
uint32_t NextU32(Rng& rng);
// Uniform in [lo, hi).
float NextFloat(Rng& rng, float lo, float hi);

// Smooth value noise in [0, 1] on a unit lattice.
float ValueNoise(float x, float z, uint32_t seed);

// Sum of `octaves` noise layers, each of twice the frequency and half the
// amplitude of the one before; in [0, 1].
float FractalNoise(float x, float z, int octaves, uint32_t seed);

#endif
