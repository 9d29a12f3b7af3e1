#include "data_files.h"

#include <string>

namespace mkbases_test {

namespace {
std::string data_file(const char* name) {
  return std::string(MKBASES_DATA_DIR) + "/" + name;
}
}  // namespace

const mkbases::Schema& project_schema() {
  static const mkbases::Schema schema =
      mkbases::parse_schema(mkbases::read_file(data_file("schema.txt")), "schema.txt");
  return schema;
}

const mkbases::DemoData& project_demo() {
  static const mkbases::DemoData demo =
      mkbases::parse_demo(mkbases::read_file(data_file("demo.txt")), "demo.txt");
  return demo;
}

}  // namespace mkbases_test
