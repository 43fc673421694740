// QXCAM_HOT_INLINE marks the small functions of the per-frame path, which
// every optimising build should inline into the update. Left to themselves,
// compilers weigh them differently: Clang keeps them as calls.
#ifndef QXCAM_MATH_INLINE_H
#define QXCAM_MATH_INLINE_H

#if defined(__GNUC__) || defined(__clang__)
#define QXCAM_HOT_INLINE inline __attribute__((always_inline))
#else
#define QXCAM_HOT_INLINE inline
#endif

#endif
