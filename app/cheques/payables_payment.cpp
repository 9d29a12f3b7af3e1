/*
 * Turns the payment prepared for a pending cheque into an applied one. CREAR_ABONO finds the
 * prepared header, takes a new number, writes the applied header, then copies each prepared line
 * and means row under that number and deletes the original. The prepared header goes last, because
 * its MOVIMIENTO is the key to the rows below it. The tables' current records carry data from one
 * step to the next, so a seek moved or dropped changes what later steps copy.
 */
#include "app/cheques/payables_payment.h"

#include <cstdint>
#include <vector>

#include "app/bankbook/movement_writer.h"
#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/key_prefix.h"
#include "core/data/locks.h"
#include "core/data/serial_format.h"
#include "core/data/serials.h"
#include "core/data/session.h"
#include "platform/xbase/text.h"

namespace cheques {

namespace {

std::string pad15(std::string_view s) { return xb::padr(s, 15); }

std::string text(const TableRef& t, std::string_view field) { return t->FieldGet(field).text_or(""); }


// Moves the table to the record, so anything still needed from another row has to be read before
// the call.
void delete_record(const TableRef& t, std::uint32_t recno) {
  t->GoTo(recno);
  const data::RecordLock lock(t);
  t->Delete();
}

}  // namespace

// Besides answering, it leaves ENC_PPMV on the header it found, and CREAR_ABONO relies on that.
// Comparing CHEQUE at full width makes sure that the record really belongs to this cheque.
bool has_prepared_payment(const TableRef& enc_ppmv, const std::string& pending) {
  const data::KeepArea keep;
  return enc_ppmv->Seek(xb::Value(data::company_key() + pad15(pending))) &&
         pad15(text(enc_ppmv, "CHEQUE")) == pad15(pending);
}

bool CREAR_ABONO(const PayablesTables& t, const std::string& pending, const std::string& cheque,
                 double monto, const std::string& moneda, const std::string& proveedor) {
  const data::KeepArea keep;
  const std::string company = data::company_key();
  t.f_pagar->Seek(xb::Value(company));
  t.provee->Seek(xb::Value(company + pad15(proveedor)));
  // Checked before a number is drawn, so a cheque without a prepared payment uses up no serial.
  if (!has_prepared_payment(t.enc_ppmv, pending)) return false;
  // The payment type found here supplies CODIGO and DESCRIP for each means row below.
  t.tipo_pmv->Seek(xb::Value(company + xb::padr(text(t.f_pagar, "FORMA_PCHK"), 2)));
  const std::string series = xb::alltrim(text(t.f_pagar, "SERIAL_ABD"));
  // A blank series name and a series that yields no number both end as no_serial, and so in the
  // one exception.
  const std::string applied = series.empty() ? data::no_serial : GET_NXSERIAL(nullptr, XU_COMP, series);
  if (applied == data::no_serial) throw bankbook::MissingSeries("SERIAL_ABD");
  const xb::Date today = XDATE();
  const std::string prepared = text(t.enc_ppmv, "MOVIMIENTO");
  {
    const data::NewRecord added(t.enc_pmve);
    const TableRef& e = t.enc_pmve;
    e->FieldPut("NEGOCIO", xb::Value(XU_COMP));
    e->FieldPut("MOVIMIENTO", xb::Value(applied));
    e->FieldPut("MONEDA", xb::Value(moneda));
    e->FieldPut("MONTO", xb::Value(monto));
    e->FieldPut("PROVEEDOR", xb::Value(proveedor));
    e->FieldPut("NOM_PROV", xb::Value(text(t.provee, "NOMBRE")));
    e->FieldPut("FECHA", xb::Value(today));
    e->FieldPut("HORA", xb::Value(XTIME()));
    e->FieldPut("CHEQUE", xb::Value(cheque));
  }
  const std::string prepared_key = company + pad15(prepared);
  // Goes by record number instead of skipping through the index, because each pass deletes the row
  // it stands on.
  for (const std::uint32_t recno : data::records_under(t.det_ppmv->table(), prepared_key)) {
    t.det_ppmv->GoTo(recno);
    const double amount = t.det_ppmv->FieldGet("MONTO").number_or(0);
    // When the invoice is not found, the line is still written, with a SALDO of 0.
    double saldo = 0;
    if (t.enc_cxp->Seek(xb::Value(company + pad15(text(t.det_ppmv, "DOCUMENTO"))))) {
      const data::RecordLock lock(t.enc_cxp);
      // The balance is read and written inside one lock, so no other station can change it in
      // between. An invoice owing 500.00 and paid 120.00 keeps 380.00, and the same 380.00 goes on
      // the applied line.
      saldo = t.enc_cxp->FieldGet("SALDO").number_or(0) - amount;
      t.enc_cxp->FieldPut("SALDO", xb::Value(saldo));
    }
    {
      const data::NewRecord added(t.det_pmve);
      const TableRef& d = t.det_pmve;
      d->FieldPut("NEGOCIO", xb::Value(XU_COMP));
      d->FieldPut("MOVIMIENTO", xb::Value(applied));
      d->FieldPut("DOCUMENTO", xb::Value(cheque));
      d->FieldPut("MONTO", xb::Value(amount));
      d->FieldPut("FECHA", xb::Value(today));
      d->FieldPut("CONCEPTO", xb::Value(text(t.det_ppmv, "CONCEPTO")));
      d->FieldPut("SALDO", xb::Value(saldo));
    }
    // Deleted only after its amount, document and concept have been copied.
    delete_record(t.det_ppmv, recno);
  }
  for (const std::uint32_t recno : data::records_under(t.det_ppm2->table(), prepared_key)) {
    t.det_ppm2->GoTo(recno);
    {
      const data::NewRecord added(t.det_pmv2);
      const TableRef& d = t.det_pmv2;
      d->FieldPut("NEGOCIO", xb::Value(XU_COMP));
      d->FieldPut("CODIGO", xb::Value(text(t.tipo_pmv, "CODIGO")));
      d->FieldPut("DESCRIP", xb::Value(text(t.tipo_pmv, "DESCRIP")));
      // Amount, bank and account come from the prepared row, the type from TIPO_PMV.
      d->FieldPut("MONTO", xb::Value(t.det_ppm2->FieldGet("MONTO")));
      d->FieldPut("MOVIMIENTO", xb::Value(applied));
      d->FieldPut("BANCO", xb::Value(text(t.det_ppm2, "BANCO")));
      d->FieldPut("CUENTA", xb::Value(text(t.det_ppm2, "CUENTA")));
    }
    delete_record(t.det_ppm2, recno);
  }
  // Called for its seek alone: it puts ENC_PPMV back on the header that is now to be deleted.
  has_prepared_payment(t.enc_ppmv, pending);
  const data::RecordLock lock(t.enc_ppmv);
  t.enc_ppmv->Delete();
  return true;
}

}  // namespace cheques
