// BIG_ARRAY: a growable list kept in pages of 1,000 elements, so that inserting or removing
// near the front moves at most one element per page. Positions are 1-based.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/xbase/value.h"

namespace ui {

class BIG_ARRAY {
 public:
  static constexpr std::size_t kPage = 1000;

  BIG_ARRAY() { ZAP(); }

  void BAADD(const xb::Value& x);
  // Inserts x at n (1 to BLEN() + 1); a full page hands its last element to the next one.
  void BAINS(std::size_t n, const xb::Value& x);
  // Removes element n; every later page gives its first element to the page before it.
  void BADEL(std::size_t n);
  const xb::Value& GET(std::size_t n) const;
  void PUT(std::size_t n, const xb::Value& x);
  std::size_t BLEN() const;
  // The number of pages, or the length of page nPage (1-based).
  std::size_t XLEN() const { return vec1.size(); }
  std::size_t XLEN(std::size_t nPage) const { return vec1.at(nPage - 1).size(); }
  void ZAP() { vec1.assign(1, {}); }
  // 1-based index of the first match, 0 when none: texts case-insensitively, whole or (with
  // lPrefix) as a beginning; other values by equality.
  std::size_t BSEEK(const xb::Value& x, bool lPrefix = false) const;

  std::vector<std::vector<xb::Value>> vec1;

 private:
  static std::size_t page_of(std::size_t n) { return (n - 1) / kPage; }
  static std::size_t slot_of(std::size_t n) { return (n - 1) % kPage; }
};

}  // namespace ui
