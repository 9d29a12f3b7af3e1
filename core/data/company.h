#pragma once
// The company record of NEGOCIOS as the modules read it, and its ledger posting run.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/data/tables.h"

namespace data {

// Characters of a company code in every key and field that holds one (NEGOCIOS.CODIGO, the
// NEGOCIO field of the other tables).
inline constexpr std::size_t kCompanyWidth = 15;

// A company code as keys and NEGOCIO fields hold it: padded (or cut) to kCompanyWidth.
std::string company_key(std::string_view company);
// The session's company (XU_COMP) as keys hold it.
std::string company_key();

// The company record as the modules read it; optional fields missing from older tables take
// their stated defaults.
struct CompanyRecord {
  std::string codigo, descrip, logo, logo2;
  std::string moneda_con, moneda_d;
  int doble_mon = 0, fiscal = 1, fiscal_lap = 0;
  int partida = 0, eje = 0, c_costo = 0, flujo = 0;
  std::string a_partidas, formato, formato2, formato3, formato4, default_ch;
  int view_cat = 0, lee_com = 0, tree_off = 0, noshow = 0;
  int p_conta = 0, p_cheques = 0, p_entida = 0;
  int mayoriza = 0;  // 1 while the accounting program's ledger posting run works
  int lee_c_ana = 0;
  std::array<std::string, 9> diario;  // DIARIO1 to DIARIO9
  int print_tc = 0;
  int check_mon = 0, cant_mon = 0;    // 0 when the fields are missing: no rate reminder
  int intentos = 0, dias_clave = 0, size_clave = 0;
};

// The company's row of NEGOCIOS; nothing when there is none.
std::optional<CompanyRecord> read_company(std::string_view company);

// Opens NEGOCIOS on the company's row; null when the company has no row.
TableRef open_company(std::string_view company);
// Whether the company's ledger posting run is working (NEGOCIOS.MAYORIZA = 1). The accounting
// program sets the field for the length of its run and clears it after; it has no other meaning.
bool company_posting_run(std::string_view company);

}  // namespace data

// True, after its message, while the company's ledger posting run works.
bool CHECK_IN_MAYORIZAR(xb::ObjectRef owner, std::string_view company);
