// The cheque documents the posting tests and their second workstation issue on the demo company.
#pragma once

#include <string>
#include <vector>

#include "app/bankbook/movement_posting.h"
#include "app/cheques/cheque_posting.h"
#include "platform/xbase/dates.h"

namespace cheque_test {

// The tables the cheque posting opens and writes, and those its services read.
inline const std::vector<std::string>& cheque_tables() {
  static const std::vector<std::string> tables = {
      "NEGOCIOS", "F_CHEQUE", "ENTIDA",   "CUEN_LIB", "PROVEE",   "HECHOPOR", "CONCEPT5",
      "LIGAS",    "DET_LIGA", "CUENTAS",  "PARTIDAS", "DET_PAR2", "FLUJOS",   "DET_CC",
      "ENC_CHEQ", "DET_CHEQ", "DET_CHE3", "DET_CHE4", "PENC_CHE", "PDET_CHE", "PDET_CH2",
      "XENC_CHE", "XDET_CHE", "XDET_CH2", "ENC_LIB",  "DET_LIB",  "DET_LIB3", "DET_LIB4",
      "MES_LIB4", "ENC_AS",   "DET_AS",   "CLAS_CON", "T_CAMBIO", "MONEDAS",  "SERIALES",
      "BAD_SRLS", "LOG_ROLL", "SALDOS",   "DET_PRES", "FAC_PRES", "DET_PRE3", "ENC_PRES",
      "F_INV",    "DET_AS4"};
  return tables;
}

// A cheque of 150 000 colones on the demo colones account, to a supplier whose name is not
// typed, over two expense lines; the second line has no comment of its own.
inline cheques::ChequeDocument two_line_cheque(xb::Date date = xb::make_date(2026, 12, 20)) {
  cheques::ChequeDocument doc;
  doc.fecha = date;
  doc.banco = "BNCR";
  doc.cuenta = "CC-200-001";
  doc.proveedor = "P001";
  doc.hecho_por = "01";
  doc.monto = 150000;
  doc.descrip = "Compra de suministros\r\nSegunda línea";
  doc.cambio = 1;
  doc.cambio2 = -510;
  doc.lines = {
      {"50101", 100000, 0, "0101", "", "OPE3", "", "Factura 77", "", 1},
      {"50102", 50000, 0, "", "", "OPE3", "", "", "", 2},
  };
  return doc;
}

// A cheque of 100 colones on one line of 50101 with a comment of its own.
inline cheques::ChequeDocument hundred_cheque(xb::Date date = xb::make_date(2026, 12, 20)) {
  cheques::ChequeDocument doc = two_line_cheque(date);
  doc.monto = 100;
  doc.descrip = "Pago de mantenimiento\r\nSegunda línea";
  doc.lines = {{"50101", 100, 0, "", "", "OPE3", "", "Reparación", "", 1}};
  return doc;
}

// A deposit of 100 colones on the demo colones account, one income line.
inline bankbook::MovementDocument hundred_deposit(xb::Date date = xb::make_date(2026, 12, 20)) {
  bankbook::MovementDocument doc;
  doc.fecha = date;
  doc.banco = "BNCR";
  doc.cuenta = "CC-200-001";
  doc.concepto = "DP";
  doc.documento = "DEP-3001";
  doc.hecho_por = "01";
  doc.monto = 100;
  doc.descrip = "Depósito de eventos";
  doc.cambio = 1;
  doc.cambio2 = -500;
  doc.lines = {{"40101", 0, 100, "", "", "OPE1", "", "Salón", 1}};
  return doc;
}

}  // namespace cheque_test
