/*
 * Finds a company's row in NEGOCIOS and answers from it, either as a full CompanyRecord or as the
 * single question whether the ledger posting run works. Both readers go through open_company,
 * which turns the code into a fixed-width key and hands back a table already standing on the row.
 * They copy what they need and close the table before returning, so their callers hold no open
 * area. CHECK_IN_MAYORIZAR puts the user's message on top of the same question.
 */
#include "core/data/company.h"

#include "core/data/fields.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "platform/xbase/text.h"

namespace data {

namespace {

// The fallback serves twice: when the table lacks the field and when the field is there but holds
// no number. The cast drops any decimals.
int number_field(const dbf::Table& t, const char* name, int fallback = 0) {
  return int(optional_field_number(t, name, fallback));
}

std::string text_field(const dbf::Table& t, const char* name) { return optional_field_text(t, name); }

}  // namespace

// The key must have the full width because other tables append more to it: "01" becomes "01" and
// 13 blanks, so what follows starts at character 16.
std::string company_key(std::string_view company) { return xb::padr(company, kCompanyWidth); }

std::string company_key() { return company_key(XU_COMP); }

TableRef open_company(std::string_view company) {
  ScopedTable n(USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
  if (!n->Seek(xb::Value(company_key(company)))) {
    n.close();
    return nullptr;
  }
  // Ownership passes to the caller, who must close the table; when the seek fails it is closed
  // here instead.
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

std::optional<CompanyRecord> read_company(std::string_view company) {
  ScopedTable n(open_company(company));
  // Null means no such company, which callers get as nullopt, distinct from a record full of
  // defaults.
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
  // The fields count from 1 and the array from 0: i = 0 reads DIARIO1 into diario[0], i = 8 reads
  // DIARIO9 into diario[8].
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

bool CHECK_IN_MAYORIZAR(xb::ObjectRef, std::string_view company) {
  // NEGOCIOS is closed again by the time this returns, so it does not stay open while the message
  // is shown.
  const bool running = data::company_posting_run(company);
  if (running) {
    data::show_message({"En este momento se encuentra ejecutando la Mayorización Contable.\r"
                        "No es posible aplicar esta función.",
                        "Error", data::MessageIcon::Stop});
  }
  return running;
}
