/*
 * Turns a failure into a thrown xb::Error; corrupt only words its message and goes through fail,
 * the single place that throws.
 */
#include "platform/dbf/failure.h"

#include "platform/dbf/workarea.h"

namespace dbf {

void fail(int gen_code, std::string operation, std::string file, std::string description,
          int os_code) {
  // The second code follows from the first: gen_code 21 gives 1021.
  xb::Error e(gen_code, kDriverName, 1000 + gen_code, std::move(operation),
              std::move(description));
  e.filename = std::move(file);
  e.os_code = os_code;
  throw e;
}

void corrupt(std::string file, std::string description) {
  // No operation is named, and os_code stays 0.
  fail(xb::EG_CORRUPTION, "", std::move(file), "Corrupted file (" + description + ")");
}

}  // namespace dbf
