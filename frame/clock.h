// Date, time, processor time and elapsed time.
#pragma once

#include <cstdint>
#include <ctime>
#include <initializer_list>
#include <string>
#include <string_view>

#include "frame/status.h"

namespace yarv {

// The texts are returned whole, so no field of the caller's can be too short for them, and the month always
// has its name; a platform that gives no local date leaves "??-???-????" and "??:??:??".
std::string qvdate();  // dd-MON-yyyy
std::string qvtime();  // hh:mm:ss
std::string qvtdc();   // "at hh:mm:ss on dd-MON-yyyy"

// The date and time texts of a moment given as seconds since 1970.
struct ClockTexts {
  std::string date;
  std::string time;
};
ClockTexts clock_texts(std::time_t moment);

// The name of month "01" to "12"; the number of an upper-case month name, or 0.
std::string qvmnth(std::string_view month, Status& status);
int qvcmn(std::string_view name);

// The day number within the year.
int qvdno(int month, int day, int year);

// Seconds of processor time used so far.
float qvcpu();

// A reading of the clock; year, day number and seconds stay -1 when the platform gives no local date. The day
// number is found from the platform's month number, not from a month name, so no name can be unexpected and
// the reading cannot fail. Elapsed times use only the monotonic part, which no change of the time of day
// moves.
struct ClockReading {
  int year = -1;
  int day_number = -1;
  int seconds = -1;  // since midnight
  std::int64_t monotonic_milliseconds = 0;
};

ClockReading qvielaps();

// Writes the texts (up to four), the last followed by the time since the start reading; qvrelaps2 also
// returns that time as text.
void qvrelaps(std::initializer_list<std::string_view> texts, const ClockReading& start, Status& status);
std::string qvrelaps2(std::initializer_list<std::string_view> texts, const ClockReading& start,
                      Status& status);

}  // namespace yarv
