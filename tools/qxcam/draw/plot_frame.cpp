/*
 * Works out ranges, scales, round steps and tick labels in plain numbers, without drawing.
 * NiceStep chooses a step, Ticks lists its multiples, and TickText needs that same step to give
 * the labels of an axis equal precision.
 */
#include "draw/plot_frame.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

Range Padded(double lo, double hi, double pad, double minWidth)
{
    double span = hi - lo;
    if (!(span > minWidth)) {
        const double mid = (lo + hi) / 2.0;
        lo = mid - minWidth / 2.0;
        hi = mid + minWidth / 2.0;
        span = minWidth;
    }
    return {lo - span * pad, hi + span * pad};
}

Mapping EqualScaleMapping(const Rect& box, Range u, Range v)
{
    // The tighter direction sets the scale; the other range is widened around its middle.
    const double scale = std::min(box.w / (u.hi - u.lo), box.h / (v.hi - v.lo));
    const double uMid = (u.lo + u.hi) / 2.0;
    const double vMid = (v.lo + v.hi) / 2.0;
    const double halfU = box.w / scale / 2.0;
    const double halfV = box.h / scale / 2.0;
    return {box, uMid - halfU, uMid + halfU, vMid - halfV, vMid + halfV};
}

double NiceStep(double span, int parts)
{
    if (!(span > 0.0) || parts < 1)
        return 1.0;
    const double raw = span / parts;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double fraction = raw / power;
    // A span of 900 in 10 parts gives 90, a fraction of 9, and so a step of 100.
    const double nice = fraction < 1.5 ? 1.0 : fraction < 3.5 ? 2.0 : fraction < 7.5 ? 5.0 : 10.0;
    return nice * power;
}

std::string TickText(double v, double step, double scale)
{
    if (step >= 1e6 || step < 1e-3) {
        if (v == 0.0)
            return "0";
        const double digits = std::floor(std::log10(scale)) - std::floor(std::log10(step));
        return fmt::format("{:.{}e}", v, static_cast<int>(std::clamp(digits, 0.0, 16.0)));
    }
    // A step of 0.05 needs two decimals; the small allowance stops rounding error from adding
    // another.
    const int decimals = step >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    return fmt::format("{:.{}f}", v, decimals);
}

std::string LengthText(double length)
{
    if (length >= 0.1 && length < 1e7)
        return fmt::format("{:.1f}", length);
    return fmt::format("{:.4g}", length);
}

std::vector<double> Ticks(double lo, double hi, double step)
{
    std::vector<double> ticks;
    if (!(step > 0.0) || !(hi >= lo))
        return ticks;
    // The tolerance keeps a last tick that adding up has pushed just past `hi`.
    for (double t = std::ceil(lo / step) * step; t <= hi + step * 1e-9; t += step)
        ticks.push_back(std::fabs(t) < step * 1e-9 ? 0.0 : t);
    return ticks;
}
