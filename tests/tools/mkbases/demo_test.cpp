#include "tools/mkbases/demo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "data_files.h"

using mkbases::parse_demo;
using testing::HasSubstr;

namespace {

const mkbases::Schema& tiny_schema() {
  static const auto s = mkbases::parse_schema(
      "table T\n  NOMBRE C 10\n  MONTO N 8,2\n  FECHA D\n  OK L\n  NOTA M\n  ID N 4\n"
      "template TMP\n  A C 1\n"
      "table USUARIOS\n  NOMBRE C 10\n  PASSWORD C 10\n  ADASIPA N 1\n");
  return s;
}

TEST(DemoParseTest, RowsValuesQuotesAndRanges) {
  auto d = parse_demo(
      "# comment\n"
      "[T]\n"
      "NOMBRE = A\xC3\xB1o  \n"  // UTF-8 in the file
      "NOTA = uno\\ndos\n"
      "[T]\n"
      "nombre = \"  x \"\n"
      "ID = 7..9\n");
  ASSERT_EQ(d.rows.size(), 4u);
  EXPECT_EQ(d.rows[0].find("NOMBRE")->text, "A\xF1o");  // code page 1252
  EXPECT_EQ(d.rows[1].find("NOMBRE")->text, "  x ");
  EXPECT_EQ(d.rows[1].find("ID")->text, "7");
  EXPECT_EQ(d.rows[3].find("ID")->text, "9");
  EXPECT_EQ(d.rows[3].line, 5);

  const auto* t = tiny_schema().find("T");
  auto cells = mkbases::row_cells(*t, d.rows[0]);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[1].text, "uno\r\ndos");
}

TEST(DemoParseTest, MalformedInputIsRefused) {
  for (const char* text : {"NOMBRE = x\n", "[T]\nNOMBRE x\n", "[T\n", "[T]\nA = 1\nA = 2\n",
                           "[T]\nID = 9..7\n", "[T]\nNOMBRE = \xE2\x82\xAC\xF0\x9F\x98\x80\n"})
    EXPECT_THROW(parse_demo(text), mkbases::FormatError) << text;
  // The euro sign has a place in code page 1252.
  EXPECT_EQ(parse_demo("[T]\nNOMBRE = \xE2\x82\xAC\n").rows[0].values[0].text, "\x80");
}

TEST(DemoCellsTest, ValuesMustFitTheirFields) {
  const auto* t = tiny_schema().find("T");
  const struct {
    const char* field;
    const char* value;
    bool ok;
  } cases[] = {
      {"NOMBRE", "0123456789", true},
      {"NOMBRE", "0123456789X", false},
      {"MONTO", "12345.67", true},
      {"MONTO", "-1234.50", true},
      {"MONTO", "123456.78", false},
      {"MONTO", "12a", false},
      {"FECHA", "2024-02-29", true},
      {"FECHA", "2023-02-29", false},
      {"FECHA", "29/02/2024", false},
      {"FECHA", "", true},
      {"OK", "T", true},
      {"OK", "si", false},
      {"NADA", "1", false},
  };
  for (const auto& c : cases) {
    mkbases::DemoRow row;
    row.table = "T";
    row.values.push_back({c.field, c.value});
    bool ok = true;
    try {
      mkbases::row_cells(*t, row);
    } catch (const std::runtime_error&) {
      ok = false;
    }
    EXPECT_EQ(ok, c.ok) << c.field << " = " << c.value;
  }
  mkbases::DemoRow row;
  row.values = {{"FECHA", "2026-12-01"}, {"MONTO", "-3.5"}, {"OK", ".T."}};
  auto cells = mkbases::row_cells(*t, row);
  EXPECT_EQ(cells[0].date, "20261201");
  EXPECT_DOUBLE_EQ(cells[1].number, -3.5);
  EXPECT_TRUE(cells[2].logical);
}

TEST(DemoCheckTest, RefusesTemplatesUnknownTablesAndWrittenPasswords) {
  auto d = parse_demo("[TMP]\nA = x\n[NADA]\nA = 1\n[USUARIOS]\nNOMBRE = JUAN\nPASSWORD = 123\n");
  auto problems = mkbases::check_demo(d, tiny_schema());
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_THAT(problems[0], HasSubstr("templates stay empty"));
  EXPECT_THAT(problems[1], HasSubstr("no such table"));
  EXPECT_THAT(problems[2], HasSubstr("passwords"));
}

// --- the demo company of data/ ---------------------------------------------------------------

class DemoProjectTest : public testing::Test {
 protected:
  const mkbases::DemoData& demo = mkbases_test::project_demo();

  std::vector<const mkbases::DemoRow*> rows(const char* table) const { return demo.rows_of(table); }
  static std::string value(const mkbases::DemoRow* r, const char* field) {
    const auto* v = r->find(field);
    return v ? v->text : "";
  }
  // The rows of a table whose field has that value.
  std::vector<const mkbases::DemoRow*> where(const char* table, const char* field,
                                             const std::string& v) const {
    std::vector<const mkbases::DemoRow*> out;
    for (const auto* r : rows(table))
      if (value(r, field) == v) out.push_back(r);
    return out;
  }
};

TEST_F(DemoProjectTest, FitsTheSchema) {
  for (const std::string& p : mkbases::check_demo(demo, mkbases_test::project_schema()))
    ADD_FAILURE() << p;
  EXPECT_EQ(rows("F_SYS").size(), 1u);
  // The demo company and the branch the company switch is tried with, each with a supervisor.
  ASSERT_EQ(rows("NEGOCIOS").size(), 2u);
  for (const char* company : {"DEMO", "PLAYA"}) {
    SCOPED_TRACE(company);
    bool supervisor = false;
    for (const auto* u : where("USUARIOS", "NEGOCIO", company)) supervisor |= value(u, "SUPERVISOR") == "1";
    EXPECT_TRUE(supervisor);
  }
}

TEST_F(DemoProjectTest, HasWhatAChequeIssueNeeds) {
  const auto* company = rows("NEGOCIOS").at(0);
  std::string code = value(company, "CODIGO");
  std::string accounting = value(company, "MONEDA_CON");
  auto settings = where("F_CHEQUE", "NEGOCIO", code);
  ASSERT_EQ(settings.size(), 1u);
  EXPECT_EQ(where("CONCEPT5", "CONCEPTO", value(settings[0], "LIB_BANCO")).size(), 1u);
  EXPECT_EQ(where("CONCEPT5", "CONCEPTO", value(settings[0], "ANULAR")).size(), 1u);
  EXPECT_FALSE(where("HECHOPOR", "NEGOCIO", code).empty());
  EXPECT_FALSE(where("PROVEE", "INACTIVO", "0").empty());
  std::string journal = value(company, "DIARIO4");
  EXPECT_EQ(where("SERIALES", "CODIGO", journal).size(), 1u);

  ASSERT_GE(rows("CUEN_LIB").size(), 2u);
  std::set<std::string> currencies;
  for (const auto* account : rows("CUEN_LIB")) {
    std::string label = value(account, "BANCO") + "/" + value(account, "CUENTA");
    EXPECT_EQ(where("ENTIDA", "CODIGO", value(account, "BANCO")).size(), 1u) << label;
    for (const char* series : {"SERIAL_IMP", "SERIAL", "SERLIB_IMP", "SERIAL_LIB", "SERIAL_CON"})
      EXPECT_EQ(where("SERIALES", "CODIGO", value(account, series)).size(), 1u)
          << label << " " << series;
    EXPECT_EQ(value(account, "DETALLE"), "S") << label;
    EXPECT_GT(std::atof(value(account, "SOBREGIRO").c_str()), 0) << label;
    // Each side's link names a ledger account of the chart.
    for (const char* link : {"ASIENTO1", "ASIENTO2"}) {
      auto l = where("LIGAS", "CODIGO", value(account, link));
      ASSERT_EQ(l.size(), 1u) << label << " " << link;
      EXPECT_EQ(where("CUENTAS", "CUENTA", value(l[0], "CUENTA")).size(), 1u) << label;
    }
    // A rate between the account's currency and the accounting currency, either way round.
    std::string currency = value(account, "MONEDA");
    currencies.insert(currency);
    EXPECT_EQ(where("MONEDAS", "CODIGO", currency).size(), 1u) << label;
    if (currency != accounting) {
      bool rate = false;
      for (const auto* r : rows("T_CAMBIO"))
        rate |= (value(r, "MONEDA1") == currency && value(r, "MONEDA2") == accounting) ||
                (value(r, "MONEDA2") == currency && value(r, "MONEDA1") == accounting);
      EXPECT_TRUE(rate) << label;
    }
  }
  EXPECT_GE(currencies.size(), 2u);
}

TEST_F(DemoProjectTest, HasWhatABankBookPostingNeeds) {
  const auto* company = rows("NEGOCIOS").at(0);
  EXPECT_EQ(where("SERIALES", "CODIGO", value(company, "DIARIO7")).size(), 1u);
  // Concepts of both kinds offered in the movement form.
  EXPECT_FALSE(where("CONCEPT5", "TIPO", "0").empty());
  EXPECT_FALSE(where("CONCEPT5", "TIPO", "1").empty());
  bool shown[2] = {false, false};
  for (const auto* c : where("CONCEPT5", "SHOW", "1")) shown[value(c, "TIPO") == "1"] = true;
  EXPECT_TRUE(shown[0] && shown[1]);
  // An open accounting period (the accounting program's last SALDOS row).
  EXPECT_FALSE(where("SALDOS", "NEGOCIO", value(company, "CODIGO")).empty());
  EXPECT_EQ(value(company, "MAYORIZA"), "0");
  EXPECT_FALSE(rows("FLUJOS").empty());
  EXPECT_FALSE(rows("PARTIDAS").empty());
}

TEST_F(DemoProjectTest, RunningBalancesAndSeriesAgreeWithTheMovements) {
  std::map<std::string, int> kind;  // concept -> 0 withdrawal, 1 deposit
  for (const auto* c : rows("CONCEPT5"))
    kind[value(c, "CONCEPTO")] = std::atoi(value(c, "TIPO").c_str());
  for (const auto* account : rows("CUEN_LIB")) {
    std::string bank = value(account, "BANCO"), acct = value(account, "CUENTA");
    double balance = 0;
    std::string last_date, last_number;
    for (const auto* m : rows("ENC_LIB")) {
      if (value(m, "BANCO") != bank || value(m, "CUENTA") != acct) continue;
      ASSERT_GE(value(m, "FECHA"), last_date) << "movements listed in date order";
      last_date = value(m, "FECHA");
      ASSERT_TRUE(kind.count(value(m, "CONCEPTO"))) << value(m, "MOVIMIENTO");
      double amount = std::atof(value(m, "MONTO").c_str());
      balance += kind[value(m, "CONCEPTO")] == 1 ? amount : -amount;
      EXPECT_NEAR(std::atof(value(m, "SALDO").c_str()), balance, 0.005) << value(m, "MOVIMIENTO");
      last_number = value(m, "MOVIMIENTO");
      // A cheque movement has its issued cheque.
      if (!value(m, "CHEQUE").empty()) {
        bool found = false;
        for (const auto* c : where("ENC_CHEQ", "CHEQUE", value(m, "CHEQUE")))
          found |= value(c, "BANCO") == bank && value(c, "CUENTA") == acct;
        EXPECT_TRUE(found) << value(m, "MOVIMIENTO");
      }
    }
    EXPECT_NEAR(std::atof(value(account, "SALDO").c_str()), balance, 0.005) << bank;
    // The series has handed out exactly the numbers used.
    auto series = where("SERIALES", "CODIGO", value(account, "SERLIB_IMP"));
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(value(series[0], "CURRENT_N"), last_number) << bank;
  }
}

// The cash boxes' day: every invoice adds up from its lines and taxes and is paid by what its
// payments say; everything a box did lies inside a closed session of that box; every code a row
// names is defined.
TEST_F(DemoProjectTest, CashBoxRowsAddUpAndLieInTheirBoxesSessions) {
  // Date and time as one comparable text.
  const auto at = [&](const mkbases::DemoRow* r, const char* date, const char* time) {
    return value(r, date) + " " + value(r, time);
  };
  // Whether a session of the box (in the sessions table) holds the moment.
  const auto in_session = [&](const char* sessions, const std::string& box, const std::string& moment) {
    for (const auto* s : where(sessions, "CAJA", box)) {
      if (value(s, "FECHA_FIN").empty()) continue;
      if (at(s, "FECHA_INI", "HORA_INI") <= moment && moment <= at(s, "FECHA_FIN", "HORA_FIN")) return true;
    }
    return false;
  };
  const auto number = [&](const mkbases::DemoRow* r, const char* field) { return std::atof(value(r, field).c_str()); };

  ASSERT_FALSE(rows("DOCUMENT").empty());
  for (const auto* d : rows("DOCUMENT")) {
    const std::string doc = value(d, "DOCUMENTO");
    SCOPED_TRACE(doc);
    EXPECT_EQ(where("CONCEPT1", "CONCEPTO", value(d, "CONCEPTO")).size(), 1u);
    EXPECT_EQ(where("VCAJAS", "CODIGO", value(d, "CAJA")).size(), 1u);
    EXPECT_TRUE(in_session("DET_VCAJ", value(d, "CAJA"), at(d, "FECHA", "HORA")));
    double total = 0;
    const auto lines = where("DET_DOC", "DOCUMENTO", doc);
    EXPECT_FALSE(lines.empty());
    for (const auto* l : lines) {
      const auto article = where("DEF_ART", "CODIGO", value(l, "CODIGO"));
      ASSERT_EQ(article.size(), 1u) << value(l, "CODIGO");
      EXPECT_EQ(where("LINEAS", "CODIGO", value(article[0], "LINEA")).size(), 1u);
      EXPECT_EQ(at(l, "FECHA", "HORA"), at(d, "FECHA", "HORA"));
      const double gross = number(l, "CANTIDAD") * number(l, "PRECIO");
      const double net = gross - gross * number(l, "DESCUENTO") / 100;
      total += net;
      for (const auto* t : where("DET_DOC4", "DOCUMENTO", doc)) {
        if (value(t, "N_INDEX") != value(l, "N_INDEX")) continue;
        EXPECT_EQ(where("TIPO_IMP", "CODIGO", value(t, "COD_IMP")).size(), 1u) << value(t, "COD_IMP");
        total += net * number(t, "IMPUESTO") / 100;
      }
    }
    EXPECT_NEAR(number(d, "MONTO"), total, 0.005);
    double paid = 0;
    for (const auto* p : where("DET_MOV2", "DOCUMENTO", doc)) {
      EXPECT_EQ(where("TIPO_MOV", "CODIGO", value(p, "CODIGO")).size(), 1u) << value(p, "CODIGO");
      const auto movement = where("ENC_MOVE", "MOVIMIENTO", value(p, "MOVIMIENTO"));
      ASSERT_EQ(movement.size(), 1u) << value(p, "MOVIMIENTO");
      EXPECT_EQ(value(movement[0], "CAJA"), value(d, "CAJA"));
      EXPECT_TRUE(in_session("DET_VCAJ", value(d, "CAJA"), at(movement[0], "FECHA", "HORA")));
      paid += number(p, "MONTO");
    }
    EXPECT_NEAR(paid, number(d, "MONTO") - number(d, "SALDO"), 0.005);
  }

  // The folio lines a front-desk box took, of cash transactions, in its session.
  for (const auto* l : rows("DET_FOL")) {
    SCOPED_TRACE(value(l, "NUMERO") + " " + value(l, "CONSECUT"));
    EXPECT_EQ(where("ENC_FOL", "NUMERO", value(l, "NUMERO")).size(), 1u);
    const auto transaction = where("TRANSACS", "CODIGO", value(l, "COD_TRANS"));
    ASSERT_EQ(transaction.size(), 1u);
    if (value(l, "CAJA").empty()) continue;
    EXPECT_EQ(value(transaction[0], "DEPOSITA"), "1");
    EXPECT_TRUE(in_session("DET_HCAJ", value(l, "CAJA"), at(l, "FECHA", "HORA")));
  }

  // The casino's movements: in a session of their box, of a defined type a report item sums.
  for (const auto* m : rows("E_CAJCAS")) {
    SCOPED_TRACE(value(m, "CONCEPTO") + " " + at(m, "FECHA", "HORA"));
    EXPECT_TRUE(in_session("DET_CCAJ", value(m, "CAJA"), at(m, "FECHA", "HORA")));
    bool typed = false, reported = false;
    for (const auto* t : where("T_MV_CAJ", "CODIGO", value(m, "CONCEPTO")))
      typed |= value(t, "GRUPO") == value(m, "GRUPO").substr(0, 1);
    for (const auto* k : where("REP_CJ3", "TIPO_MOV", value(m, "CONCEPTO")))
      reported |= value(k, "GRUPO") == value(m, "GRUPO") && !where("REP_CJ2", "CODIGO", value(k, "PADRE")).empty();
    EXPECT_TRUE(typed);
    EXPECT_TRUE(reported);
  }
  for (const auto* s : rows("DET_MCAJ")) {
    EXPECT_EQ(where("MES_CAS", "CODIGO", value(s, "CAJA")).size(), 1u);
    EXPECT_EQ(where("JOR_CIE", "CODIGO", value(s, "JORNADA")).size(), 1u);
  }
}

}  // namespace
