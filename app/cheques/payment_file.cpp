/*
 * Writes the cheques of one bank account and date range to a text file of fixed-width payment
 * records. DO_PAYLINK creates the file, walks the cheques in date order, looks up each supplier
 * and passes the gathered fields to payment_record, which lays them out by position. A single flag
 * follows the outcome: the first failure ends the walk, and the unfinished file is removed, so a
 * path is returned only for a complete file.
 */
#include "app/cheques/payment_file.h"

#include <cmath>
#include <cstdint>
#include <exception>

#include "app/cheques/cheque_renumber.h"
#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/messages.h"
#include "core/data/tables.h"
#include "core/ui/interface_helpers.h"
#include "platform/dbf/os.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace cheques {

namespace {

std::string pad15(std::string_view s) { return xb::padr(s, 15); }

// A text field of the record: control characters as blanks, cut or padded to its width.
std::string text_field(std::string_view s, std::size_t width) {
  // The padding comes first, so the result has exactly the given width. Blanking control
  // characters keeps a line break typed into an address from splitting the record: "Ana", a tab
  // and "B" at width 8 become "Ana B" and three blanks.
  std::string out = xb::padr(s, static_cast<long long>(width));
  for (char& c : out) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  return out;
}

std::string two_digits(int n) { return xb::strzero(xb::Value(static_cast<double>(n)), 2); }

// YYMMDD; the year modulo 100, so that no date gives a negative or a three-digit year; the empty
// date gives zeros.
std::string yymmdd(xb::Date d) {
  const xb::YearMonthDay p = xb::split_date(d);
  return two_digits(p.year % 100) + two_digits(p.month) + two_digits(p.day);
}

// The amount in cents, rounded: 1,234.56 × 100 is 123455.99… in binary.
std::string cents(double amount, std::size_t width) {
  // Right-justified with blanks, not zeros: 1,234.56 at width 15 is nine blanks and 123456.
  return xb::padl(std::to_string(std::llround(amount * 100)), static_cast<long long>(width));
}

void say(const std::string& text, const std::string& title, data::MessageIcon icon) {
  data::show_message({text, title, icon});
}

}  // namespace

// The layout depends on each piece having its exact width, as nothing separates the fields.
// Changing one width moves all the positions noted after it and breaks the total that DO_PAYLINK
// checks.
std::string payment_record(const PaymentRecord& r) {
  std::string out;
  out.reserve(kPaymentRecordWidth);
  out += "PAY";                                          // 1-3
  out += "CR ";                                          // 4-6
  out += xb::space(10);                                  // 7-16
  out += yymmdd(r.cheque_date);                          // 17-22
  out += xb::space(3 + 15);                              // 23-40
  // Padded with zeros, unlike the amount: the seventh cheque is 00000007.
  out += xb::strzero(xb::Value(static_cast<double>(r.sequence)), 8);  // 41-48
  out += text_field(r.tax_id, 14);                       // 49-62
  out += xb::space(3);                                   // 63-65
  // Only the first ten characters of the supplier's code fit.
  out += text_field(xb::left(r.supplier, 10), 10);       // 66-75
  out += cents(r.amount, 15);                            // 76-90
  out += yymmdd(r.payment_date);                         // 91-96
  out += xb::space(66 + 2);                              // 97-164
  out += "01";                                           // 165-166
  out += text_field(r.payee, 80);                        // 167-246
  out += text_field(r.address, 30);                      // 247-276
  out += text_field(r.city, 15);                         // 277-291
  out += text_field(r.state, 2);                         // 292-293
  out += text_field(r.zip, 8);                           // 294-301
  out += text_field(r.phone, 11);                        // 302-312
  out += xb::space(3 + 8 + 16);                          // 313-339
  out += "01";                                           // 340-341
  out += xb::space(2 + 2 + 3 + 14);                      // 342-362
  out += "001";                                          // 363-365
  out += xb::space(25 + 10 + 20 + 15 + 10 + 2);          // 366-447
  out += "001";                                          // 448-450
  out += xb::space(50);                                  // 451-500
  return out;
}

// Returns the trimmed path after the confirmation, or nothing after an error message. The file is
// created before any table is opened, so a bad path is reported at once.
std::optional<std::string> DO_PAYLINK(const PaymentFileRequest& request) {
  if (!request.current) {
    say(kNoChequeToExport, "Error", data::MessageIcon::Stop);
    return std::nullopt;
  }
  const std::string path = xb::alltrim(request.path);
  dbf::os::File file;
  if (path.empty() || file.create(path) != 0) {
    say(kPaymentFileNotCreated, "Error", data::MessageIcon::Stop);
    return std::nullopt;
  }
  const WaitCursorScope wait;
  // Stays true only while each record has the right width and is written; the loop, the flush and
  // the clean-up all go by it.
  bool written = true;
  try {
    const data::KeepArea keep;
    const std::string account =
        data::company_key() + pad15(request.current->banco) + pad15(request.current->cuenta);
    data::ScopedTable cheques(USE(nullptr, "ENC_CHEQ", "ENC_CHE10"));
    data::ScopedTable suppliers(USE(nullptr, "PROVEE", "PROVEE1"));
    std::uint64_t offset = 0;
    long sequence = 0;
    // A soft seek: with no cheque on the start date it stops at the next key. Starting from the
    // 5th, an account whose next cheque is of the 7th begins there.
    cheques->Seek(xb::Value(account + xb::dtos(request.start)), true);
    for (; written && !cheques->Eof(); cheques->Skip()) {
      // The soft seek or a skip may land on another account, and the index keeps an account's
      // cheques together, so the first foreign key ends the walk.
      if (!data::key_starts_with(cheques->table(), account)) break;
      // No cheque date is on or before an empty end date.
      const xb::Date date = cheques->FieldGet("FECHA").date_or(xb::Date());
      // Dates rise within the account, so the first one past the end finishes the walk.
      if (request.end.empty() || date > request.end) break;
      // A void cheque is passed over before the sequence is raised, so the numbers in the file
      // have no gaps: of three cheques with the second void, the others get 1 and 2.
      if (!xb::alltrim(data::field_text(cheques, "NULO")).empty()) continue;
      const std::string supplier = data::field_text(cheques, "PROVEEDOR");
      const bool known = suppliers->Seek(xb::Value(data::company_key() + pad15(supplier)));
      // A cheque whose supplier is not on file is still exported, with these fields blank; the
      // payee's name comes from the cheque itself.
      const auto of_supplier = [&](const char* field) {
        return known ? data::field_text(suppliers, field) : std::string();
      };
      PaymentRecord r;
      r.cheque_date = date;
      r.sequence = ++sequence;
      r.tax_id = of_supplier("JURIDICA");
      r.supplier = supplier;
      r.amount = data::field_number(cheques, "MONTO");
      r.payment_date = request.payment;
      r.payee = data::field_text(cheques, "NOM_PROVEE");
      r.address = of_supplier("DIRECCION");
      r.city = of_supplier("CIUDAD");
      r.state = of_supplier("ESTADO");
      r.zip = of_supplier("ZIPCODE");
      r.phone = of_supplier("TELEFONO");
      const std::string record = payment_record(r);
      // A record of any other width would shift every field after it for the bank.
      written = record.size() == kPaymentRecordWidth;
      if (!written) break;
      const std::string line = record + kPaymentLineEnd;
      written = file.write_at(offset, line.data(), line.size());
      // The next line starts where this one ended, line end included.
      offset += line.size();
      // Called only once the record is written. A standard exception thrown by the callback is
      // caught below and discards the file.
      if (written && request.after_record) request.after_record(sequence);
    }
    // The flush is part of success, since a write can still fail there. A range without cheques
    // skips the loop and ends as an empty file that is reported as written.
    written = written && file.flush();
  } catch (const std::exception&) {  // a run-time error or an interrupted sequence
    written = false;
  }
  // Closed before the removal, so that remove_file does not meet a file still held open here.
  file.close();
  if (!written) {
    dbf::os::remove_file(path);
    say(kExportNotWritten + path, "Error", data::MessageIcon::Stop);
    return std::nullopt;
  }
  say(kPaymentFileWritten + path, "Confirmación", data::MessageIcon::Information);
  return path;
}

}  // namespace cheques
