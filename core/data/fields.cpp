/*
 * Reads fields of the record the table stands on, replacing an absent value by "" or the fallback.
 * The optional readers first check that the field exists, then use the plain ones.
 */
#include "core/data/fields.h"

#include "platform/xbase/text.h"

namespace data {

std::string field_text(const dbf::Table& t, std::string_view field) {
  return t.get(field).text_or("");
}

std::string trimmed_field_text(const dbf::Table& t, std::string_view field) {
  return xb::rtrim(t.get(field).text_or(""));
}

std::string field_text(const TableRef& t, std::string_view field) {
  // The reference is used without a test, so it must hold a table.
  return t->FieldGet(field).text_or("");
}

double field_number(const dbf::Table& t, std::string_view field, double fallback) {
  return t.get(field).number_or(fallback);
}

double field_number(const TableRef& t, std::string_view field, double fallback) {
  return t->FieldGet(field).number_or(fallback);
}

std::string optional_field_text(const dbf::Table& t, std::string_view field) {
  return t.field_pos(field) ? field_text(t, field) : std::string();
}

double optional_field_number(const dbf::Table& t, std::string_view field, double fallback) {
  // Position 0 means the table has no such field.
  return t.field_pos(field) ? field_number(t, field, fallback) : fallback;
}

}  // namespace data
