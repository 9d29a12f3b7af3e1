#pragma once
// The journal-entry builder: every posting writes its ledger entry (ENC_AS header, DET_AS lines,
// DET_AS2 analysis splits) through one CONTA_TRANSACTION per document. Calling order: construct,
// any number of PROC_LIGA / PROC_DET1 / PROC_DET2, then CLOSE_TRANSACTION once, all inside the
// caller's guarded sequence and server transaction.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/tables.h"
#include "platform/xbase/value.h"

class CONTA_TRANSACTION : public xb::Object {
 public:
  // Running totals of one currency, in the order the currencies were first met.
  struct CurrencyTotal {
    std::string moneda{};
    double debito = 0;
    double credito = 0;
    std::uint32_t last_line = 0;  // record of the last DET_AS line written in this currency
  };

  // Finds the open entry of the company (current record of `negocios`), journal type and date,
  // or opens a new one: always while the ledger posting run works (NEGOCIOS.MAYORIZA = 1), and
  // when the found header, once locked, is no longer that open header (rolled back or closed
  // elsewhere). `override_tipo`, when given, replaces `tipo`. An entry that gets no number stops
  // the posting: after the message it throws xb::Break.
  CONTA_TRANSACTION(TableRef enc_as, TableRef det_as, TableRef det_as2, TableRef negocios,
                    std::string_view tipo, xb::Date fecha, std::string_view doc = "",
                    std::optional<std::string> override_tipo = std::nullopt);
  std::string class_name() const override { return "CONTA_TRANSACTION"; }

  // Writes one line; its INDEX_N, or nothing when both amounts round to zero. `index_request` 0
  // gives index 0, any other value a fresh index. `rate2` is computed when not given.
  std::optional<int> PROC_DET1(std::string_view cuenta, double debito, double credito,
                               std::string_view moneda, double rate, std::string_view descrip,
                               int index_request = -1,
                               std::optional<std::string> documento = std::nullopt,
                               std::string_view partida = "", std::string_view c_costo = "",
                               std::string_view descrip2 = "",
                               std::optional<double> rate2 = std::nullopt,
                               std::string_view eje = "");
  // Writes one analysis split of the line with that index (nothing without a split table).
  void PROC_DET2(std::string_view c_analiza, std::string_view codigo, double debito,
                 double credito, int index_n);
  // Posts an amount to the ledger account of an accounting link and splits it over the link's
  // analysis codes by their percentages.
  void PROC_LIGA(std::string_view liga, double monto, std::string_view moneda, double rate,
                 std::string_view descrip, bool invert = false,
                 std::optional<std::string> documento = std::nullopt,
                 std::string_view c_costo = "", std::string_view descrip2 = "",
                 std::optional<double> rate2 = std::nullopt);
  // Absorbs rounding differences below 0.2 per currency in the currency's last line (a line
  // that would go negative moves to the other side), marks the entry unbalanced otherwise,
  // closes the builder's own tables and commits the entry tables.
  void CLOSE_TRANSACTION();

  const std::string& GET_TIPO() const { return Tipo; }
  const std::string& GET_ASIENTO() const { return Movimiento; }
  void SET_DOCUMENTO(std::string_view documento) { doc = std::string(documento); }

  // The per-currency totals so far.
  const std::vector<CurrencyTotal>& totals() const { return Tot_D2; }
  // The entry's balance flag as read or set by this object.
  int cierra() const { return Cierra; }

 private:
  // One line of the entry, as PROC_DET1 lists it.
  struct EntryLine {
    std::string cuenta{};                    // ledger account
    double debito = 0;                       // amounts; the sign rule moves a negative one across
    double credito = 0;
    std::string moneda{};                    // the line's currency
    double rate = 0;                         // its exchange rate
    std::string descrip{};
    int index_request = -1;                  // 0: index 0; anything else: a fresh index
    std::optional<std::string> documento{};  // the entry's document when not given
    std::string partida{};                   // budget item
    std::string c_costo{};                   // cost centre
    std::string descrip2{};
    std::optional<double> rate2{};           // second-currency rate; computed when not given
    std::string eje{};                       // budget axis
  };
  std::optional<int> write_line(EntryLine line);

  void INIT();
  std::string take_entry_number();
  bool still_open_header(dbf::Table& enc) const;
  int fresh_index();
  double second_currency_rate(std::string_view moneda);

  TableRef ENC_AS, DET_AS, DET_AS2, NEGOCIOS;
  // Opened by INIT, closed by CLOSE_TRANSACTION or, when the posting is interrupted, with the
  // object.
  data::ScopedTable LIGAS, DET_LIGA, T_CAMBIO;
  std::string Negocio;
  std::string Tipo;
  xb::Date Fecha;
  std::string doc;
  std::string Movimiento;
  int Centros = 0;
  int Cierra = 1;
  int mayoriza = 0;
  int doble_mon = 0;
  std::string moneda_d;
  std::vector<CurrencyTotal> Tot_D2;
};
