// Reading a picture back: it is drawn as SVG in memory with notes attached,
// and the tests look at the texts and marks it noted, and at the values its
// own axis labels give the places of those marks.
#ifndef QXCAM_TESTS_DRAW_PICTURE_READING_H
#define QXCAM_TESTS_DRAW_PICTURE_READING_H

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "draw/chart_kit.h"
#include "draw/picture_file.h"

struct ReadPicture {
    PictureNotes notes;
    std::string svg;

    // The texts that start with `prefix`, in the order drawn.
    std::vector<NotedText> Texts(const std::string& prefix) const
    {
        std::vector<NotedText> found;
        for (const NotedText& t : notes.texts)
            if (t.text.rfind(prefix, 0) == 0)
                found.push_back(t);
        return found;
    }
    bool Says(const std::string& text) const
    {
        for (const NotedText& t : notes.texts)
            if (t.text.find(text) != std::string::npos)
                return true;
        return false;
    }
    // The marks noted as `what`, in the order drawn.
    std::vector<NotedMark> Marks(const std::string& what) const
    {
        std::vector<NotedMark> found;
        for (const NotedMark& m : notes.marks)
            if (m.what == what)
                found.push_back(m);
        return found;
    }
    // The one mark noted as `what` (a failure and a mark at the origin when
    // there is not exactly one).
    NotedMark Mark(const std::string& what) const
    {
        const std::vector<NotedMark> found = Marks(what);
        EXPECT_EQ(found.size(), 1u) << what;
        return found.empty() ? NotedMark{what, 0.0, 0.0, {0, 0, 0}} : found.front();
    }

    // The value the axis gives a place: `axis` 'v' reads page y by the
    // value labels of the panel whose left edge is the nearest at or left
    // of x; 'u' reads page x by the labels of the axis nearest to y. The
    // value is read off the line through the two labels nearest the place,
    // so panels one above the other, their labels on one edge, each read
    // by their own.
    double Value(char axis, double x, double y) const
    {
        std::map<double, std::vector<std::pair<double, double>>> axes; // by edge: (place, value)
        const std::string prefix = std::string("tick ") + axis + " ";
        for (const NotedMark& m : notes.marks)
            if (m.what.rfind(prefix, 0) == 0)
                axes[std::round(axis == 'v' ? m.x : m.y)].emplace_back(
                    axis == 'v' ? m.y : m.x, std::stod(m.what.substr(prefix.size())));
        std::vector<std::pair<double, double>> ticks;
        double best = 1e300;
        for (const auto& [edge, list] : axes) {
            const double away = axis == 'v' ? x - edge : std::fabs(y - edge);
            if (away >= -0.5 && away < best) {
                best = away;
                ticks = list;
            }
        }
        const double at = axis == 'v' ? y : x;
        std::sort(ticks.begin(), ticks.end(), [at](const auto& a, const auto& b) {
            return std::fabs(a.first - at) < std::fabs(b.first - at);
        });
        if (ticks.size() < 2 || ticks[0].first == ticks[1].first) {
            ADD_FAILURE() << "no axis '" << axis << "' for " << x << ", " << y;
            return std::nan("");
        }
        const auto& a = ticks[0];
        const auto& b = ticks[1];
        return a.second + (at - a.first) * (b.second - a.second) / (b.first - a.first);
    }
    // The value of a mark on the axis across or up the page.
    double ValueAcross(const NotedMark& m) const
    {
        return Value('u', m.x, m.y);
    }
    double ValueUp(const NotedMark& m) const
    {
        return Value('v', m.x, m.y);
    }
    // What a pixel is worth on each axis where the mark stands: the
    // precision the picture can show a value to.
    double PixelAcross(const NotedMark& m) const
    {
        return std::fabs(Value('u', m.x + 1.0, m.y) - Value('u', m.x, m.y));
    }
    double PixelUp(const NotedMark& m) const
    {
        return std::fabs(Value('v', m.x, m.y + 1.0) - Value('v', m.x, m.y));
    }
};

// Draws the picture as SVG with notes attached.
inline ReadPicture Read(const PictureJob& job)
{
    ReadPicture picture;
    picture.svg = RenderPicture(job.name + ".svg", job.width, job.height, [&](cairo_t* cr) {
        AttachNotes(cr, &picture.notes);
        job.draw(cr);
    });
    EXPECT_EQ(picture.svg.rfind("<?xml", 0), 0u) << job.name;
    return picture;
}

// The job of that name among a set's pictures (a failure without it).
inline PictureJob JobNamed(const std::vector<PictureJob>& jobs, const std::string& name)
{
    for (const PictureJob& job : jobs)
        if (job.name == name)
            return job;
    ADD_FAILURE() << "no picture " << name;
    return {name, 16, 16, [](cairo_t*) {}};
}

#endif
