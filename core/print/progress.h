// WHILE_PRINT, the progress window of a print run ("Imprimiendo..."): the seconds since it
// opened, the page being printed, and "Cancelar " to stop the run.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/ui/controls.h"
#include "core/ui/wdiag.h"

namespace prn {

class PrinterFunction;

class WHILE_PRINT : public ui::WDIAG {
 public:
  explicit WHILE_PRINT(PrinterFunction& oPrinter) : TO_DESTROY(oPrinter) {}
  ~WHILE_PRINT() override;

  // Opens the window with "Preparando ambiente..." and starts the clock.
  bool NEW();
  // Writes the parts given (line 301, the page 500, line 302); pumps when asked, and repaints
  // and pumps on every 50th call.
  void PUT_TEXT(std::optional<std::string> c301, std::optional<std::string> c500 = std::nullopt,
                std::optional<std::string> c302 = std::nullopt, bool lPump = false);
  // Stops the run and the clock.
  void CANCELAR();
  void ONTOP();
  void UPDATE();

  PrinterFunction& TO_DESTROY;
  double Elapsed = 0;
  std::string old_Wt;
  bool Cancelado = false;
  int Counter = 0;

 protected:
  void BindControls() override;
  void ONNCDESTROY() override;

 private:
  LRESULT TimerProc(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam);
  void stop_clock();
  std::optional<ui::WPushButton> cancel_;
  bool timer_ = false;
  std::shared_ptr<WHILE_PRINT*> alive_ = std::make_shared<WHILE_PRINT*>(this);
};

}  // namespace prn
