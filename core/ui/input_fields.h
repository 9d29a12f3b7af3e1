// Input filters that turn an edit control into a formatted numeric field or a date field.
// Each subclasses its edit for the keys it takes and lives as long as the window that owns it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/win32/windows.h"

namespace ui {

class WDIAG;

// A numeric field: typed digits go into the integer part, or after "." into the decimals;
// Backspace and Delete take the last digit back; + and - set the sign. The text is always the
// value under the picture. Digits beyond what the picture holds are refused.
class NumericField {
 public:
  NumericField(WDIAG& dialog, HWND hEdit, std::string cPicture, HWND hNotify, UINT nNotifyMsg);
  ~NumericField();
  NumericField(const NumericField&) = delete;
  NumericField& operator=(const NumericField&) = delete;

  // -1 always negative, 1 always positive, 0 free; a picture that replaces the field's.
  void set_sign(int nSign, const std::string& cPicture);

 private:
  LRESULT PROC_ONLY(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam);
  const std::string& picture() const { return sign_picture_.empty() ? picture_ : sign_picture_; }
  std::string text() const;
  // The text as it stands, the picture applied to 0 when the edit is empty.
  std::string current() const;
  // Removes the commas, applies the sign rule and writes the value back under the picture.
  void reformat(const std::string& raw);
  // Whether the picture holds the value without asterisks.
  bool fits(const std::string& raw) const;
  void insert_digit(char digit);
  void delete_digit();
  void notify_if_changed(const std::string& before, bool always = false);

  WDIAG& dialog_;
  HWND edit_;
  std::string picture_;
  std::string sign_picture_;
  int sign_ = 0;
  HWND notify_;
  UINT notify_msg_;
  std::shared_ptr<NumericField*> alive_;
};

// A date field: + and - step the date a day forward and back.
class DateField {
 public:
  explicit DateField(HWND hEdit);
  ~DateField();
  DateField(const DateField&) = delete;
  DateField& operator=(const DateField&) = delete;

 private:
  LRESULT PROC_SPECIAL(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam);
  HWND edit_;
  std::shared_ptr<DateField*> alive_;
};

// Whether a key that goes down in a numeric field edits its value (digits, the decimal point,
// the sign keys, Delete and Backspace); only those replace a selection.
bool numeric_editing_key(WPARAM vk);

}  // namespace ui
