/*
 * Stores each movement template as a header row in E_LIB_AU and its lines in D_LIB_AU, both found
 * by company and code, and lists the headers in a window. SAVE_LIB_AU checks the header, works out
 * currency and rate, then has write_template write both parts in one transaction. template_header
 * and template_lines read a template back. Each line carries its record number, and handing that
 * number back to the save is what rewrites or deletes the same row instead of appending another.
 */
#include "app/masters/movement_templates.h"

#include "app/masters/master_list.h"
#include "app/masters/recode.h"
#include "app/masters/template_editor.h"
#include "core/data/company.h"
#include "core/data/key_prefix.h"
#include "core/data/locks.h"
#include "core/data/messages.h"
#include "core/data/rates.h"
#include "core/data/transactions.h"
#include "platform/xbase/error.h"
#include "platform/xbase/text.h"

namespace masters {

namespace {

std::string text(const dbf::Table& t, const char* field) { return xb::rtrim(t.get(field).text_or("")); }
double number(const dbf::Table& t, const char* field) { return t.get(field).number_or(0); }
int flag(bool set) { return set ? 1 : 0; }

// The bank account's currency, "" when the bank has no such account.
std::string account_currency(const std::string& company, const std::string& bank, const std::string& account) {
  data::ScopedTable accounts(USE(nullptr, "CUEN_LIB", "CUEN_LIB"));
  dbf::Table& t = accounts->table();
  // The account is sought under its bank, so the same account number at another bank does not
  // match.
  const std::string key = padded_key(t, {{"NEGOCIO", company}, {"BANCO", bank}, {"CUENTA", account}});
  return t.seek(xb::Value(key)) ? text(t, "MONEDA") : "";
}

// NEGOCIO is not written here: a stored row keeps its own, and the caller puts it on a new one.
void write_header(dbf::Table& t, const TemplateHeader& h, const std::string& currency) {
  t.put("CODIGO", xb::Value(xb::alltrim(h.codigo)));
  t.put("DESCRIP", xb::Value(h.descrip));
  t.put("CONCEPTO", xb::Value(h.concepto));
  t.put("BANCO", xb::Value(h.banco));
  t.put("CUENTA", xb::Value(h.cuenta));
  t.put("MONEDA", xb::Value(currency));
  // Flags are stored as 1 or 0, and template_header takes only exactly 1 as set.
  t.put("PER_FECHA", xb::Value(double(flag(h.per_fecha))));
  t.put("PER_T_CAM", xb::Value(double(flag(h.per_t_cam))));
  t.put("PER_DOCUM", xb::Value(double(flag(h.per_docum))));
  t.put("PER_COMENT", xb::Value(double(flag(h.per_coment))));
  // A document or comment that is not asked for has no minimum.
  t.put("MIN_DOC", xb::Value(double(h.per_docum ? 0 : h.min_doc)));
  t.put("MIN_COM", xb::Value(double(h.per_coment ? 0 : h.min_com)));
}

// The header and the lines written, inside the save's transaction.
void write_template(const std::string& company, bool stored, const std::string& key, const TemplateHeader& header,
                    const std::vector<TemplateLine>& lines, const std::string& currency, double rate,
                    const TableRef& headers, const TableRef& details);

}  // namespace

// Gives the message of the first missing field in this order, or "" when the header can be saved.
// A value of only spaces counts as missing.
std::string template_refusal(const TemplateHeader& h) {
  if (xb::alltrim(h.banco).empty()) return "Debe definir un Banco";
  if (xb::alltrim(h.concepto).empty()) return "Debe definir un Concepto";
  if (xb::alltrim(h.cuenta).empty()) return "Debe definir una Cuenta";
  if (xb::alltrim(h.codigo).empty()) return "El código no puede definirse en blanco";
  if (xb::alltrim(h.descrip).empty()) return "La descripción no puede definirse en blanco";
  return "";
}

bool SAVE_LIB_AU(const std::string& company, bool is_new, const TemplateHeader& header,
                 const std::vector<TemplateLine>& lines) {
  if (const std::string refusal = template_refusal(header); !refusal.empty()) {
    error_box(refusal);
    return false;
  }
  const std::string code = xb::alltrim(header.codigo);
  data::ScopedTable headers(USE(nullptr, "E_LIB_AU", "E_LIB_AU"));
  dbf::Table& e = headers->table();
  const std::string key = padded_key(e, {{"NEGOCIO", company}, {"CODIGO", code}});
  // `stored` decides whether the header is rewritten or appended; `is_new` only decides whether an
  // existing code is refused. A template saved as not new whose code is not found therefore gets a
  // new header row.
  const bool stored = e.seek(xb::Value(key));
  if (is_new && stored) {
    error_box("El código ya fue registrado");
    return false;
  }
  const std::string currency = account_currency(company, header.banco, header.cuenta);
  // The rate stays 1 when the company's record cannot be read.
  double rate = 1;
  if (const auto c = data::read_company(company)) {
    data::ScopedTable rates(USE(nullptr, "T_CAMBIO", "T_CAMBIO"));
    rate = CAMBIO_ACT(company, rates, c->moneda_con, currency);
  }
  data::ScopedTable details(USE(nullptr, "D_LIB_AU", "D_LIB_AU"));
  // Declared after the tables, so it is destroyed before them. Currency and rate are already known
  // here, which leaves only the writes inside the transaction.
  data::Transaction transaction;
  if (!transaction.ok()) return false;
  try {
    write_template(company, stored, key, header, lines, currency, rate, headers, details);
  } catch (const xb::Break&) {
    // A row held elsewhere: the header and the lines written so far go back with the rest.
    transaction.rollback();
    return false;
  }
  return transaction.commit();
}

namespace {

// Runs inside the caller's transaction and lets xb::Break pass, so it undoes nothing itself: the
// caller's rollback does that for header and lines together.
void write_template(const std::string& company, bool stored, const std::string& key, const TemplateHeader& header,
                    const std::vector<TemplateLine>& lines, const std::string& currency, double rate,
                    const TableRef& headers, const TableRef& details) {
  const std::string code = xb::alltrim(header.codigo);
  dbf::Table& e = headers->table();
  dbf::Table& d = details->table();
  if (stored) {
    // Sought again so that the header's row is the current one for the lock and the writes.
    e.seek(xb::Value(key));
    const data::RecordLock lock(headers);
    write_header(e, header, currency);
  } else {
    const data::NewRecord row(headers);
    e.put("NEGOCIO", xb::Value(company));
    write_header(e, header, currency);
  }
  // Take three lines with accounts: record 12 marked deleted, record 13, and one with record 0.
  // Row 12 is deleted, row 13 is rewritten and the third is appended.
  for (const TemplateLine& line : lines) {
    // A deleted line takes its stored row with it, whatever its account shows now.
    if (line.deleted) {
      // Record 0 means the line was never stored, so there is nothing to delete. A row that is
      // already gone is passed over too.
      if (line.num_rec == 0) continue;
      d.go_to(line.num_rec);
      if (d.eof() || d.deleted()) continue;
      const data::RecordLock lock(details);
      d.delete_record();
      continue;
    }
    // A line without an account is not written. If it has a stored row, that row stays as it is,
    // since only the deleted mark removes one.
    if (xb::alltrim(line.cuenta).empty()) continue;
    // Lines take the currency and rate worked out for the header's bank account, not the values
    // they were read with.
    auto write = [&] {
      d.put("CODIGO", xb::Value(code));
      d.put("DESCRIP", xb::Value(line.descrip));
      d.put("CUENTA", xb::Value(line.cuenta));
      d.put("DEBITO", xb::Value(line.debito));
      d.put("CREDITO", xb::Value(line.credito));
      d.put("DOCUMENTO", xb::Value(line.documento));
      d.put("COMENTARIO", xb::Value(line.comentario));
      d.put("MONEDA", xb::Value(currency));
      d.put("T_CAMBIO", xb::Value(rate));
    };
    if (line.num_rec != 0) {
      d.go_to(line.num_rec);
      // When the stored row no longer exists, control falls through to the append below, so the
      // line is saved as a new row.
      if (!d.eof() && !d.deleted()) {
        const data::RecordLock lock(details);
        write();
        continue;
      }
    }
    const data::NewRecord row(details);
    d.put("NEGOCIO", xb::Value(company));
    write();
  }
}

}  // namespace

std::optional<TemplateHeader> template_header(const std::string& company, const std::string& code) {
  data::ScopedTable headers(USE(nullptr, "E_LIB_AU", "E_LIB_AU"));
  dbf::Table& e = headers->table();
  if (!e.seek(xb::Value(padded_key(e, {{"NEGOCIO", company}, {"CODIGO", code}})))) return std::nullopt;
  TemplateHeader h;
  h.codigo = text(e, "CODIGO");
  h.descrip = text(e, "DESCRIP");
  h.concepto = text(e, "CONCEPTO");
  h.banco = text(e, "BANCO");
  h.cuenta = text(e, "CUENTA");
  h.per_fecha = number(e, "PER_FECHA") == 1;
  h.per_t_cam = number(e, "PER_T_CAM") == 1;
  h.per_docum = number(e, "PER_DOCUM") == 1;
  h.per_coment = number(e, "PER_COMENT") == 1;
  h.min_doc = int(number(e, "MIN_DOC"));
  h.min_com = int(number(e, "MIN_COM"));
  return h;
}

std::vector<TemplateLine> template_lines(const std::string& company, const std::string& code) {
  std::vector<TemplateLine> lines;
  data::ScopedTable details(USE(nullptr, "D_LIB_AU", "D_LIB_AU"));
  dbf::Table& d = details->table();
  // The values follow the order of TemplateLine's fields: the record number goes in as num_rec and
  // false as the deleted mark. Returning true continues the walk to the next line.
  data::walk_key_prefix(d, padded_key(d, {{"NEGOCIO", company}, {"CODIGO", code}}), [&] {
    lines.push_back({text(d, "CUENTA"), text(d, "DESCRIP"), number(d, "DEBITO"), number(d, "CREDITO"),
                     text(d, "DOCUMENTO"), text(d, "COMENTARIO"), d.recno(), false, text(d, "MONEDA"),
                     number(d, "T_CAMBIO")});
    return true;
  });
  return lines;
}

// No value means a blank or unknown account, while "" means the account exists without a
// description.
std::optional<std::string> account_description(const std::string& company, const std::string& account) {
  if (xb::alltrim(account).empty()) return std::nullopt;
  data::ScopedTable chart(USE(nullptr, "CUENTAS", "CUENTAS"));
  dbf::Table& t = chart->table();
  if (!t.seek(xb::Value(padded_key(t, {{"NEGOCIO", company}, {"CUENTA", account}})))) return std::nullopt;
  return text(t, "DESCRIP");
}

// Unlike account_description, an unknown currency and one without a description both give "".
std::string currency_description(const std::string& company, const std::string& currency) {
  data::ScopedTable currencies(USE(nullptr, "MONEDAS", "MONEDAS"));
  dbf::Table& t = currencies->table();
  return t.seek(xb::Value(padded_key(t, {{"NEGOCIO", company}, {"CODIGO", currency}}))) ? text(t, "DESCRIP") : "";
}

bool DEL_LIB_AU(const std::string& company, const std::string& code) {
  data::ScopedTable headers(USE(nullptr, "E_LIB_AU", "E_LIB_AU"));
  data::ScopedTable details(USE(nullptr, "D_LIB_AU", "D_LIB_AU"));
  dbf::Table& e = headers->table();
  dbf::Table& d = details->table();
  // Record numbers are gathered before anything is deleted, so the deletions cannot disturb the
  // walk over the index that finds them.
  std::vector<std::uint32_t> rows;
  data::walk_key_prefix(d, padded_key(d, {{"NEGOCIO", company}, {"CODIGO", code}}), [&] {
    rows.push_back(d.recno());
    return true;
  });
  data::Transaction transaction;
  if (!transaction.ok()) return false;
  // A missing header does not stop the deletion: lines found under the code are still removed.
  if (e.seek(xb::Value(padded_key(e, {{"NEGOCIO", company}, {"CODIGO", code}})))) {
    const data::RecordLock lock(headers);
    e.delete_record();
  }
  for (std::uint32_t recno : rows) {
    d.go_to(recno);
    const data::RecordLock lock(details);
    d.delete_record();
  }
  return transaction.commit();
}

namespace {

ListLayout template_list(DEF_LIB* self) {
  ListLayout l;
  l.dialog = "MONEDA";
  l.table = l.order = "E_LIB_AU";
  l.title = "Definición de Movimientos de Libro de Entida";
  // Only the code column names an order, so a click on the description's title does not sort.
  l.columns = {{"Código", "CODIGO", std::string(8, '!'), "E_LIB_AU"}, {"Descripción", "DESCRIP", std::string(40, 'X'), ""}};
  l.menu_context = DEF_LIB::kContext;
  l.entries = {{"ADD_LIB", [self] { self->ADD_LIB(); }},
               {"MOD_LIB", [self] { self->MOD_LIB(); }},
               {"DEL_LIB", [self] { self->DEL_LIB(); }}};
  return l;
}

}  // namespace

// template_list receives `this` before the object is built. That works because it only stores the
// pointer in the menu actions, which must not run until construction is over.
DEF_LIB::DEF_LIB(std::string company) : MasterList(std::move(company), template_list(this)) {}

// The empty code stands for a new template; MOD_LIB passes the current row's code instead.
C_LIB_AU* DEF_LIB::ADD_LIB() { return open_C_LIB_AU(this, company(), ""); }

C_LIB_AU* DEF_LIB::MOD_LIB() {
  // A current row with a blank description is treated like no row at all, and gets the same
  // notice.
  const std::string description = has_current() ? text(rows(), "DESCRIP") : "";
  if (xb::alltrim(description).empty()) {
    data::show_message({"No hay movimiento de libro de banco a modificar", "Aviso", data::MessageIcon::Information});
    return nullptr;
  }
  return open_C_LIB_AU(this, company(), text(rows(), "CODIGO"));
}

void DEF_LIB::DEL_LIB() {
  if (!has_current() || !confirm("Desea borrar el movimiento de libro de banco?")) return;
  // Used in place of delete_current, which would delete only the header row and leave the
  // template's lines behind.
  DEL_LIB_AU(company(), text(rows(), "CODIGO"));
  refresh();
}

DEF_LIB* open_DEF_LIB(HWND, const std::string& company) { return open_window<DEF_LIB>("MONEDA", company); }

}  // namespace masters
