/*
 * Changes the number of one cheque in the tables that carry it, and writes an account's cheques
 * with their splits to a DBF file. Both jobs build keys from the company key plus fields padded to
 * 15 characters, so a prefix of that width picks out one account or one cheque. The renumbering
 * makes its checks first and then rewrites the header, the cheque's rows, the bank-book movement
 * and the movement's lines in one transaction. The export fills a work table through nested walks,
 * then copies its structure and rows to the chosen folder.
 */
#include "app/cheques/cheque_renumber.h"

#include <cstdint>
#include <exception>
#include <vector>

#include "core/data/company.h"
#include "core/data/key_prefix.h"
#include "core/data/locks.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/transactions.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace cheques {

namespace {

// Key parts have a fixed width: without the padding, the prefix for cheque "12" would also take in
// the rows of "123".
std::string pad15(std::string_view s) { return xb::padr(s, 15); }

void say(const std::string& message) { data::show_message({message, "Error", data::MessageIcon::Stop}); }

// The records under a key prefix, gathered first: the rewrite changes the key they are found by.
std::vector<std::uint32_t> records_under(const TableRef& t, const std::string& prefix) {
  std::vector<std::uint32_t> out;
  data::walk_key_prefix(t->table(), prefix, [&] {
    out.push_back(t->RecNo());
    return true;
  });
  return out;
}

// Writes `field` := `value` in every record under the prefix, each under its lock.
void rewrite_under(const TableRef& t, const std::string& prefix, const char* field, const std::string& value) {
  // The list is complete before the first write, so a record that moves to the new key is neither
  // skipped nor met twice. An empty list writes nothing.
  for (const std::uint32_t recno : records_under(t, prefix)) {
    t->GoTo(recno);
    // Lives for one pass of the loop, so a record's lock ends before the pointer moves to the next
    // record.
    const data::RecordLock lock(t);
    t->FieldPut(field, xb::Value(value));
  }
}

}  // namespace

// The checks that can refuse come before the transaction, so those returns have written nothing.
// False comes back without a message when the old number is not on file or the transaction does
// not start.
bool RECOD_CHEQ(const ChequeKey& key, const std::string& typed, const RenumberHook& hook) {
  const data::KeepArea keep;
  if (xb::alltrim(typed).empty()) {
    say(kBlankNumber);
    return false;
  }
  const std::string fresh = pad15(typed);
  // The part shared by the old and the new key. After the company key, bank, account and cheque
  // take 15 characters each, 45 in all.
  const std::string account = data::company_key() + pad15(key.banco) + pad15(key.cuenta);
  const std::string old_key = account + pad15(key.cheque);
  data::ScopedTable enc_cheq(USE(nullptr, "ENC_CHEQ", "ENC_CHEQ"));
  // Looks on this account alone, so the same number may exist under another bank or account.
  // Typing the cheque's present number finds its own header and is refused as in use.
  if (enc_cheq->Seek(xb::Value(account + fresh))) {
    say(kNumberInUse);
    return false;
  }
  // This must be the last seek before the record number is taken below: it leaves the table on the
  // header to be rewritten.
  if (!enc_cheq->Seek(xb::Value(old_key))) return false;
  data::ScopedTable det_cheq(USE(nullptr, "DET_CHEQ", "DET_CHEQ1"));
  data::ScopedTable det_che2(USE(nullptr, "DET_CHE2", "DET_CHE2"));
  data::ScopedTable det_che3(USE(nullptr, "DET_CHE3", "DET_CHE3"));
  data::ScopedTable det_che4(USE(nullptr, "DET_CHE4", "DET_CHE4"));
  data::ScopedTable enc_lib(USE(nullptr, "ENC_LIB", "ENC_LIB24"));
  data::ScopedTable det_lib(USE(nullptr, "DET_LIB", "DET_LIB"));
  const std::uint32_t header = enc_cheq->RecNo();

  // Declared after the tables, so it is destroyed before they are closed.
  data::Transaction transaction;
  if (!transaction.ok()) return false;
  try {
    {
      // The inner braces end the header's lock before the hook and the other rewrites run.
      enc_cheq->GoTo(header);
      const data::RecordLock lock(enc_cheq);
      enc_cheq->FieldPut("CHEQUE", xb::Value(fresh));
    }
    if (hook) hook();
    for (const TableRef& rows : {TableRef(det_cheq), TableRef(det_che3), TableRef(det_che4)}) {
      rewrite_under(rows, old_key, "CHEQUE", fresh);
    }
    // This table holds the cheque number in MOVIMIENTO, not in CHEQUE, so it cannot join the loop
    // above.
    rewrite_under(det_che2, old_key, "MOVIMIENTO", fresh);
    for (const std::uint32_t recno : records_under(enc_lib, old_key)) {
      enc_lib->GoTo(recno);
      // The movement's lines are keyed by the movement number, so it is read here to build their
      // prefix; the cheque number would not find them.
      const std::string movement = enc_lib->FieldGet("MOVIMIENTO").text_or("");
      {
        const data::RecordLock lock(enc_lib);
        enc_lib->FieldPut("CHEQUE", xb::Value(fresh));
      }
      rewrite_under(det_lib, account + pad15(movement), "CHEQUE", fresh);
    }
    // A commit that reports false falls through to the same rollback and message as an exception.
    if (transaction.commit()) return true;
  } catch (const xb::Break&) {
  } catch (const std::exception&) {
  }
  transaction.rollback();
  say(kRenumberFailed);
  return false;
}

// Walks three levels: the account's cheques by date, each cheque's lines, and each line's splits.
// The flag `first` belongs to the cheque, not to the line, so number, payee and amount stand in
// its first row alone and adding up C6 counts a cheque once.
std::optional<std::string> EXPORTA(const ExportRequest& request) {
  if (!request.current) {
    say(kNoChequeToExport);
    return std::nullopt;
  }
  const data::KeepArea keep;
  const ChequeKey& key = *request.current;
  const std::string account = data::company_key() + pad15(key.banco) + pad15(key.cuenta);
  std::string folder = xb::alltrim(request.folder);
  // "C:\EXPORTA" gains its closing backslash; an empty folder stays empty and the target is then
  // the bare file name.
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  const std::string target = folder + kExportFile;

  data::ScopedTable out(USE(nullptr, "EXP_XCL.DBF"));
  data::ScopedTable enc_cheq(USE(nullptr, "ENC_CHEQ", "ENC_CHE10"));
  data::ScopedTable det_cheq(USE(nullptr, "DET_CHEQ", "DET_CHEQ1"));
  data::ScopedTable det_che2(USE(nullptr, "DET_CHE2", "DET_CHE2"));
  const std::string ten(10, ' ');
  // A soft seek: with no cheque on the starting date, it stops at the next later key, which may
  // already belong to another account. The prefix test in the loop catches that.
  enc_cheq->Seek(xb::Value(account + xb::dtos(request.from)), true);
  for (; !enc_cheq->Eof(); enc_cheq->Skip()) {
    if (!data::key_starts_with(enc_cheq->table(), account)) break;
    const xb::Date fecha = enc_cheq->FieldGet("FECHA").date_or(xb::Date());
    // The key runs by date within the account, so the first later date ends the export. An empty
    // `to` sets no upper limit.
    if (!request.to.empty() && fecha > request.to) break;
    const std::string number = enc_cheq->FieldGet("CHEQUE").text_or("");
    const bool void_cheque = !xb::alltrim(enc_cheq->FieldGet("NULO").text_or("")).empty();
    const std::string payee = xb::left(xb::alltrim(enc_cheq->FieldGet("NOM_PROVEE").text_or("")), 20);
    std::string descrip = enc_cheq->FieldGet("DESCRIP").text_or("");
    // Line breaks become blanks one for one before the cut to 20 characters, so the text stays on
    // one line.
    for (char& c : descrip) {
      if (c == '\r' || c == '\n') c = ' ';
    }
    descrip = xb::left(descrip, 20);
    // Month and day out of YYYYMMDD: 20240315 gives "03/15".
    const std::string month_day = xb::dtos(fecha).substr(4, 2) + "/" + xb::dtos(fecha).substr(6, 2);
    bool first = true;
    data::walk_key_prefix(det_cheq->table(), account + pad15(number), [&] {
      const std::string ledger = xb::alltrim(det_cheq->FieldGet("CUENTA_CON").text_or(""));
      const double index_n = det_cheq->FieldGet("INDEX_N").number_or(0);
      // The line's INDEX_N, as 10 characters with no decimals, extends the cheque key to reach its
      // splits: 3 becomes nine blanks and "3".
      data::walk_key_prefix(det_che2->table(), account + pad15(number) + xb::str(index_n, 10, 0), [&] {
        const double debito = det_che2->FieldGet("DEBITO").number_or(0);
        const double credito = det_che2->FieldGet("CREDITO").number_or(0);
        // Goes on to the next split without clearing `first`, so a cheque whose first split is
        // zero still shows its number on the first row written.
        if (debito == 0 && credito == 0) return true;
        const data::NewRecord added(out);
        out->FieldPut("C1", xb::Value(fecha));
        out->FieldPut("C2", xb::Value(first ? number : std::string()));
        out->FieldPut("C3", xb::Value(first ? payee : std::string()));
        out->FieldPut("C4", xb::Value(ten));
        out->FieldPut("C5", xb::Value(ten));
        out->FieldPut("C6", xb::Value(first && !void_cheque ? enc_cheq->FieldGet("MONTO").number_or(0) : 0.0));
        // A split with one side filled gives that side: 0 + 250 is 250, and C11 tells which side
        // it was. With both sides filled, C11 follows the debit. A void cheque keeps its rows,
        // with zero in C6 and C7.
        out->FieldPut("C7", xb::Value(void_cheque ? 0.0 : debito + credito));
        out->FieldPut("C8", xb::Value(0.0));
        out->FieldPut("C9", xb::Value(ledger));
        out->FieldPut("C10", xb::Value(xb::alltrim(det_che2->FieldGet("CODIGO").text_or(""))));
        out->FieldPut("C11", xb::Value(debito != 0 ? "10" : "60"));
        out->FieldPut("C12", xb::Value(ten));
        out->FieldPut("C13", xb::Value(ten));
        out->FieldPut("C14", xb::Value(ten));
        out->FieldPut("C15", xb::Value(month_day));
        out->FieldPut("C16", xb::Value(descrip));
        first = false;
        return true;
      });
      return true;
    });
  }
  // The filled copy becomes the folder's CHEQUES.DBF: a table of its structure there, and its
  // rows appended.
  try {
    data::workspace().copy_structure(out->Area, target);
    // Closed when the try block ends, before the path is returned.
    data::ScopedTable copy(USE(nullptr, "CHEQUES", "", false, false, folder, "", true, ""));
    copy->table().append_from(out->table());
  } catch (const std::exception&) {
    say(kExportNotWritten + target);
    return std::nullopt;
  }
  return target;
}

}  // namespace cheques
