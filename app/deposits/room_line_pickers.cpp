/*
 * Builds the list of pending room lines in two variants that one flag tells apart: the booking
 * variant has an extra column and also answers when closed without a choice. The base picker
 * receives a layout and a report made from that flag, then calls back to open tables, add columns
 * and set keys. Enter runs SELECT, and the row's answer is its record number, not a code field.
 */
#include "app/deposits/room_line_pickers.h"

#include "app/deposits/deposit_window.h"
#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/ui/grid/wbrowse.h"
#include "platform/xbase/text.h"

namespace deposits {

namespace {

constexpr char kTotalPicture[] = "9,999,999.99";

// The pending room lines of the company: the room-line orders begin with company + state.
std::string pending_scope(const std::string& company) { return data::company_key(company) + "0"; }

masters::ListLayout layout(const std::string& company, bool booking) {
  masters::ListLayout l;
  l.dialog = booking ? kRoomLinePicker : kSplitRoomLinePicker;
  l.table = "DET_RES2";
  l.order = "DET_RS31";
  l.close_button = IDCANCEL;
  l.scope = pending_scope(company);
  // The last entry of a column names an index order. The scope is one key prefix for them all, so
  // an order added here must also begin with company and state.
  l.columns = {{"Nombre", "NOMBRE_C", "", "DET_RS31"},
               {"LLegada", "F_INICIO", "", "DET_RS23"},
               {"Salida", "F_FINAL", "", "DET_RS28"},
               {"Reservación", "COD_RES", "", "DET_RS34"}};
  if (booking) l.columns.push_back({"Booking", "BOOKING", "", "DET_RS45"});
  return l;
}

masters::PickerReport report(bool booking) {
  masters::PickerReport r;
  r.property = kRoomLineProperty;
  r.code_field = "CODIGO";
  r.on_choice = {{kMsgRoomLineChosen, 1, 0}};
  if (booking) r.without_choice = {{kMsgRoomLineChosen, 0, 0}};
  r.disable_parent = true;
  return r;
}

}  // namespace

RoomLinePicker::RoomLinePicker(masters::PickerParent& parent, const std::string& company, bool booking)
    : Picker(parent, company, layout(company, booking), report(booking)), company_(company), booking_(booking) {}

void RoomLinePicker::ABRIRBASES() {
  Picker::ABRIRBASES();
  reservations_ = Use("ENC_RES", "ENC_RES");
}

void RoomLinePicker::MONTARCOLUMNAS() {
  dbf::Table& t = rows();
  AGREGARCOL(grid(), t, "Nombre", "NOMBRE_C", std::nullopt);
  AGREGARCOL(grid(), t, "LLegada", "F_INICIO", std::nullopt);
  AGREGARCOL(grid(), t, "Salida", "F_FINAL", std::nullopt);
  AGREGARCOL(grid(), t, "Reservación", "COD_RES", std::nullopt);
  if (booking_) AGREGARCOL(grid(), t, "Booking", "BOOKING", std::nullopt);
  // The reservation's total, from its header (related by company + reservation).
  const std::string key = data::company_key(company_);
  // Worked out for each row by seeking the header with company key plus reservation; no row or no
  // header shows 0. Several room lines of one reservation each show the whole total, so the column
  // must not be summed.
  AGREGARCOL(grid(), t, "Monto", "", kTotalPicture, [this, key](dbf::Table* items) -> xb::Value {
    if (!items || items->eof()) return xb::Value(0.0);
    const std::string reservation = items->get("COD_RES").text_or("");
    if (!reservations_->Seek(xb::Value(key + reservation))) return xb::Value(0.0);
    return xb::Value(data::field_number(reservations_, "TOTAL"));
  }, ui::kAlignRight);
  grid().CONFIGURE();
}

void RoomLinePicker::CONFIGBROW() {
  Picker::CONFIGBROW();
  // The base's handler is moved into the new one, so the base must configure first; other keys
  // still reach it, if there was one.
  grid().key_Block = [this, before = std::move(grid().key_Block)](UINT msg, WPARAM k, LPARAM l) {
    if (msg == WM_KEYDOWN && k == VK_RETURN) {
      SELECT();
      return true;
    }
    return before && before(msg, k, l);
  };
}

// A reservation can hold several room lines, so only the record number points at one of them.
std::optional<std::string> RoomLinePicker::current_code() {
  if (!has_current()) return std::nullopt;
  return std::to_string(rows().recno());
}

// The flag must agree with the dialog name, since layout() picks its dialog from the flag too.
RoomLinePicker* open_DEP_HOT5(masters::PickerParent& parent, const std::string& company) {
  return masters::open_window<RoomLinePicker>(kRoomLinePicker, parent, company, true);
}

RoomLinePicker* open_DEP_HOT4(masters::PickerParent& parent, const std::string& company) {
  return masters::open_window<RoomLinePicker>(kSplitRoomLinePicker, parent, company, false);
}

}  // namespace deposits
