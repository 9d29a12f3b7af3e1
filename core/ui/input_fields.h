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

// The number the text of a numeric field stands for: its thousands separators dropped, read
// as VAL() reads (0 for an empty text).
double numeric_field_value(HWND edit);

// A numeric field: typed digits go into the integer part, or after "." into the decimals;
// Backspace and Delete take the last digit back; + and - set the sign. The text is always the
// value under the picture. A key whose result the picture cannot hold (a digit too many, the
// sign on a full field) is refused and the amount stays.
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
  // The text a raw text stands for: the commas removed, the sign rule applied, the value laid
  // out by the picture (a sign on zero kept); none when the picture cannot hold it.
  std::optional<std::string> laid_out(const std::string& raw) const;
  // Writes laid_out(raw) into the edit; false, leaving the text as it is, when it does not fit.
  bool reformat(const std::string& raw);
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
