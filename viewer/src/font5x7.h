// A small 5x7 bitmap font: digits, capital letters and some punctuation.
// Lower-case letters are drawn as capitals, unknown characters as '?'.
#ifndef QXCAM_VIEWER_FONT5X7_H
#define QXCAM_VIEWER_FONT5X7_H

const int kGlyphWidth = 5;
const int kGlyphHeight = 7;
const int kGlyphAdvance = 6; // one blank column between characters

// The seven rows of a character; bit 4 of each row is its left column.
void GlyphRows(char c, unsigned char rows[7]);

#endif
