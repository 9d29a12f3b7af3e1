/*
 * Looks up the company's row in F_HOTEL3 and takes IN_CIERRE equal to 1 as a closing in progress.
 */
#include "core/data/night_closing.h"

#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/messages.h"
#include "core/data/tables.h"
#include "platform/xbase/text.h"

bool CHECK_IN_CIERRE(xb::ObjectRef, std::string_view company) {
  data::ScopedTable h(USE(nullptr, "F_HOTEL3", "F_HOTEL3"));
  // Without a row for the company, && skips the field read and the answer is false.
  const bool running = h->Seek(xb::Value(data::company_key(company))) &&
                       data::field_number(h, "IN_CIERRE") == 1;
  // Closed before the box, which may wait on the user.
  h.close();
  if (running) {
    data::show_message({"En este momento se encuentra ejecutando el Cierre Nocturno.\r"
                        "No es posible aplicar esta función.",
                        "Error", data::MessageIcon::Stop});
  }
  return running;
}
