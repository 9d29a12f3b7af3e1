/*
 * Appends messages to two queue tables and finds out which of two exchange channels sent last.
 * CENTRAL_DATA and QOV_DATA share one helper, which opens the table, adds the row, stamps the
 * common fields and hands the row to a lambda for the fields of that queue. LAST_CENTRAL only
 * reads, comparing rows that carry a send date and time.
 */
#include "app/shell/exchange_queues.h"

#include "core/data/date_time.h"
#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "platform/xbase/numbers.h"

namespace shell {

namespace {

// Appends the row of a queue with the fields every queue has, lets `fill` write the rest and
// answers its record number.
template <class Fill>
std::uint32_t queue_message(xb::ObjectRef owner, const char* table, const std::string& type,
                            const std::string& room, Fill fill) {
  data::ScopedTable queue(USE(std::move(owner), table, "C_MSGS"));
  data::NewRecord added(queue);
  // Read once, so that HORA and HORA2, which is computed from it, describe the same instant.
  const std::string time = XTIME();
  queue->FieldPut("ENVIADO", 0);
  queue->FieldPut("FECHA", XDATE());
  queue->FieldPut("HORA", time);
  queue->FieldPut("HORA2", GET_I_TIME(time));
  queue->FieldPut("TIPO", type);
  queue->FieldPut("ROOM", room);
  queue->FieldPut("ERROR", 0);
  queue->FieldPut("F_LIMITE", F_LIMITE());
  const TableRef& row = queue;
  fill(*row);
  // Taken while the new row is still the current one, before the record is released.
  const std::uint32_t recno = queue->RecNo();
  added.release();
  return recno;
}

}  // namespace

std::uint32_t CENTRAL_DATA(xb::ObjectRef owner, const CentralMessage& m) {
  // "3" is kept, while "", " " and "12" all become "1".
  const bool one_character = m.wake_length.size() == 1 && m.wake_length != " ";
  return queue_message(std::move(owner), "C_MSGS", m.type, m.room, [&](WDBTable& queue) {
    queue.FieldPut("NOMBRE", m.name);
    queue.FieldPut("WAKETIME", m.wake_time);
    queue.FieldPut("WAKELENG", one_character ? m.wake_length : std::string("1"));
    queue.FieldPut("NAC_INT", m.national);
  });
}

std::uint32_t QOV_DATA(xb::ObjectRef owner, const QovMessage& m) {
  return queue_message(std::move(owner), "C2_MSGS", m.type, m.room, [&](WDBTable& queue) {
    queue.FieldPut("APELLIDO1", m.surname);
    queue.FieldPut("F_WAKE", m.wake_date);
    queue.FieldPut("H_WAKE", m.wake_time);
    queue.FieldPut("I_WAKE", m.wake_indicator);
  });
}

std::optional<LastCentral> LAST_CENTRAL(xb::ObjectRef owner, int mode) {
  if (mode != 1 && mode != 2) return std::nullopt;
  data::ScopedTable queue(USE(std::move(owner), "C_MSGS", "C_MSGS3"));
  LastCentral last;
  for (int which = 1; which <= 2; ++which) {
    // Mode 2 with which 1 gives (2 - 1) * 2 + 1 = channel 3, sought as "1 3" because the number
    // fills two places.
    const int channel = (mode - 1) * 2 + which;
    if (!queue->Seek(xb::Value("1" + xb::str(channel, 2)))) continue;
    const xb::Date sent = queue->FieldGet("F_ENVIO").date();
    const std::string time = queue->FieldGet("H_ENVIO").text();
    // The -1 accepts the first row found whatever its date; the strict comparisons then leave a
    // tie with the first channel.
    if (last.which == -1 || sent > last.sent || (sent == last.sent && time > last.time))
      last = LastCentral{which, sent, time};
  }
  return last;
}

}  // namespace shell
