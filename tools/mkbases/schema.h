#pragma once
// The shared data set's schema as read from data/schema.txt: tables, their fields and tags.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mkbases {

// One field of a table. Types: C text, N number, D date, L logical, M memo.
struct FieldDef {
  std::string name;
  char type = 'C';
  int width = 0;
  int decimals = 0;
};

// One tag of a table's structural index.
struct TagDef {
  std::string name;
  std::string key;        // key expression
  std::string condition;  // FOR condition, empty for none
  bool descending = false;
  bool unique = false;
};

struct TableDef {
  std::string name;
  bool is_template = false;  // lives in PROFILE\ as a template of temporary tables
  std::string description;
  std::vector<FieldDef> fields;
  std::vector<TagDef> tags;
  int line = 0;  // line of the schema where the block starts

  // The field of that name (any case), or null.
  const FieldDef* find_field(std::string_view name) const;
  // Whether the table keeps a memo file.
  bool has_memo() const;
  // Bytes of one record, the deletion flag included.
  int record_length() const;
  // Base name of the table's files: the program opens tables by their first 8 characters.
  std::string file_name() const;
};

struct Schema {
  std::vector<TableDef> tables;

  // The table of that name (any case), or null.
  const TableDef* find(std::string_view name) const;
};

// A line of a schema or demo file that cannot be read.
class FormatError : public std::runtime_error {
 public:
  FormatError(const std::string& source, int line, const std::string& what);
  int line = 0;
};

// Reads the schema text; throws FormatError on a malformed line.
Schema parse_schema(std::string_view text, const std::string& source = "schema");
// Reads a whole file as bytes; throws std::runtime_error when it cannot be read.
std::string read_file(const std::string& path);

// The problems of a parsed schema (field and tag limits of DBF/CDX files, key expressions that
// name fields the table lacks or mix kinds), one text per problem; empty when sound.
std::vector<std::string> check_schema(const Schema& schema);
// The problems of one table alone.
std::vector<std::string> check_table(const TableDef& table);

// Kind and length of a key expression of a table, measured as the table engine measures it
// when it creates the tag: compiled by the runtime's expression compiler and evaluated on a
// blank record. Kind 0 when the expression cannot be used as a key (it does not compile, names
// a memo field, or gives text whose length changes with the record); problem then says why.
struct KeyShape {
  char type = 0;  // 'C', 'N', 'D', 'L' or 0
  int length = 0;
  std::string problem;
};
KeyShape key_shape(const TableDef& table, std::string_view expression);

}  // namespace mkbases
