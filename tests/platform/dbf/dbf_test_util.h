#pragma once
// Shared helpers of the table engine's tests.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/dbf/workarea.h"
#include "tests/support/temp_dir.h"

namespace dbftest {

// The reference tables written by another CDX engine (read-only; copy before use).
inline std::filesystem::path peer_dir() {
  // fixtures_dir() is tests/fixtures of the tree; the shared fixtures lie beside the tree.
  auto tree = testsupport::fixtures_dir().parent_path().parent_path();
  return tree.parent_path() / "shared" / "fixtures" / "peer-cdx";
}

// Copies the reference table MOVS into dir; its DBF path.
inline std::string copy_peer(const testsupport::TempDir& dir) {
  for (const char* ext : {".dbf", ".cdx", ".fpt"}) {
    auto target = dir / (std::string("MOVS") + ext);
    std::filesystem::copy_file(peer_dir() / (std::string("MOVS") + ext), target);
    std::filesystem::permissions(target, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
  return (dir / "MOVS.dbf").string();
}

inline std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void write_all(const std::filesystem::path& p, const std::string& data) {
  std::ofstream(p, std::ios::binary | std::ios::trunc).write(data.data(), std::streamsize(data.size()));
}

// Open options in one expression.
inline dbf::OpenOptions opening(bool shared, bool read_only = false, std::string alias = "") {
  dbf::OpenOptions o;
  o.shared = shared;
  o.read_only = read_only;
  o.alias = std::move(alias);
  return o;
}

// A small bank-book-like structure.
inline dbf::Structure book_structure() {
  return {{"NEGOCIO", 'C', 4, 0},  {"CUENTA", 'C', 6, 0}, {"FECHA", 'D', 8, 0},
          {"MONTO", 'N', 12, 2},   {"TIPO", 'N', 1, 0},   {"ACTIVO", 'L', 1, 0},
          {"NOTA", 'M', 10, 0}};
}

}  // namespace dbftest
