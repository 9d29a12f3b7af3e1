/*
 * Answers business questions from shared tables by seeking a key that starts with the company
 * padded to 15 characters and reading fields of the row found. The rate functions share one
 * search, find_rate, and differ in how they turn its stored figure and direction into an answer.
 * The posting checks combine the company's last period row with its posting flag. CAJA_ABIERTA
 * also changes session state: it clears the open-box record when the table says the box is closed,
 * then calls the installed notice. Tables opened here are held by scoped objects, while rate and
 * currency tables passed in stay the caller's.
 */
#include "core/data/lookups.h"

#include <optional>
#include <utility>

#include "core/data/date_time.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/locks.h"
#include "core/data/messages.h"
#include "core/data/rates.h"
#include "core/data/session.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"

namespace data {

namespace {

// The outcome of a rate search: the figure untouched, whether it came from the row of the opposite
// pair, and that row's own date, which may be earlier than the date asked for. Each caller decides
// what a reversed figure means for its answer.
struct FoundRate {
  double stored = 0;
  bool reversed = false;
  xb::Date fecha;
};

// The newest row of the pair not after the date, as stored.
std::optional<FoundRate> find_rate(std::string_view company, const TableRef& rates,
                                   std::string_view a, std::string_view b, xb::Date date,
                                   int column) {
  // A column that rate_column does not accept, or a null table, counts as no rate; callers turn
  // that into 0 or an empty date.
  const auto col = rate_column(column);
  if (!col || !rates) return std::nullopt;
  const KeepArea keep_area;
  dbf::Table& t = rates->table();
  const KeepOrder keep_order(t, "T_CAMB2");
  // The first column has no number in its name: column 1 reads CAMBIO, column 2 reads CAMBIO2.
  const std::string field = *col == 1 ? "CAMBIO" : "CAMBIO" + std::to_string(*col);
  std::optional<FoundRate> found;
  const auto lookup = [&](std::string_view from, std::string_view to, bool reversed) {
    // The first 19 characters are the company (15) and both currency codes (4 together); the date
    // part behind them is what may differ in the row found.
    const std::string key = rate_seek_key(company, from, to, date);
    // A soft seek: without a row for the exact date it stops on the next key in the order, which
    // may belong to another pair or lie past the end, so both are checked before the row is used.
    t.seek(xb::Value(key), true);
    if (t.eof()) return false;
    // The row must be of the pair: company (15) and the two currencies.
    if (!key_starts_with(t, std::string_view(key).substr(0, 19))) return false;
    found = FoundRate{field_number(t, field), reversed, t.get("FECHA").date_or({})};
    return true;
  };
  // The row of B to A is preferred and the opposite one is tried only when it is missing. A direct
  // row holding 0 still counts as found, so it is not replaced by the reversed one.
  if (!lookup(b, a, false)) lookup(a, b, true);
  return found;
}

// Spaces around a code do not count, so "US " equals "US". Two blank codes are equal as well and
// give a rate of 1.
bool same_currency(std::string_view a, std::string_view b) { return xb::alltrim(a) == xb::alltrim(b); }

}  // namespace

AccountingPeriod current_period(std::string_view company) {
  ScopedTable s(USE(nullptr, "SALDOS", "SALDOS"));
  dbf::Table& t = s->table();
  AccountingPeriod p;
  // The company's last row: soft seek past its keys and step back.
  t.seek(xb::Value(xb::padr(company, 15) + "\xFF"), true);
  // When no key follows the company's rows the seek ends past the file, and the table's last row
  // is the candidate; otherwise it is the row before the one reached.
  if (t.eof()) t.go_bottom(); else t.skip(-1);
  // The candidate belongs to another company when this one has no rows, and an empty table has
  // none; in both cases the period keeps its initial value.
  if (!t.eof() && !t.bof() && field_text(t, "NEGOCIO") == xb::padr(company, 15)) {
    p.year = int(field_number(t, "ANO"));
    p.month = int(field_number(t, "MES"));
  }
  s.close();
  return p;
}

// The caller owns the table answered and has to close it, as the callers here do through a
// ScopedTable. The release takes it out of this scope, which would otherwise close it on return.
TableRef open_company(std::string_view company) {
  ScopedTable n(USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
  if (!n->Seek(xb::Value(xb::padr(company, 15)))) {
    n.close();
    return nullptr;
  }
  return n.release();
}

bool company_posting_run(std::string_view company) {
  ScopedTable n(open_company(company));
  if (!n) return false;
  // 1 only while the accounting program's ledger posting run works.
  const bool running = field_number(n, "MAYORIZA") == 1;
  n.close();
  return running;
}

}  // namespace data

// With only a row of A to B holding 4, the answer is effective_rate(-4), that is 0.25: the minus
// sign marks a figure to be inverted.
double CAMBIO_SPEC(std::string_view company, const TableRef& rates, std::string_view a,
                   std::string_view b, xb::Date date, int column) {
  if (data::same_currency(a, b)) return 1;
  const auto r = data::find_rate(company, rates, a, b, date, column);
  if (!r) return 0;
  return r->reversed ? data::effective_rate(-r->stored) : r->stored;
}

double CAMBIO_ACT(std::string_view company, const TableRef& rates, std::string_view a,
                  std::string_view b, double daily_increment, int extra_days, int column) {
  if (data::same_currency(a, b)) return 1;
  const xb::Date today = XDATE();
  const auto r = data::find_rate(company, rates, a, b, today, column);
  if (!r) return 0;
  double rate = r->stored;
  // A stored 0 means no rate, so it gets no increment that would make it look like one.
  if (daily_increment != 0 && rate != 0) {
    // The increment goes onto the stored figure before any inversion. A row 3 days old, with 2
    // extra days and 0.01 a day, turns 4.00 into 4.05; if reversed, the answer is the reciprocal
    // of 4.05.
    rate += (xb::days_between(today, r->fecha) + extra_days) * daily_increment;
  }
  return r->reversed ? data::effective_rate(-rate) : rate;
}

// A reversed 4 is answered as -4, so the caller still sees the stored figure and its direction
// without a division.
double XCAMBIO_SPEC(std::string_view company, const TableRef& rates, std::string_view a,
                    std::string_view b, xb::Date date, int column) {
  if (data::same_currency(a, b)) return 1;
  const auto r = data::find_rate(company, rates, a, b, date, column);
  if (!r) return 0;
  return r->reversed ? -r->stored : r->stored;
}

double XCAMBIO_ACT(std::string_view company, const TableRef& rates, std::string_view a,
                   std::string_view b, int column) {
  return XCAMBIO_SPEC(company, rates, a, b, XDATE(), column);
}

bool CHECK_MAYORIZAR(xb::ObjectRef, xb::Date date) {
  if (date.empty()) {
    // An empty date is refused before any table is opened. The dereference relies on InvalidDate
    // having a message.
    data::show_message(*data::posting_date_message(data::PostingDateCheck::InvalidDate, date, {}));
    return false;
  }
  const data::AccountingPeriod period = data::current_period(XU_COMP);
  // The posting run matters only for a date in the current period, so NEGOCIOS is opened only
  // then.
  const bool same = xb::year(date) == period.year && xb::month(date) == period.month;
  const bool running = same && data::company_posting_run(XU_COMP);
  const auto check = data::check_posting_date(date, period, running);
  if (const auto m = data::posting_date_message(check, date, period)) {
    data::show_message(*m);
    return false;
  }
  return true;
}

// Shows no message and does not look at the posting run, unlike CHECK_MAYORIZAR; the company comes
// from the caller, not from XU_COMP.
bool CHECK_CONTA(xb::ObjectRef, std::string_view company, xb::Date date) {
  return data::date_in_open_period(date, data::current_period(company));
}

xb::Date CFECHA_ACT(std::string_view company, const TableRef& rates, std::string_view a,
                    std::string_view b) {
  const xb::Date today = XDATE();
  if (data::same_currency(a, b)) return today;
  // The column does not affect which row is found, so 1 serves here; a row of the opposite pair
  // gives its date too.
  const auto r = data::find_rate(company, rates, a, b, today, 1);
  return r ? r->fecha : xb::Date();
}

std::string SIMBOLO(const TableRef& currencies, std::string_view code, std::string_view company) {
  if (!currencies) return "";
  const data::KeepArea keep;
  dbf::Table& t = currencies->table();
  std::string symbol;
  if (t.seek(xb::Value(xb::padr(company, 15) + std::string(code)))) symbol = data::field_text(t, "SIMBOLO");
  return symbol;
}

namespace data {

namespace {

// The static lives inside the function so that it is constructed on first use, whatever the
// start-up order of other static objects.
std::function<void()>& cash_box_notice() {
  static std::function<void()> notice;
  return notice;
}

int number_field(const dbf::Table& t, const char* name, int fallback = 0) {
  return int(optional_field_number(t, name, fallback));
}

std::string text_field(const dbf::Table& t, const char* name) { return optional_field_text(t, name); }

}  // namespace

CashBoxClosedNotice set_cash_box_closed_notice(CashBoxClosedNotice notice) {
  return std::exchange(cash_box_notice(), std::move(notice));
}

// Copies the row into a plain record and closes the table, so the result is a snapshot: for
// whether a posting run works now, company_posting_run reads the flag afresh.
std::optional<CompanyRecord> read_company(std::string_view company) {
  ScopedTable n(open_company(company));
  if (!n) return std::nullopt;
  dbf::Table& t = n->table();
  CompanyRecord c;
  c.codigo = text_field(t, "CODIGO");
  c.descrip = text_field(t, "DESCRIP");
  c.logo = text_field(t, "LOGO");
  c.logo2 = text_field(t, "LOGO2");
  c.moneda_con = text_field(t, "MONEDA_CON");
  c.moneda_d = text_field(t, "MONEDA_D");
  c.doble_mon = number_field(t, "DOBLE_MON");
  // The one number whose default is 1 when the field is missing; the others fall back to 0.
  c.fiscal = number_field(t, "FISCAL", 1);
  c.fiscal_lap = number_field(t, "FISCAL_LAP");
  c.partida = number_field(t, "PARTIDA");
  c.eje = number_field(t, "EJE");
  c.c_costo = number_field(t, "C_COSTO");
  c.flujo = number_field(t, "FLUJO");
  c.a_partidas = text_field(t, "A_PARTIDAS");
  c.formato = text_field(t, "FORMATO");
  c.formato2 = text_field(t, "FORMATO2");
  c.formato3 = text_field(t, "FORMATO3");
  c.formato4 = text_field(t, "FORMATO4");
  c.default_ch = text_field(t, "DEFAULT_CH");
  c.view_cat = number_field(t, "VIEW_CAT");
  c.lee_com = number_field(t, "LEE_COM");
  c.tree_off = number_field(t, "TREE_OFF");
  c.noshow = number_field(t, "NOSHOW");
  c.p_conta = number_field(t, "P_CONTA");
  c.p_cheques = number_field(t, "P_CHEQUES");
  c.p_entida = number_field(t, "P_ENTIDA");
  c.mayoriza = number_field(t, "MAYORIZA");
  c.lee_c_ana = number_field(t, "LEE_C_ANA");
  for (int i = 0; i < 9; ++i) {
    const std::string name = "DIARIO" + std::to_string(i + 1);
    c.diario[std::size_t(i)] = text_field(t, name.c_str());
  }
  c.print_tc = number_field(t, "PRINT_TC");
  c.check_mon = number_field(t, "CHECK_MON");
  c.cant_mon = number_field(t, "CANT_MON");
  c.intentos = number_field(t, "INTENTOS");
  c.dias_clave = number_field(t, "DIAS_CLAVE");
  c.size_clave = number_field(t, "SIZE_CLAVE");
  n.close();
  return c;
}

}  // namespace data

bool CHECK_IN_CIERRE(xb::ObjectRef, std::string_view company) {
  data::ScopedTable h(USE(nullptr, "F_HOTEL3", "F_HOTEL3"));
  const bool running = h->Seek(xb::Value(xb::padr(company, 15))) &&
                       data::field_number(h, "IN_CIERRE") == 1;
  // Closed before the message, so the table is not held open while the message is shown.
  h.close();
  if (running) {
    data::show_message({"En este momento se encuentra ejecutando el Cierre Nocturno.\r"
                        "No es posible aplicar esta función.",
                        "Error", data::MessageIcon::Stop});
  }
  return running;
}

bool CHECK_IN_MAYORIZAR(xb::ObjectRef, std::string_view company) {
  const bool running = data::company_posting_run(company);
  if (running) {
    data::show_message({"En este momento se encuentra ejecutando la Mayorización Contable.\r"
                        "No es posible aplicar esta función.",
                        "Error", data::MessageIcon::Stop});
  }
  return running;
}

bool CAJA_ABIERTA() {
  // Indexed by the kind of box, 1 to 3; entry 0 is a filler that the range check below keeps from
  // being opened.
  static const char* const tables[] = {"", "VCAJAS", "ENC_HCAJ", "ENC_RCAJ"};
  const int kind = XH_CAJAS.kind;
  if (!XTBARSELF || xb::alltrim(XU_COMP).empty() || kind < 1 || kind > 3) {
    return XH_CAJAS.open == 1;
  }
  data::ScopedTable box(USE(nullptr, tables[kind], tables[kind]));
  // Only a row found with ESTADO "C" closes the box; a missing row leaves the session's record to
  // decide.
  const bool closed = box->Seek(xb::Value(xb::padr(XU_COMP, 15) + xb::alltrim(XH_CAJAS.box_code))) &&
                      data::field_text(box, "ESTADO") == "C";
  box.close();
  if (closed) {
    // Cleared before the notice runs, so whatever the notice reads from the session already shows
    // the box as gone.
    XH_CAJAS = OpenCashBox{};
    if (data::cash_box_notice()) data::cash_box_notice()();
    return false;
  }
  return XH_CAJAS.open == 1;
}

namespace data {

namespace {

// Works in two steps: the given F_INV field of the company's row yields a currency code, and that
// code yields the description in MONEDAS. Without a company row the code stays empty and MONEDAS
// is not opened.
std::string currency_description(const char* field) {
  ScopedTable inv(USE(nullptr, "F_INV", "F_INV"));
  std::string code;
  if (inv->Seek(xb::Value(xb::padr(XU_COMP, 15)))) code = field_text(inv, field);
  inv.close();
  if (code.empty()) return "";
  ScopedTable currencies(USE(nullptr, "MONEDAS", "MONEDAS"));
  std::string description;
  if (currencies->Seek(xb::Value(xb::padr(XU_COMP, 15) + code))) {
    description = field_text(currencies, "DESCRIP");
  }
  currencies.close();
  return description;
}

}  // namespace

}  // namespace data

std::string M_LOCAL_D(xb::ObjectRef) { return data::currency_description("M_LOCAL"); }
std::string M_IMP_D(xb::ObjectRef) { return data::currency_description("M_IMPORTA"); }

void TEST_TRANS(xb::ObjectRef owner) {
  data::ScopedTable test(USE(std::move(owner), "TEST"));
  // An empty table has no record to lock, so one is appended; ADD_NEW_REC leaves it locked, and
  // the one unlock after the message serves both branches.
  if (test->LastRec() == 0) {
    ADD_NEW_REC(test);
  } else {
    LOCK_FOR_MODIFY(test);
  }
  data::show_message({"Archivo TEST Bloqueado!", "", data::MessageIcon::None});
  UNLOCK_FOR_MODIFY(test);
  test.close();
}
