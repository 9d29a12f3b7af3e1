/*
 * Loads a deposit concept and its default lines into a plain form and writes an edited form back.
 * The form carries the record number of each stored line, and SAVE uses it to tell lines to
 * rewrite or delete from lines to add. SAVE checks the form first, then renames the deposits of a
 * changed code, writes the concept and finally its lines, all inside one transaction. A failed
 * commit or an exception ends in a rollback and a message.
 */
#include "app/deposits/deposit_concepts.h"

#include <exception>
#include <optional>

#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/locks.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/transactions.h"
#include "platform/xbase/error.h"
#include "platform/xbase/text.h"

namespace deposits {

namespace {

using data::field_number;
using data::field_text;

void say(const std::string& text) { data::show_message({text, "Error", data::MessageIcon::Stop}); }

std::string trimmed(const TableRef& t, std::string_view field) {
  return xb::alltrim(field_text(t, field));
}

// The wait window over the renaming, closed however it ends.
class Waiting {
 public:
  // Keeps a reference to the callback, so the callback must outlive this object. An empty function
  // is accepted and simply shows nothing.
  explicit Waiting(const std::function<void(bool)>& show) : show_(show) {
    if (show_) show_(true);
  }
  // Also runs while an exception unwinds, so the wait window is gone before SAVE rolls back and
  // shows its error message.
  ~Waiting() {
    if (show_) show_(false);
  }
  Waiting(const Waiting&) = delete;
  Waiting& operator=(const Waiting&) = delete;

 private:
  const std::function<void(bool)>& show_;
};

}  // namespace

// The index orders matter as much as the tables: ENC_HLIB2 groups deposits by company and concept,
// which the renaming in SAVE needs, and the other three serve the seeks and walks by code or
// account.
struct ConceptEditor::Tables {
  data::ScopedTable con_hlib{USE(nullptr, "CON_HLIB", "CON_HLIB")};
  data::ScopedTable d_c_hlib{USE(nullptr, "D_C_HLIB", "D_C_HLIB")};
  data::ScopedTable enc_hlib{USE(nullptr, "ENC_HLIB", "ENC_HLIB2")};
  data::ScopedTable cuentas{USE(nullptr, "CUENTAS", "CUENTAS")};
};

ConceptEditor::ConceptEditor(std::uint32_t row, int tipo) : N_REC(row), xTipo(tipo) {
  const data::KeepArea keep;
  t_ = std::make_unique<Tables>();
}

ConceptEditor::~ConceptEditor() = default;

ConceptForm ConceptEditor::load() {
  const data::KeepArea keep;
  ConceptForm f;
  // A change without a record number is treated like a new concept and gives the empty form.
  if (xTipo == 1 && N_REC != 0) {
    const TableRef& c = t_->con_hlib;
    c->GoTo(N_REC);
    f.concepto = trimmed(c, "CONCEPTO");
    f.descrip = trimmed(c, "DESCRIP");
    f.tipo = int(field_number(c, "TIPO"));
    f.tipo_mov = int(field_number(c, "TIPO_MOV"));
    f.banco = trimmed(c, "BANCO");
    f.cuenta = trimmed(c, "CUENTA");
    f.concep_lib = trimmed(c, "CONCEP_LIB");
    f.anulacion = trimmed(c, "ANULACION");
    f.liga_otro = trimmed(c, "LIGA_OTRO");
    f.liga_otro2 = trimmed(c, "LIGA_OTRO2");
    f.mon_otro = trimmed(c, "MON_OTRO");
    f.doble_cont = int(field_number(c, "DOBLE_CONT"));
    f.imp_comp = int(field_number(c, "IMP_COMP"));
    f.visible = int(field_number(c, "VISIBLE"));
    f.aplica_res = int(field_number(c, "APLICA_RES"));
    f.camb_res = int(field_number(c, "CAMB_RES"));
    f.no_mayores = int(field_number(c, "NO_MAYORES"));
    f.tip_res = trimmed(c, "TIP_RES");
    f.r_inicio = int(field_number(c, "R_INICIO"));
    f.r_final = int(field_number(c, "R_FINAL"));
    f.serial = trimmed(c, "SERIAL");
    f.modulo = trimmed(c, "MODULO");
    data::walk_key_prefix(t_->d_c_hlib->table(),
                          data::company_key() + xb::padr(f.concepto, 2), [&] {
                            const TableRef& d = t_->d_c_hlib;
                            // The record number is kept with the line; SAVE returns to this row
                            // through it, even if the account was changed in between.
                            f.lines.push_back({trimmed(d, "CUENTA"), "", field_number(d, "DEB_PORC"),
                                               field_number(d, "CRED_PORC"), d->RecNo(), false});
                            return true;
                          });
    // Account names are filled in after the walk has ended. A line whose account is not in CUENTAS
    // keeps an empty description.
    for (ConceptLine& l : f.lines) {
      if (t_->cuentas->Seek(xb::Value(data::company_key() + xb::padr(l.cuenta, 15)))) {
        l.descrip = trimmed(t_->cuentas, "DESCRIP");
      }
    }
  }
  // This line has record number 0 and no account, so SAVE skips it unless the user fills in an
  // account.
  f.lines.push_back({});
  return f;
}

bool ConceptEditor::SAVE(const ConceptForm& f, const std::function<void(bool)>& waiting) {
  const data::KeepArea keep;
  // The checks run before the transaction starts, so a refusal here has nothing to undo.
  if (xb::alltrim(f.modulo).empty()) {
    say(kNoJournalType);
    return false;
  }
  if (xb::alltrim(f.serial).empty()) {
    say(kNoSeries);
    return false;
  }
  const std::string company = data::company_key();
  const TableRef& c = t_->con_hlib;
  const bool found = c->Seek(xb::Value(company + xb::padr(f.concepto, 2)));
  // A new concept is refused if its code exists at all, a changed one only if another record holds
  // it. Editing record 7 without changing its code finds record 7 and passes; a code found at
  // record 9 is refused.
  if (found && (xTipo != 1 || c->RecNo() != N_REC)) {
    say(kConceptExists);
    return false;
  }

  data::Transaction transaction;
  if (!transaction.ok()) return false;
  try {
    std::string old_code;
    if (xTipo == 1) {
      c->GoTo(N_REC);
      // Read untrimmed, because it is compared with the new code padded to two characters and also
      // serves as the index key. A stored "1 " and a typed "1" therefore count as the same code,
      // and no deposits are touched.
      old_code = field_text(c, "CONCEPTO");
    }
    const std::string new_code = xb::padr(f.concepto, 2);
    if (xTipo == 1 && old_code != new_code) {
      // The deposits of the old code are gathered first and renamed after: renaming them while
      // walking the index that holds the code would move each row away under the walk.
      const Waiting wait(waiting);
      for (const std::uint32_t r : data::records_under(t_->enc_hlib->table(), company + old_code)) {
        t_->enc_hlib->GoTo(r);
        // Each deposit is locked only for its own update; the lock ends with the loop pass.
        const data::RecordLock lock(t_->enc_hlib);
        t_->enc_hlib->FieldPut("CONCEPTO", xb::Value(new_code));
      }
    }
    // Exactly one of these is filled: a lock on the existing record or a newly added one. The
    // field writes that follow are then the same for both cases.
    std::optional<data::NewRecord> added;
    std::optional<data::RecordLock> locked;
    if (xTipo == 1) {
      c->GoTo(N_REC);
      locked.emplace(c);
    } else {
      added.emplace(c);
    }
    WDBTable& w = *c;
    w.FieldPut("NEGOCIO", xb::Value(XU_COMP));
    w.FieldPut("CONCEPTO", xb::Value(new_code));
    w.FieldPut("DESCRIP", xb::Value(f.descrip));
    w.FieldPut("DOBLE_CONT", xb::Value(f.doble_cont));
    w.FieldPut("IMP_COMP", xb::Value(f.imp_comp));
    w.FieldPut("VISIBLE", xb::Value(f.visible));
    w.FieldPut("APLICA_RES", xb::Value(f.aplica_res));
    w.FieldPut("CAMB_RES", xb::Value(f.camb_res));
    w.FieldPut("NO_MAYORES", xb::Value(f.no_mayores));
    if (!xb::alltrim(f.tip_res).empty()) w.FieldPut("TIP_RES", xb::Value(f.tip_res));
    // Any value other than 1 is stored as 0, so the table holds just the two sides.
    w.FieldPut("TIPO", xb::Value(f.tipo == 1 ? 1 : 0));
    w.FieldPut("TIPO_MOV", xb::Value(f.tipo_mov));
    // The posting kind decides which groups survive: 0 keeps the bank fields and clears the links
    // and MON_OTRO, 1 keeps the links and MON_OTRO, 2 keeps only MON_OTRO. Values left in the form
    // from another kind are blanked.
    const bool bank = f.tipo_mov == 0;
    w.FieldPut("BANCO", xb::Value(bank ? f.banco : ""));
    w.FieldPut("CUENTA", xb::Value(bank ? f.cuenta : ""));
    w.FieldPut("CONCEP_LIB", xb::Value(bank ? f.concep_lib : ""));
    w.FieldPut("ANULACION", xb::Value(bank ? f.anulacion : ""));
    w.FieldPut("LIGA_OTRO", xb::Value(f.tipo_mov == 1 ? f.liga_otro : ""));
    w.FieldPut("LIGA_OTRO2", xb::Value(f.tipo_mov == 1 ? f.liga_otro2 : ""));
    w.FieldPut("MON_OTRO", xb::Value(bank ? "" : f.mon_otro));
    w.FieldPut("R_INICIO", xb::Value(f.r_inicio));
    w.FieldPut("R_FINAL", xb::Value(f.r_final));
    w.FieldPut("SERIAL", xb::Value(f.serial));
    w.FieldPut("MODULO", xb::Value(f.modulo));
    // The concept's lock or new record is let go here, before the lines take locks of their own.
    locked.reset();
    added.reset();

    const TableRef& d = t_->d_c_hlib;
    for (const ConceptLine& l : f.lines) {
      if (l.deleted) {
        // A line added and deleted in the same session was never stored, so there is no row to
        // remove.
        if (l.num_rec == 0) continue;
        d->GoTo(l.num_rec);
        const data::RecordLock lock(d);
        d->Delete();
        continue;
      }
      std::optional<data::NewRecord> new_line;
      std::optional<data::RecordLock> old_line;
      if (l.num_rec != 0) {
        d->GoTo(l.num_rec);
        old_line.emplace(d);
      } else if (!xb::alltrim(l.cuenta).empty()) {
        new_line.emplace(d);
      } else {
        continue;
      }
      d->FieldPut("NEGOCIO", xb::Value(XU_COMP));
      // The code is written to rewritten lines as well as to new ones, which keeps them attached
      // to the concept after a rename.
      d->FieldPut("CONCEPTO", xb::Value(new_code));
      d->FieldPut("CUENTA", xb::Value(l.cuenta));
      d->FieldPut("CRED_PORC", xb::Value(l.cred_porc));
      d->FieldPut("DEB_PORC", xb::Value(l.deb_porc));
    }
    if (transaction.commit()) return true;
  } catch (const xb::Break&) {
  } catch (const std::exception&) {
  }
  // Reached when commit returns false or after either exception; the locks taken inside the try
  // block have already been released by then.
  transaction.rollback();
  say(kConceptSaveFailed);
  return false;
}

}  // namespace deposits
