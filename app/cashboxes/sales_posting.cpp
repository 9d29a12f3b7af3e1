/*
 * Posts a box's pending invoices to the accounting journal and to inventory. PROCESA_FACT builds a
 * SalesPosting, whose run groups the invoices by date and hands each group to post_day, one
 * transaction per day. post_invoice turns an invoice's lines, taxes and payments into a list of
 * journal lines and its ingredients into work rows, balances the list, sends it to the journal and
 * clears the invoice's pending mark. The work rows become stock movements at once in per-invoice
 * mode, or together at the end of the day in per-day mode. All steps share the open tables and
 * their current records, so the order of lookups matters.
 */
#include "app/cashboxes/sales_posting.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "app/cashboxes/recipes.h"
#include "app/masters/conta_transaction.h"
#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/locks.h"
#include "core/data/messages.h"
#include "core/data/rates.h"
#include "core/data/serials.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/data/transactions.h"
#include "core/ui/interface_helpers.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace cashboxes {

namespace {

// The step lives in a function-local static, so it is one per program and is created empty on
// first use. It is returned by reference so that set_invoice_step can replace it in place.
InvoiceStep& invoice_step() {
  static InvoiceStep step;
  return step;
}

constexpr char kDocumentType[] = "1";  // DOCUMENT.TIPO_DOC of the sales point's invoices
// Compared as text this sorts after any clock time up to 23:59:59.
constexpr char kNoLimitTime[] = "24:60:60";

xb::Date no_limit() { return xb::make_date(2090, 1, 1); }

// One line of an invoice's journal list (ADD_V_LIGAS).
struct JournalLine {
  // Together with currency and rate this decides whether a later amount is added to the line or
  // gets one of its own.
  std::string account;
  double amount = 0;
  std::string description;
  std::string currency;
  double rate = 0;
  std::string note;
};

// Adds an amount to the list, merging it with an earlier line of the same account, currency and
// rate when it carries neither voucher nor authorisation. Sales of 10.00 and 5.00 to one account
// thus give one line of 15.00, which keeps the first description. An amount with a voucher or an
// authorisation is always appended as its own line, since its note belongs to that payment alone.
void ADD_V_LIGAS(std::vector<JournalLine>& list, const std::string& account, double amount,
                 const std::string& description, const std::string& currency, double rate,
                 const std::string& voucher = "", const std::string& authorisation = "") {
  const std::string v = xb::alltrim(voucher), a = xb::alltrim(authorisation);
  if (v.empty() && a.empty()) {
    for (JournalLine& l : list) {
      // The rates are compared exactly. That works because post_invoice reads each rate once and
      // passes the same value for all lines of the invoice.
      if (l.account == account && l.currency == currency && l.rate == rate) {
        l.amount += amount;
        return;
      }
    }
    list.push_back({account, amount, description, currency, rate, ""});
    return;
  }
  std::string note;
  if (!v.empty()) note += "Voucher:" + v + " ";
  if (!a.empty()) note += "C.Auto:" + a;
  list.push_back({account, amount, description, currency, rate, note});
}

// One row of the work table: an ingredient an invoice line consumes, in its warehouse.
struct WorkRow {
  // Kept on the row because per-day mode mixes the rows of several invoices, and the consumption
  // lines must still name theirs.
  std::string document;
  std::string article;  // the sold article (RECETA, ORIGINAL)
  std::string warehouse;
  std::string ingredient;
  std::string time;
  xb::Date date;
  double cost = 0;  // the ingredient's COSTO_PROM
  // Sorts the rows in per-invoice mode, so that the movement follows the order of the invoice.
  int line = 0;     // the invoice line (N_INDEX)
  double quantity = 0;
  double total_cost = 0;  // quantity x explosion cost
  // Held per row since the invoices of one day can have different concepts, some lowering the
  // stock and some raising it.
  std::string sales_concept;    // the invoice's sales concept: the direction of the stock
};

// The company's parameters as read_settings finds them. The defaults here stay in force when a
// parameter row is missing: ingredients are exploded, but nothing goes to the journal or to
// inventory.
struct Settings {
  bool conta = false;
  bool per_day = false;
  bool explode = true;
  bool inventory = false;
  std::string extra_article;
  std::string sales_tax, service_tax;
  std::string sales_currency;
  bool cost_to_executive = false;
  int cost_account_choice = 0;
  std::string inventory_concept;
  std::string supplier, agent;
  bool consumption_lines = false;
  bool test = false;
  int sales_account_choice = 0;
  std::string inventory_currency;
  std::string accounting_currency;
};

// Holds the tables open for one run over one box. The lookups work by moving a table's current
// record and reading from it, so an object serves one posting at a time.
class SalesPosting {
 public:
  SalesPosting(std::string company, std::string box) : company_(std::move(company)), box_(std::move(box)) {}
  bool run();

 private:
  struct Invoice {
    std::uint32_t recno = 0;
    // Read untrimmed, because it is the leading part of the keys of the lines, taxes and payments.
    // It is trimmed only where it goes into a text.
    std::string document;
    xb::Date date;
    std::string sales_concept;
    double saldo = 0;
    std::string client;
  };
  std::string key(const std::string& rest) const { return data::company_key(company_) + rest; }
  // Brings a code to the fixed width of its place in a key. Without the padding, the codes that
  // follow it in a composite key would be shifted and the seek would miss.
  static std::string padded(const std::string& code, int width) { return xb::padr(xb::rtrim(code), width); }
  // Looks up a key within the company and leaves the table on the record found. The result must be
  // checked before text or number is used, unless the caller means to rely on the position.
  bool seek(const data::ScopedTable& t, const std::string& rest) const {
    return static_cast<const TableRef&>(t)->table().seek(xb::Value(key(rest)));
  }
  static std::string text(const data::ScopedTable& t, const char* field) {
    return data::trimmed_field_text(static_cast<const TableRef&>(t)->table(), field);
  }
  static double number(const data::ScopedTable& t, const char* field) {
    return data::field_number(static_cast<const TableRef&>(t)->table(), field);
  }
  void read_settings();
  bool post_day(const std::vector<Invoice>& day);
  void post_invoice(const Invoice& inv, CONTA_TRANSACTION* journal);
  void post_lines(const Invoice& inv, const std::string& area, bool executive, double r, double ri,
                  std::vector<JournalLine>& list, double& discount);
  void sales_and_cost(const Invoice& inv, const std::string& area, bool executive, const std::string& executive_code,
                      const std::string& warehouse, double quantity, double price, double cost, double r, double ri,
                      std::vector<JournalLine>& list);
  std::string warehouse_of(const std::string& article, const std::string& area, const std::string& line,
                           const std::string& subline);
  bool is_debit_side(const std::string& account, bool unlinked_debit);
  void balance(std::vector<JournalLine>& list);
  void PROCESA_INV(const std::vector<WorkRow>& rows, const std::string& sales_concept);
  void DIA_PROCESA_INV();
  void ADD_LISTA_PRECIOS(const std::string& movement, const std::string& article);
  std::string new_header(const WorkRow& row, const std::string& supplier, const std::string& description,
                         const std::string& document);
  void move_stock(const std::string& warehouse, const std::string& ingredient, double quantity,
                  const std::string& sales_concept);
  bool lowers_stock(const std::string& sales_concept);
  bool stock_article(const std::string& code);

  std::string company_, box_;
  Settings s_;
  // Filled by post_invoice and consumed by DIA_PROCESA_INV. It must be emptied for each day, or
  // the stock of an earlier day would be moved again.
  std::vector<WorkRow> day_rows_;  // per-day mode: the rows of the posting day's invoices

  // Each table has one current record, shared by all methods of the class. A seek, walk or scan in
  // one method moves it for the others, so a value needed later is copied out or looked up again.
  data::ScopedTable document_{USE(nullptr, "DOCUMENT", "DOCUMEN20")};
  data::ScopedTable det_doc_{USE(nullptr, "DET_DOC", "DET_DOC")};
  data::ScopedTable det_doc4_{USE(nullptr, "DET_DOC4", "DET_DOC4")};
  data::ScopedTable det_mov2_{USE(nullptr, "DET_MOV2", "DET_MOV4")};
  data::ScopedTable enc_cta_{USE(nullptr, "ENC_CTA", "ENC_CTA3")};
  data::ScopedTable concept1_{USE(nullptr, "CONCEPT1", "CONCEPT1")};
  data::ScopedTable tipo_imp_{USE(nullptr, "TIPO_IMP", "TIPO_IMP")};
  data::ScopedTable tipo_mov_{USE(nullptr, "TIPO_MOV", "TIPO_MOV")};
  data::ScopedTable ejecutiv_{USE(nullptr, "EJECUTIV", "EJECUTIV")};
  data::ScopedTable def_art_{USE(nullptr, "DEF_ART", "DEF_ART")};
  // This is table DET_ART, opened with the name DET_ART2, and is used for the explosion. The next
  // member is the table DET_ART2, which holds the account split of an article.
  data::ScopedTable det_art_{USE(nullptr, "DET_ART", "DET_ART2")};
  data::ScopedTable det_art2_{USE(nullptr, "DET_ART2", "DET_ART2")};
  data::ScopedTable sublinea_{USE(nullptr, "SUBLINEA", "SUBLINEA")};
  data::ScopedTable sl_area_{USE(nullptr, "SL_AREA", "SL_AREA")};
  // Opened without an index name, so warehouse_of reads it from the top instead of seeking.
  data::ScopedTable sl_area2_{USE(nullptr, "SL_AREA2")};
  data::ScopedTable def_area_{USE(nullptr, "DEF_AREA", "DEF_AREA")};
  data::ScopedTable bodegas_{USE(nullptr, "BODEGAS", "BODEGAS")};
  data::ScopedTable marcas_{USE(nullptr, "MARCAS", "MARCAS")};
  data::ScopedTable ligas_{USE(nullptr, "LIGAS", "LIGA4")};
  data::ScopedTable f_ventas_{USE(nullptr, "F_VENTAS", "F_VENTAS")};
  data::ScopedTable f_fac_{USE(nullptr, "F_FAC", "F_FAC")};
  data::ScopedTable f_inv_{USE(nullptr, "F_INV", "F_INV")};
  data::ScopedTable negocios_{USE(nullptr, "NEGOCIOS", "NEGOCIOS")};
  data::ScopedTable concept4_{USE(nullptr, "CONCEPT4", "CONCEPT4")};
  data::ScopedTable enc_prec_{USE(nullptr, "ENC_PREC")};
  data::ScopedTable det_prec_{USE(nullptr, "DET_PREC", "DET_PRC1")};
  data::ScopedTable articulo_{USE(nullptr, "ARTICULO", "ARTIC2")};
  data::ScopedTable enc_inv_{USE(nullptr, "ENC_INV")};
  data::ScopedTable det_inv_{USE(nullptr, "DET_INV", "DET_INV1")};
  data::ScopedTable det_inv2_{USE(nullptr, "DET_INV2")};
  data::ScopedTable det_doc5_{USE(nullptr, "DET_DOC5", "DET_DOC5B")};
  data::ScopedTable t_cambio_{USE(nullptr, "T_CAMBIO", "T_CAMB2")};
  data::ScopedTable enc_as_{USE(nullptr, "ENC_AS", "ENC_AS4")};
  data::ScopedTable det_as_{USE(nullptr, "DET_AS", "DET_AS5")};
  data::ScopedTable det_as2_{USE(nullptr, "DET_AS2")};
};

// Each parameter row is found by the company key alone, hence the empty remainder in the seeks. A
// flag tested against 1 stays off for any other value, while one tested against 0 goes on for any
// nonzero value.
void SalesPosting::read_settings() {
  if (seek(f_ventas_, "")) {
    s_.conta = number(f_ventas_, "CONTA") == 1;
    s_.per_day = number(f_ventas_, "MOV_X_DIA") != 0;
    // The field is a negative switch: zero means that ingredients are exploded.
    s_.explode = number(f_ventas_, "NO_EXPLOTA") == 0;
    s_.inventory = number(f_ventas_, "GENERA_INV") == 1;
    s_.extra_article = text(f_ventas_, "EXTRA_ART");
    s_.sales_tax = text(f_ventas_, "IMP_VENT");
    s_.service_tax = text(f_ventas_, "IMP_SERV");
    s_.sales_currency = text(f_ventas_, "MONEDA");
    s_.cost_to_executive = number(f_ventas_, "COSTO_RESP") == 1;
    s_.cost_account_choice = int(number(f_ventas_, "CLIN_MARCA"));
    s_.inventory_concept = text(f_ventas_, "CONCEP_INV");
    s_.supplier = text(f_ventas_, "PROVEEDOR");
    s_.agent = text(f_ventas_, "AGENTE");
    s_.consumption_lines = number(f_ventas_, "SI_DETDOC5") == 1;
    s_.test = number(f_ventas_, "TEST") != 0;
  }
  if (seek(f_fac_, "")) s_.sales_account_choice = int(number(f_fac_, "LIN_MARCA"));
  if (seek(f_inv_, "")) s_.inventory_currency = text(f_inv_, "M_LOCAL");
  if (seek(negocios_, "")) s_.accounting_currency = text(negocios_, "MONEDA_CON");
}

// Returns false at the first day that fails and leaves the later days untouched. The days before
// it stay committed, and the failed day's invoices stay pending, so another run takes up from
// there.
bool SalesPosting::run() {
  read_settings();
  // The pending invoices of the box, by date and time, grouped into posting days. Invoices
  // posted already are passed over wherever they stand in the order.
  std::vector<std::vector<Invoice>> days;
  dbf::Table& d = static_cast<const TableRef&>(document_)->table();
  // The invoices are copied into memory before any is posted, because posting moves this table's
  // record and changes NO_PROCESA, both of which would disturb a walk in progress.
  data::walk_key_prefix(d, key(std::string(kDocumentType) + padded(box_, 2)), [&] {
    if (data::field_number(d, "NO_PROCESA") != 1) return true;
    Invoice inv;
    inv.recno = d.recno();
    inv.document = data::field_text(d, "DOCUMENTO");
    inv.date = static_cast<const TableRef&>(document_)->FieldGet("FECHA").date_or(xb::Date());
    inv.sales_concept = data::trimmed_field_text(d, "CONCEPTO");
    inv.saldo = data::field_number(d, "SALDO");
    inv.client = data::trimmed_field_text(d, "NOM_CLIENT");
    // Only neighbouring invoices are compared, so the grouping depends on the walk delivering them
    // in date order. An invoice with no date gets the empty date and groups with others like it.
    if (days.empty() || days.back().front().date != inv.date) days.emplace_back();
    days.back().push_back(inv);
    return true;
  });
  for (const auto& day : days)
    if (!post_day(day)) return false;
  return true;
}

// One posting day in one transaction: its journal entry, its inventory and its posted marks.
bool SalesPosting::post_day(const std::vector<Invoice>& day) {
  // Everything below, including the posted marks, stands or falls with this transaction. A failure
  // halfway must not leave a journal entry without its stock movement or the reverse.
  data::Transaction transaction;
  if (!transaction.ok()) return false;
  day_rows_.clear();
  try {
    // Stays empty when the company does not post to accounting. post_invoice then receives a null
    // pointer and skips the journal.
    std::optional<CONTA_TRANSACTION> journal;
    if (s_.conta) {
      // Puts NEGOCIOS on the company's record before the table is handed to the journal.
      seek(negocios_, "");
      journal.emplace(enc_as_, det_as_, det_as2_, negocios_, "02", day.front().date, day.front().document);
    }
    // The order matters: the invoices first fill the journal and day_rows_, then the day's stock
    // is moved, and the journal is closed before the commit.
    for (const Invoice& inv : day) post_invoice(inv, journal ? &*journal : nullptr);
    if (s_.per_day) DIA_PROCESA_INV();
    if (journal) journal->CLOSE_TRANSACTION();
    // A refused commit falls through to the same rollback as a Break thrown by one of the steps.
    // Other exceptions are not caught here.
    if (transaction.commit()) return true;
  } catch (const xb::Break&) {
  }
  transaction.rollback();
  return false;
}

// Tells on which side an account counts when the entry is balanced. An account without a link
// takes the caller's default, since there is no TIPO to read.
bool SalesPosting::is_debit_side(const std::string& account, bool unlinked_debit) {
  if (!seek(ligas_, padded(account, 15))) return unlinked_debit;
  return number(ligas_, "TIPO") == 1;  // as the journal posts a link: any other TIPO credits
}

// Works in a fixed order: lines with their taxes, payments, stock, header lines, balancing,
// journal, posted mark. The discount and the journal list grow along the way, so the header lines
// and the balancing must come after everything that adds to them.
void SalesPosting::post_invoice(const Invoice& inv, CONTA_TRANSACTION* journal) {
  std::vector<JournalLine> list;
  // The header lines further down read CONCEPT1 again without a seek. In between, only
  // lowers_stock moves the table, and it seeks this same concept.
  seek(concept1_, padded(inv.sales_concept, 2));
  const bool concept_found = !static_cast<const TableRef&>(concept1_)->table().eof();
  const bool no_sale = concept_found && number(concept1_, "NO_VENTA") == 1;
  std::string area, executive_code;
  bool executive = false;
  // An invoice without a table check keeps a blank area and counts as not executive, so the
  // accounts then come from the ordinary fields.
  if (seek(enc_cta_, inv.document)) {
    area = text(enc_cta_, "COD_AREA");
    executive = number(enc_cta_, "EJECUTIVA") != 0;
    executive_code = text(enc_cta_, "COD_EJECT");
  }
  const double r = CAMBIO_ACT(company_, t_cambio_, s_.accounting_currency, s_.sales_currency);
  const double ri = CAMBIO_ACT(company_, t_cambio_, s_.accounting_currency, s_.inventory_currency);

  double discount = 0;
  std::vector<WorkRow> rows;  // per-invoice mode: this invoice's work table
  dbf::Table& lines = static_cast<const TableRef&>(det_doc_)->table();
  // The record numbers are collected first, and the loop then goes to each one. The body writes to
  // this table and runs other lookups, which a walk would have to survive.
  std::vector<std::uint32_t> line_records;
  data::walk_key_prefix(lines, key(inv.document), [&] {
    line_records.push_back(lines.recno());
    return true;
  });
  for (std::uint32_t rec : line_records) {
    lines.go_to(rec);
    const std::string article = data::trimmed_field_text(lines, "CODIGO");
    const double quantity = data::field_number(lines, "CANTIDAD");
    const double price = data::field_number(lines, "PRECIO");
    const double percent = data::field_number(lines, "DESCUENTO");
    const int n_index = int(data::field_number(lines, "N_INDEX"));
    const std::string time = data::field_text(lines, "HORA");
    const xb::Date date = static_cast<const TableRef&>(det_doc_)->FieldGet("FECHA").date_or(inv.date);
    std::string line_code, subline_code;
    if (seek(def_art_, padded(article, 15))) {
      line_code = text(def_art_, "LINEA");
      subline_code = text(def_art_, "SUBLINEA");
    }
    // Stays empty when explosion is off. The line then yields no work rows, and so no stock
    // movement, even with inventory switched on.
    std::vector<Ingredient> ingredients;
    if (s_.explode) ingredients = explode_sale(company_, article, def_art_, det_art_, quantity);
    double cost = data::field_number(lines, "COSTO");
    // Per-day mode replaces the line's cost by the ingredients' cost per unit sold. For 2 units
    // using 0.5 at 4.00 and 2 at 1.50, that is 5.00 / 2 = 2.50. The zero check guards the
    // division, and such a line keeps its stored cost.
    if (s_.per_day && quantity != 0 && s_.explode) {
      double exploded = 0;
      for (const Ingredient& i : ingredients) exploded += i.quantity * i.cost;
      cost = exploded / quantity;
      // Returns to the invoice line before locking, so that the lock and the write hit this
      // record.
      lines.go_to(rec);
      const data::RecordLock lock(det_doc_);
      static_cast<const TableRef&>(det_doc_)->FieldPut("COSTO", xb::Value(cost));
    }
    const std::string warehouse = warehouse_of(article, area, line_code, subline_code);
    if (s_.conta && !no_sale)
      sales_and_cost(inv, area, executive, executive_code, warehouse, quantity, price, cost, r, ri, list);
    // Sales are journaled at the full price, so the discount is summed here as an amount and
    // posted once at the end. A line of 2 at 50.00 with 10 percent adds 10.00.
    discount += percent / 100 * price * quantity;
    // The extra article named in the parameters is sold and journaled but takes nothing from
    // stock.
    if (s_.inventory && xb::rtrim(article) != xb::rtrim(s_.extra_article)) {
      for (const Ingredient& i : ingredients) {
        WorkRow row{inv.document, article, warehouse, i.code, time, date, i.cost, n_index, i.quantity,
                    i.quantity * i.cost, inv.sales_concept};
        // Per-day rows are stored unmerged. DIA_PROCESA_INV merges them later, once it has the
        // whole day in order.
        if (s_.per_day) {
          day_rows_.push_back(row);
          continue;
        }
        bool merged = false;
        for (WorkRow& w : rows) {
          // An ingredient reached more than once within one invoice line becomes one row. The same
          // ingredient in another line stays separate, since the consumption line records the
          // invoice line number.
          if (w.warehouse == row.warehouse && w.ingredient == row.ingredient && w.line == row.line) {
            w.quantity += row.quantity;
            w.total_cost += row.total_cost;
            merged = true;
            break;
          }
        }
        if (!merged) rows.push_back(row);
      }
    }
    // The taxes of the line.
    dbf::Table& taxes = static_cast<const TableRef&>(det_doc4_)->table();
    // The line number is written four wide to match the key, so the walk meets the taxes of this
    // line only.
    data::walk_key_prefix(taxes, key(inv.document + xb::str(n_index, 4)), [&] {
      // Returning false ends the walk at once, as the taxes serve only the journal.
      if (!s_.conta) return false;
      const std::string code = data::trimmed_field_text(taxes, "COD_IMP");
      const double rate = data::field_number(taxes, "IMPUESTO");
      std::string account, description;
      if (seek(tipo_imp_, padded(code, 2))) {
        account = text(tipo_imp_, "ASIENTO1");
        description = text(tipo_imp_, "DESCRIP");
      }
      // An area can have its own accounts for the sales tax and the service tax. A blank one
      // leaves the account of the tax type in place, and other taxes are not affected.
      if (seek(sl_area_, padded(line_code, 4) + padded(subline_code, 4) + padded(area, 4))) {
        if (code == s_.sales_tax && !text(sl_area_, "ASIENTO3").empty()) account = text(sl_area_, "ASIENTO3");
        if (code == s_.service_tax && !text(sl_area_, "ASIENTO4").empty()) account = text(sl_area_, "ASIENTO4");
      }
      // The tax is taken on the price after discount and rounded per line. 2 at 50.00 less 10
      // percent gives 90.00, and a 15 percent tax on it is 13.50.
      ADD_V_LIGAS(list, account, xb::round(price * quantity * (100 - percent) / 100 * rate / 100, 2), description,
                  s_.sales_currency, r);
      return true;
    });
  }

  // The payments.
  if (s_.conta) {
    dbf::Table& pays = static_cast<const TableRef&>(det_mov2_)->table();
    data::walk_key_prefix(pays, key(inv.document), [&] {
      const double amount = data::field_number(pays, "MONTO");
      if (amount == 0) return true;
      const std::string type = data::trimmed_field_text(pays, "CODIGO");
      const std::string movement = data::trimmed_field_text(pays, "MOVIMIENTO");
      std::string account, description = "Ingreso (RE): " + movement;
      if (seek(tipo_mov_, padded(type, 2))) {
        account = text(tipo_mov_, "ASIENTO1");
        // The payment goes to the executive's own account only if the payment type is marked for
        // it, the check is an executive one and the executive is found. Otherwise the account of
        // the payment type stands.
        if (number(tipo_mov_, "EJECUTIVA") != 0 && executive && seek(ejecutiv_, padded(executive_code, 15))) {
          account = text(ejecutiv_, "ASIENTO1");
          description += " Cta Ejec :" + text(ejecutiv_, "NOMBRE");
        }
      }
      ADD_V_LIGAS(list, account, amount, description, s_.sales_currency, r,
                  data::trimmed_field_text(pays, "VOUCHER"), data::trimmed_field_text(pays, "COD_AUTORI"));
      return true;
    });
  }

  // Runs before the header lines and leaves CONCEPT1 on this invoice's concept, which they read
  // next.
  if (!s_.per_day && !rows.empty()) PROCESA_INV(rows, inv.sales_concept);

  // The header lines (ENC_CONTA).
  if (s_.conta && concept_found && (!no_sale || inv.saldo != 0)) {
    // The receivable line is left out only when CANCELA and NO_CXC are both set and nothing is
    // owed. Any open balance is posted whatever the flags say.
    if (number(concept1_, "CANCELA") == 0 || number(concept1_, "NO_CXC") == 0 || inv.saldo != 0)
      ADD_V_LIGAS(list, text(concept1_, "ASIENTO4"), inv.saldo,
                  "(T)CxC: " + xb::rtrim(inv.document) + " " + inv.client, s_.sales_currency, r);
    ADD_V_LIGAS(list, text(concept1_, "ASIENTO5"), discount, "(T)Descuento: " + xb::rtrim(inv.document),
                s_.sales_currency, r);
  }

  if (journal) {
    // Must come before the lines are sent, because it changes the amount in the list.
    balance(list);
    std::string area_name;
    if (seek(def_area_, padded(area, 4))) area_name = text(def_area_, "DESCRIP");
    const std::string legend = "Rest. Area: " + area_name + (s_.per_day ? "" : " ") + xb::rtrim(inv.document) +
                               " " + inv.client;
    for (const JournalLine& l : list)
      journal->PROC_LIGA(l.account, l.amount, l.currency, l.rate, legend, false, xb::rtrim(inv.document), "", l.note);
  }

  // Called after the journal lines are sent and before the invoice is marked, still inside the
  // day's transaction. A Break thrown by the step therefore undoes the whole day.
  if (invoice_step()) invoice_step()(inv.document);
  // The walk in run left the table elsewhere, so the invoice's own record is fetched again before
  // it is locked and marked.
  static_cast<const TableRef&>(document_)->table().go_to(inv.recno);
  const data::RecordLock lock(document_);
  static_cast<const TableRef&>(document_)->FieldPut("NO_PROCESA", xb::Value(0));
}

// Adds the sales, cost and inventory lines of one invoice line. It reads DEF_ART and CONCEPT1
// where they stand instead of seeking them, so the caller's position is part of its input. The
// first matching rule decides: the article's own account, then its split over several accounts,
// then the accounts of subline, area or brand.
void SalesPosting::sales_and_cost(const Invoice& inv, const std::string& area, bool executive,
                                  const std::string& executive_code, const std::string& warehouse, double quantity,
                                  double price, double cost, double r, double ri, std::vector<JournalLine>& list) {
  const std::string doc = xb::rtrim(inv.document);
  const double sale = xb::round(price * quantity, 2);
  const std::string line_code = text(def_art_, "LINEA"), subline_code = text(def_art_, "SUBLINEA");
  const std::string brand = text(def_art_, "MARCA");
  // An article with its own sales account gets the sales line only, with no cost or inventory
  // line. The same holds for the split below.
  if (number(def_art_, "HAB_V") == 1) {
    ADD_V_LIGAS(list, text(def_art_, "ASIENTO_V"), sale, "Ventas: " + doc, s_.sales_currency, r);
    return;
  }
  if (number(def_art_, "HAB_DET") == 1) {
    std::vector<std::pair<std::string, double>> split;
    dbf::Table& t = static_cast<const TableRef&>(det_art2_)->table();
    data::walk_key_prefix(t, key(padded(text(def_art_, "CODIGO"), 15)), [&] {
      split.emplace_back(data::trimmed_field_text(t, "LIGA"), data::field_number(t, "PORCENT"));
      return true;
    });
    double given = 0;
    for (std::size_t i = 0; i < split.size(); ++i) {
      // The last share takes what remains, so the parts add up to the sale in spite of rounding. A
      // sale of 10.00 in three shares of 33.33 percent gives 3.33, 3.33 and 3.34. The percentage
      // stored for the last share is therefore not used.
      const double part = i + 1 == split.size() ? sale - given : xb::round(price * quantity * split[i].second / 100, 2);
      given += part;
      ADD_V_LIGAS(list, split[i].first, part, "Ventas: " + doc, s_.sales_currency, r);
    }
    return;
  }
  const bool area_row = seek(sl_area_, padded(line_code, 4) + padded(subline_code, 4) + padded(area, 4));
  const bool subline = seek(sublinea_, padded(line_code, 4) + padded(subline_code, 4));
  // The executive account is used only when the check is executive and the field is filled; a
  // blank one falls back to the ordinary account.
  auto pick = [&](const data::ScopedTable& t, const char* ordinary, const char* exec) {
    const std::string e = text(t, exec);
    return executive && !e.empty() ? e : text(t, ordinary);
  };
  // The subline's account, replaced by the area row's when the subline has one for this area.
  auto subline_account = [&](const char* ordinary, const char* exec) {
    std::string account = subline ? pick(sublinea_, ordinary, exec) : "";
    // The area row wins as soon as it exists, even if its account is blank.
    if (area_row) account = pick(sl_area_, ordinary, exec);
    return account;
  };
  auto brand_account = [&](const char* field) {
    return seek(marcas_, padded(brand, 4)) ? text(marcas_, field) : std::string();
  };
  // Empty means that no sales line is written. A lookup that finds nothing gives a blank account
  // instead, and that line is still added.
  std::optional<std::string> sales_account;
  // The client's account (choice 2) is not on the sales point's invoices: no sales line.
  if (s_.sales_account_choice == 0) sales_account = subline_account("ASIENTO1", "ASIENTO6");
  if (s_.sales_account_choice == 1) sales_account = brand_account("ASIENTO1");
  if (sales_account) ADD_V_LIGAS(list, *sales_account, sale, "Ventas: " + doc, s_.sales_currency, r);
  const double cost_amount = xb::round(cost * quantity, 2);
  std::optional<std::string> cost_account;
  // The executive's account comes before the configured choice, but only on executive checks. A
  // choice outside 0 to 2 leaves the cost line out.
  if (s_.cost_to_executive && executive)
    cost_account = seek(ejecutiv_, padded(executive_code, 15)) ? text(ejecutiv_, "ASIENTO1") : "";
  else if (s_.cost_account_choice == 0)
    cost_account = text(concept1_, "COSTO_VEN");
  else if (s_.cost_account_choice == 1)
    cost_account = subline_account("ASIENTO2", "ASIENTO2B");
  else if (s_.cost_account_choice == 2)
    cost_account = brand_account("ASIENTO2");
  if (cost_account)
    ADD_V_LIGAS(list, *cost_account, cost_amount, "C.Ventas: " + doc, s_.inventory_currency, ri);
  const std::string inventory_account = seek(bodegas_, padded(warehouse, 4)) ? text(bodegas_, "ASIENTO1") : "";
  // Carries the same rounded cost with the opposite sign: a cost of 25.00 puts -25.00 on the
  // warehouse account. With both accounts on the same side, the two lines cancel out in the
  // balance.
  ADD_V_LIGAS(list, inventory_account, -cost_amount, "(T)Inventario: " + doc, s_.inventory_currency, ri);
}

// Goes from the most specific rule to the most general: a row for this very article in the area,
// then the area's row for the subline, then the subline itself. The first row found decides, even
// when its warehouse is blank, and with none the result is blank.
std::string SalesPosting::warehouse_of(const std::string& article, const std::string& area, const std::string& line,
                                       const std::string& subline) {
  dbf::Table& t = static_cast<const TableRef&>(sl_area2_)->table();
  for (t.go_top(); !t.eof(); t.skip()) {
    if (t.deleted()) continue;
    if (data::field_text(t, "NEGOCIO") == data::company_key(company_) &&
        data::trimmed_field_text(t, "COD_AREA") == area && data::trimmed_field_text(t, "LINEA") == line &&
        data::trimmed_field_text(t, "SUBLINEA") == subline && data::trimmed_field_text(t, "ARTICULO") == article)
      return data::trimmed_field_text(t, "BODEGA");
  }
  if (seek(sl_area_, padded(line, 4) + padded(subline, 4) + padded(area, 4))) return text(sl_area_, "BOD_PVENTA");
  if (seek(sublinea_, padded(line, 4) + padded(subline, 4))) return text(sublinea_, "BOD_PVENTA");
  return "";
}

// Per currency, the debit side less the credit side, absorbed into the currency's last line:
// wholly per invoice, only below 1 per day.
void SalesPosting::balance(std::vector<JournalLine>& list) {
  std::vector<std::string> currencies;
  for (const JournalLine& l : list) {
    bool seen = false;
    for (const std::string& c : currencies) seen = seen || c == l.currency;
    if (!seen) currencies.push_back(l.currency);
  }
  // The default side of accounts without a link depends on the mode: debit per day, credit per
  // invoice.
  const bool unlinked_debit = s_.per_day;
  for (const std::string& c : currencies) {
    // Amounts are summed in whole cents, so the test against zero is not upset by binary
    // fractions.
    double cents = 0;
    JournalLine* last = nullptr;
    for (JournalLine& l : list) {
      if (l.currency != c) continue;
      const long long amount = std::llround(l.amount * 100);
      cents += is_debit_side(l.account, unlinked_debit) ? amount : -amount;
      // Per day, a line worth zero cents is not chosen to take the difference; per invoice, any
      // line will do.
      if (!s_.per_day || amount != 0) last = &l;
    }
    if (cents == 0 || !last) continue;
    // A difference of 0.99 is absorbed, while one of 1.00 or more stays visible in the entry.
    if (s_.per_day && std::fabs(cents) >= 100) continue;
    const double difference = cents / 100;
    // The sign follows the side of the line. With 100.00 debit and 99.99 credit the difference is
    // 0.01: a last line on the credit side rises by 0.01, one on the debit side falls by 0.01.
    last->amount += is_debit_side(last->account, unlinked_debit) ? -difference : difference;
  }
}

// Only a known concept with TIPO2 equal to 1 raises the stock. Any other value, and an unknown
// concept, lowers it.
bool SalesPosting::lowers_stock(const std::string& sales_concept) {
  return !(seek(concept1_, padded(sales_concept, 2)) && number(concept1_, "TIPO2") == 1);
}

// Moves DEF_ART to the article asked for, so a caller that still needs another article's record
// must seek it again.
bool SalesPosting::stock_article(const std::string& code) {
  return seek(def_art_, padded(code, 15)) && number(def_art_, "TIPO") == 1;
}

// Changes the quantity on hand in the ingredient's warehouse. Articles that are not stock articles
// are passed over silently. There is no lower limit: with 3 on hand and 5 used, the quantity
// becomes -2.
void SalesPosting::move_stock(const std::string& warehouse, const std::string& ingredient, double quantity,
                              const std::string& sales_concept) {
  if (!stock_article(ingredient)) return;
  const bool lower = lowers_stock(sales_concept);
  // An ingredient without a row in the warehouse is reported to the user and skipped. Nothing is
  // thrown, so the posting goes on and can still be committed.
  if (!seek(articulo_, padded(warehouse, 4) + padded(ingredient, 15))) {
    data::show_message({"El artículo " + ingredient + " no tiene bodega definida. \rBodega: " + warehouse, "Error",
                        data::MessageIcon::Stop});
    return;
  }
  const data::RecordLock lock(articulo_);
  // Read under the lock, so that the new quantity is worked out from the value that is being
  // replaced.
  const double now = number(articulo_, "CANTIDAD");
  static_cast<const TableRef&>(articulo_)->FieldPut("CANTIDAD", xb::Value(lower ? now - quantity : now + quantity));
}

// Takes the next number of the inventory concept's series and writes the movement's header with
// it. The number is returned because the movement's lines and price rows are tied to the header by
// it. Warehouse, date and time come from the first row of the movement.
std::string SalesPosting::new_header(const WorkRow& row, const std::string& supplier, const std::string& description,
                                     const std::string& document) {
  std::string series;
  if (seek(concept4_, padded(s_.inventory_concept, 2))) series = text(concept4_, "SERIAL");
  const std::string movement = GET_NXSERIAL(nullptr, company_, series);
  const data::NewRecord added(enc_inv_);
  WDBTable& e = *static_cast<const TableRef&>(enc_inv_);
  e.FieldPut("NEGOCIO", xb::Value(data::company_key(company_)));
  e.FieldPut("MOVIMIENTO", xb::Value(movement));
  e.FieldPut("PROVEEDOR", xb::Value(supplier));
  e.FieldPut("BODEGA", xb::Value(row.warehouse));
  e.FieldPut("DESCRIP", xb::Value(description));
  e.FieldPut("FECHA", xb::Value(row.date));
  e.FieldPut("HORA", xb::Value(row.time));
  e.FieldPut("GASTOS", xb::Value(0));
  e.FieldPut("CONCEPTO", xb::Value(s_.inventory_concept));
  e.FieldPut("NUM_DOC", xb::Value(document));
  e.FieldPut("F_LIMITE", xb::Value(no_limit()));
  e.FieldPut("H_LIMITE", xb::Value(kNoLimitTime));
  e.FieldPut("USUARIO", xb::Value(XUSER_ABREVIA));
  e.FieldPut("INFO_USER", xb::Value(data::info_user()));
  return movement;
}

// Writes one ingredient into a record the caller has just added. All cost fields get the
// ingredient's one cost, as a sale brings no new purchase price.
void put_inventory_line(WDBTable& l, const std::string& company, const std::string& movement, const WorkRow& row) {
  l.FieldPut("HORA", xb::Value(row.time));
  l.FieldPut("NEGOCIO", xb::Value(data::company_key(company)));
  l.FieldPut("FECHA", xb::Value(row.date));
  l.FieldPut("MOVIMIENTO", xb::Value(movement));
  l.FieldPut("CANTIDAD", xb::Value(row.quantity));
  l.FieldPut("CODIGO", xb::Value(row.ingredient));
  l.FieldPut("FOB", xb::Value(0));
  l.FieldPut("CIF", xb::Value(0));
  l.FieldPut("N_INDEX", xb::Value(1));
  for (const char* f : {"COSTO_DIG", "COSTO", "COSTO_ORIG", "COSTO_PN", "COSTO_PROM", "COST_P_ANT", "COSTO_FORM"})
    l.FieldPut(f, xb::Value(row.cost));
  l.FieldPut("DESCUENTO", xb::Value(0));
  l.FieldPut("IMP_ART", xb::Value(0));
  l.FieldPut("CUENTA", xb::Value(""));
  l.FieldPut("LIMITE", xb::Value(no_limit()));
  l.FieldPut("H_LIMITE", xb::Value(kNoLimitTime));
  // Derived from date and time, so it has to be worked out again whenever a later row is merged
  // into the line.
  l.FieldPut("INVERSO", xb::Value(NUM_INVERSO(row.date, row.time)));
}

// Ties the ingredient used to the invoice and its line. In test mode MOVIMIENTO is not written,
// because no movement exists then.
void put_consumption_line(WDBTable& c, const std::string& company, const std::string& movement, const WorkRow& row,
                          bool test) {
  c.FieldPut("NEGOCIO", xb::Value(data::company_key(company)));
  c.FieldPut("DOCUMENTO", xb::Value(row.document));
  c.FieldPut("HORA", xb::Value(row.time));
  c.FieldPut("FECHA", xb::Value(row.date));
  if (!test) c.FieldPut("MOVIMIENTO", xb::Value(movement));
  c.FieldPut("CODIGO", xb::Value(row.ingredient));
  c.FieldPut("CANTIDAD", xb::Value(row.quantity));
  c.FieldPut("BODEGA", xb::Value(row.warehouse));
  c.FieldPut("COSTO", xb::Value(row.cost));
  c.FieldPut("N_INDEX", xb::Value(row.line));
}

// Writes the stock movements of one invoice. Test mode writes the consumption lines alone, if
// these are switched on, and leaves movements, prices and stock as they are.
void SalesPosting::PROCESA_INV(const std::vector<WorkRow>& unsorted, const std::string& sales_concept) {
  std::vector<WorkRow> rows = unsorted;  // TMP_ART3: by invoice line
  // The sort is stable, so the ingredients of one invoice line keep the order in which the
  // explosion gave them.
  std::stable_sort(rows.begin(), rows.end(), [](const WorkRow& a, const WorkRow& b) { return a.line < b.line; });
  std::string movement;
  std::optional<std::string> warehouse;
  for (const WorkRow& row : rows) {
    // Only the previous row's warehouse is compared. Rows in warehouses A, B, A therefore open
    // three movements, not two.
    if (!s_.test && (!warehouse || *warehouse != row.warehouse)) {
      movement = new_header(row, s_.supplier, "FACTURA POS: " + xb::rtrim(row.document), row.document);
      warehouse = row.warehouse;
    }
    if (!s_.test) {
      const data::NewRecord added(det_inv_);
      put_inventory_line(*static_cast<const TableRef&>(det_inv_), company_, movement, row);
    }
    if (s_.consumption_lines) {
      const data::NewRecord added(det_doc5_);
      put_consumption_line(*static_cast<const TableRef&>(det_doc5_), company_, movement, row, s_.test);
    }
    if (!s_.test) {
      ADD_LISTA_PRECIOS(movement, row.ingredient);
      move_stock(row.warehouse, row.ingredient, row.quantity, sales_concept);
    }
  }
}

// Writes the day's rows as one movement per warehouse and date, with one line per ingredient.
// Articles that are not stock articles are dropped first, so they appear in neither the movement
// nor the consumption lines.
void SalesPosting::DIA_PROCESA_INV() {
  std::vector<WorkRow> rows;  // TMP_ART7: by warehouse, date and time
  for (const WorkRow& r : day_rows_)
    if (stock_article(r.ingredient)) rows.push_back(r);
  // Groups the rows so that a change of warehouse or date marks a new movement. The time comes
  // last so that merged rows arrive in order of time.
  std::stable_sort(rows.begin(), rows.end(), [](const WorkRow& a, const WorkRow& b) {
    if (a.warehouse != b.warehouse) return a.warehouse < b.warehouse;
    if (a.date != b.date) return a.date < b.date;
    return a.time < b.time;
  });
  std::string movement;
  std::optional<std::pair<std::string, xb::Date>> current;
  // The lines of the movement so far: ingredient -> record of its DET_INV line.
  std::vector<std::pair<std::string, std::uint32_t>> lines;
  std::vector<std::pair<std::string, std::uint32_t>> consumption;  // invoice + ingredient + warehouse
  for (const WorkRow& row : rows) {
    // The date is the invoice line's own, which may differ from the invoice's, so one posting day
    // can need several movements for a warehouse.
    if (!s_.test && (!current || current->first != row.warehouse || current->second != row.date)) {
      movement = new_header(row, s_.agent, "Cierre del Día: " + xb::dtoc(row.date) + " " + xb::time_of_day(), "");
      current = {row.warehouse, row.date};
      // The records remembered belong to the movement just finished. Without this, quantities
      // would be added to its lines instead of the new ones.
      lines.clear();
    }
    if (!s_.test) {
      std::uint32_t* found = nullptr;
      for (auto& l : lines)
        if (l.first == row.ingredient) found = &l.second;
      if (!found) {
        // Done only with the first line of an ingredient, so the price rows are not repeated when
        // further rows are merged.
        ADD_LISTA_PRECIOS(movement, row.ingredient);
        const data::NewRecord added(det_inv_);
        put_inventory_line(*static_cast<const TableRef&>(det_inv_), company_, movement, row);
        lines.emplace_back(row.ingredient, static_cast<const TableRef&>(det_inv_)->table().recno());
      } else {
        static_cast<const TableRef&>(det_inv_)->table().go_to(*found);
        const data::RecordLock lock(det_inv_);
        WDBTable& l = *static_cast<const TableRef&>(det_inv_);
        // Only the quantity grows; the cost stays that of the first row. Rows of 2 and 3 give a
        // line of 5.
        l.FieldPut("CANTIDAD", xb::Value(data::field_number(l.table(), "CANTIDAD") + row.quantity));
        // As the rows come in order of time, the line ends up with the value of its latest row.
        l.FieldPut("INVERSO", xb::Value(NUM_INVERSO(row.date, row.time)));
      }
    }
    if (s_.consumption_lines) {
      // One consumption line per invoice, ingredient and warehouse. The separator keeps the three
      // parts apart, and the list is not cleared between movements because an invoice can reach
      // into more than one.
      const std::string k = row.document + "|" + row.ingredient + "|" + row.warehouse;
      std::uint32_t* found = nullptr;
      for (auto& c : consumption)
        if (c.first == k) found = &c.second;
      if (!found) {
        const data::NewRecord added(det_doc5_);
        put_consumption_line(*static_cast<const TableRef&>(det_doc5_), company_, movement, row, s_.test);
        consumption.emplace_back(k, static_cast<const TableRef&>(det_doc5_)->table().recno());
      } else {
        static_cast<const TableRef&>(det_doc5_)->table().go_to(*found);
        const data::RecordLock lock(det_doc5_);
        WDBTable& c = *static_cast<const TableRef&>(det_doc5_);
        c.FieldPut("CANTIDAD", xb::Value(data::field_number(c.table(), "CANTIDAD") + row.quantity));
      }
    }
    if (!s_.test) {
      // The stock is moved row by row and not by merged line, since each row follows the concept
      // of its own invoice.
      move_stock(row.warehouse, row.ingredient, row.quantity, row.sales_concept);
    }
  }
}

// Records, for an article in a movement, its price in each of the company's price lists. A list
// without the article still gets a row, with price 0.
void SalesPosting::ADD_LISTA_PRECIOS(const std::string& movement, const std::string& article) {
  dbf::Table& lists = static_cast<const TableRef&>(enc_prec_)->table();
  std::vector<std::string> codes;
  for (lists.go_top(); !lists.eof(); lists.skip())
    if (!lists.deleted() && data::field_text(lists, "NEGOCIO") == data::company_key(company_))
      codes.push_back(data::field_text(lists, "CODIGO"));
  for (const std::string& code : codes) {
    const double price = seek(det_prec_, padded(code, 4) + padded(article, 15)) ? number(det_prec_, "PRECIO") : 0;
    const data::NewRecord added(det_inv2_);
    WDBTable& p = *static_cast<const TableRef&>(det_inv2_);
    p.FieldPut("NEGOCIO", xb::Value(data::company_key(company_)));
    p.FieldPut("MOVIMIENTO", xb::Value(movement));
    p.FieldPut("CODIGO", xb::Value(code));
    p.FieldPut("ARTICULO", xb::Value(article));
    p.FieldPut("PRECIO", xb::Value(price));
    // Both price fields get the same value, since a sale does not change the price.
    p.FieldPut("PRECIO_ANT", xb::Value(price));
  }
}

}  // namespace

// Installs a step to be called for each invoice and returns the one it replaces, so that the
// caller can put it back afterwards. An empty step switches the call off.
InvoiceStep set_invoice_step(InvoiceStep step) {
  InvoiceStep previous = std::move(invoice_step());
  invoice_step() = std::move(step);
  return previous;
}

// Returns true when all pending days were posted, and also when there was nothing to post. The
// tables are opened as the object is built and stay open until the run has ended.
bool PROCESA_FACT(const std::string& company, const std::string& box) {
  const WaitCursorScope wait;
  SalesPosting posting(company, box);
  return posting.run();
}

}  // namespace cashboxes
