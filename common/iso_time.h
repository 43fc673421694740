// Times in run data and the run history: ISO 8601 text to milliseconds
// since 1970-01-01T00:00:00Z and back, in the proleptic Gregorian calendar.
// The one reader of a run's start time (the stats JSON's "started") and of
// the times given on the command line.
#ifndef QXCAM_COMMON_ISO_TIME_H
#define QXCAM_COMMON_ISO_TIME_H

#include <cstdint>
#include <string>

// Reads YYYY-MM-DD, optionally followed by 'T' (or one space) and HH:MM,
// HH:MM:SS or HH:MM:SS.fraction (fractions past milliseconds are cut), and
// then 'Z', +HH:MM, -HH:MM, +HHMM or +HH. A time without an offset is
// taken as UTC. Years 1970 to 9999. False for anything else, a field out
// of range (month 13, 30 February, hour 24, a minute or an offset's minute
// past 59; a leap second's :60 is refused too).
bool ParseIsoTime(const std::string& text, std::int64_t* ms);

// 2026-01-02T10:00:00Z, with .123 when the time is not a whole second.
std::string IsoTimeText(std::int64_t ms);

// Now, by the system's clock.
std::int64_t NowMs();

#endif
