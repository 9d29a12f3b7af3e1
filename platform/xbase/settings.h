#pragma once
// Session settings of the runtime, read by the value functions and by the table engine.

#include <string>

namespace xb {

// Defaults are the state the program runs in after start-up.
struct Settings {
  bool exact = false;                 // `=` on texts compares whole texts (trailing blanks aside)
  bool deleted = true;                // table navigation hides records marked deleted
  std::string date_format = "dd/mm/yy";  // day/month/year; "yy" widens to "yyyy" with century on
  int epoch = 1980;                   // two-digit years are read into epoch..epoch+99
  bool century = false;               // dates show four-digit years
  int decimals = 2;                   // decimals shown for computed numbers
};

// The session's settings (one per process; the program is single-threaded in its data layer).
Settings& settings();

// The date format in force: date_format with the year widened or narrowed by `century`.
std::string effective_date_format();

// Restores the start-up settings (tests use it between cases).
void reset_settings();

}  // namespace xb
