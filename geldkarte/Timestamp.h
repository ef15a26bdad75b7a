#pragma once
// Timestamps are doubles counting days since 30 December 1899 at 00:00, the
// fraction being the time of day. The card decoder and the archive reader
// both make them here, so that the same date and time always give the same
// double and equal transactions compare equal.

#include <string>

namespace zentavo {

// Days from 30.12.1899 to the date; 0 unless year 1..9999, month 1..12 and
// day 1..length of that month (Gregorian leap years).
double dateValue(int year, int month, int day);
// (h*3600000 + m*60000 + s*1000) / 86400000; 0 unless h <= 23, m <= 59, s <= 59.
double timeValue(int hour, int minute, int second);
// dateValue + timeValue: an impossible date leaves only the time of day.
double makeTimestamp(int year, int month, int day, int hour, int minute, int second);

// The moment now, in local time, to the second.
double currentTimestamp();

struct DateTimeFields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
// The calendar fields of a timestamp, the time rounded to the nearest second.
DateTimeFields splitTimestamp(double timestamp);
// The date of a timestamp as "dd.mm.yyyy".
std::string dateText(double timestamp);
std::string dateText(const DateTimeFields& fields);
// The time of day as "hh:nn:ss".
std::string timeText(const DateTimeFields& fields);

}  // namespace zentavo
