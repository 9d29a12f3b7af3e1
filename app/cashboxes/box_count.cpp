/*
 * Works out what cash a front-desk box should hold and books the outcome of counting it.
 * count_session finds the open session, count_lines gives one row per currency, LLENAR_INICIAL
 * fills in the expected amounts, and a record function then stores the rows, posting a line's
 * difference through GENERA_TRANS when it is not zero. ADD_FOLIO must run before the posting,
 * because GENERA_TRANS writes nothing when the folio is not there. What ties the tables together
 * is the session's opening date and time: count rows, the cash folio and the next session's
 * starting amounts are all looked up by it.
 */
#include "app/cashboxes/box_count.h"

#include "app/cashboxes/box_state.h"
#include "app/hotel/folio_library.h"
#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/locks.h"
#include "core/data/rates.h"
#include "core/data/serials.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/data/transactions.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace cashboxes {

namespace {

// The folio header has the fields IMP_1 to IMP_10 and EXENTO_1 to EXENTO_10; ADD_FOLIO fills that
// many and exempt_for searches that many, so both must agree with the table.
constexpr int kTaxSlots = 10;
// Times are compared as text, and this one sorts after every real "hh:mm:ss".
constexpr const char* kNoLimitTime = "24:60:60";
// Eight spaces, as wide as a dtos date: the session that is still open is found in DET_HCAJ2 by a
// blank date after the box's key.
constexpr const char* kBlankDate = "        ";

xb::Date no_limit_date() { return xb::make_date(2090, 1, 1); }

// The common start of the session, count and cash line keys. Seeks append a date, a time or a
// transaction code to it, and walks use it to notice that they have left the box.
std::string box_key(const std::string& company, const std::string& box) {
  return data::company_key(company) + box_code(BoxKind::FrontDesk, box);
}

// A date and time as one text that sorts as they do ("yyyymmddhh:mm:ss").
std::string moment(xb::Date date, const std::string& time) { return xb::dtos(date) + time; }

// A folio counter of four digits advanced by one.
std::string next_counter(const std::string& counter) {
  // "0001" gives "0002"; a blank counter counts as 0 and gives "0001".
  return xb::strzero(xb::Value(xb::val(xb::alltrim(counter)).number_or(0) + 1), 4);
}

// Sums are rounded again after each step, so that binary residue such as that of 0.1 + 0.2 neither
// builds up nor makes an amount look different from 0.
double cents(double amount) { return xb::round(amount, 2); }

// The period of folio lines that belongs to the session: from its opening up to (not including)
// the opening of the session after it, when the box has one.
struct Period {
  std::string from;
  std::optional<std::string> before;
  // A line at the very second of the opening belongs to this session, one at the very second of
  // the next opening to the next. Comparing texts is enough because the date comes first and both
  // parts have a fixed width.
  bool holds(xb::Date date, const std::string& time) const {
    const std::string at = moment(date, time);
    return at >= from && (!before || at < *before);
  }
};

// The session one row on from the box's open session in `order`; nothing when that row is
// another box's or there is none.
std::optional<std::uint32_t> session_after_open(const CountSession& s, const char* order) {
  // The open session is found through its blank date in DET_HCAJ2. Changing the order then keeps
  // the record and only changes its neighbours, so the same skip(1) reaches the following session
  // in DET_HCAJ and the previous one in DET_HCAJ3.
  data::ScopedTable sessions(USE(nullptr, "DET_HCAJ", "DET_HCAJ2"));
  if (!sessions->Seek(xb::Value(box_key(s.company, s.box) + kBlankDate))) return std::nullopt;
  dbf::Table& t = sessions->table();
  t.set_order(order);
  t.skip(1);
  if (t.eof() || !data::key_starts_with(t, box_key(s.company, s.box))) return std::nullopt;
  // A record number stays usable after this handle is gone; callers go to it with a table of their
  // own.
  return t.recno();
}

// With no later session `before` stays empty and the period has no upper end.
Period period_of(const CountSession& s) {
  Period p{moment(s.opening_date, s.opening_time), std::nullopt};
  if (const auto next = session_after_open(s, "DET_HCAJ")) {
    data::ScopedTable sessions(USE(nullptr, "DET_HCAJ"));
    sessions->GoTo(*next);
    p.before = moment(sessions->table().get("FECHA_INI").date(), data::field_text(sessions, "HORA_INI"));
  }
  return p;
}

// The result points into `lines`, so it holds only until the vector changes size. It is null for a
// currency the company does not list, and callers leave such amounts out. Trailing spaces do not
// count, since codes arrive padded.
CountLine* line_of(std::vector<CountLine>& lines, const std::string& currency) {
  for (CountLine& l : lines)
    if (xb::rtrim(l.moneda) == xb::rtrim(currency)) return &l;
  return nullptr;
}

// The tax type's percentage and transaction; nothing for an unknown type.
struct TaxType {
  std::string code;
  double percent = 0;
  std::string transaction;
};
// The code is padded to two characters to fill its part of the key.
std::optional<TaxType> tax_type(const std::string& company, const std::string& code) {
  data::ScopedTable types(USE(nullptr, "TIPO_IMP", "TIPO_IMP"));
  if (!types->Seek(xb::Value(data::company_key(company) + xb::padr(code, 2)))) return std::nullopt;
  return TaxType{code, data::field_number(types, "MONTO"), data::field_text(types, "COD_TRANS")};
}

// The taxes that apply to a transaction (DET_IMP with CHECK1 1), in their table order.
std::vector<std::string> taxes_of(const std::string& company, const std::string& transaction) {
  // The "1" at the end of the key is the CHECK1 part, so rows with another value are never
  // visited. Returning true keeps the walk going.
  std::vector<std::string> codes;
  data::ScopedTable rows(USE(nullptr, "DET_IMP", "DET_IMP2"));
  data::walk_key_prefix(rows->table(), data::company_key(company) + xb::padr(transaction, 4) + "1", [&] {
    codes.push_back(data::field_text(rows, "COD_IMP"));
    return true;
  });
  return codes;
}

// Whether the folio (standing on its header) is exempt from the tax: the first of its ten slots
// that holds the tax decides.
bool exempt_for(dbf::Table& folio, const std::string& tax) {
  // A tax that is in none of the slots counts as not exempt.
  for (int i = 1; i <= kTaxSlots; ++i) {
    const std::string n = std::to_string(i);
    if (xb::rtrim(data::field_text(folio, "IMP_" + n)) == xb::rtrim(tax))
      return data::field_number(folio, "EXENTO_" + n) == 1;
  }
  return false;
}

// The TRANSACS switches that decide how GENERA_TRANS splits and numbers a posting.
struct Transaction {
  bool found = false;
  bool credit = false;
  bool grouped = false;       // AGRUPAR
  // The amount is then a gross one, and the taxes are taken out of it instead of added.
  bool taxes_included = false;
  // The amount is then shared out among the DET_TRAN parts, with no main line of its own.
  bool sub_transactions = false;
  bool serial = false;
  std::string serial_code;
  bool agent = false;
};
// When the code has no row the defaults stand: a debit without serial or sub-transactions.
Transaction transaction_of(const std::string& company, const std::string& code) {
  data::ScopedTable rows(USE(nullptr, "TRANSACS", "TRANSACS1"));
  Transaction t;
  if (!rows->Seek(xb::Value(data::company_key(company) + xb::padr(code, 4)))) return t;
  t.found = true;
  t.credit = data::field_number(rows, "CREDITO") != 0;
  t.grouped = data::field_number(rows, "AGRUPAR") != 0;
  t.taxes_included = data::field_number(rows, "IMP_INCLU") == 1;
  t.sub_transactions = data::field_number(rows, "SUB_TRAN") != 0;
  t.serial = xb::alltrim(data::field_text(rows, "SERIAL")) == "1";
  t.serial_code = xb::alltrim(data::field_text(rows, "COD_SERIAL"));
  t.agent = data::field_number(rows, "AGENTE") == 1;
  return t;
}

// What every line of one posting shares.
struct LineCommon {
  std::string company;
  std::string folio;
  std::string box;
  std::string comment;
  std::string currency;
  // Multiplies an amount in the counted currency to give the one booked in CREDITO or DEBITO.
  double rate = 1;
  bool credit = false;
  // The code of the transaction being posted, the same on its tax and sub-transaction lines, so
  // that they can be traced back to it.
  std::string original_group;
  xb::Date business_day;
};

// Writes one folio line with the folio header's current CONSECUT (the header stands on its
// record, locked by the caller) and advances it.
std::uint32_t write_line(const LineCommon& c, WDBTable& folio, const data::ScopedTable& lines,
                         const std::string& cod_trans, const std::string& cod_tran, int si_imp, double amount,
                         double original, const std::string& group, const std::string& serial) {
  const data::NewRecord row(lines);
  dbf::Table& l = lines->table();
  l.put("NEGOCIO", xb::Value(data::company_key(c.company)));
  l.put("NUMERO", xb::Value(c.folio));
  l.put("FECHA", xb::Value(XDATE(true)));
  l.put("HORA", xb::Value(XTIME(true)));
  l.put("CAJA", xb::Value(box_code(BoxKind::FrontDesk, c.box)));
  l.put("CIERRE_DIA", xb::Value(c.business_day));
  l.put("FECHA_O", xb::Value(c.business_day));
  // COD_TRANS is the line's own transaction and COD_TRAN the one it derives from. They are equal
  // on a main line; a tax line names the taxed transaction in COD_TRAN.
  l.put("COD_TRANS", xb::Value(cod_trans));
  l.put("COD_TRAN", xb::Value(cod_tran));
  l.put("COMENTA", xb::Value(c.comment));
  l.put("VOID", xb::Value(0.0));
  l.put("ANULA", xb::Value(0.0));
  // Only a main line has its PAGO set here; tax lines and the parts of a split transaction do not.
  if (si_imp == 0 && cod_tran == cod_trans) l.put("PAGO", xb::Value(0.0));
  l.put("SI_IMP", xb::Value(double(si_imp)));
  l.put("MONEDA", xb::Value(c.currency));
  l.put("T_CAMBIO", xb::Value(c.rate));
  l.put("OMONEDA", xb::Value(c.currency));
  l.put("OCAMBIO", xb::Value(c.rate));
  // Read before the counter is advanced below: the header holds the next free number, not the last
  // one used.
  l.put("CONSECUT", xb::Value(folio.table().get("CONSECUT")));
  l.put("USUARIO", xb::Value(XUSER_ABREVIA));
  l.put("GRUPO", xb::Value(group));
  l.put("ORIG_GRP2", xb::Value(c.original_group));
  l.put("COD_SERIAL", xb::Value(serial));
  l.put("AJUSTE", xb::Value(0.0));
  // The side comes from the transaction and not from the sign of the amount. CREDITO and DEBITO
  // hold the converted amount, OCREDITO and ODEBITO the one in the counted currency, which is what
  // LLENAR_INICIAL adds up.
  l.put(c.credit ? "CREDITO" : "DEBITO", xb::Value(cents(amount)));
  l.put(c.credit ? "OCREDITO" : "ODEBITO", xb::Value(cents(original)));
  folio.FieldPut("CONSECUT", xb::Value(next_counter(data::field_text(folio.table(), "CONSECUT"))));
  return l.recno();
}

// The next serial is asked for only when the transaction is marked for it, so other lines use up
// no number.
std::string serial_number(const std::string& company, bool serial, const std::string& code) {
  return serial ? GET_NXSERIAL(nullptr, company, code) : std::string();
}

// The counted amounts of a count as rows of `table` (DET_HCA2, DET_HCA4).
void write_count_rows(const char* table, const CountSession& s, const std::vector<CountLine>& lines, bool counted,
                      xb::Date end_date, const std::string& end_time, xb::Date start_date,
                      const std::string& start_time) {
  // Mind the parameters: the end of the period comes before its start. Both pairs are texts and
  // dates of the same types, so swapping them would still compile.
  data::ScopedTable rows(USE(nullptr, table));
  for (const CountLine& line : lines) {
    const data::NewRecord row(rows);
    dbf::Table& t = rows->table();
    t.put("NEGOCIO", xb::Value(data::company_key(s.company)));
    t.put("CAJA", xb::Value(box_code(BoxKind::FrontDesk, s.box)));
    t.put("MONEDA", xb::Value(line.moneda));
    // Without a count the expected amount is stored as if it had been counted, so the next session
    // still starts from a full set of amounts.
    t.put("MONTO", xb::Value(counted ? line.counted : line.expected));
    // The opening is the part of the key by which LLENAR_INICIAL finds these rows from the session
    // after this one.
    t.put("FECHA_INI", xb::Value(start_date));
    t.put("HORA_INI", xb::Value(start_time));
    t.put("FECHA_FIN", xb::Value(end_date));
    t.put("HORA_FIN", xb::Value(end_time));
    t.put("H_LIMITE", xb::Value(kNoLimitTime));
    t.put("LIMITE", xb::Value(no_limit_date()));
  }
}

// The shortage or overage of every currency's difference, posted to the folio.
void post_differences(const CountSession& s, const std::string& folio, const std::vector<CountLine>& lines) {
  const xb::Value shortage = company_setting("F_HOTEL", "T_FALTANTE", s.company);
  const xb::Value overage = company_setting("F_HOTEL", "T_SOBRANTE", s.company);
  for (const CountLine& line : lines) {
    // Counted 95 against expected 100 gives -5, posted as a shortage of 5. Counted 103 gives 3,
    // posted as an overage. The amount handed on is always positive, and the transaction chosen
    // decides whether it is a credit or a debit.
    const double d = line.difference();
    if (d == 0) continue;
    Adjustment a;
    a.transaction = xb::rtrim((d < 0 ? shortage : overage).text_or(""));
    a.folio = folio;
    a.amount = d < 0 ? -d : d;
    a.currency = line.moneda;
    a.comment = d < 0 ? kShortageComment : kOverageComment;
    a.box = s.box;
    a.company = s.company;
    GENERA_TRANS(a);
  }
}

}  // namespace

// Rounding here makes the test for exactly 0 in post_differences dependable.
double CountLine::difference() const { return cents(counted - expected); }

// Both the box's header and its open session must exist. The opening time is kept as stored,
// because it becomes part of later keys.
std::optional<CountSession> count_session(const std::string& company, const std::string& box) {
  data::ScopedTable boxes(USE(nullptr, "ENC_HCAJ", "ENC_HCAJ"));
  if (!boxes->Seek(xb::Value(box_key(company, box)))) return std::nullopt;
  data::ScopedTable sessions(USE(nullptr, "DET_HCAJ", "DET_HCAJ2"));
  if (!sessions->Seek(xb::Value(box_key(company, box) + kBlankDate))) return std::nullopt;
  CountSession s;
  s.company = company;
  s.box = xb::rtrim(box);
  s.opening_date = sessions->table().get("FECHA_INI").date();
  s.opening_time = data::field_text(sessions, "HORA_INI");
  // The record numbers let the closing return to exactly these two rows without seeking them
  // again.
  s.header_record = boxes->RecNo();
  s.session_record = sessions->RecNo();
  return s;
}

std::vector<CountLine> count_lines(const std::string& company) {
  std::vector<CountLine> lines;
  data::ScopedTable currencies(USE(nullptr, "MONEDAS", "MONEDAS"));
  dbf::Table& t = currencies->table();
  data::walk_key_prefix(t, data::company_key(company), [&] {
    // The code keeps its padding as it is written back to tables; symbol and description are only
    // shown, so they are trimmed. Counted and expected start at 0.
    lines.push_back({data::field_text(t, "CODIGO"), data::trimmed_field_text(t, "SIMBOLO"),
                     data::trimmed_field_text(t, "DESCRIP")});
    return true;
  });
  return lines;
}

void LLENAR_INICIAL(const CountSession& s, std::vector<CountLine>& lines) {
  // Starting from 0 lets the function be called again on the same lines without doubling them.
  for (CountLine& l : lines) l.expected = 0;
  // The previous session's closing count.
  if (const auto previous = session_after_open(s, "DET_HCAJ3")) {
    data::ScopedTable sessions(USE(nullptr, "DET_HCAJ"));
    sessions->GoTo(*previous);
    // Closing counts are keyed by the opening of the session they belong to, so the previous
    // session's own opening is needed, not its end.
    const std::string key = box_key(s.company, s.box) + xb::dtos(sessions->table().get("FECHA_INI").date()) +
                            data::field_text(sessions, "HORA_INI");
    data::ScopedTable counts(USE(nullptr, "DET_HCA2", "DET_HCA2"));
    data::walk_key_prefix(counts->table(), key, [&] {
      if (CountLine* l = line_of(lines, data::field_text(counts, "MONEDA")))
        l->expected = cents(l->expected + data::field_number(counts, "MONTO"));
      return true;
    });
  }
  const Period period = period_of(s);
  data::ScopedTable transactions(USE(nullptr, "TRANSACS", "TRANSACS1"));
  data::ScopedTable folio_lines(USE(nullptr, "DET_FOL", "DET_FOL18"));
  dbf::Table& fl = folio_lines->table();
  std::vector<std::string> cash;
  // The cash transactions are gathered first, because the folio lines are then sought by box,
  // transaction and date, one transaction at a time.
  data::walk_key_prefix(transactions->table(), data::company_key(s.company), [&] {
    if (data::field_number(transactions, "PIDE_CAJA") == 1 && data::field_number(transactions, "NO_CAJA") == 0 &&
        data::field_number(transactions, "ES_TARJETA") == 0)
      cash.push_back(data::field_text(transactions, "CODIGO"));
    return true;
  });
  for (const std::string& code : cash) {
    const std::string prefix = box_key(s.company, s.box) + code;
    // A soft seek: when nothing was posted on the opening day it stops at the next later line
    // instead of failing.
    fl.seek(xb::Value(prefix + xb::dtos(s.opening_date)), true);
    for (; !fl.eof() && data::key_starts_with(fl, prefix); fl.skip(1)) {
      const xb::Date date = fl.get("FECHA").date();
      const std::string time = data::field_text(fl, "HORA");
      // Stopping here relies on the lines of one transaction coming in date and time order;
      // nothing after this one can belong to the session.
      if (period.before && moment(date, time) >= *period.before) break;
      // The seek starts with the opening day as a whole. With an opening at 08:00:00, a line of
      // 07:30:00 that day belongs to an earlier session and is passed over.
      if (!period.holds(date, time)) continue;
      CountLine* l = line_of(lines, data::field_text(fl, "OMONEDA"));
      if (!l || data::field_number(fl, "AJUSTE") != 0) continue;
      const double credit = data::field_number(fl, "OCREDITO");
      // Starting from 100, a credit of 40 and a debit of 15 leave 125 expected. The debit is read
      // only when the credit is 0.
      l->expected = cents(l->expected + (credit != 0 ? credit : -data::field_number(fl, "ODEBITO")));
    }
  }
}

// An interim count and the closing of the same session get the same folio, because it is sought by
// the opening. `closing` matters only when the folio is created; one that exists is returned as it
// stands.
std::string ADD_FOLIO(const CountSession& s, bool closing) {
  data::ScopedTable folios(USE(nullptr, "ENC_FOL", "ENC_FOL6"));
  const std::string key = data::company_key(s.company) + kCashFolio + box_code(BoxKind::FrontDesk, s.box) +
                          xb::dtos(s.opening_date) + s.opening_time;
  if (folios->Seek(xb::Value(key))) return data::field_text(folios, "NUMERO");
  const std::string series = xb::alltrim(company_setting("F_HOTEL", "SERIAL_FOL", s.company).text_or(""));
  const std::string agency_code = company_setting("F_HOTEL", "MAE_AGEN", s.company).text_or("");
  data::ScopedTable agencies(USE(nullptr, "AGENCIAS", "AGENCIAS"));
  // Without the master agency the folio is created with no exemption and no currency.
  const bool agency = agencies->Seek(xb::Value(data::company_key(s.company) + xb::padr(agency_code, 15)));
  const bool exempt = agency && data::field_number(agencies, "EXENTO") != 0;
  std::string currency;
  if (closing && agency) {
    TableRef company = data::open_company(s.company);
    if (company) {
      currency = GET_AGENCIA_MONEDA(nullptr, static_cast<const TableRef&>(agencies), company, 0);
      // Opened without a ScopedTable, so it has to be closed by hand.
      KILLTABLA(company);
    }
  }
  std::vector<std::string> taxes;
  {
    // No index is chosen, so the table is read in record order and the company is checked on each
    // row. Taxes after the tenth find no slot and are left off.
    data::ScopedTable types(USE(nullptr, "TIPO_IMP"));
    dbf::Table& t = types->table();
    const std::string company = data::company_key(s.company);
    for (t.go_top(); !t.eof() && taxes.size() < std::size_t(kTaxSlots); t.skip(1))
      if (data::field_text(t, "NEGOCIO") == company) taxes.push_back(data::field_text(t, "CODIGO"));
  }
  // Drawn only once it is known that a folio has to be created, so finding an existing one uses no
  // number.
  const std::string number = GET_NXSERIAL(nullptr, s.company, series);
  const data::NewRecord row(folios);
  dbf::Table& f = folios->table();
  f.put("NEGOCIO", xb::Value(data::company_key(s.company)));
  f.put("ESTADO", xb::Value(kCashFolio));
  f.put("CTA_MAES", xb::Value("3"));
  f.put("MASTER", xb::Value("1"));
  f.put("NUMERO", xb::Value(number));
  // Both counters hold the next number to give out, so the first line and the first group get
  // "0001".
  f.put("CONSECUT", xb::Value("0001"));
  f.put("GRUPO", xb::Value("0001"));
  f.put("FACTURADO", xb::Value(0.0));
  // ESTADO, COD_CAJA and this opening are what the seek at the top looks for. If they were written
  // differently, the next count of the session would create a second folio.
  f.put("FECHA_CAJA", xb::Value(s.opening_date));
  f.put("HORA_CAJA", xb::Value(s.opening_time));
  f.put("COD_CAJA", xb::Value(box_code(BoxKind::FrontDesk, s.box)));
  f.put("MONEDA", xb::Value(currency));
  for (int i = 1; i <= kTaxSlots; ++i) {
    const std::string n = std::to_string(i);
    // Slots past the last tax are left blank. The exemption is the agency's and goes into all ten
    // slots alike: either every tax of the folio is exempt or none is.
    f.put("IMP_" + n, xb::Value(std::size_t(i) <= taxes.size() ? taxes[std::size_t(i) - 1] : std::string()));
    f.put("EXENTO_" + n, xb::Value(exempt ? 1.0 : 0.0));
  }
  return number;
}

// An empty result means that the folio was not found under the cash kind and nothing was written.
std::vector<std::uint32_t> GENERA_TRANS(const Adjustment& a) {
  std::vector<std::uint32_t> written;
  const Transaction tr = transaction_of(a.company, a.transaction);
  data::ScopedTable folios(USE(nullptr, "ENC_FOL", "ENC_FOL2"));
  if (!folios->Seek(xb::Value(data::company_key(a.company) + kCashFolio + xb::padr(a.folio, 15)))) return written;
  // Held until the function returns. CONSECUT and GRUPO are read and then advanced on this record,
  // and without the lock two postings could take the same numbers.
  const data::RecordLock folio_lock(folios);
  WDBTable& folio = *static_cast<const TableRef&>(folios);
  std::string folio_currency;
  {
    data::ScopedTable company(data::open_company(a.company));
    if (company) folio_currency = GET_MON_FOLIO(nullptr, folios, company);
  }
  double rate = 1;
  {
    data::ScopedTable rates(USE(nullptr, "T_CAMBIO", "T_CAMB2"));
    rate = CAMBIO_ACT(data::company_key(a.company), rates, folio_currency, a.currency);
  }
  LineCommon c;
  c.company = a.company;
  c.folio = a.folio;
  c.box = a.box;
  c.comment = a.comment;
  c.currency = a.currency;
  c.rate = rate;
  c.credit = tr.credit;
  c.original_group = a.transaction;
  c.business_day = company_setting("F_HOTEL", "CIERRE_DIA", a.company).date_or({});
  data::ScopedTable lines(USE(nullptr, "DET_FOL"));
  // Four characters wide, as in the transaction keys and in the DET_TRAN comparison below.
  const std::string code = xb::padr(a.transaction, 4);
  // Hands out the current group number and leaves the next one in the header: returns "0001",
  // stores "0002".
  auto take_group = [&] {
    const std::string group = data::field_text(folio.table(), "GRUPO");
    folio.FieldPut("GRUPO", xb::Value(next_counter(group)));
    return group;
  };
  if (!tr.sub_transactions) {
    const std::vector<std::string> taxes = taxes_of(a.company, code);
    // A group number ties a main line to its tax lines, so none is taken when there are no taxes
    // or when the transaction is marked AGRUPAR.
    const std::string group = !taxes.empty() && !tr.grouped ? take_group() : std::string();
    std::vector<TaxType> applied;
    for (const std::string& t : taxes)
      if (const auto type = tax_type(a.company, t)) applied.push_back(*type);
    double net = a.amount;
    if (tr.taxes_included) {
      double percent = 0;
      for (const TaxType& t : applied) percent += t.percent;
      // 116 with 16 percent included gives a net of 100. The percentages of all the taxes are
      // added first, as each is reckoned on the net and not on top of another.
      net = cents(a.amount / (1 + percent / 100));
    }
    // Rounded just as write_line rounds what it stores, so `booked` is the sum really on the
    // folio.
    double booked = cents(net * rate);
    written.push_back(write_line(c, folio, lines, code, code, 0, net * rate, net, group,
                                 serial_number(a.company, tr.serial, tr.serial_code)));
    for (const TaxType& t : applied) {
      if (exempt_for(folio.table(), t.code)) continue;
      // Reckoned from the net amount itself and not from the rounded main line.
      const double tax = cents(net * rate * t.percent / 100);
      booked += tax;
      written.push_back(write_line(c, folio, lines, t.transaction, code, 1, tax, net * t.percent / 100, group, ""));
    }
    // Taxes included: what the rounding left of the gross goes to the last line, on its side.
    const double rest = cents(cents(a.amount * rate) - booked);
    // A gross of 9.97 at 16 percent and rate 1 gives 8.59 net and 1.37 tax, so 0.01 is added to
    // the tax line. On an exempt folio 116 gives 100 and no tax line, so the remaining 16 goes
    // back to the main line. `written` always holds at least that main line here.
    if (tr.taxes_included && rest != 0) {
      lines->GoTo(written.back());
      const data::RecordLock lock(lines);
      const char* field = c.credit ? "CREDITO" : "DEBITO";
      lines->FieldPut(field, xb::Value(cents(data::field_number(lines, field) + rest)));
    }
  } else {
    // Read in full before anything is written. Each part takes its percentage of the amount: 200
    // split 60 and 40 gives lines of 120 and 80.
    data::ScopedTable subs(USE(nullptr, "DET_TRAN"));
    std::vector<std::pair<std::string, double>> parts;
    dbf::Table& st = subs->table();
    for (st.go_top(); !st.eof(); st.skip(1))
      if (data::field_text(st, "NEGOCIO") == data::company_key(a.company) && data::field_text(st, "COD_TRAN") == code)
        parts.push_back({data::field_text(st, "CODIGO"), data::field_number(st, "PORCENTAJE")});
    std::string group;
    bool first = true;
    for (const auto& [sub, percent] : parts) {
      // A sub-transaction that carries a tax the folio is exempt from is left out.
      {
        data::ScopedTable types(USE(nullptr, "TIPO_IMP", "TIPO_IMP2"));
        // Sought by the sub-transaction's code, to learn whether it is itself the transaction of a
        // tax. Leaving it out here, before a group or serial is drawn, uses up no number.
        if (types->Seek(xb::Value(data::company_key(a.company) + sub)) &&
            exempt_for(folio.table(), data::field_text(types, "CODIGO")))
          continue;
      }
      // Taken at the first part that is really written, so the counter does not move when all of
      // them are exempt.
      if (first) {
        group = take_group();
        first = false;
      }
      const std::string line_group = tr.grouped ? std::string() : group;
      // The serial follows the sub-transaction's own settings, while the credit or debit side
      // stays that of the transaction being posted.
      const Transaction sub_tr = transaction_of(a.company, sub);
      const double amount = cents(a.amount * rate * percent / 100);
      const double original = a.amount * percent / 100;
      written.push_back(write_line(c, folio, lines, sub, code, 0, amount, original, line_group,
                                   serial_number(a.company, sub_tr.serial, sub_tr.serial_code)));
      // These lines name the sub-transaction, not the posted transaction, as the one they derive
      // from.
      for (const std::string& t : taxes_of(a.company, sub)) {
        const auto type = tax_type(a.company, t);
        if (!type) continue;
        const Transaction tax_tr = transaction_of(a.company, type->transaction);
        written.push_back(write_line(c, folio, lines, type->transaction, sub, 1, amount * type->percent / 100,
                                     original * type->percent / 100, line_group,
                                     serial_number(a.company, tax_tr.serial, tax_tr.serial_code)));
      }
    }
  }
  // One number stays unused between postings.
  folio.FieldPut("CONSECUT", xb::Value(next_counter(data::field_text(folio.table(), "CONSECUT"))));
  // Two lines numbered "0001" and "0002" leave the counter at "0004".
  return written;
}

bool record_closing_count(const CountSession& s, const std::vector<CountLine>& lines, bool counted) {
  // The clock is read once, so the count rows and the completed session carry the same end.
  const xb::Date today = XDATE(true);
  const std::string now = XTIME(true);
  {
    data::Transaction transaction;
    if (!transaction.ok()) return false;
    try {
      // Done even when no count was wanted, so a session closed this way also has its cash folio.
      const std::string folio = ADD_FOLIO(s, true);
      write_count_rows("DET_HCA2", s, lines, counted, today, now, s.opening_date, s.opening_time);
      // Stored expected amounts can show no difference, so there is nothing to post.
      if (counted) post_differences(s, folio, lines);
      data::ScopedTable boxes(USE(nullptr, "ENC_HCAJ"));
      data::ScopedTable sessions(USE(nullptr, "DET_HCAJ"));
      boxes->GoTo(s.header_record);
      sessions->GoTo(s.session_record);
      // Both records are locked before either changes, as the box's state and its session must
      // change together.
      const data::RecordLock box_lock(boxes);
      const data::RecordLock session_lock(sessions);
      complete_session(sessions->table(), today, now);
      boxes->FieldPut("ESTADO", xb::Value("C"));
      if (!transaction.commit()) return false;
    } catch (const xb::Break&) {
      // Leaving before the commit drops the rows, the folio lines and the state change as a whole.
      return false;
    }
  }
  // Outside the transaction's block and after its commit: a closing that failed must leave the
  // login bound to the box, which is still open.
  release_login(BoxKind::FrontDesk, s.box);
  return true;
}

// The time matters only on the opening day. For an opening at 08:00:00, 07:59:59 that day is
// refused, while 00:00:00 the next day is accepted.
const char* interim_count_refusal(const CountSession& s, xb::Date start_date, const std::string& start_time) {
  if (start_date < s.opening_date) return kStartDateTooEarly;
  if (start_date == s.opening_date && start_time < s.opening_time) return kStartTimeTooEarly;
  return nullptr;
}

bool record_interim_count(const CountSession& s, const std::vector<CountLine>& lines, xb::Date start_date,
                          const std::string& start_time, xb::Date end_date, const std::string& end_time) {
  // Checked before the transaction starts, so a refused period writes nothing even if the caller
  // did not ask first.
  if (interim_count_refusal(s, start_date, start_time)) return false;
  data::Transaction transaction;
  if (!transaction.ok()) return false;
  try {
    // A folio created by this call gets no currency; a later closing of the session finds and uses
    // the same one.
    const std::string folio = ADD_FOLIO(s, false);
    {
      data::ScopedTable headers(USE(nullptr, "DET_HCA3"));
      const data::NewRecord row(headers);
      dbf::Table& t = headers->table();
      t.put("NEGOCIO", xb::Value(data::company_key(s.company)));
      t.put("CAJA", xb::Value(box_code(BoxKind::FrontDesk, s.box)));
      t.put("FECHA_INI", xb::Value(start_date));
      t.put("HORA_INI", xb::Value(start_time));
      t.put("FECHA_FIN", xb::Value(end_date));
      t.put("HORA_FIN", xb::Value(end_time));
    }
    // `true` because an interim count stores what was counted; the end is passed before the start.
    write_count_rows("DET_HCA4", s, lines, true, end_date, end_time, start_date, start_time);
    post_differences(s, folio, lines);
    // The last step, so a failure in the header, the rows or the postings keeps none of them.
    return transaction.commit();
  } catch (const xb::Break&) {
    return false;
  }
}

}  // namespace cashboxes
