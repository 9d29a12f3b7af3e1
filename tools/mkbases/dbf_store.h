#pragma once
// The builder's table store on the project's DBF/FPT/CDX engine.

#include "tools/mkbases/builder.h"

namespace mkbases {

class DbfStore : public TableStore {
 public:
  bool exists(const std::string& dbf_path) override;
  void create(const std::string& dbf_path, const TableDef& table,
              const std::vector<std::vector<Cell>>& rows) override;
  void remove(const std::string& dbf_path) override;
};

}  // namespace mkbases
