#include "frame/clock.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <optional>

#include "frame/number_edits.h"
#include "frame/qvbas1.h"
#include "frame/routine.h"
#include "frame/run_settings.h"

namespace yarv {
namespace {

constexpr std::array<std::string_view, 12> month_names = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// The local calendar fields of a moment; none when the platform cannot give them.
std::optional<std::tm> local_fields(std::time_t moment) {
  std::tm fields{};
  if (localtime_r(&moment, &fields) == nullptr) return std::nullopt;
  return fields;
}

std::optional<std::tm> local_now() {
  const std::time_t now = std::time(nullptr);
  if (now == static_cast<std::time_t>(-1)) return std::nullopt;
  return local_fields(now);
}

// The number with zeros in front up to the width: two for the day and the clock fields, four for a year.
std::string with_zeros(int value, std::size_t width) {
  const std::string digits = std::to_string(value);
  return concat(std::string(width - std::min(width, digits.size()), '0'), digits);
}

std::string two_digits(int value) { return with_zeros(value, 2); }

// Without a reading the texts keep the pictures they start as.
std::string date_text(const std::optional<std::tm>& now) {
  if (!now) return "\?\?-\?\?\?-\?\?\?\?";
  return concat(two_digits(now->tm_mday), "-", month_names[now->tm_mon], "-",
                with_zeros(1900 + now->tm_year, 4));
}

std::string time_text(const std::optional<std::tm>& now) {
  if (!now) return "??:??:??";
  return concat(two_digits(now->tm_hour), ":", two_digits(now->tm_min), ":", two_digits(now->tm_sec));
}

std::string elapsed_text(std::int64_t seconds) {
  if (seconds < 1) return "less than one second.";
  const auto part = [](std::int64_t count, int width, std::string_view name) {
    return count > 0 ? concat(edit_i(count, width), name) : "";
  };
  return concat(part(seconds / 86400, 4, " days, "), part(seconds % 86400 / 3600, 2, " hours, "),
                part(seconds % 3600 / 60, 2, " minutes, "), part(seconds % 60, 2, " seconds."));
}

}  // namespace

std::string qvdate() { return date_text(local_now()); }
std::string qvtime() { return time_text(local_now()); }

// One reading of the clock gives both texts, rather than one reading for the date and another for the time,
// so that a call at midnight cannot pair one day's date with the next day's time.
std::string qvtdc() {
  const std::optional<std::tm> now = local_now();
  return concat("at ", time_text(now), " on ", date_text(now));
}

ClockTexts clock_texts(std::time_t moment) {
  const std::optional<std::tm> fields = local_fields(moment);
  return {date_text(fields), time_text(fields)};
}

std::string qvmnth(std::string_view month, Status& status) {
  for (int number = 1; number <= 12; ++number) {
    if (month == two_digits(number)) return std::string(month_names[number - 1]);
  }
  // While the run stops, "???" without an error: its last reports still get their dates.
  if (!status.failed() && !qvistp()) Routine("QVMNTH", status).internal_error("E-Unexpected MM");
  return "???";
}

int qvcmn(std::string_view name) {
  const auto found = std::find(month_names.begin(), month_names.end(), name);
  return found == month_names.end() ? 0 : static_cast<int>(found - month_names.begin()) + 1;
}

int qvdno(int month, int day, int year) {
  constexpr std::array<int, 12> days_before = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  return day + days_before[month - 1] + (month > 2 && year % 4 == 0 ? 1 : 0);
}

float qvcpu() {
  qvbas1::pgknowscputimes = true;
  return static_cast<float>(static_cast<double>(std::clock()) / CLOCKS_PER_SEC);
}

// The month comes from the platform's calendar fields as a number, not as a name read back from the date
// text, so there is no month name to find unknown ("E-Unexpected Month: "). The date and the time come from
// one reading of the clock, not from the date text and then the time text, so that a reading at midnight
// cannot take one day's date with the next day's time and fall a whole day early.
ClockReading qvielaps() {
  using namespace std::chrono;
  ClockReading reading{.monotonic_milliseconds =
                           duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count()};
  if (const std::optional<std::tm> now = local_now()) {
    reading.year = 1900 + now->tm_year;
    reading.day_number = qvdno(now->tm_mon + 1, now->tm_mday, reading.year);
    reading.seconds = now->tm_hour * 3600 + now->tm_min * 60 + now->tm_sec;
  }
  return reading;
}

std::string qvrelaps2(std::initializer_list<std::string_view> texts, const ClockReading& start, Status&) {
  constexpr std::size_t line_width = 78;
  // Measured on the monotonic clock, not from the two readings' years, day numbers and seconds: those count
  // every year as 365 days (a run over the end of a leap year came out a day short, "less than one second"),
  // and a change of the time of day, or to summer time, moved them.
  const std::int64_t seconds = (qvielaps().monotonic_milliseconds - start.monotonic_milliseconds) / 1000;
  const std::string time = elapsed_text(seconds);

  std::span<const std::string_view> lines(texts.begin(), texts.size());
  while (lines.size() > 1 && is_blank(lines.back())) lines = lines.first(lines.size() - 1);
  const std::string_view lead = trimmed(lines.back());
  if (lines.size() == 1 && lead == " Total elapsed time is:") {
    report_line(concat("TotalElapsedSeconds = ", std::to_string(seconds)));
  }

  for (const std::string_view line : lines.first(lines.size() - 1)) terminal_line(trimmed(line));
  if (lead.size() + time.size() > line_width) {
    terminal_line(lead);
    terminal_line(concat("  ", time));
  } else {
    terminal_line(concat(lead, " ", time));
  }
  return time;
}

void qvrelaps(std::initializer_list<std::string_view> texts, const ClockReading& start, Status& status) {
  qvrelaps2(texts, start, status);
}

}  // namespace yarv
