// The deposits the tests and their second workstation save on the demo company.
#pragma once

#include "app/deposits/deposit_posting.h"
#include "platform/xbase/dates.h"

namespace deposit_test {

inline xb::Date dec(int day) { return xb::make_date(2026, 12, day); }

// 153 000 colones received for reservation R-1001 (300 dollars at 510), through the bank-book
// concept DB: credited to the deposits' ledger account.
inline deposits::DepositDocument bank_deposit() {
  deposits::DepositDocument d;
  d.concepto = "DB";
  d.moneda = "01";
  d.hecho_por = "01";
  d.fecha = dec(18);
  d.num_dep = "TR-7788";
  d.apellido = "Mora";
  d.nombre = "Ana";
  d.monto = 153000;
  d.cambio_res = 510;
  d.cambio_con = 1;
  d.entrada = dec(22);
  d.salida = dec(25);
  d.comentario = "Prepago reserva R-1001";
  d.lines = {{"20102", "Depósitos de reservaciones", 0, 153000, 0, 100}};
  d.split = {{"R-1001", "DBL", "0001", "Mora Ana", 300, 1}};
  return d;
}

// 100 dollars at 510 through the journal concept DC (cash box link, dollars).
inline deposits::DepositDocument cash_deposit() {
  deposits::DepositDocument d;
  d.concepto = "DC";
  d.moneda = "02";
  d.hecho_por = "01";
  d.fecha = dec(18);
  d.num_dep = "EF-01";
  d.apellido = "Vargas";
  d.nombre = "Luis";
  d.monto = 100;
  d.cambio_res = 1;
  d.cambio_con = 510;
  d.comentario = "Efectivo";
  d.lines = {{"20102", "Depósitos de reservaciones", 0, 100, 0, 100}};
  d.split = {{"R-1002", "SGL", "0001", "Vargas Luis", 100, 2}};
  return d;
}

}  // namespace deposit_test
