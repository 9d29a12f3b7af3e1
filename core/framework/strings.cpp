/*
 * Stateless helpers for number texts, character filtering, row searches and growing buffers.
 * Positions count from 1 for the caller and become indexes from 0 inside.
 */
#include "core/framework/strings.h"

#include <algorithm>

#include "platform/xbase/numbers.h"

namespace fw {

// Puts the text into the runtime's notation before reading it: "1.234,50" becomes "1234.50".
double VAL2(const std::string& cText) {
  std::string plain;
  for (char c : cText) {
    if (c == '.') continue;
    plain.push_back(c == ',' ? '.' : c);
  }
  return xb::val(plain).number();
}

std::string STRZERO(const xb::Value& n, int nLen, int nDec) { return xb::strzero(n, nLen, nDec); }

// A negative nLen returns the whole text; a text shorter than nLen is not padded.
std::string STRZEROO(const xb::Value& n, int nLen) {
  std::string s = xb::str(n);
  std::replace(s.begin(), s.end(), ' ', '0');
  return nLen >= 0 && std::size_t(nLen) < s.size() ? s.substr(s.size() - std::size_t(nLen)) : s;
}

std::string CHARONLY(const std::string& cKeep, const std::string& cText) {
  std::string out;
  for (char c : cText) {
    if (cKeep.find(c) != std::string::npos) out.push_back(c);
  }
  return out;
}

std::string CHARREM(const std::string& cDrop, const std::string& cText) {
  std::string out;
  for (char c : cText) {
    if (cDrop.find(c) == std::string::npos) out.push_back(c);
  }
  return out;
}

// Rows that are too short or not arrays are skipped but still counted.
int N_ASCAN(const xb::Value& aRows, const xb::Value& xValue, int nCol) {
  if (!aRows.is_array() || nCol < 1) return 0;
  const xb::Array& rows = *aRows.array();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].is_array() || rows[i].array()->size() < std::size_t(nCol)) continue;
    const xb::Value& cell = (*rows[i].array())[std::size_t(nCol) - 1];
    if (cell.type() == xValue.type() && xb::equal(cell, xValue)) return int(i) + 1;
  }
  return 0;
}

// With 10 characters in cBuf, nPos 9, "abcd" and nGrow 5, 12 are needed: the buffer grows to 15
// and nPos ends at 13.
void APPENDBUFFER(std::string& cBuf, const std::string& cAdd, int& nPos, int nGrow) {
  const std::size_t at = std::size_t(std::max(nPos, 1) - 1);
  while (at + cAdd.size() > cBuf.size()) {
    // A step below 1 would never end the loop, so the exact length is taken.
    if (nGrow < 1) {
      cBuf.resize(at + cAdd.size(), ' ');
      break;
    }
    cBuf.append(std::size_t(nGrow), ' ');
  }
  cBuf.replace(at, cAdd.size(), cAdd);
  nPos = int(at + cAdd.size()) + 1;
}

std::string GETFILENAME(const std::string& cPath) {
  const auto slash = cPath.rfind('\\');
  return slash == std::string::npos ? cPath : cPath.substr(slash + 1);
}

}  // namespace fw
