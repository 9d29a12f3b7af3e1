// reconciliation_helper <program folder> <go file> <movement> <statement day>
//   another workstation reconciling the demo colones account: it opens the tables of company
//   DEMO, waits (at most a minute) for the go file, then saves a reconciliation dated and with
//   the statement of 2026-12-<statement day> in which movement <movement> is marked. Answers 0
//   when saved, 1 when refused (the refusal's text on its standard output), 2 without the
//   movement.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/bankbook/reconciliation.h"
#include "core/data/company.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/text.h"
#include "tests/support/file_signal.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: reconciliation_helper <program folder> <go file> <movement> <statement day>\n");
    return 100;
  }
  data::MessageRecorder said;
  PATH = std::string(argv[1]) + "\\";
  DEF_RDD = "DBFCDX";
  EXT_MODULO = "CHK";
  XU_COMP = "DEMO";
  XUSER_ABREVIA = "OTRA";
  std::uint32_t record = 0;
  {
    data::ScopedTable movements(USE(nullptr, "ENC_LIB", "ENC_LIB"));
    const std::string key = data::company_key() + xb::padr("BNCR", 15) + xb::padr("CC-200-001", 15) + xb::padr(argv[3], 15);
    if (!movements->table().seek(xb::Value(key))) return 2;
    record = movements->table().recno();
  }
  if (!testsupport::wait_for_file(argv[2])) return 101;
  const std::string day = xb::padl(argv[4], 2, '0');
  bankbook::ReconciliationFields f;
  f.fecha = day + "/12/26";
  f.hora = "10:00:00";
  f.banco = "BNCR";
  f.cuenta = "CC-200-001";
  f.fecha_ban = day + "/12/26";
  f.saldo_ban = "1.00";
  try {
    if (bankbook::save_reconciliation(f, {record})) return 0;
  } catch (const xb::Break&) {
    std::printf("interrupted\n");
    return 3;
  }
  for (const data::Message& m : said.messages()) std::printf("%s\n", m.text.c_str());
  return 1;
}
