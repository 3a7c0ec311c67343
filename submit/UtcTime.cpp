// SPDX-License-Identifier: MIT
#include "UtcTime.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

constexpr std::int64_t secondsPerDay = 86400;

/// Days from 1970-01-01 to the civil date, for the proleptic Gregorian calendar (the
/// well-known era-based computation, exact for every year of the range used here).
std::int64_t daysFromCivil(int year, int month, int day)
{
    year -= month <= 2;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return static_cast<std::int64_t>(era) * 146097 + dayOfEra - 719468;
}

struct CivilDate
{
    int year;
    int month;
    int day;
};

CivilDate civilFromDays(std::int64_t days)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<int>(days - era * 146097);
    const int yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const int month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    return {static_cast<int>(era * 400 + yearOfEra + (month <= 2)), month, day};
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static constexpr std::array<int, 12> lengths{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : lengths[static_cast<std::size_t>(month - 1)];
}

/// Takes exactly count decimal digits from the front of text.
[[nodiscard]] bool takeDigits(std::string_view &text, std::size_t count, int &value)
{
    if (text.size() < count)
        return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    text.remove_prefix(count);
    return true;
}

[[nodiscard]] bool takeText(std::string_view &text, std::string_view expected)
{
    if (text.substr(0, expected.size()) != expected)
        return false;
    text.remove_prefix(expected.size());
    return true;
}

/// The seconds of a date and time of day, once each part has been checked.
[[nodiscard]] bool toSeconds(int year, int month, int day, int hour, int minute, int second,
                             std::int64_t &seconds)
{
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59)
        return false;
    seconds = daysFromCivil(year, month, day) * secondsPerDay + hour * 3600 + minute * 60 + second;
    return true;
}

[[nodiscard]] bool takeTimeOfDay(std::string_view &text, int &hour, int &minute, int &second)
{
    return takeDigits(text, 2, hour) && takeText(text, ":") && takeDigits(text, 2, minute) &&
           takeText(text, ":") && takeDigits(text, 2, second);
}

constexpr std::array<std::string_view, 12> monthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 7> dayNames{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

} // namespace

std::string formatUtcTime(std::int64_t seconds)
{
    const std::int64_t latest = daysFromCivil(9999, 12, 31) * secondsPerDay + secondsPerDay - 1;
    seconds = std::clamp<std::int64_t>(seconds, 0, latest);
    const CivilDate date = civilFromDays(seconds / secondsPerDay);
    const auto ofDay = static_cast<int>(seconds % secondsPerDay);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", date.year, date.month,
                  date.day, ofDay / 3600, ofDay / 60 % 60, ofDay % 60);
    return text;
}

bool parseUtcTime(std::string_view text, std::int64_t &seconds)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    return takeDigits(text, 4, year) && takeText(text, "-") && takeDigits(text, 2, month) &&
           takeText(text, "-") && takeDigits(text, 2, day) && takeText(text, "T") &&
           takeTimeOfDay(text, hour, minute, second) && takeText(text, "Z") && text.empty() &&
           toSeconds(year, month, day, hour, minute, second, seconds);
}

bool parseHttpDate(std::string_view text, std::int64_t &seconds)
{
    const auto named = std::find(dayNames.begin(), dayNames.end(), text.substr(0, 3));
    if (named == dayNames.end())
        return false;
    text.remove_prefix(3);
    int day = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (!takeText(text, ", ") || !takeDigits(text, 2, day) || !takeText(text, " "))
        return false;
    const auto month = std::find(monthNames.begin(), monthNames.end(), text.substr(0, 3));
    if (month == monthNames.end())
        return false;
    text.remove_prefix(3);
    if (!takeText(text, " ") || !takeDigits(text, 4, year) || !takeText(text, " ") ||
        !takeTimeOfDay(text, hour, minute, second) || !takeText(text, " GMT") || !text.empty() ||
        !toSeconds(year, static_cast<int>(month - monthNames.begin()) + 1, day, hour, minute,
                   second, seconds))
        return false;
    // The weekday is redundant; one that does not match the date marks a date made up wrong.
    const std::int64_t days = seconds / secondsPerDay; // 1970-01-01 was a Thursday
    return named - dayNames.begin() == (days % 7 + 7 + 3) % 7;
}
