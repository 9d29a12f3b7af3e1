#pragma once
// "Contabilidad del Depósito" (DEP_HOT2): the deposit's accounting lines edited in a grid over a
// private work table (TMP_HLI2), opened by the deposit window's 201 and when its lines do not add
// up. The lines come from the deposit window and go back to it on OK, which closes the editor;
// the deposit window is disabled while the editor is open.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/deposits/account_lines.h"
#include "app/deposits/deposit_posting.h"
#include "core/ui/grid/add2browse.h"
#include "core/ui/grid/wblistbox.h"
#include "core/ui/wdiag.h"

namespace deposits {

inline constexpr char kLinesDialog[] = "DEP_HOT2";

class DEP_HOT2 : public ui::WDIAG, public ui::ADD2BROWSE {
 public:
  static constexpr int kGrid = 700;

  // `lines`: the deposit window's lines, read now and written back on OK; `owner` (may be
  // null) is disabled while the editor is open.
  DEP_HOT2(ui::WDIAG* owner, std::string company, std::vector<DepositLine>& lines);
  ~DEP_HOT2() override;

  ui::WBLISTBOX& grid() { return grid_; }
  dbf::Table& work() { return work_->table(); }
  masters::AccountLineGrid& lines_grid() { return *lines_grid_; }
  // The lines with an account, as the grid holds them.
  std::vector<DepositLine> lines();

 protected:
  void ABRIRBASES() override;
  void BindControls() override;
  void MONTARCOLUMNAS() override;
  void CONFIGBROW() override;
  void ONNCDESTROY() override;
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override;
  // OK: the lines handed back and the editor closed.
  int OK(int = 0) override;

 private:
  ui::WDIAG* owner_;
  std::weak_ptr<ui::WDIAG*> owner_alive_;
  std::string company_;
  std::vector<DepositLine>& target_;
  TableRef work_;
  ui::WBLISTBOX grid_;
  std::unique_ptr<masters::AccountLineGrid> lines_grid_;
};

// The lines with an account of a TMP_HLI2 work table, in its order.
std::vector<DepositLine> read_deposit_lines(dbf::Table& work);

DEP_HOT2* open_DEP_HOT2(ui::WDIAG* owner, const std::string& company, std::vector<DepositLine>& lines);

}  // namespace deposits
