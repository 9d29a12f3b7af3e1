/*
 * Keeps one settings object for the whole process, created on first use, so a change made through
 * settings() shows in the next call of effective_date_format.
 */
#include "platform/xbase/settings.h"

namespace xb {

Settings& settings() {
  static Settings session;
  return session;
}

std::string effective_date_format() {
  const Settings& s = settings();
  std::string f = s.date_format;
  auto pos = f.find("yyyy");
  if (pos == std::string::npos) pos = f.find("YYYY");
  if (pos != std::string::npos) {
    // Two of the four letters go: "dd/mm/yyyy" becomes "dd/mm/yy".
    if (!s.century) f.erase(pos, 2);
    return f;
  }
  pos = f.find("yy");
  if (pos == std::string::npos) pos = f.find("YY");
  if (pos != std::string::npos && s.century) f.insert(pos, f.substr(pos, 2));
  return f;
}

void reset_settings() { settings() = Settings{}; }

}  // namespace xb
