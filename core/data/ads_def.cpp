/*
 * Turns the text of the definition file into settings and answers questions about transactions
 * from them. The text is split into lines, parsed into an AdsDef and then copied to session
 * globals by apply_ads_def. The transaction and file bag checks that take no settings read those
 * globals, so they reflect the file only after that call.
 */
#include "core/data/ads_def.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "core/data/session.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace data {

namespace {

bool blank(std::string_view line) { return xb::alltrim(line).empty(); }

// Lines 21 and 23 are logical texts: ".F." (in any case) at the start means false.
bool logical_text_true(std::string_view line) {
  return xb::upper(xb::left(xb::ltrim(line), 3)) != ".F.";
}

}  // namespace

// Starts with one line, so an empty text gives one empty line. "A", CR, LF, "B" gives "A" and "B";
// a text with line feeds alone stays a single line.
std::vector<std::string> ads_def_lines(std::string_view text) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n') continue;
    if (c == '\r') {
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

bool ads_switch_on(std::string_view line) { return xb::alltrim(line) == "1"; }

AdsDef parse_ads_def(std::string_view text) {
  AdsDef def;
  const auto lines = ads_def_lines(text);
  // A short file leaves the remaining entries empty, which later read as blank lines; lines after
  // the 26th are dropped.
  std::copy_n(lines.begin(), std::min(lines.size(), def.lines.size()), def.lines.begin());
  const auto line = [&](int n) -> const std::string& { return def.lines[std::size_t(n - 1)]; };

  def.data_path = xb::alltrim(line(1));
  def.transactions_always = ads_switch_on(line(2));
  def.file_bag = ads_switch_on(line(3));
  def.force_type2 = ads_switch_on(line(4));
  if (!blank(line(21))) def.rights_checking = logical_text_true(line(21));
  // The upper limit of 1e9 keeps the conversion within the range of int. A blank line leaves the
  // optional empty, so apply_ads_def keeps the global's value.
  if (!blank(line(22))) {
    // A negative record count means nothing to the server: read it as none.
    def.record_cache = int(std::clamp(xb::val(line(22)).number(), 0.0, 1e9));
  }
  if (!blank(line(23))) def.locking_mode = logical_text_true(line(23)) ? 1 : 0;
  // Positions count from the line's start, so only trailing blanks go.
  if (!blank(line(26))) def.transaction_ids = xb::rtrim(line(26));
  return def;
}

std::optional<AdsDef> load_ads_def(const std::string& folder) {
  // Binary mode keeps the CR characters, at which ads_def_lines splits; text mode on Windows would
  // reduce CR LF to LF and join the lines.
  std::ifstream file(folder + "ADS.DEF", std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return parse_ads_def(text.str());
}

void apply_ads_def(const AdsDef& def) {
  XADSPARAMS = def.lines;
  if (def.record_cache) XADSCACHERECORDS = *def.record_cache;
  if (def.transaction_ids) XADS_TS = *def.transaction_ids;
}

bool rights_checking_on(const AdsDef& def) { return def.rights_checking.value_or(true); }

bool server_transaction_wanted(bool transactions_always, std::string_view id_switches,
                               std::optional<int> id) {
  if (transactions_always) return true;
  // Ids count from 1: with switches "0010", id 3 is on, while id 5 lies beyond the text and is
  // off.
  if (!id || *id < 1 || std::size_t(*id) > id_switches.size()) return false;
  return id_switches[std::size_t(*id - 1)] == '1';
}

bool server_transaction_wanted(std::optional<int> id) {
  return server_transaction_wanted(ads_switch_on(XADSPARAMS[1]), XADS_TS, id);
}

bool transaction_wanted(std::optional<int> id) {
  return DEF_RDD != "ADSCDX" || server_transaction_wanted(id);
}

int transaction_type(int requested) { return ads_switch_on(XADSPARAMS[3]) ? 2 : requested; }

bool file_bag_on() { return DEF_RDD == "ADSCDX" && ads_switch_on(XADSPARAMS[2]); }

}  // namespace data
