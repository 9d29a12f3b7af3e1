/*
 * Reloads XTRADUCT with one company's caption pairs, walking TRADUCT on from where the seek lands.
 */
#include "app/shell/captions.h"

#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "platform/xbase/text.h"

namespace shell {

void LOAD_TRADUCT(const std::string& company) {
  XTRADUCT.clear();
  data::ScopedTable t(USE(nullptr, "TRADUCT", "TRADUCT"));
  const std::string key = data::company_key(company);
  t->Seek(xb::Value(key), true);
  // The walk stops at the first row of another company, so a company's rows have to be adjacent in
  // the order.
  for (; !t->Eof() && data::field_text(t, "NEGOCIO") == key; t->Skip(1))
    XTRADUCT.emplace_back(xb::alltrim(data::field_text(t, "SEQUENCE1")),
                          xb::alltrim(data::field_text(t, "SEQUENCE2")));
}

}  // namespace shell
