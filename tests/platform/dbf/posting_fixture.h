#pragma once
// A posting in miniature over five tables, for the crash tests of the transaction journal: a
// number series, a journal header with a memo, its lines, a bank book whose rows carry the
// account's running balance, and the account balances. Shared by the test program and the
// worker that runs (and dies in) the posting.

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/dbf/workarea.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/settings.h"

namespace postingfix {

inline std::string at(const std::string& dir, const char* name) { return dir + "/" + name; }

// A tag of the fixture with the key the test recomputes on its own.
struct TagSpec {
  const char* name;
  const char* key;
  std::function<std::string(dbf::Table&)> independent;  // sorts as the tag must
};

inline std::string num(double v, int width) {
  char b[32];
  std::snprintf(b, sizeof b, "%0*.*f", width, 2, v + 1e15);  // positive, fixed width
  return b;
}

struct TableSpec {
  const char* name;
  dbf::Structure fields;
  std::vector<TagSpec> tags;
};

inline std::vector<TableSpec> tables() {
  auto text = [](const char* f) { return [f](dbf::Table& t) { return t.get(f).text(); }; };
  auto number = [](const char* f) { return [f](dbf::Table& t) { return num(t.get(f).number(), 24); }; };
  return {
      {"SERIES", {{"SERIE", 'C', 4, 0}, {"NEXT", 'N', 8, 0}}, {{"SERIE", "SERIE", text("SERIE")}}},
      {"ENC",
       {{"NUMERO", 'N', 8, 0}, {"FECHA", 'D', 8, 0}, {"NOTA", 'M', 10, 0}},
       {{"NUMERO", "NUMERO", number("NUMERO")},
        {"FECHA", "FECHA", [](dbf::Table& t) { return xb::dtos(t.get("FECHA").date()); }}}},
      {"DET",
       {{"NUMERO", 'N', 8, 0}, {"LINEA", 'N', 3, 0}, {"CUENTA", 'C', 6, 0}, {"MONTO", 'N', 12, 2}},
       {{"NUMLIN", "STR(NUMERO,8)+STR(LINEA,3)",
         [](dbf::Table& t) {
           char b[16];
           std::snprintf(b, sizeof b, "%8d%3d", int(t.get("NUMERO").number()), int(t.get("LINEA").number()));
           return std::string(b);
         }},
        {"CUENTA", "CUENTA", text("CUENTA")}}},
      {"LIBRO",
       {{"CUENTA", 'C', 6, 0}, {"NUMERO", 'N', 8, 0}, {"MONTO", 'N', 12, 2}, {"SALDO", 'N', 14, 2}},
       {{"CTANUM", "CUENTA+STR(NUMERO,8)",
         [](dbf::Table& t) {
           char b[16];
           std::snprintf(b, sizeof b, "%8d", int(t.get("NUMERO").number()));
           return t.get("CUENTA").text() + b;
         }}}},
      {"CUENTAS",
       {{"CUENTA", 'C', 6, 0}, {"SALDO", 'N', 14, 2}, {"NOTA", 'M', 10, 0}},
       {{"CUENTA", "CUENTA", text("CUENTA")}, {"SALDO", "SALDO", number("SALDO")}}},
  };
}

// The tables a posting uses, in the order it opens them.
inline std::vector<const char*> table_names() {
  std::vector<const char*> names;
  for (const TableSpec& spec : tables()) names.push_back(spec.name);
  return names;
}

// Ends a posting's try that failed: its transaction rolled back, its locks given back.
inline void give_up(dbf::Workspace& ws) {
  ws.rollback_transaction();
  for (const char* name : table_names())
    if (dbf::Table* t = ws.table(name)) t->unlock_all();
}

// The bank-book account of posting number and the amount it moves there.
inline const char* book_account(int number) { return number % 2 ? "BANCO1" : "BANCO2"; }
inline double book_amount(int number) { return (number % 3 == 0 ? 1 : -1) * (10.25 + number % 7); }

// The tables before any posting.
inline void build(const std::string& dir) {
  dbf::Workspace ws;
  for (const TableSpec& spec : tables()) {
    std::string path = at(dir, spec.name) + ".DBF";
    dbf::Workspace::create(path, spec.fields);
    ws.use(path, {false, false, "", 0});
    for (const TagSpec& tag : spec.tags) ws.current().create_tag(tag.name, tag.key);
    ws.close();
  }
  auto add = [&](const char* table, std::vector<std::pair<const char*, xb::Value>> values) {
    ws.use(at(dir, table) + ".DBF", {false, false, "", 0});
    dbf::Table& t = ws.current();
    t.append_blank();
    for (auto& [field, v] : values) t.put(field, v);
    ws.close();
  };
  add("SERIES", {{"SERIE", xb::Value("CHEQ")}, {"NEXT", xb::Value(5)}});
  add("SERIES", {{"SERIE", xb::Value("MOVS")}, {"NEXT", xb::Value(40)}});
  add("ENC", {{"NUMERO", xb::Value(3)}, {"FECHA", xb::Value(xb::make_date(2026, 12, 1))},
              {"NOTA", xb::Value("asiento tres")}});
  add("ENC", {{"NUMERO", xb::Value(4)}, {"FECHA", xb::Value(xb::make_date(2026, 12, 2))},
              {"NOTA", xb::Value("asiento cuatro")}});
  for (int line = 1; line <= 4; ++line)
    add("DET", {{"NUMERO", xb::Value(line <= 2 ? 3 : 4)}, {"LINEA", xb::Value(line)},
                {"CUENTA", xb::Value(line % 2 ? "110100" : "210300")}, {"MONTO", xb::Value(line * 10.5)}});
  // Each bank account's rows, its running balance from zero.
  add("LIBRO", {{"CUENTA", xb::Value("BANCO1")}, {"NUMERO", xb::Value(3)}, {"MONTO", xb::Value(500.0)},
                {"SALDO", xb::Value(500.0)}});
  add("LIBRO", {{"CUENTA", xb::Value("BANCO2")}, {"NUMERO", xb::Value(4)}, {"MONTO", xb::Value(80.0)},
                {"SALDO", xb::Value(80.0)}});
  add("LIBRO", {{"CUENTA", xb::Value("BANCO1")}, {"NUMERO", xb::Value(4)}, {"MONTO", xb::Value(-120.5)},
                {"SALDO", xb::Value(379.5)}});
  add("CUENTAS", {{"CUENTA", xb::Value("110100")}, {"SALDO", xb::Value(1000.0)}, {"NOTA", xb::Value("caja")}});
  add("CUENTAS", {{"CUENTA", xb::Value("210300")}, {"SALDO", xb::Value(-250.25)}});
  add("CUENTAS", {{"CUENTA", xb::Value("510200")}, {"SALDO", xb::Value(0.0)}});
}

// One posting inside a transaction: takes a number, writes its header and lines, moves an old
// line to another account, adds a bank-book row with the account's running balance (the
// previous row's plus its amount), and changes two balances; its number. `locked` runs once
// the series is locked.
inline int post(dbf::Workspace& ws, const std::string& dir, const std::function<void()>& locked = {}) {
  // The tables stay open from one posting to the next, as a workstation keeps them.
  dbf::OpenOptions shared{true, false, "", 0};
  for (const char* name : table_names())
    if (!ws.table(name)) ws.use(at(dir, name) + ".DBF", shared);
  ws.begin_transaction();
  dbf::Table& series = *ws.table("SERIES");
  series.set_order("SERIE");
  if (!series.seek(xb::Value("CHEQ")) || !series.rlock()) throw std::runtime_error("series");
  if (locked) locked();
  int number = int(series.get("NEXT").number());
  series.put("NEXT", xb::Value(number + 1));
  dbf::Table& enc = *ws.table("ENC");
  if (!enc.append_blank()) throw std::runtime_error("enc");
  enc.put("NUMERO", xb::Value(number));
  enc.put("FECHA", xb::Value(xb::make_date(2026, 12, 18)));
  enc.put("NOTA", xb::Value("asiento " + std::to_string(number) + ": pago de proveedores"));
  dbf::Table& det = *ws.table("DET");
  const char* accounts[] = {"510200", "110100", "110100"};
  for (int line = 1; line <= 3; ++line) {
    if (!det.append_blank()) throw std::runtime_error("det");
    det.put("NUMERO", xb::Value(number));
    det.put("LINEA", xb::Value(line));
    det.put("CUENTA", xb::Value(accounts[line - 1]));
    det.put("MONTO", xb::Value(line == 1 ? 75.0 : -37.5));
  }
  det.go_to(2);
  if (!det.rlock()) throw std::runtime_error("det line");
  det.put("CUENTA", xb::Value("510200"));  // a key change
  dbf::Table& libro = *ws.table("LIBRO");
  libro.set_order("CTANUM");
  const char* bank = book_account(number);
  // The account's last row, under the series lock that every posting holds.
  double previous = libro.seek(xb::Value(bank), false, true) ? libro.get("SALDO").number() : 0.0;
  if (!libro.append_blank()) throw std::runtime_error("libro");
  libro.put("CUENTA", xb::Value(bank));
  libro.put("NUMERO", xb::Value(number));
  libro.put("MONTO", xb::Value(book_amount(number)));
  libro.put("SALDO", xb::Value(previous + book_amount(number)));
  dbf::Table& cuentas = *ws.table("CUENTAS");
  cuentas.set_order("CUENTA");
  for (auto [account, amount] : {std::pair{"510200", 75.0}, std::pair{"110100", -75.0}}) {
    if (!cuentas.seek(xb::Value(account)) || !cuentas.rlock()) throw std::runtime_error("cuentas");
    cuentas.put("SALDO", xb::Value(cuentas.get("SALDO").number() + amount));
  }
  cuentas.put("NOTA", xb::Value("caja tras el asiento " + std::to_string(number)));
  ws.commit_transaction();
  for (const char* name : table_names()) ws.table(name)->unlock_all();
  return number;
}

inline std::string as_text(const xb::Value& v) {
  if (v.is_text()) return v.text();
  if (v.is_date()) return xb::dtos(v.date());
  if (v.is_logical()) return v.logical() ? "T" : "F";
  return xb::str(v.number(), 20, 4);
}

// Every record of every table as text (deleted ones too), and for every tag whether its order
// is the independent sort of its keys. Opening the tables recovers what a dead commit left.
inline std::string snapshot(const std::string& dir) {
  bool saved = xb::settings().deleted;
  xb::settings().deleted = false;
  std::string out;
  dbf::Workspace ws;
  for (const TableSpec& spec : tables()) {
    ws.use(at(dir, spec.name) + ".DBF", {true, true, "", 0});
    dbf::Table& t = ws.current();
    out += std::string(spec.name) + " " + std::to_string(t.record_count()) + "\n";
    std::vector<std::vector<std::pair<std::string, std::uint32_t>>> keys(spec.tags.size());
    for (t.go_top(); !t.eof(); t.skip()) {
      out += std::to_string(t.recno()) + (t.deleted() ? "*" : " ");
      for (int i = 1; i <= t.field_count(); ++i) out += "|" + as_text(t.get(i));
      out += "\n";
      for (std::size_t k = 0; k < spec.tags.size(); ++k)
        keys[k].push_back({spec.tags[k].independent(t), t.recno()});
    }
    for (std::size_t k = 0; k < spec.tags.size(); ++k) {
      std::sort(keys[k].begin(), keys[k].end());
      std::vector<std::uint32_t> expected, walked;
      for (auto& e : keys[k]) expected.push_back(e.second);
      t.set_order(spec.tags[k].name);
      for (t.go_top(); !t.eof(); t.skip()) walked.push_back(t.recno());
      if (walked != expected) out += std::string("TAG ") + spec.tags[k].name + " OUT OF ORDER\n";
      t.set_order(0);
    }
    ws.close();
  }
  xb::settings().deleted = saved;
  return out;
}

}  // namespace postingfix

namespace postingfix {

// Whether the tables hold whole postings only, each number once, the series past the last one,
// the balances equal to the openings plus the postings' movements, every bank-book row's running
// balance equal to the previous row's of its account plus its amount, and every tag in the order
// of its keys. Empty when they do, else what is wrong; `numbers` gets the postings' numbers.
inline std::string check_postings(const std::string& dir, std::vector<int>& numbers) {
  std::string state = snapshot(dir);
  if (state.find("OUT OF ORDER") != std::string::npos) return "a tag out of order:\n" + state;
  bool saved = xb::settings().deleted;
  xb::settings().deleted = false;
  std::string why;
  dbf::Workspace ws;
  auto open = [&](const char* name) -> dbf::Table& {
    ws.use(at(dir, name) + ".DBF", {true, true, "", 0});
    return ws.current();
  };
  numbers.clear();
  std::map<int, int> headers;
  dbf::Table& enc = open("ENC");
  for (enc.go_top(); !enc.eof(); enc.skip()) {
    int n = int(enc.get("NUMERO").number());
    if (enc.deleted()) why += "header " + std::to_string(n) + " deleted\n";
    if (++headers[n] > 1) why += "number " + std::to_string(n) + " twice\n";
    if (n >= 5) numbers.push_back(n);
  }
  std::map<int, std::set<int>> lines;
  dbf::Table& det = open("DET");
  for (det.go_top(); !det.eof(); det.skip()) {
    int n = int(det.get("NUMERO").number());
    if (!lines[n].insert(int(det.get("LINEA").number())).second) why += "line twice in " + std::to_string(n) + "\n";
  }
  for (int n : numbers)
    if (lines[n] != std::set<int>{1, 2, 3}) why += "posting " + std::to_string(n) + " without all its lines\n";
  for (const auto& [n, l] : lines)
    if (!headers.count(n)) why += "lines of posting " + std::to_string(n) + " without its header\n";
  std::map<int, int> book_rows;
  dbf::Table& libro = open("LIBRO");
  libro.set_order("CTANUM");
  std::string account;
  double running = 0;
  for (libro.go_top(); !libro.eof(); libro.skip()) {
    int n = int(libro.get("NUMERO").number());
    ++book_rows[n];
    if (libro.get("CUENTA").text() != account) running = 0;
    account = libro.get("CUENTA").text();
    running += libro.get("MONTO").number();
    double saldo = libro.get("SALDO").number();
    if (std::abs(saldo - running) > 0.001)
      why += "book row of " + account + " posting " + std::to_string(n) + ": balance " + std::to_string(saldo) +
             ", not " + std::to_string(running) + "\n";
    running = saldo;  // one wrong row is reported once
  }
  for (int n : numbers)
    if (book_rows[n] != 1) why += "posting " + std::to_string(n) + " with " + std::to_string(book_rows[n]) + " book rows\n";
  for (const auto& [n, rows] : book_rows)
    if (!headers.count(n)) why += "book row of posting " + std::to_string(n) + " without its header\n";
  dbf::Table& series = open("SERIES");
  series.go_to(1);
  int next = int(series.get("NEXT").number());
  int last = numbers.empty() ? 4 : *std::max_element(numbers.begin(), numbers.end());
  if (next <= last) why += "series at " + std::to_string(next) + " after number " + std::to_string(last) + "\n";
  dbf::Table& cuentas = open("CUENTAS");
  const double moved = 75.0 * double(numbers.size());
  auto balance = [&](std::uint32_t recno, double expected) {
    cuentas.go_to(recno);
    double saldo = cuentas.get("SALDO").number();
    if (std::abs(saldo - expected) > 0.001)
      why += "balance " + std::to_string(recno) + " is " + std::to_string(saldo) + ", not " + std::to_string(expected) + "\n";
  };
  balance(1, 1000.0 - moved);
  balance(3, moved);
  ws.close_all();
  xb::settings().deleted = saved;
  std::sort(numbers.begin(), numbers.end());
  return why;
}

}  // namespace postingfix
