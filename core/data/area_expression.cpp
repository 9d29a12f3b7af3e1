/*
 * Lets an expression text use a table's fields as names. The resolver finds the field's position,
 * and the binding's accessor reads that field at each get, so the value follows the table's
 * current record. Accessors hold a reference to the table, which must outlive the compiled
 * expression.
 */
#include "core/data/area_expression.h"

#include <memory>
#include <optional>

namespace data {
namespace {

class FieldAccessor : public xb::Accessor {
 public:
  FieldAccessor(const dbf::Table& table, int n) : table_(table), n_(n) {}
  xb::Value get() const override { return table_.get(n_); }

 private:
  const dbf::Table& table_;
  int n_;
};

class FieldResolver : public xb::Resolver {
 public:
  explicit FieldResolver(dbf::Table& table) : table_(table) {}
  std::optional<xb::Binding> resolve(std::string_view alias, std::string_view name) const override {
    // Only a plain name or the alias FIELD is accepted; any other alias, or a field position of 0,
    // leaves the name unresolved.
    if (!alias.empty() && alias != "FIELD") return std::nullopt;
    const int n = table_.field_pos(name);
    if (n == 0) return std::nullopt;
    return field_binding(table_, n);
  }

 private:
  dbf::Table& table_;
};

xb::Type type_of(char type) {
  switch (type) {
    case 'C': case 'M': return xb::Type::Text;
    case 'N': case 'F': case 'I': case 'B': case 'Y': return xb::Type::Number;
    case 'D': case 'T': return xb::Type::Date;
    case 'L': return xb::Type::Logical;
    default: return xb::Type::Nil;
  }
}

}  // namespace

xb::Binding field_binding(const dbf::Table& table, int n) {
  const dbf::FieldDef& f = table.field(n);
  xb::Binding b;
  b.accessor = std::make_shared<FieldAccessor>(table, n);
  b.type = type_of(f.type);
  b.width = f.type == 'M' ? 0 : f.len;  // a memo's length is known only per record
  b.decimals = f.dec;
  return b;
}

xb::Expression compile_on(const TableRef& table, std::string_view text) {
  // The resolver is a temporary that ends with this statement; its accessors refer to the table
  // and not to it.
  return xb::compile(text, FieldResolver(table->table()));
}

}  // namespace data
