#pragma once
// The room-line pickers of the deposit windows: the company's pending reservation room lines
// (DET_RES2, state 0) with the guest, the stay, the reservation, its booking and its total.
// "Reservas Pendientes" (DEP_HOT5) answers the deposit window; the split editor's picker
// (DEP_HOT4) shows no booking. A choice (Enter, "Seleccionar" or a double click) writes the
// room line's record under "xRecNo" and posts message 1054 with wParam 1; DEP_HOT5 closed
// without a choice posts 1054 with wParam 0.

#include <memory>
#include <string>

#include "app/masters/pickers.h"

namespace deposits {

inline constexpr char kRoomLinePicker[] = "DEP_HOT5";
inline constexpr char kSplitRoomLinePicker[] = "DEP_HOT4";
// Where the pickers write the chosen room line's record.
inline constexpr char kRoomLineProperty[] = "xRecNo";

class RoomLinePicker : public masters::Picker {
 public:
  // `booking`: the booking column and its order (DEP_HOT5).
  RoomLinePicker(masters::PickerParent& parent, const std::string& company, bool booking);

 protected:
  void ABRIRBASES() override;
  void MONTARCOLUMNAS() override;
  void CONFIGBROW() override;
  // The chosen row: the room line's record.
  std::optional<std::string> current_code() override;

 private:
  std::string company_;
  bool booking_;
  TableRef reservations_;
};

RoomLinePicker* open_DEP_HOT5(masters::PickerParent& parent, const std::string& company);
RoomLinePicker* open_DEP_HOT4(masters::PickerParent& parent, const std::string& company);

}  // namespace deposits
