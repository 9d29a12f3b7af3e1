#pragma once
// The tables a deposit's save and its void work on, opened for the session's company (XU_COMP)
// and kept while the posting object lives, with the seeks both make; and the pieces of their
// journal entries: the journal type of the concept and the rounding difference a link absorbs.

#include <string>
#include <optional>
#include <string_view>

#include "app/bankbook/movement_writer.h"
#include "core/data/tables.h"

namespace deposits {

struct DepositTables {
  data::ScopedTable negocios{USE(nullptr, "NEGOCIOS", "NEGOCIOS")};
  data::ScopedTable f_hotel{USE(nullptr, "F_HOTEL", "F_HOTEL")};
  data::ScopedTable f_hotel3{USE(nullptr, "F_HOTEL3", "F_HOTEL3")};
  data::ScopedTable f_cheque{USE(nullptr, "F_CHEQUE", "F_CHEQUE")};
  data::ScopedTable con_hlib{USE(nullptr, "CON_HLIB", "CON_HLIB")};
  data::ScopedTable d_c_hlib{USE(nullptr, "D_C_HLIB", "D_C_HLIB")};
  data::ScopedTable cuentas{USE(nullptr, "CUENTAS", "CUENTAS")};
  data::ScopedTable monedas{USE(nullptr, "MONEDAS", "MONEDAS")};
  data::ScopedTable hechopor{USE(nullptr, "HECHOPOR", "HECHOPOR")};
  data::ScopedTable enc_hlib{USE(nullptr, "ENC_HLIB", "ENC_HLIB")};
  data::ScopedTable det_hlib{USE(nullptr, "DET_HLIB", "DET_HLIB")};
  data::ScopedTable det_res8{USE(nullptr, "DET_RES8", "DET_RES8B")};
  data::ScopedTable det_res8_by_reservation{USE(nullptr, "DET_RES8", "DET_RES8")};
  data::ScopedTable det_res2{USE(nullptr, "DET_RES2", "DET_RES2")};
  data::ScopedTable enc_res{USE(nullptr, "ENC_RES", "ENC_RES")};
  data::ScopedTable t_pago{USE(nullptr, "T_PAGO", "T_PAGO3")};
  data::ScopedTable ligas{USE(nullptr, "LIGAS", "LIGA4")};
  data::ScopedTable cuen_lib{USE(nullptr, "CUEN_LIB", "CUEN_LIB")};
  data::ScopedTable concept5{USE(nullptr, "CONCEPT5", "CONCEPT5")};
  data::ScopedTable enc_lib{USE(nullptr, "ENC_LIB", "ENC_LIB")};
  data::ScopedTable det_lib{USE(nullptr, "DET_LIB", "DET_LIB")};
  data::ScopedTable det_lib3{USE(nullptr, "DET_LIB3", "DET_LIB3")};
  data::ScopedTable det_lib4{USE(nullptr, "DET_LIB4", "DET_LIB4")};
  data::ScopedTable mes_lib4{USE(nullptr, "MES_LIB4", "MES_LIB4")};
  data::ScopedTable enc_as{USE(nullptr, "ENC_AS", "ENC_AS4")};
  data::ScopedTable det_as{USE(nullptr, "DET_AS", "DET_AS5")};
  data::ScopedTable det_as2{USE(nullptr, "DET_AS2", "DET_AS2")};

  bankbook::MovementTables bank_book() const {
    return {concept5, cuen_lib, enc_lib, det_lib, det_lib3, det_lib4, mes_lib4};
  }
  // The company's rows of the settings tables.
  void seek_company();
  bool seek_concept(std::string_view concepto);
  bool seek_account(std::string_view banco, std::string_view cuenta);
  // The ledger account's name; "" for an unknown one.
  std::string ledger_name(std::string_view cuenta);
};

// The guest's name as deposits store it: surname + " " + first name.
std::string guest_name(std::string_view apellido, std::string_view nombre);

// The journal type the concept (on which `con_hlib` stands) asks for, or nothing for the
// deposit's own "09".
std::optional<std::string> journal_type(DepositTables& t);

// The sides of a journal entry as its lines are planned, for the difference its first link
// takes so that the entry closes: a link whose LIGAS.TIPO is 1 stands on the debit side.
class EntryBalance {
 public:
  explicit EntryBalance(DepositTables& t) : t_(t) {}
  void link(std::string_view liga, double amount);
  void line(double debito, double credito);
  // What the link must take besides its amount for debits and credits to meet.
  double difference_for(std::string_view liga);

 private:
  bool debit_link(std::string_view liga);
  DepositTables& t_;
  double debits_ = 0, credits_ = 0;
};

}  // namespace deposits
