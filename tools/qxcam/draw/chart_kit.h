// The pieces every qxcam picture is drawn with, so that the plot and the
// analysis charts share one look: colours, text, panels, grids and the
// knot marker.
#ifndef QXCAM_TOOL_CHART_KIT_H
#define QXCAM_TOOL_CHART_KIT_H

#include <string>
#include <vector>

#include <cairo.h>

#include "draw/plot_frame.h"

struct Rgb {
    double r, g, b;
};

constexpr Rgb kInk{0.17, 0.19, 0.22};
constexpr Rgb kMuted{0.45, 0.49, 0.54};
constexpr Rgb kGrid{0.91, 0.92, 0.94};
constexpr Rgb kPanel{1.0, 1.0, 1.0};
constexpr Rgb kPage{0.955, 0.96, 0.97};
constexpr Rgb kBorder{0.82, 0.84, 0.87};
constexpr Rgb kStart{0.10, 0.60, 0.31};

void SetColor(cairo_t* cr, const Rgb& c, double alpha = 1.0);

// The colour a fraction of the way (0..1, clamped) along evenly spaced stops.
Rgb Blend(const Rgb* stops, int count, double t);

enum class Align { Left, Center, Right };

// The width a text takes on the page.
double TextWidth(cairo_t* cr, const std::string& text, double size, bool bold = false);

// Text with its baseline at y; `halo` puts a white outline behind it.
void Text(cairo_t* cr, double x, double y, const std::string& text, double size, const Rgb& color,
          Align align = Align::Left, bool bold = false, bool halo = false);

void RoundedRect(cairo_t* cr, const Rect& r, double radius);

// A chart's top: the page's background, the heading and the line below it.
void PageHeader(cairo_t* cr, const std::string& heading, const std::string& subtitle);

// v rounded up to a whole number of the step NiceStep gives for six parts:
// the top of a chart's value axis.
double RoundUp(double v);

// A white panel with its title above the left edge and a note above the
// right edge.
void Panel(cairo_t* cr, const Rect& r, const std::string& title, const std::string& note);

// Grid lines at multiples of the steps, and their labels outside the box
// (TickText); a label that would run into the one before it is left out.
void Grid(cairo_t* cr, const Mapping& m, double stepU, double stepV);
// Each label is noted as a mark "tick u LABEL" or "tick v LABEL" where its
// grid line meets the box (the pictures' own axis labels are noted alike).
void GridLabels(cairo_t* cr, const Mapping& m, double stepU, double stepV);

// Dashed vertical lines through the mapping's box at the given values of u.
void DashedVerticals(cairo_t* cr, const Mapping& m, const std::vector<double>& at, double alpha);

// An axis title that reads upwards, centred on (x, y).
void UpwardLabel(cairo_t* cr, double x, double y, const std::string& text);

// A knot: a white disc with a dark ring, or the green start.
void KnotMarker(cairo_t* cr, double x, double y, bool start);

// The path of an arrowhead with its tip `size` ahead of (x, y) along
// (ux, uy); nothing for a direction of length 0. The caller fills it.
void Arrowhead(cairo_t* cr, double x, double y, double ux, double uy, double size);

// What a picture says and where, noted as it is drawn: every text, and the
// marks that stand for a value (a dot, an arrow, a stretch of the path),
// each at its place on the page (device units) with its colour. SVG draws
// text as glyph outlines, so this is how the pictures are read back; a
// context without notes attached notes nothing.
struct NotedText {
    std::string text;
    double x, y; // where it is anchored: its baseline at the aligned point
};
struct NotedMark {
    std::string what;
    double x, y;
    Rgb color;
};
struct PictureNotes {
    std::vector<NotedText> texts;
    std::vector<NotedMark> marks;
};

// Notes what is drawn on `cr` into `notes` (null to stop), which must
// outlive the drawing.
void AttachNotes(cairo_t* cr, PictureNotes* notes);
// Notes a mark at (x, y) in the context's user units.
void NoteMark(cairo_t* cr, const std::string& what, double x, double y, const Rgb& color);

#endif
