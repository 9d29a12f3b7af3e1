/*
 * Filters the messages of two kinds of edit control. In a NumericField typed characters never
 * reach the edit: digits come back as posted messages, the raw text is rebuilt, and reformat()
 * writes it under the picture or refuses it. The dialog's decimal_count says where the next digit
 * goes: empty means the integer part, a number means that many decimals typed; it belongs to the
 * dialog, so WM_SETFOCUS clears it. DateField leaves ordinary typing to the edit and adds day
 * steps, key reports to the parent and dates picked through XSEL_DATE.
 */
#include "core/ui/input_fields.h"

#include <cmath>

#include "core/data/session.h"
#include "core/ui/wdiag.h"
#include "core/ui/subclass.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace ui {

namespace {

std::string without_commas(std::string s) {
  std::erase(s, ',');
  return s;
}

bool has_selection(HWND edit) {
  DWORD start = 0, end = 0;
  SendMessageA(edit, 0x00B0 /* EM_GETSEL */, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return start != end;
}

// Counts the run of 9s right after the point: "999,999.99" gives 2.
int decimals_of(const std::string& picture) {
  const auto point = picture.find('.');
  if (point == std::string::npos) return 0;
  int n = 0;
  for (std::size_t i = point + 1; i < picture.size() && picture[i] == '9'; ++i) ++n;
  return n;
}

}  // namespace

// VK_OEM_7, the apostrophe key of a US layout, is included because WM_CHAR reads an apostrophe as
// a minus.
bool numeric_editing_key(WPARAM vk) {
  return (vk >= '0' && vk <= '9') || (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) || vk == VK_DECIMAL ||
         vk == VK_OEM_PERIOD || vk == VK_ADD || vk == VK_SUBTRACT || vk == VK_OEM_PLUS ||
         vk == VK_OEM_MINUS || vk == VK_OEM_7 || vk == VK_DELETE || vk == VK_BACK;
}

NumericField::NumericField(WDIAG& dialog, HWND hEdit, std::string cPicture, HWND hNotify, UINT nNotifyMsg)
    : dialog_(dialog), edit_(hEdit), picture_(std::move(cPicture)), notify_(hNotify), notify_msg_(nNotifyMsg),
      alive_(std::make_shared<NumericField*>(this)) {
  subclass(edit_, alive_, {kMsgDigit, kMsgDeleteDigit, kMsgSelectionGone, WM_CHAR, WM_KEYDOWN, WM_SETFOCUS},
           &NumericField::PROC_ONLY);
}

// The subclass hook was given a copy of this shared pointer, which then reads null rather than the
// address of a dead field.
NumericField::~NumericField() { *alive_ = nullptr; }

// Only stores the rule: the text on screen keeps its form until the next edit lays it out again.
// An empty picture brings the field's own one back.
void NumericField::set_sign(int nSign, const std::string& cPicture) {
  sign_ = nSign;
  sign_picture_ = cPicture;
}

std::string NumericField::text() const { return window_text(edit_); }

double numeric_field_value(HWND edit) {
  char text[64] = {};
  GetWindowTextA(edit, text, sizeof text);
  return xb::val(xb::alltrim(without_commas(text))).number();
}

// Gives the editing steps a text to work on: an empty edit under "999.99" starts as "0.00".
std::string NumericField::current() const {
  const std::string t = text();
  return t.empty() ? xb::alltrim(xb::transform(xb::Value(0.0), picture())) : t;
}

std::optional<std::string> NumericField::laid_out(const std::string& raw) const {
  const std::string s = xb::alltrim(without_commas(raw));
  // A fixed sign wins over the text: "12" becomes -12 with sign_ -1, and "-12" becomes 12 with
  // sign_ 1.
  const bool negative = sign_ == -1 || (sign_ == 0 && !s.empty() && s[0] == '-');
  const double magnitude = std::fabs(xb::val(s).number());
  std::string shown = xb::alltrim(xb::transform(xb::Value(negative ? -magnitude : magnitude), picture()));
  // TRANSFORM fills the picture with asterisks when the number does not fit, so one asterisk means
  // overflow.
  if (shown.find('*') != std::string::npos) return std::nullopt;
  // A sign typed on zero stays, so that the digits after it make a negative amount.
  if (negative && shown.find('-') == std::string::npos) {
    // Under "9.99" the text "0.00" already takes all four places and the minus is refused; under
    // "99.99" it becomes "-0.00".
    if (shown.size() + 1 > xb::split_picture(picture()).template_text.size()) return std::nullopt;
    shown.insert(0, 1, '-');
  }
  return shown;
}

bool NumericField::reformat(const std::string& raw) {
  const std::optional<std::string> shown = laid_out(raw);
  if (!shown) return false;
  SetWindowTextA(edit_, shown->c_str());
  return true;
}

void NumericField::insert_digit(char digit) {
  std::string s = without_commas(current());
  const auto point = s.find('.');
  if (!dialog_.decimal_count) {
    // The digit goes just before the point: 3 typed on "12.50" gives "123.50". On "0.00" a 5 gives
    // "05.00", and the layout drops the leading zero.
    s.insert(point == std::string::npos ? s.size() : point, 1, digit);
    // A digit beyond what the picture holds is refused: the field keeps its amount.
    reformat(s);
    return;
  }
  // n is the place being typed. After "." on "12.00" the count is 0: a 5 makes n = 1 and "12.5",
  // laid out as "12.50"; a 7 then makes n = 2 and "12.57".
  const int n = *dialog_.decimal_count + 1;
  if (n > decimals_of(picture())) return;
  const std::string integer = s.substr(0, point);
  const std::string decimals = point == std::string::npos ? "" : s.substr(point + 1);
  s = integer + "." + decimals.substr(0, std::size_t(n - 1)) + digit;
  if (reformat(s)) dialog_.decimal_count = n;
}

void NumericField::delete_digit() {
  std::string s = without_commas(current());
  const auto point = s.find('.');
  if (!dialog_.decimal_count) {
    const std::size_t end = point == std::string::npos ? s.size() : point;
    if (end > 0) s.erase(end - 1, 1);
  } else if (*dialog_.decimal_count > 0 && point != std::string::npos) {
    // Decimals are zeroed, not removed. With a count of 2, "12.57" becomes "12.50", then "12.00";
    // at 0 the count is cleared, so the next deletion takes a digit of the integer part.
    const int n = --*dialog_.decimal_count;
    for (std::size_t i = point + 1 + std::size_t(n); i < s.size(); ++i) s[i] = '0';
    if (n == 0) dialog_.decimal_count.reset();
  }
  reformat(s);
}

void NumericField::notify_if_changed(const std::string& before, bool always) {
  // Posted, not sent, so that the window reacts after the edit has finished with the current
  // message; a refused key leaves the text equal and stays silent.
  if (notify_ && (always || text() != before)) PostMessageA(notify_, notify_msg_, 0, 0);
}

LRESULT NumericField::PROC_ONLY(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  const auto pass = [&] { return pass_on(nIndex, h, nMsg, wParam, lParam); };
  const std::string before = text();
  switch (nMsg) {
    case WM_SETFOCUS:
      dialog_.decimal_count.reset();
      // Selects the whole amount, so that the first editing key replaces it.
      SendMessageA(h, EM_SETSEL, 0, -1);
      return pass();
    case WM_KEYDOWN: {
      // Only keys that edit replace the selection: arrows, Shift and Ctrl leave the amount.
      if (!numeric_editing_key(wParam)) return pass();
      const bool selected = has_selection(h);
      if (wParam == VK_DELETE || wParam == VK_BACK) {
        if (!selected) {
          PostMessageA(h, kMsgDeleteDigit, 0, 0);
        } else {
          // Clearing part of an amount can leave a text the picture would not write: "1,234.00"
          // without "23" is "1,4.00". kMsgSelectionGone lays out what is left as "14.00", or an
          // emptied edit as zero.
          SendMessageA(h, WM_CLEAR, 0, 0);
          PostMessageA(h, kMsgSelectionGone, 0, 0);
        }
        return 0;
      }
      // WM_KEYDOWN comes before its WM_CHAR, so the old amount is gone when the digit is inserted.
      if (selected) SendMessageA(h, WM_CLEAR, 0, 0);
      return pass();
    }
    case WM_CHAR: {
      const unsigned char c = static_cast<unsigned char>(wParam);
      if (c == '+' || c == 161) {
        if (sign_ == 0) {
          std::string s = current();
          if (!s.empty() && s[0] == '-') s.erase(0, 1);
          reformat(s);
          notify_if_changed(before);
        }
      } else if (c == '-' || c == '\'') {
        // Refused, like a digit, when the picture has no room for the sign.
        if (sign_ == 0) {
          std::string s = current();
          if (s.empty() || s[0] != '-') s.insert(0, "-");
          reformat(s);
          notify_if_changed(before);
        }
      } else if (c == '.' && picture().find('.') != std::string::npos) {
        // The point is not inserted; it only makes the following digits fill the decimals from the
        // first place.
        dialog_.decimal_count = 0;
      } else if (c >= '0' && c <= '9') {
        PostMessageA(h, kMsgDigit, wParam, 0);
      }
      return 0;
    }
    case kMsgDigit:
      insert_digit(char(wParam));
      notify_if_changed(before);
      return 0;
    case kMsgDeleteDigit:
      delete_digit();
      // A deletion notifies even when the text stays the same, as when a zero decimal is taken
      // back.
      notify_if_changed(before, true);
      return 0;
    case kMsgSelectionGone:
      reformat(current());
      notify_if_changed(before);
      return 0;
    default:
      return pass();
  }
}

DateField::DateField(HWND hEdit) : edit_(hEdit), alive_(std::make_shared<DateField*>(this)) {
  subclass(edit_, alive_, {WM_CHAR, WM_KEYDOWN, WM_SETFOCUS, WM_RBUTTONDOWN, kMsgDatePicked},
           &DateField::PROC_SPECIAL);
}

DateField::~DateField() { *alive_ = nullptr; }

LRESULT DateField::PROC_SPECIAL(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  const auto pass = [&] { return pass_on(nIndex, h, nMsg, wParam, lParam); };
  const std::string t = window_text(h);
  const auto as_date = [&]() -> std::optional<xb::Date> {
    if (t.find_first_not_of("0123456789/ ") != std::string::npos || has_selection(h)) return std::nullopt;
    const xb::Date d = xb::ctod(t);
    // CTOD gives an empty date, whose year is 0, for a blank or impossible text; the key then goes
    // to the edit as an ordinary character.
    if (xb::year(d) == 0) return std::nullopt;
    return d;
  };
  switch (nMsg) {
    case WM_KEYDOWN:
      PostMessageA(GetParent(h), kMsgDateKey, wParam, lParam);
      return pass();
    case WM_CHAR: {
      const unsigned char c = static_cast<unsigned char>(wParam);
      const int step = (c == '+' || c == 161) ? 1 : (c == '-' || c == '\'') ? -1 : 0;
      const auto d = step ? as_date() : std::nullopt;
      if (!d) return pass();
      SetWindowTextA(h, xb::dtoc(xb::add_days(*d, step)).c_str());
      return 0;
    }
    case WM_RBUTTONDOWN:
      // The first slot stays nil until a date is put there for kMsgDatePicked to read. The other
      // two hold the click's client coordinates, cast to short so that negative ones keep their
      // sign.
      XSEL_DATE = xb::Value::new_array({xb::Value(), xb::Value(short(LOWORD(lParam))), xb::Value(short(HIWORD(lParam)))});
      return pass();
    case kMsgDatePicked:
      if (XSEL_DATE.is_array() && !XSEL_DATE.array()->empty() && (*XSEL_DATE.array())[0].is_date()) {
        xb::Date d = (*XSEL_DATE.array())[0].date();
        // With wParam 2 the day before the picked one is written.
        if (wParam == 2) d = xb::add_days(d, -1);
        SetWindowTextA(h, xb::dtoc(d).c_str());
      }
      return 0;
    default:
      return pass();
  }
}

}  // namespace ui
