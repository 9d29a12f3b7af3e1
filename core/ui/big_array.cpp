/*
 * Implements a paged list whose index arithmetic rests on one rule: there is at least one page,
 * and each page but the last holds exactly kPage elements. BAADD, BAINS and BADEL restore the rule
 * before they return, which lets GET and PUT find an element by division alone. Code that changes
 * the public vec1 directly must keep it too.
 */
#include "core/ui/big_array.h"

#include <stdexcept>

#include "platform/xbase/text.h"

namespace ui {

void BIG_ARRAY::BAADD(const xb::Value& x) {
  if (vec1.back().size() >= kPage) vec1.emplace_back();
  vec1.back().push_back(x);
}

void BIG_ARRAY::BAINS(std::size_t n, const xb::Value& x) {
  if (n < 1 || n > BLEN() + 1) throw std::out_of_range("BIG_ARRAY::BAINS");
  std::size_t page = page_of(n);
  // Appending after a full last page: with 1000 elements, n = 1001 falls on page index 1, which
  // must be made first.
  if (page == vec1.size()) vec1.emplace_back();
  auto& p = vec1[page];
  p.insert(p.begin() + std::ptrdiff_t(slot_of(n)), x);
  // Overflow ripples down the pages, one element each.
  for (; vec1[page].size() > kPage; ++page) {
    if (page + 1 == vec1.size()) vec1.emplace_back();
    auto& next = vec1[page + 1];
    next.insert(next.begin(), vec1[page].back());
    vec1[page].pop_back();
  }
}

void BIG_ARRAY::BADEL(std::size_t n) {
  if (n < 1 || n > BLEN()) throw std::out_of_range("BIG_ARRAY::BADEL");
  std::size_t page = page_of(n);
  vec1[page].erase(vec1[page].begin() + std::ptrdiff_t(slot_of(n)));
  for (; page + 1 < vec1.size(); ++page) {
    auto& next = vec1[page + 1];
    if (next.empty()) break;
    vec1[page].push_back(next.front());
    next.erase(next.begin());
  }
  while (vec1.size() > 1 && vec1.back().empty()) vec1.pop_back();
}

const xb::Value& BIG_ARRAY::GET(std::size_t n) const {
  if (n < 1 || n > BLEN()) throw std::out_of_range("BIG_ARRAY::GET");
  return vec1[page_of(n)][slot_of(n)];
}

void BIG_ARRAY::PUT(std::size_t n, const xb::Value& x) {
  if (n < 1 || n > BLEN()) throw std::out_of_range("BIG_ARRAY::PUT");
  vec1[page_of(n)][slot_of(n)] = x;
}

// Three pages holding 1000, 1000 and 500 give 2 * 1000 + 500 = 2500.
std::size_t BIG_ARRAY::BLEN() const { return (vec1.size() - 1) * kPage + vec1.back().size(); }

std::size_t BIG_ARRAY::BSEEK(const xb::Value& x, bool lPrefix) const {
  // With lPrefix an empty text matches the first text element.
  const std::string wanted = x.is_text() ? xb::upper(x.text()) : std::string();
  std::size_t n = 0;
  for (const auto& page : vec1) {
    for (const auto& v : page) {
      ++n;
      if (x.is_text()) {
        if (!v.is_text()) continue;
        const std::string have = xb::upper(v.text());
        if (lPrefix ? have.rfind(wanted, 0) == 0 : have == wanted) return n;
      } else if (v.type() == x.type() && xb::exact_equal(v, x)) {
        return n;
      }
    }
  }
  return 0;
}

}  // namespace ui
