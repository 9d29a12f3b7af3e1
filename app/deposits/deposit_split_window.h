#pragma once
// "Distribución en Reservaciones" (DEP_HOT3): the deposit's split over reservation room lines,
// edited in a grid over a private work table (TMP_HLI3), in the reservation currency. 501 shows
// the deposit in that currency and 502 what is not split yet. Enter on an empty reservation
// opens the room-line picker (DEP_HOT4), whose line is added with its reservation's total unless
// it is in the split already; the amount is typed in its cell; Ins inserts a blank row before
// the current one and Del deletes it. Closing hands the rows back to the deposit window, with the
// one room line the picker added, when it added one, shown there as if chosen in its picker.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/deposits/deposit_posting.h"
#include "app/masters/grid_fields.h"
#include "app/masters/pickers.h"
#include "core/ui/grid/add2browse.h"
#include "core/ui/grid/cell_edit.h"
#include "core/ui/grid/wblistbox.h"
#include "core/ui/wdiag.h"

namespace deposits {

class DEP_HOT;
class RoomLinePicker;

inline constexpr char kSplitDialog[] = "DEP_HOT3";
inline constexpr char kGuestIncluded[] = "Este huésped ya se encuentra incluido";

class DEP_HOT3 : public ui::WDIAG, public ui::ADD2BROWSE, public masters::PickerParent {
 public:
  enum Control : int { kAmount = 501, kUnsplit = 502, kSymbol = 303, kSymbol2 = 304, kGrid = 700 };

  // `split`: the deposit window's rows; `monto` and `rate`: the deposit's amount and its rate
  // towards the reservation currency; `moneda` the deposit's currency.
  DEP_HOT3(DEP_HOT* owner, std::string company, std::vector<SplitRow> split, double monto, double rate,
           std::string moneda);
  ~DEP_HOT3() override;

  ui::WBLISTBOX& grid() { return grid_; }
  dbf::Table& work() { return work_->table(); }
  ui::Editcell& editcell() { return editcell_; }
  int position_of(const std::string& field) const { return fields_.position_of(field); }
  // The rows with a reservation, as the grid holds them.
  std::vector<SplitRow> rows();
  // The room-line picker while it is open.
  RoomLinePicker* room_picker() const { return picker_hwnd_ && IsWindow(picker_hwnd_) ? picker_ : nullptr; }

  // Enter or a double click on the current cell; a key on the grid (true when taken).
  void grid_enter();
  bool grid_key(UINT msg, WPARAM key, LPARAM l);

  // PickerParent: the picker writes the chosen room line's record.
  HWND picker_window() const override { return hwnd; }
  void picked(const std::string& property, const std::optional<std::string>& code) override;

 protected:
  void ABRIRBASES() override;
  void BindControls() override;
  void MONTARCOLUMNAS() override;
  void CONFIGBROW() override;
  void ONNCDESTROY() override;
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override;

 private:
  void show_totals();
  void room_line_picked();
  void keep_a_blank_row();
  bool edit_cell(UINT msg, WPARAM key, LPARAM l);

  DEP_HOT* owner_;
  std::weak_ptr<ui::WDIAG*> owner_alive_;
  std::string company_;
  std::vector<SplitRow> split_;
  double monto_, rate_;
  std::string moneda_;
  TableRef work_;
  ui::WBLISTBOX grid_;
  ui::Editcell editcell_;
  masters::GridFields fields_;
  RoomLinePicker* picker_ = nullptr;
  HWND picker_hwnd_ = nullptr;
  std::uint32_t chosen_line_ = 0;           // what the picker wrote
  std::vector<std::uint32_t> picked_rows_;  // the room lines the picker added
};

DEP_HOT3* open_DEP_HOT3(DEP_HOT* owner, const std::string& company, const std::vector<SplitRow>& split,
                        double monto, double rate, const std::string& moneda);

}  // namespace deposits
