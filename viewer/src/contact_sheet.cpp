/*
 * Picks frames at even distances along a run, resizes them to tiles and lays them out under a
 * title. MakeContactSheet sets the layout, and for a frame that ContactSheetWants accepts, the
 * caller adds the tile with AddContactTile. ComposeContactSheet then draws what was gathered.
 */
#include "contact_sheet.h"

#include <algorithm>

#include "font5x7.h"

namespace {

const int kMargin = 10;
const int kGap = 6;
const int kTitleScale = 2;
const int kLabelScale = 1;

} // namespace

ContactSheet MakeContactSheet(int tiles, int columns, int tileWidth, double runDistance)
{
    ContactSheet sheet;
    // At least one tile keeps the step in ContactSheetWants from dividing by zero.
    sheet.tiles = std::max(tiles, 1);
    sheet.columns = std::max(1, std::min(columns, sheet.tiles));
    sheet.tileWidth = tileWidth;
    sheet.runDistance = runDistance;
    return sheet;
}

bool ContactSheetWants(ContactSheet& sheet, double distance)
{
    if (sheet.next >= sheet.tiles)
        return false;
    const double step = sheet.runDistance / sheet.tiles;
    if (distance < sheet.next * step)
        return false;
    // Moves past the steps this frame covers. With 4 tiles over 100 units the step is 25: a frame
    // at 60 after the one at 0 takes next from 1 to 3, so the following tile waits for 75.
    while (sheet.next < sheet.tiles && distance >= sheet.next * step)
        ++sheet.next;
    return true;
}

void AddContactTile(ContactSheet& sheet, const Image& frame, const std::string& label)
{
    // Keeps the frame's shape: 1280 by 720 at width 320 gives 180.
    const int height = std::max(1, frame.height * sheet.tileWidth / std::max(frame.width, 1));
    sheet.images.push_back(Resample(frame, sheet.tileWidth, height));
    sheet.labels.push_back(label);
}

Image ComposeContactSheet(const ContactSheet& sheet, const std::string& title)
{
    const int count = static_cast<int>(sheet.images.size());
    // The first tile's height sets the row pitch for the whole sheet.
    const int tileHeight = count > 0 ? sheet.images[0].height : 0;
    // Rounds up: 5 tiles in 2 columns need 3 rows.
    const int rows = (count + sheet.columns - 1) / sheet.columns;
    const int titleHeight = kGlyphHeight * kTitleScale + kMargin;
    const int width = kMargin * 2 + sheet.columns * sheet.tileWidth + (sheet.columns - 1) * kGap;
    const int height = kMargin * 2 + titleHeight + rows * tileHeight + std::max(rows - 1, 0) * kGap;
    Image out = MakeImage(width, height, 24, 26, 30);
    DrawText(out, kMargin, kMargin, kTitleScale, title, 235, 235, 235);
    for (int i = 0; i < count; ++i) {
        const int x = kMargin + (i % sheet.columns) * (sheet.tileWidth + kGap);
        const int y = kMargin + titleHeight + (i / sheet.columns) * (tileHeight + kGap);
        Blit(out, sheet.images[static_cast<std::size_t>(i)], x, y);
        const std::string& label = sheet.labels[static_cast<std::size_t>(i)];
        const int bandHeight = kGlyphHeight * kLabelScale + 6;
        const int bandWidth = static_cast<int>(label.size()) * kGlyphAdvance * kLabelScale + 6;
        FillRect(out, x, y + tileHeight - bandHeight, std::min(bandWidth, sheet.tileWidth),
                 bandHeight, 16, 18, 22);
        DrawText(out, x + 3, y + tileHeight - bandHeight + 3, kLabelScale, label, 240, 240, 240);
    }
    return out;
}
