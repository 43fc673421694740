// Figures as the analysis commands print them, one rule each, so that the
// report, compare and ab tables read alike. A figure has a fixed number of
// decimals while it is below kFixedLimit, and beyond that NumberText's
// six significant digits (message_text.h), so no input makes a line of
// hundreds of digits; a number from the input in a message is NumberText,
// a count with its noun is Counted.
#ifndef QXCAM_ANALYSIS_FIGURE_TEXT_H
#define QXCAM_ANALYSIS_FIGURE_TEXT_H

#include <string>

#include <nlohmann/json.hpp>

#include "analysis/run_data.h"

constexpr double kFixedLimit = 1e9;

// `decimals` decimals, or NumberText at kFixedLimit and beyond; "-" for a
// value that is not finite.
std::string FixedText(double value, int decimals);

// Milliseconds with 2 decimals ("-" for NaN).
std::string MsText(double ms);
// A rate with 1 decimal.
std::string FpsText(double fps);
// A distance with 1 decimal.
std::string DistanceText(double distance);
// A ratio as a signed change in percent with 1 decimal: "+4.2 %".
std::string ChangeText(double ratio);
// An interval of ratios as changes: "-18.2 .. +1.0 %", a bound of +inf as
// "+inf %"; "-" when a bound is NaN.
std::string IntervalText(double lo, double hi);
// A p-value with 2 significant digits, "< 0.0001" below that.
std::string PText(double p);

// The bin's name in tables: the segment number, or "from-to" for a
// distance bin.
std::string BinName(const PathBin& bin);

// A figure as JSON: the number, or null when it is not finite.
nlohmann::json NumberJson(double v);

// The run's provenance as JSON (null when unknown).
nlohmann::json ProvenanceJson(const Provenance& provenance);

// The path as JSON (null when unknown).
nlohmann::json PathJson(const FlightPath& path);

// One line about what a run ran on: program, renderer, machine, frame.
std::string ProvenanceLine(const Provenance& provenance);

#endif
