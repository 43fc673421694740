/*
 * Draws the shared parts of the charts straight onto a cairo context. Text goes through one
 * function, which measures, aligns, draws and, if notes are attached, records each string; marks
 * are recorded the same way. The notes hang on the context itself, so the drawing functions need
 * no extra parameter for them. Helpers set the colour, line width and font they need and mostly
 * leave them set, so a caller should set its own before drawing. Grids and labels take their
 * positions from the same Mapping and ticks, which keeps them in line.
 */
#include "draw/chart_kit.h"

#include <algorithm>
#include <cmath>

namespace {

const char* kFont = "DejaVu Sans";

// cairo tells user data apart by the address of the key, so this object's content does not matter.
const cairo_user_data_key_t kNotesKey{};

PictureNotes* NotesOf(cairo_t* cr)
{
    return static_cast<PictureNotes*>(cairo_get_user_data(cr, &kNotesKey));
}

} // namespace

void AttachNotes(cairo_t* cr, PictureNotes* notes)
{
    // No destroy function is given, so the notes remain the caller's to free.
    cairo_set_user_data(cr, &kNotesKey, notes, nullptr);
}

void NoteMark(cairo_t* cr, const std::string& what, double x, double y, const Rgb& color)
{
    if (PictureNotes* notes = NotesOf(cr)) {
        // Converting to device units keeps the place right under a translation or rotation such as
        // UpwardLabel's.
        cairo_user_to_device(cr, &x, &y);
        notes->marks.push_back({what, x, y, color});
    }
}

void SetColor(cairo_t* cr, const Rgb& c, double alpha)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// Needs at least two stops. With five stops, t = 0.6 gives at = 2.4, so the colour lies 0.4 of the
// way from stop 2 to stop 3.
Rgb Blend(const Rgb* stops, int count, double t)
{
    if (!std::isfinite(t))
        t = 0.0;
    const double at = std::clamp(t, 0.0, 1.0) * (count - 1);
    // Capped so that t = 1 uses the last pair with f = 1 and does not read past the end.
    const int i = std::min(static_cast<int>(at), count - 2);
    const double f = at - i;
    const Rgb& a = stops[i];
    const Rgb& b = stops[i + 1];
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
}

// The width a text takes on the page.
double TextWidth(cairo_t* cr, const std::string& text, double size, bool bold)
{
    // The font chosen here stays set on the context, and Text relies on that when it draws.
    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    return ext.x_advance;
}

void Text(cairo_t* cr, double x, double y, const std::string& text, double size, const Rgb& color,
          Align align, bool bold, bool halo)
{
    const double width = TextWidth(cr, text, size, bold);
    double left = x;
    if (align == Align::Center)
        left = x - width / 2.0;
    else if (align == Align::Right)
        left = x - width;
    cairo_move_to(cr, left, y);
    // The outline goes down first so the letters lie on top. Stroking clears the current point,
    // hence the second move.
    if (halo) {
        cairo_text_path(cr, text.c_str());
        cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
        cairo_set_line_width(cr, 3.5);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
        cairo_move_to(cr, left, y);
    }
    SetColor(cr, color);
    cairo_show_text(cr, text.c_str());
    if (PictureNotes* notes = NotesOf(cr)) {
        // Notes the anchor the caller gave, not the left edge worked out from the alignment.
        double dx = x, dy = y;
        cairo_user_to_device(cr, &dx, &dy);
        notes->texts.push_back({text, dx, dy});
    }
}

void RoundedRect(cairo_t* cr, const Rect& r, double radius)
{
    // Starts a new sub-path so that no line joins the first arc to an earlier point.
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.x + r.w - radius, r.y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, r.x + r.w - radius, r.y + r.h - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, r.x + radius, r.y + r.h - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, r.x + radius, r.y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void Panel(cairo_t* cr, const Rect& r, const std::string& title, const std::string& note)
{
    RoundedRect(cr, r, 8);
    SetColor(cr, kPanel);
    cairo_fill_preserve(cr);
    SetColor(cr, kBorder);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    Text(cr, r.x + 2, r.y - 12, title, 16, kInk, Align::Left, true);
    Text(cr, r.x + r.w - 2, r.y - 12, note, 13, kMuted, Align::Right);
}

void Grid(cairo_t* cr, const Mapping& m, double stepU, double stepV)
{
    cairo_set_line_width(cr, 1.0);
    SetColor(cr, kGrid);
    for (double u : Ticks(m.u0, m.u1, stepU)) {
        // The half unit centres a line of width 1 on a pixel at scale 1, which keeps it sharp.
        cairo_move_to(cr, std::round(m.X(u)) + 0.5, m.box.y);
        cairo_line_to(cr, std::round(m.X(u)) + 0.5, m.box.y + m.box.h);
    }
    for (double v : Ticks(m.v0, m.v1, stepV)) {
        cairo_move_to(cr, m.box.x, std::round(m.Y(v)) + 0.5);
        cairo_line_to(cr, m.box.x + m.box.w, std::round(m.Y(v)) + 0.5);
    }
    cairo_stroke(cr);
}

// The numbers along the bottom and the left of a panel. A number that
// would run into the one before it is left out.
void GridLabels(cairo_t* cr, const Mapping& m, double stepU, double stepV)
{
    const double scaleU = std::max(std::fabs(m.u0), std::fabs(m.u1));
    double lastRight = -1e300;
    for (double u : Ticks(m.u0, m.u1, stepU)) {
        const double x = m.X(u);
        const std::string label = TickText(u, stepU, scaleU);
        const double half = TextWidth(cr, label, 11) / 2.0;
        // Skips labels within 24 units of the box's ends or less than 10 from the last one drawn.
        // If that one ended at 115, a label starting at 120 is dropped and one starting at 130
        // stays.
        if (x <= m.box.x + 24 || x >= m.box.x + m.box.w - 24 || x - half < lastRight + 10.0)
            continue;
        Text(cr, x, m.box.y + m.box.h + 16, label, 11, kMuted, Align::Center);
        NoteMark(cr, "tick u " + label, x, m.box.y + m.box.h, kMuted);
        lastRight = x + half;
    }
    const double scaleV = std::max(std::fabs(m.v0), std::fabs(m.v1));
    double lastY = 1e300;
    for (double v : Ticks(m.v0, m.v1, stepV)) {
        const double y = m.Y(v);
        // Counts on y falling from tick to tick, as larger values sit higher; labels stay at least
        // 16 units apart.
        if (y <= m.box.y + 8 || y >= m.box.y + m.box.h - 8 || lastY - y < 16.0)
            continue;
        const std::string label = TickText(v, stepV, scaleV);
        Text(cr, m.box.x - 6, y + 4, label, 11, kMuted, Align::Right);
        NoteMark(cr, "tick v " + label, m.box.x, y, kMuted);
        lastY = y;
    }
}

void KnotMarker(cairo_t* cr, double x, double y, bool start)
{
    // Without this the arc would be joined to any current point, such as the one left after a
    // text.
    cairo_new_path(cr);
    cairo_arc(cr, x, y, start ? 9.0 : 6.5, 0, 2 * M_PI);
    if (start)
        SetColor(cr, kStart);
    else
        cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    if (start)
        cairo_set_source_rgb(cr, 1, 1, 1);
    else
        SetColor(cr, kInk);
    cairo_set_line_width(cr, start ? 2.5 : 2.0);
    cairo_stroke(cr);
}

void Arrowhead(cairo_t* cr, double x, double y, double ux, double uy, double size)
{
    const double len = std::hypot(ux, uy);
    // Avoids a division by zero, and leaves the context's path untouched.
    if (len == 0.0)
        return;
    ux /= len;
    uy /= len;
    cairo_new_path(cr);
    // At the origin, pointing along +x with size 10, the points are the tip (10, 0), a barb (-6,
    // 7), the notch (-2.5, 0) and the other barb (-6, -7).
    cairo_move_to(cr, x + ux * size, y + uy * size);
    cairo_line_to(cr, x - ux * size * 0.6 - uy * size * 0.7, y - uy * size * 0.6 + ux * size * 0.7);
    cairo_line_to(cr, x - ux * size * 0.25, y - uy * size * 0.25);
    cairo_line_to(cr, x - ux * size * 0.6 + uy * size * 0.7, y - uy * size * 0.6 - ux * size * 0.7);
    cairo_close_path(cr);
}

void DashedVerticals(cairo_t* cr, const Mapping& m, const std::vector<double>& at, double alpha)
{
    cairo_set_line_width(cr, 1.0);
    const double dashes[2] = {3.0, 4.0};
    cairo_set_dash(cr, dashes, 2, 0.0);
    SetColor(cr, kMuted, alpha);
    for (double u : at) {
        cairo_move_to(cr, std::round(m.X(u)) + 0.5, m.box.y);
        cairo_line_to(cr, std::round(m.X(u)) + 0.5, m.box.y + m.box.h);
    }
    cairo_stroke(cr);
    // Back to solid lines, or later strokes would be dashed too.
    cairo_set_dash(cr, nullptr, 0, 0.0);
}

void UpwardLabel(cairo_t* cr, double x, double y, const std::string& text)
{
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, -M_PI / 2);
    Text(cr, 0, 0, text, 13, kMuted, Align::Center, true);
    cairo_restore(cr);
}

void PageHeader(cairo_t* cr, const std::string& heading, const std::string& subtitle)
{
    // Painting covers the whole page, so this must come before any other drawing.
    SetColor(cr, kPage);
    cairo_paint(cr);
    Text(cr, 60, 50, heading, 26, kInk, Align::Left, true);
    Text(cr, 60, 78, subtitle, 15, kMuted);
}

double RoundUp(double v)
{
    const double step = NiceStep(v, 6);
    // The small allowance stops rounding noise from adding a step: 3.0000000000000004 steps stay
    // 3. With a step of 0.5, 1.7 gives 2.0.
    return std::ceil(v / step - 1e-9) * step;
}
