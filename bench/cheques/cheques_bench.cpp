// CPU time per cheque issued (checks, series, journal entry, cheque rows, bank-book movement with
// running balances, month totals, balance, commit) on the demo colones account once its bank book
// holds many movements: cheques dated today, which add at the end of the running balances, and
// back-dated ones, which rewrite the balances of every later movement.
//   bench_cheques <empty folder> [movements...]      (default: 1000 100000)
#include "platform/win32/windows.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/cheques/cheque_posting.h"
#include "bench/support/demo_folder.h"
#include "core/data/date_time.h"
#include "core/data/locks.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"

namespace {

const std::vector<std::string> kTables = {
    "NEGOCIOS", "F_CHEQUE", "ENTIDA",   "CUEN_LIB", "PROVEE",   "HECHOPOR", "CONCEPT5",
    "LIGAS",    "DET_LIGA", "CUENTAS",  "PARTIDAS", "DET_PAR2", "FLUJOS",   "DET_CC",
    "ENC_CHEQ", "DET_CHEQ", "DET_CHE3", "DET_CHE4", "PENC_CHE", "PDET_CHE", "PDET_CH2",
    "XENC_CHE", "XDET_CHE", "XDET_CH2", "ENC_LIB",  "DET_LIB",  "DET_LIB3", "DET_LIB4",
    "MES_LIB4", "ENC_AS",   "DET_AS",   "CLAS_CON", "T_CAMBIO", "MONEDAS",  "SERIALES",
    "BAD_SRLS", "LOG_ROLL", "SALDOS"};

// Writes one field of the demo company's rows of a table whose `key_field` is `key`.
void set_field(const char* table, const char* key_field, const char* key, const char* field,
               const xb::Value& value) {
  data::ScopedTable t(USE(nullptr, table));
  dbf::Table& e = t->table();
  for (e.go_top(); !e.eof(); e.skip(1)) {
    if (xb::alltrim(e.get(key_field).text_or("")) != key) continue;
    const data::RecordLock lock(t);
    e.put(field, value);
  }
}

// The account's bank book grown to `count` movements before today, alternately deposits and
// withdrawals, with their running balances; the account's balance follows.
void grow_bank_book(int count) {
  data::ScopedTable t(USE(nullptr, "ENC_LIB", "ENC_LIB"));
  dbf::Table& e = t->table();
  const long today = XDATE().day;
  double saldo = 1942000;
  for (int i = 0; i < count; ++i) {
    const bool deposit = i % 2 == 0;
    const double amount = deposit ? 1500 : 1400;
    saldo += deposit ? amount : -amount;
    e.append_blank();
    e.put("NEGOCIO", xb::Value("DEMO"));
    e.put("BANCO", xb::Value("BNCR"));
    e.put("CUENTA", xb::Value("CC-200-001"));
    char number[16];
    std::snprintf(number, sizeof number, "BK%08d", i);
    e.put("MOVIMIENTO", xb::Value(number));
    // 50 movements a day, the last day yesterday.
    e.put("FECHA", xb::Value(xb::Date(std::int32_t(today - 1 - (count - 1 - i) / 50))));
    e.put("HORA", xb::Value("10:00:00"));
    e.put("CONCEPTO", xb::Value(deposit ? "DP" : "ND"));
    e.put("MONTO", xb::Value(amount));
    e.put("SALDO", xb::Value(saldo));
    e.put("CONSOLIDA", xb::Value("1"));
    e.unlock_all();
  }
  set_field("CUEN_LIB", "CUENTA", "CC-200-001", "SALDO", xb::Value(saldo));
}

cheques::ChequeDocument cheque(xb::Date date, double amount) {
  cheques::ChequeDocument doc;
  doc.fecha = date;
  doc.banco = "BNCR";
  doc.cuenta = "CC-200-001";
  doc.proveedor = "P001";
  doc.hecho_por = "01";
  doc.monto = amount;
  doc.descrip = "Compra de suministros";
  doc.cambio = 1;
  doc.cambio2 = -510;
  doc.lines = {{"50101", amount - 100, 0, "0101", "", "OPE3", "", "Factura", "", 1},
               {"50102", 100, 0, "", "", "OPE3", "", "", "", 2}};
  return doc;
}

// Issues `count` cheques of the date; CPU milliseconds per cheque.
double issue(cheques::ChequePosting& posting, xb::Date date, int count) {
  const double start = bench::cpu_seconds();
  for (int n = 0; n < count; ++n) {
    cheques::ChequeDocument doc = cheque(date, 1000 + n);
    if (!posting.PROCESS_ASIENTO(doc)) {
      std::fprintf(stderr, "cheque not issued\n");
      std::exit(2);
    }
  }
  return (bench::cpu_seconds() - start) * 1000 / count;
}

void run(const std::string& folder, int movements) {
  bench::open_demo_folder(folder, kTables);
  const xb::Date today = XDATE();
  set_field("F_CHEQUE", "NEGOCIO", "DEMO", "MES", xb::Value(xb::month(today)));
  set_field("F_CHEQUE", "NEGOCIO", "DEMO", "ANHO", xb::Value(xb::year(today)));
  set_field("CONCEPT5", "CONCEPTO", "CH", "R_INICIO", xb::Value(9999));
  grow_bank_book(movements);
  {
    cheques::ChequeForm form;
    form.ask = [](const data::Message&) { return true; };
    cheques::ChequePosting posting(form);
    constexpr int kToday = 40, kBack = 3;
    issue(posting, today, 2);  // the first cheques open the day's journal header
    const double today_ms = issue(posting, today, kToday);
    // A tenth of the book lies after this date.
    const double back_ms = issue(posting, xb::Date(today.day - 1 - movements / 500), kBack);
    std::printf("%7d movements: %6.1f ms CPU per cheque dated today (%d), %8.1f ms back-dated "
                "before %d movements (%d)\n",
                movements, today_ms, kToday, back_ms, movements / 10, kBack);
  }
  data::workspace().close_all();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_cheques <empty folder> [movements...]\n");
    return 1;
  }
  data::MessageRecorder quiet;
  std::vector<int> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {1000, 100000};
  for (const int size : sizes) run(argv[1], size);
  return 0;
}
