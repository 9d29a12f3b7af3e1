#pragma once
// The table-server definition file "ADS.DEF" beside the program: its lines, the settings they
// carry, and the per-posting transaction switches derived from them.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace data {

// Settings of an ADS.DEF. Lines 21 to 26 that are blank leave their setting as it was: those are
// the empty optionals.
struct AdsDef {
  std::array<std::string, 26> lines;  // index n - 1 = line n; later lines are not kept
  std::string data_path;              // line 1, trimmed
  bool transactions_always = false;   // line 2 "1": every transaction request starts one
  bool file_bag = false;              // line 3 "1": tables closed in a transaction stay parked
  bool force_type2 = false;           // line 4 "1": every transaction is of type 2
  std::optional<bool> rights_checking;        // line 21: on unless it says ".F."
  std::optional<int> record_cache;            // line 22
  std::optional<int> locking_mode;            // line 23: ".F..." = 0, other text = 1
  std::optional<std::string> transaction_ids; // line 26: "1" at position n switches id n on
};

// The lines of the file's text: line feeds dropped, split at every CR; the text after the last
// CR is the last line (so a final CR LF gives a final empty line).
std::vector<std::string> ads_def_lines(std::string_view text);

// The settings of the file's text.
AdsDef parse_ads_def(std::string_view text);

// Reads "ADS.DEF" in the folder (with a trailing backslash); nothing when there is none.
std::optional<AdsDef> load_ads_def(const std::string& folder);

// Stores the settings in the session globals XADSPARAMS, XADSCACHERECORDS and XADS_TS; settings
// that are absent stay as they are. (XADSDIRECTORY is set once the server has answered.)
void apply_ads_def(const AdsDef& def);

// Whether rights checking is on once the file is applied: on unless line 21 switched it off.
bool rights_checking_on(const AdsDef& def);

// The switch rule of lines 2, 3 and 4: the trimmed line is "1".
bool ads_switch_on(std::string_view line);

// Whether a server transaction is wanted for a posting: line 2 on, or the posting has an id whose
// position in the id switches is "1" (a switch text shorter than the id leaves it off).
bool server_transaction_wanted(bool transactions_always, std::string_view id_switches,
                               std::optional<int> id);

// The same rule read from the session globals (XADSPARAMS line 2 and XADS_TS).
bool server_transaction_wanted(std::optional<int> id);

// Whether a posting starts a transaction: always on local tables (their journal protects the
// posting too); on the table server as the file says.
bool transaction_wanted(std::optional<int> id);

// Type of a transaction that asks for `requested`: 2 when line 4 forces it.
int transaction_type(int requested);

// Whether tables closed inside a server transaction are parked: on the table server when line 3
// says so.
bool file_bag_on();

}  // namespace data
