// The schema and demo company of data/, read once per test program.
#pragma once

#include "tools/mkbases/demo.h"
#include "tools/mkbases/schema.h"

namespace mkbases_test {

const mkbases::Schema& project_schema();
const mkbases::DemoData& project_demo();

}  // namespace mkbases_test
