#pragma once
// PUERTOS, the settings of the serial lines that link up to four telephone exchanges to the
// hotel system, kept in the one row of F_CENTRAL: per line the company it serves, the exchange
// model, baud rate, stop bits, data bits, parity, port and whether it is active, and the call
// filter's switches and durations common to all lines. Button 1 saves and closes; closing
// otherwise changes nothing.
//
// A port left without a selection keeps what the row holds: a stored 0 (no port chosen yet)
// shows no selection and stays 0 until a port is picked; a picked COM n stores n on every line.

#include <optional>
#include <string>
#include <vector>

#include "app/masters/edit_dialog.h"
#include "core/ui/controls.h"
#include "core/ui/wdiag.h"

namespace hotel {

class PUERTOS : public ui::WDIAG {
 public:
  static constexpr int kLines = 4;
  // Line 1's combo boxes; line n's are these + 6 x (n - 1).
  static constexpr int kCompany = 601, kExchange = 602, kBaudRate = 603, kStopBits = 604, kDataBits = 605,
                       kParity = 606, kLineStep = 6;
  static constexpr int kFirstPort = 631;     // 631 ... 634
  static constexpr int kFirstActive = 1001;  // 1001 ... 1004
  static constexpr int kFirstSwitch = 1005;  // P_SIEMPRE, YSELT1, FILTRAR_T
  static constexpr int kFirstDuration = 501; // MIN_DURA, MAX_TIME, MIN_TIEMPO
  static constexpr int kFirstTitle = -51;    // -51 ... -54: the lines' titles
  static constexpr int kHighestPort = 256;
  static constexpr int kSave = 1;

  PUERTOS();
  ~PUERTOS() override;

  void BindControls() override;
  void CONFIGBROW() override;
  // Button 1: the row written (appended when the table has none), then the window closes.
  void GRABAR();

 private:
  std::vector<masters::ComboEntry> companies_, exchanges_;
  std::optional<ui::WPushButton> save_;
};

// Opens the window on the dialog template the caller names.
PUERTOS* open_PUERTOS(HWND owner, const std::string& dialog);

}  // namespace hotel
