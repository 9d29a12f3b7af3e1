// The wait window: a small modeless progress window with four text lines, the elapsed time
// and a Cancel button that the long operation polls. The alarm window: the notice shown when
// users are asked to leave the system.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/ui/controls.h"
#include "core/ui/wdiag.h"

namespace ui {

class WAIT : public WDIAG {
 public:
  // Creates and shows the window "WAIT" with "Preparando ambiente..." and starts the clock.
  bool NEW();
  ~WAIT() override;

  // Sets each given line (none keeps it); with lPump, or at every 50th update, repaints and
  // pumps pending messages.
  void PUT_TEXT(std::optional<std::string> c301, std::optional<std::string> c500 = std::nullopt,
                std::optional<std::string> c501 = std::nullopt, std::optional<std::string> c502 = std::nullopt,
                bool lPump = true);
  void CANCELAR();
  bool CANPRINT() const { return !Cancelado; }
  void STOP() { TERMINAR(); }
  void ONTOP();
  void UPDATE();
  // The elapsed-time text: minutes in three characters, ":", seconds in two digits.
  static std::string elapsed_text(long seconds);

  double Elapsed = 0;  // seconds count at creation
  std::string old_Wt;
  bool Cancelado = false;
  int Counter = 0;

 protected:
  void ONNCDESTROY() override;

 private:
  LRESULT WndXProcVen(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam);
  std::optional<WPushButton> cancel_;
  bool timer_ = false;
  std::shared_ptr<WAIT*> alive_ = std::make_shared<WAIT*>(this);
};

class ALARM : public WDIAG {
 public:
  bool NEW();
  // Sets statics -1 to -4 (none keeps the line), repaints and pumps messages.
  void PUT_TEXT(std::optional<std::string> c1, std::optional<std::string> c2 = std::nullopt,
                std::optional<std::string> c3 = std::nullopt, std::optional<std::string> c4 = std::nullopt);
  void ONTOP();
};

// The seconds clock the wait window reads (tests put their own).
using SecondsClock = double (*)();
SecondsClock set_wait_clock(SecondsClock clock);

}  // namespace ui
