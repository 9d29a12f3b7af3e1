/*
 * Adds, changes and deletes the sales point's boxes in VCAJAS. Saving first looks for another box
 * with the same code, then writes either a new record or the given one under a lock. Deleting
 * removes the box together with its sessions in DET_VCAJ inside one transaction, so that both go
 * or neither does.
 */
#include "app/cashboxes/register_definitions.h"

#include <vector>

#include "app/cashboxes/box_state.h"
#include "app/shell/passwords.h"
#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/locks.h"
#include "core/data/messages.h"
#include "core/data/tables.h"
#include "core/data/transactions.h"
#include "platform/xbase/error.h"
#include "platform/xbase/text.h"

namespace cashboxes {

namespace {

// The record of the company's box with that code; 0 when there is none.
std::uint32_t box_record(const data::ScopedTable& boxes, const std::string& company, const std::string& code) {
  if (!boxes->Seek(xb::Value(data::company_key(company) + box_code(BoxKind::SalesPoint, code)))) return 0;
  return boxes->RecNo();
}

void write_fields(WDBTable& t, const std::string& company, const SalesBoxDefinition& box, bool adding) {
  t.FieldPut("NEGOCIO", xb::Value(data::company_key(company)));
  t.FieldPut("CODIGO", xb::Value(box_code(BoxKind::SalesPoint, box.code)));
  t.FieldPut("DESCRIP", xb::Value(box.description));
  // On a change, a blank password means "leave the stored one"; a new box has none yet, so the
  // field is written even when blank.
  if (adding || !box.password.empty())
    t.FieldPut("PASSWORD", xb::Value(ENCRYPT_STRING(shell::typed_password(box.password))));
  // Written last, so a value here replaces one put above under the same field name.
  for (const auto& [field, value] : box.fields) t.FieldPut(field, value);
}

}  // namespace

std::uint32_t save_sales_box(const std::string& company, std::uint32_t record, const SalesBoxDefinition& box) {
  data::ScopedTable boxes(USE(nullptr, "VCAJAS", "VCAJAS"));
  const std::uint32_t same_code = box_record(boxes, company, box.code);
  if (record == 0 && same_code != 0) {
    data::show_message({kBoxCodeTaken, "Error", data::MessageIcon::Stop});
    return 0;
  }
  // A box that keeps its code finds itself: record 7 matching record 7 passes, while a match on
  // record 9 is refused.
  if (record != 0 && same_code != 0 && same_code != record) {
    data::show_message({kBoxCodeTakenOnChange, "Error", data::MessageIcon::Stop});
    return 0;
  }
  if (record == 0) {
    const data::NewRecord added(boxes);
    write_fields(*static_cast<const TableRef&>(boxes), company, box, true);
    return boxes->RecNo();
  }
  // The search for the code has moved the table, so the record is gone to again before it is
  // locked.
  boxes->GoTo(record);
  const data::RecordLock lock(boxes);
  write_fields(*static_cast<const TableRef&>(boxes), company, box, false);
  return record;
}

bool delete_sales_box(const std::string& company, std::uint32_t record) {
  data::ScopedTable boxes(USE(nullptr, "VCAJAS", "VCAJAS"));
  data::ScopedTable sessions(USE(nullptr, "DET_VCAJ", "DET_VCJ2"));
  boxes->GoTo(record);
  if (boxes->table().eof()) return false;
  // Left untrimmed so that the prefix keeps the field's width and "1 " does not take in the
  // sessions of "10".
  const std::string code = data::field_text(boxes, "CODIGO");
  // The record numbers are collected first, so that the deletions do not disturb the walk.
  std::vector<std::uint32_t> rows;
  data::walk_key_prefix(sessions->table(), data::company_key(company) + code, [&] {
    rows.push_back(sessions->table().recno());
    return true;
  });
  data::Transaction transaction;
  if (!transaction.ok()) return false;
  try {
    for (std::uint32_t row : rows) {
      sessions->GoTo(row);
      const data::RecordLock lock(sessions);
      sessions->table().delete_record();
    }
    boxes->GoTo(record);
    {
      const data::RecordLock lock(boxes);
      boxes->table().delete_record();
    }
    if (transaction.commit()) return true;
  } catch (const xb::Break&) {
  }
  // Reached after a failed commit as well as after an xb::Break, which ends here: the caller sees
  // only false.
  transaction.rollback();
  return false;
}

}  // namespace cashboxes
