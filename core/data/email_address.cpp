/*
 * Judges only the form of an address, not whether it exists.
 */
#include "core/data/email_address.h"

#include <algorithm>

#include "platform/xbase/text.h"

bool VALID_EMAIL(std::string_view text) {
  const std::string address = xb::alltrim(text);
  const bool controls = std::any_of(address.begin(), address.end(),
                                    [](char c) { return (unsigned char)c <= ' '; });
  return address.size() > 4 && !controls && address.find('@') != std::string::npos &&
         address.find('.') != std::string::npos;
}
