#include "geldkarte/Timestamp.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace zentavo {
namespace {

bool isLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Days since 01.01.0001 (day 1) for a valid date.
int64_t dayNumber(int y, int m, int d)
{
    int64_t n = d;
    for (int i = 1; i < m; ++i)
        n += daysInMonth(y, i);
    const int64_t py = y - 1;
    return n + py * 365 + py / 4 - py / 100 + py / 400;
}

constexpr int64_t kDayNumber30Dec1899 = 693594;  // dayNumber(1899, 12, 30)

}  // namespace

double dateValue(int year, int month, int day)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return 0;
    return double(dayNumber(year, month, day) - kDayNumber30Dec1899);
}

double timeValue(int hour, int minute, int second)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return 0;
    return double(hour * 3600000 + minute * 60000 + second * 1000) / 86400000.0;
}

double makeTimestamp(int year, int month, int day, int hour, int minute, int second)
{
    return dateValue(year, month, day) + timeValue(hour, minute, second);
}

double currentTimestamp()
{
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return makeTimestamp(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                         local.tm_sec);
}

DateTimeFields splitTimestamp(double timestamp)
{
    DateTimeFields f;
    // Whole milliseconds first, so 14:22:04.9999999 shows as 14:22:05.
    const int64_t ms = std::llround(timestamp * 86400000.0);
    int64_t days = ms / 86400000;
    int64_t msOfDay = ms % 86400000;
    if (msOfDay < 0) {
        msOfDay += 86400000;
        --days;
    }
    const int64_t secs = (msOfDay + 500) / 1000;
    f.hour = int(secs / 3600);
    f.minute = int(secs / 60 % 60);
    f.second = int(secs % 60);
    if (f.hour == 24) {  // rounded up into the next day
        f.hour = 0;
        ++days;
    }
    int64_t n = days + kDayNumber30Dec1899;
    if (n < 1)
        return f;                    // before 01.01.0001: leave the date at zero
    int y = int((n - 1) / 366) + 1;  // a lower bound, then walk forward
    while (dayNumber(y + 1, 1, 1) <= n)
        ++y;
    int m = 1;
    while (m < 12 && dayNumber(y, m + 1, 1) <= n)
        ++m;
    f.year = y;
    f.month = m;
    f.day = int(n - dayNumber(y, m, 1) + 1);
    return f;
}

namespace {

// v with at least width digits, zeros in front, as printf's "%0*d" writes
// it; a long history writes millions of them.
void appendPadded(std::string& out, int v, int width)
{
    if (v < 0) {
        char text[16];
        std::snprintf(text, sizeof text, "%0*d", width, v);
        out += text;
        return;
    }
    char digits[12];
    int n = 0;
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v > 0);
    for (int i = n; i < width; ++i)
        out += '0';
    while (n > 0)
        out += digits[--n];
}

}  // namespace

namespace {

// Three fields joined by separator: the first two with two digits, the last
// with lastWidth.
std::string threeFields(int first, int second, int last, char separator, int lastWidth)
{
    std::string text;
    appendPadded(text, first, 2);
    text += separator;
    appendPadded(text, second, 2);
    text += separator;
    appendPadded(text, last, lastWidth);
    return text;
}

}  // namespace

std::string dateText(const DateTimeFields& f)
{
    return threeFields(f.day, f.month, f.year, '.', 4);
}

std::string timeText(const DateTimeFields& f)
{
    return threeFields(f.hour, f.minute, f.second, ':', 2);
}

std::string dateText(double timestamp)
{
    return dateText(splitTimestamp(timestamp));
}

}  // namespace zentavo
