#pragma once
// Banks (ENTIDA) and their accounts (CUEN_LIB): the saves of "Datos del Banco" and of
// "Información de la Cuenta Bancaria" and the deletions, callable without a window. A changed
// code and a deletion run with their cascades in one transaction (cascades.h).

#include <cstdint>
#include <optional>
#include <string>

namespace masters {

// What "Datos del Banco" holds.
struct BankForm {
  std::string codigo, nombre, n_plan, consecut, ced_func;
};

// "Aceptar": `recno` 0 adds a bank, else changes that bank (and moves a changed code through
// every table that holds it). The bank's record number; 0 after the message when refused.
std::uint32_t SAVE_BANK(const std::string& company, const BankForm& form, std::uint32_t recno);

// The client data for the payment file, as "Archivo Electrónico" last confirmed them.
struct PaymentFile {
  bool pago_elect = false;
  int pago_form = 0;  // 0 "Sin Formato" ... 3 "City Bank"
  std::string prefijo, mon_bcr, n_plan, n_negocio;
  double consecut = 0;
};

// What "Información de la Cuenta Bancaria" holds; a combo without a selection is none.
struct AccountForm {
  std::string cuenta, descrip, num_cuenta;
  std::string saldo, sobregiro;
  // The balance as the window showed it: SALDO is written only when the user changed it, so
  // that a cheque or movement another station posted meanwhile is not undone.
  std::optional<std::string> saldo_shown;
  std::optional<std::string> moneda, serial_imp, serial, serlib_imp, serial_lib, serial_con, predet_p;
  std::optional<std::string> asiento1, asiento2, asiento3, asiento4, cod_gr_cub;
  bool detalle = false, print_comp = false, nprint_chk = false, doble_cont = false;
  PaymentFile payment;
};

// "Aceptar": `recno` 0 adds an account to the bank, else changes that account (and moves a
// changed code through the bank's documents). The account's record number; 0 after the message
// when refused.
std::uint32_t SAVE_ACCOUNT(const std::string& company, const std::string& bank, const AccountForm& form,
                           std::uint32_t recno);
// The form of an account row (the balance shown remembered).
AccountForm account_form(std::uint32_t recno);

// A bank with its accounts and every document; an account with its documents. Whether done.
bool DELETE_BANK(const std::string& company, const std::string& bank);
bool DELETE_ACCOUNT(const std::string& company, const std::string& bank, const std::string& account);

}  // namespace masters
