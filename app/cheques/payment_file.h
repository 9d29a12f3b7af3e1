#pragma once
// The bank payment file ("PayLink CitiBank"): the issued cheques of one account and date range as
// fixed records of 500 characters, each followed by CR LF, one per cheque that is not void, with
// the payee's tax id, code, name and address, the amount in cents and the payment date.
//
// A record is built field by field from the table below; every text field is cut or padded on
// the right with blanks to its width and its control characters become blanks, so that a name
// holding a line end can neither split a record nor start a forged one. A file that could not be
// written whole is removed: the bank never receives part of a run.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "app/cheques/cheque_void.h"
#include "platform/xbase/value.h"

namespace cheques {

inline constexpr char kPaymentFileDialog[] = "EXPORTA2";
inline constexpr char kPaymentFilePath[] = "C:\\PAYLINK.TXT";
inline const char* const kPaymentFileNotCreated = "Imposible crear el archivo PayLink";
inline const char* const kPaymentFileWritten = "Archivo exportado:\r";
inline constexpr std::size_t kPaymentRecordWidth = 500;
inline constexpr char kPaymentLineEnd[] = "\r\n";

// What one record carries.
struct PaymentRecord {
  xb::Date cheque_date;
  long sequence = 0;      // of the record in its file, from 1
  std::string tax_id;     // the supplier's JURIDICA
  std::string supplier;   // the cheque's PROVEEDOR (its first 10 characters are written)
  double amount = 0;      // written in cents
  xb::Date payment_date;  // "Aplicación:"
  std::string payee;      // the cheque's NOM_PROVEE
  std::string address, city, state, zip, phone;  // the supplier's DIRECCION .. TELEFONO
};

// The record's 500 characters, without its line end.
std::string payment_record(const PaymentRecord& record);

// What the writer takes: the account of the cheque the history stands on, the file's path and
// the dates of the dialog.
struct PaymentFileRequest {
  std::optional<ChequeKey> current;  // none: no cheque current, nothing written
  std::string path = kPaymentFilePath;
  xb::Date start, end;               // cheque dates; an empty end takes no cheque
  xb::Date payment;                  // written into every record
  // Tests: called after each record is written with its sequence number; a throw fails the file.
  std::function<void(long)> after_record;
};

// Writes the file (an existing one is overwritten): the path written after "Archivo exportado:",
// or nothing after the message that said why (no cheque current, the file not created, a write
// that failed, which removes the file).
std::optional<std::string> DO_PAYLINK(const PaymentFileRequest& request);

}  // namespace cheques
