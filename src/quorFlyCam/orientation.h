// Orientation keys: how FlyCam_KnotOrientation, FlyCam_AddOrientationKey and
// FlyCam_InterpolateOrientation (declared with the camera record) treat the
// cases the plain formulas leave without an answer, and the banking terms of
// one key, exposed so that tests can check each step of the roll on its own.
//
// - A look direction of zero length, or one that is not finite, gives the
//   identity key: the unrolled camera looking along +z.
// - A look direction straight up or down has no heading; its right vector is
//   world +x, so looking up gives up = -z and looking down up = +z.
// - A bank that gives the roll no finite value (a negative bank in a turn
//   with k = 1, a NaN bank) leaves the key unrolled.
// - The interpolation brings any key index into range (the keys form a
//   loop), so no key outside the array is read; with no keys at all it sets
//   the identity.
// Every key built is a finite unit quaternion.
#ifndef QXCAM_QUORFLYCAM_ORIENTATION_H
#define QXCAM_QUORFLYCAM_ORIENTATION_H

#include "math/types.h"

// How far a key rolls into the turn at its knot.
struct FlyCamBankTerms {
    double h;  // sin(theta / 2), theta = asin(min(|axis|, 1)), the turn angle
    double k;  // min(2 h / chordLength, 1), the curvature of the turn
    double w;  // 1 - (1 - k)^bank, the share of a quarter turn to roll
    float phi; // the roll angle in radians: negative for a right turn
    bool roll; // whether the key is rolled at all
};

// Computes the banking of a knot from its turn axis (leaving x arriving unit
// chord directions), the length of its leaving chord and the bank factor.
// A knot rolls when h > 0 and chordLength > 0. A bank that leaves the power
// without a finite value (a negative bank at k = 1, a NaN bank) gives no
// roll: phi is 0 and roll is false, so the key stays the unrolled one.
FlyCamBankTerms FlyCam_BankTerms(const Vec3* axis, float chordLength, float bank);

// Rolls the orientation q by phi radians about its own forward vector
// (column 2 of its rotation matrix): right' = cos phi right + sin phi up.
void FlyCam_RollOrientation(Quaternion* q, float phi);

#endif
