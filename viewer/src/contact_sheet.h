// A contact sheet: one image of frames taken at even steps along a run.
#ifndef QXCAM_VIEWER_CONTACT_SHEET_H
#define QXCAM_VIEWER_CONTACT_SHEET_H

#include <string>
#include <vector>

#include "image.h"

struct ContactSheet {
    int tiles = 0;
    int columns = 1;
    int tileWidth = 320;
    double runDistance = 0.0; // the distance of the whole run
    int next = 0;             // the next step to take a frame at
    std::vector<Image> images;
    std::vector<std::string> labels;
};

ContactSheet MakeContactSheet(int tiles, int columns, int tileWidth, double runDistance);

// Whether the frame at `distance` is to be taken: true for the first frame
// at or beyond the next step. Steps a frame skipped over are not taken later,
// so the sheet never holds two tiles of one place.
bool ContactSheetWants(ContactSheet& sheet, double distance);

void AddContactTile(ContactSheet& sheet, const Image& frame, const std::string& label);

// The sheet: a title line, then the tiles row by row, each labelled.
Image ComposeContactSheet(const ContactSheet& sheet, const std::string& title);

#endif
