/*
 * Converts between calendar text and a signed count of milliseconds since the Unix epoch, with
 * integer arithmetic and no locale or time zone lookup. Parsing walks one shared cursor over the
 * text through small readers that advance it, checks the ranges, then turns the date into a day
 * number and adds the time of day less the offset. Formatting splits the count into days and a
 * remainder and runs the inverse day conversion. The output is written only once the whole text
 * has been accepted.
 */
#include "iso_time.h"

#include <cctype>
#include <chrono>
#include <cinttypes>
#include <cstdio>

namespace {

// Days from 1970-01-01 to y-m-d (Howard Hinnant's days_from_civil).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, so the leap day falls at the end of a year and needs no
    // special case.
    y -= m <= 2 ? 1 : 0;
    // Division truncates toward zero, so negative years are shifted by 399 to round down; yoe then
    // stays within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The fraction gives the days before a month counted from March: 0 for March, 31 for April, 61
    // for May.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 moves day 0 to 1970-01-01: that date gives
    // era 4 and doe 135080, and 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// And back (civil_from_days).
void CivilFromDays(std::int64_t z, int* year, unsigned* month, unsigned* day)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365. The last term matters on an era's final day:
    // 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *day = doy - (153 * mp + 2) / 5 + 1;
    *month = mp < 10 ? mp + 3 : mp - 9;
    *year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (*month <= 2 ? 1 : 0));
}

bool LeapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Needs m within 1 to 12, as it indexes the table unchecked; ParseIsoTime tests the month first.
unsigned DaysInMonth(int y, unsigned m)
{
    static const unsigned days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && LeapYear(y) ? 29 : days[m - 1];
}

// Reads exactly `digits` decimal digits at text[*at].
bool Digits(const std::string& text, std::size_t* at, int digits, int* value)
{
    int v = 0;
    for (int k = 0; k < digits; ++k, ++*at) {
        // The cast keeps bytes above 127 from reaching isdigit as negative values, which is
        // undefined.
        if (*at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[*at])))
            return false;
        v = v * 10 + (text[*at] - '0');
    }
    *value = v;
    return true;
}

// Moves the cursor only on a match.
bool Expect(const std::string& text, std::size_t* at, char c)
{
    if (*at >= text.size() || text[*at] != c)
        return false;
    ++*at;
    return true;
}

} // namespace

bool ParseIsoTime(const std::string& text, std::int64_t* ms)
{
    std::size_t at = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0;
    if (!Digits(text, &at, 4, &year) || !Expect(text, &at, '-') || !Digits(text, &at, 2, &month) ||
        !Expect(text, &at, '-') || !Digits(text, &at, 2, &day))
        return false;
    if (year < 1970 || month < 1 || month > 12 || day < 1 ||
        static_cast<unsigned>(day) > DaysInMonth(year, static_cast<unsigned>(month)))
        return false;
    std::int64_t offsetMinutes = 0;
    if (at < text.size() && (text[at] == 'T' || text[at] == ' ')) {
        ++at;
        if (!Digits(text, &at, 2, &hour) || !Expect(text, &at, ':') ||
            !Digits(text, &at, 2, &minute))
            return false;
        if (at < text.size() && text[at] == ':') {
            ++at;
            if (!Digits(text, &at, 2, &second))
                return false;
            if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
                ++at;
                // Each digit weighs a tenth of the one before, and from the fourth on the scale is
                // 0: ".5" gives 500, ".1239" gives 123.
                int scale = 100, digits = 0;
                for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]));
                     ++at, ++digits) {
                    millis += (text[at] - '0') * scale;
                    scale /= 10;
                }
                if (digits == 0)
                    return false;
            }
        }
        if (hour > 23 || minute > 59 || second > 59)
            return false;
        if (at < text.size() && text[at] == 'Z') {
            ++at;
        } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            const int sign = text[at] == '-' ? -1 : 1;
            ++at;
            int oh = 0, om = 0;
            if (!Digits(text, &at, 2, &oh))
                return false;
            const bool colon = at < text.size() && text[at] == ':';
            at += colon ? 1 : 0;
            // Minutes may be left out only when the text ends right after the hours: "+05" passes,
            // "+05:" fails.
            if ((colon || at < text.size()) && !Digits(text, &at, 2, &om))
                return false;
            if (oh > 23 || om > 59)
                return false;
            offsetMinutes = sign * (oh * 60 + om);
        }
    }
    // Refuses trailing text, including an offset after a bare date.
    if (at != text.size())
        return false;
    const std::int64_t days =
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    const std::int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second;
    *ms = (seconds - offsetMinutes * 60) * 1000 + millis;
    return true;
}

std::string IsoTimeText(std::int64_t ms)
{
    // Rounds down so that the remainders stay non-negative before 1970: -1 ms becomes second -1
    // and 999 ms, then day -1 and second 86399, printed as 1969-12-31T23:59:59.999Z.
    std::int64_t seconds = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    const std::int64_t millis = ms - seconds * 1000;
    const std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const std::int64_t inDay = seconds - days * 86400;
    int year = 0;
    unsigned month = 0, day = 0;
    CivilFromDays(days, &year, &month, &day);
    char text[48];
    const int hour = static_cast<int>(inDay / 3600), minute = static_cast<int>(inDay / 60 % 60),
              second = static_cast<int>(inDay % 60);
    if (millis != 0)
        std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", year, month, day,
                      hour, minute, second, static_cast<int>(millis));
    else
        std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", year, month, day, hour,
                      minute, second);
    return text;
}

std::int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}
