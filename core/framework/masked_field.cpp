/*
 * Holds the rules of a typed input field: what a key, a paste or a focus change does to the text
 * and the caret. prepare comes first and settles type, picture and length. After that a caller
 * fills shown and read_only, calls an event method and reads shown back. Numbers are worked on as
 * text, turned into a value and laid out anew by the picture, while text, dates and logicals live
 * in the buffer of a PictureEdit, from which shown is taken. A single saved state serves undo.
 */
#include "core/framework/masked_field.h"

#include <algorithm>
#include <cstdlib>

#include "core/data/messages.h"
#include "core/framework/errlog.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace fw {

namespace {

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// The date format in force with its separator and the places of day, month and year.
struct DateLayout {
  std::string format;
  char separator = '/';
  std::size_t day = 0, month = 3, year = 6, year_digits = 2;
};

// For "DD.MM.YYYY" this gives the separator '.', day at 0, month at 3, year at 6 and 4 year
// digits.
DateLayout date_layout() {
  DateLayout l;
  l.format = xb::upper(xb::effective_date_format());
  for (char c : l.format) {
    if (c != 'D' && c != 'M' && c != 'Y') {
      l.separator = c;
      break;
    }
  }
  l.day = l.format.find("DD");
  l.month = l.format.find("MM");
  l.year = l.format.find('Y');
  l.year_digits = l.format.find_last_of('Y') - l.year + 1;
  return l;
}

// Half-typed parts count with the digits they have: "3 " gives 3, and two blanks or a place behind
// the end give 0.
int number_at(const std::string& b, std::size_t at, std::size_t n) {
  if (at >= b.size()) return 0;
  return std::atoi(b.substr(at, n).c_str());
}

}  // namespace

// ---------------------------------------------------------------- preparation

void MaskedField::prepare_picture(const std::string& given, const xb::Value& value, bool from_set_picture) {
  // Relies on prepare having set type_ to 'C'; a 'U' left from an earlier picture would otherwise
  // stick.
  std::string pic = given;
  const std::string up = xb::upper(given);
  address_ = up == "URL" || up == "EMAIL";
  // The X is taken out again below, so an address field ends up with an empty picture, and without
  // the notice.
  if (address_) pic = "@X";

  // The function part: what the field cannot do is taken out of it.
  if (!pic.empty() && pic[0] == '@') {
    const std::size_t blank = pic.find(' ');
    std::string word = pic.substr(0, blank);
    const std::string rest = blank == std::string::npos ? "" : pic.substr(blank + 1);
    std::string kept = "@";
    bool removed = false;
    for (std::size_t i = 1; i < word.size(); ++i) {
      const char u = xb::to_upper(word[i]);
      // "@S10 !!!!" loses S, 1 and 0 and becomes "!!!!", while "@E 999" stays as it is.
      if (std::string_view("BCKRSXZ()").find(u) != std::string_view::npos || is_digit(u)) {
        removed = true;
      } else {
        kept.push_back(word[i]);
      }
    }
    pic = kept == "@" ? rest : (rest.empty() ? kept : kept + " " + rest);
    if (removed && !address_) QZ_ERRLOG(kPictureFunctionNotice);
  }

  xb::Value v = value;
  allowed_.clear();
  time_ = false;
  if (pic == "U") {
    type_ = 'U';
  } else if (v.is_number()) {
    // Skips a function part such as "@E ". A template with anything but 9, comma and point, like
    // "999-99", turns the number into an empty text field.
    const std::string tmpl = pic.size() > 3 && pic[0] == '@' ? pic.substr(3) : pic;
    if (tmpl.find_first_not_of("9,.") != std::string::npos) v = xb::Value(std::string());
  } else if (v.is_logical()) {
    // A logical starts blank whatever its value; its type is taken from the original value further
    // down.
    v = xb::Value(std::string(" "));
    pic = "L";
  } else if (v.is_text()) {
    // Text pictures may carry the permitted characters behind a '#': "AAA#XYZ" is the picture
    // "AAA" and accepts X, Y and Z.
    const std::size_t hash = pic.find('#');
    if (hash != std::string::npos) {
      allowed_ = pic.substr(hash + 1);
      pic = pic.substr(0, hash);
    }
  }
  if (type_ != 'U') {
    // Looks at v, not at the given value, for numbers, so that one replaced by empty text above
    // becomes type C.
    type_ = value.is_logical() ? 'L' : v.is_number() ? 'N' : v.is_date() ? 'D' : 'C';
  }
  if (type_ == 'D') allowed_ = std::string("0123456789") + date_layout().separator;
  time_ = type_ == 'C' && pic == "99:99";
  picture_ = pic;

  const bool european = pic.rfind("@E", 0) == 0;
  // The function @E swaps the two separators: 1234.5 is then written "1.234,5".
  thousands_ = european ? '.' : ',';
  decimal_ = european ? ',' : '.';

  edit_.reset();
  if (type_ != 'N' && type_ != 'U') {
    // A value that is neither text nor date, such as an empty one, is edited as empty text.
    if (!v.is_text() && !v.is_date()) v = xb::Value(std::string());
    edit_ = std::make_unique<xb::PictureEdit>(v, pic);
    edit_->cargo = v;
    edit_->set_focus();
  }

  const std::size_t tmpl_length = xb::split_picture(pic).template_text.size();
  switch (type_) {
    case 'C': {
      std::size_t n = v.text().size();
      // A value "abc" under a template of ten places allows 3 characters from Init but 10 from
      // SetPicture. An empty value takes the template's length, or 5000 for an address.
      if (from_set_picture) n = std::max(n, tmpl_length);
      if (n == 0) n = address_ ? 5000 : tmpl_length;
      max_length_ = int(n);
      break;
    }
    case 'N':
      number_picture_ = pic;
      number_decimals_ = 0;
      {
        const std::string tmpl = xb::split_picture(pic).template_text;
        // Templates are written with a point even under @E, so the search does not use decimal_.
        // "999,999.99" gives 2 decimals and a length of 10.
        const std::size_t point = tmpl.find('.');
        if (point != std::string::npos) {
          for (std::size_t i = point + 1; i < tmpl.size(); ++i) number_decimals_ += tmpl[i] == '9' || tmpl[i] == '#';
        } else if (tmpl.empty()) {
          number_decimals_ = xb::default_decimals(v.number_info());
        }
        max_length_ = tmpl.find('9') != std::string::npos ? int(tmpl.size()) : int(xb::str(v).size());
      }
      break;
    case 'D': max_length_ = int(xb::effective_date_format().size()); break;
    case 'L': max_length_ = 1; break;
    case 'U':
      max_length_ = value.is_number() ? int(value.number()) : value.is_text() ? int(value.text().size()) : 0;
      break;
    default: max_length_ = int(edit_->buffer().size());
  }
}

// Init gets a number as plain text, which is laid out once it is set in the control; SetPicture
// gets it laid out already. The undo state is dropped, since it belongs to the old picture.
std::string MaskedField::prepare(const xb::Value& value, const std::string& picture, bool from_set_picture) {
  type_ = 'C';
  undo_.reset();
  prepare_picture(picture, value, from_set_picture);
  std::string text;
  if (type_ == 'N') {
    text = from_set_picture ? xb::alltrim(xb::transform(value, number_picture_))
                            : xb::alltrim(str2(value));
  } else if (type_ == 'U') {
    text = value.is_text() ? value.text() : "";
  } else {
    text = visible_buffer();
  }
  shown = FieldText{text, 0, 0};
  return text;
}

// ---------------------------------------------------------------- numbers

namespace {

// VAL2 with the decimals hint of the digits typed, so that STR shows them all.
xb::Value number_value(const std::string& text, char thousands, char decimal) {
  // Under @E "1.234,5" becomes "1234.5", the form that val reads.
  std::string s;
  for (char c : text) {
    if (c == thousands) continue;
    s.push_back(c == ',' && decimal == ',' ? '.' : c);
  }
  return xb::val(s);
}

}  // namespace

double MaskedField::VAL2(const std::string& text) const { return number_value(text, thousands_, decimal_).number(); }

// The runtime writes a decimal point. Under @E the point is thousands_, so the replacement gives
// "1234,5"; otherwise there is no comma to replace and the text stays.
std::string MaskedField::str2(const xb::Value& n) const {
  std::string s = xb::str(n);
  std::replace(s.begin(), s.end(), thousands_, decimal_);
  return s;
}

std::string MaskedField::format_number(const std::string& raw) const {
  std::string t = xb::alltrim(raw);
  const std::size_t point = t.find(decimal_);
  // A digit typed beyond the decimals is cut off, not rounded in: "12.345" with 2 decimals is laid
  // out as 12.34.
  if (point != std::string::npos && int(t.size() - point - 1) > number_decimals_) t.pop_back();
  const double v = VAL2(t);
  std::string f = xb::alltrim(xb::transform(xb::Value(v), number_picture_));
  // A sign typed on zero stays, so that the digits after it make a negative number.
  if (!t.empty() && t[0] == '-' && v == 0 && f.find('-') == std::string::npos) f = "-" + f;
  if (int(f.size()) > max_length_) f.resize(std::size_t(max_length_));
  return f;
}

namespace {

// The runtime fills a number too wide for its picture with asterisks, so one of them means that it
// does not fit.
bool number_fits(const std::string& shown_text, const std::string& laid_out, int max_length) {
  return laid_out.find('*') == std::string::npos && int(shown_text.size()) <= max_length;
}

// The caret of a number is kept among its digits, sign and decimal separator, not at a place in
// its text: the layout adds and takes thousands separators in front of it.
bool counts_for_caret(char c, char decimal) {
  return is_digit(static_cast<unsigned char>(c)) || c == '-' || c == decimal;
}

// How many of those stand before `caret` in `text`.
int digits_before(const std::string& text, int caret, char decimal) {
  const auto end = text.begin() + std::clamp(caret, 0, int(text.size()));
  return int(std::count_if(text.begin(), end, [decimal](char c) { return counts_for_caret(c, decimal); }));
}

// The place in `text` just behind the n-th of them (the end when it has fewer).
int caret_behind_digits(const std::string& text, int n, char decimal) {
  if (n <= 0) return 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (counts_for_caret(text[i], decimal) && --n == 0) return int(i) + 1;
  }
  return int(text.size());
}

}  // namespace

// The number is rebuilt from its value, and the caret follows the digits. Typing 5 behind "1,234"
// gives the raw "1,2345" with the caret at 6, so five digits precede it; in "12,345" the place
// behind the fifth digit is again 6.
void MaskedField::set_number_text(const std::string& raw, int caret) {
  std::string t = xb::alltrim(str2(number_value(raw, thousands_, decimal_)));
  // A sign on zero ("-", "-0") stays: the runtime's text of the number has none.
  if (xb::alltrim(raw).rfind('-', 0) == 0 && t.rfind('-', 0) != 0) t.insert(0, 1, '-');
  shown.text = format_number(t);
  caret = caret_behind_digits(shown.text, digits_before(raw, caret, decimal_), decimal_);
  shown.start = shown.end = caret;
  // Called after shown is complete, so the callback works on the final text.
  if (on_number_change) on_number_change(shown.text);
}

// Works out the raw text and caret a key would give, checks that the number still fits, and only
// then changes shown. An answer of false without refused means a key that had nothing to do.
bool MaskedField::number_char(unsigned char c, bool* refused) {
  const std::string t = shown.text;
  const int s = std::min(shown.start, shown.end), e = std::max(shown.start, shown.end);
  const std::size_t point = t.find(decimal_);
  // A separator key only jumps over the decimal separator already there. In "12.50" the caret goes
  // from 1 to 3, and from 4 back to 2. This comes before the read-only test, as no text changes.
  if ((c == ',' || c == '.') && point != std::string::npos) {
    const int p = int(point);
    const int caret = s > p ? p : p + 1;
    shown.start = shown.end = caret;
    return true;
  }
  if (read_only || !(is_digit(c) || c == '-' || c == '+')) {
    if (refused) *refused = true;
    return false;
  }
  const bool negative = !t.empty() && t[0] == '-';
  if (c == '+') {
    // Plus takes a minus away; without one there is nothing to change.
    if (!negative) return false;
    set_number_text(t.substr(1), std::max(0, s - 1));
    return true;
  }
  if (c == '-') {
    if (negative) {
      shown.start = shown.end = 1;
      return true;
    }
    const std::string raw = "-" + t;
    // The sign needs a place too: "123" under "999" has no room for it, so the key is refused
    // before anything changes.
    const std::string laid_out = xb::transform(xb::Value(-std::abs(VAL2(t))), number_picture_);
    std::string would_show = xb::alltrim(laid_out);
    if (would_show.find('-') == std::string::npos) would_show = "-" + would_show;
    if (!number_fits(would_show, laid_out, max_length_)) {
      if (refused) *refused = true;
      return false;
    }
    shown.text = format_number(raw);
    // The caret goes right behind the sign, ready for the digits.
    shown.start = shown.end = 1;
    if (on_number_change) on_number_change(shown.text);
    return true;
  }

  const std::size_t int_end = point == std::string::npos ? t.size() : point;
  const std::string whole = t.substr(0, int_end);
  const std::string after = t.substr(int_end);
  std::string raw;
  int caret = 0;
  const char d = char(c);
  // At the very end of a number with decimals the last digit is replaced: 5 behind "12.34" gives
  // "12.35".
  if (s == e && s == int(t.size()) && point != std::string::npos) {
    raw = t.substr(0, t.size() - 1) + d;  // the last decimal gives way
    caret = int(t.size());
  } else if (s != e) {
    raw = t.substr(0, std::size_t(s)) + d + t.substr(std::size_t(e));
    caret = s + 1;
  } else if (d == '0' && s == 0) {
    // A zero typed at the front replaces the whole part: "12.50" becomes "0.50".
    raw = "0" + after;
    caret = 1;
  } else if ((whole == "0" || whole == "-0") && s <= int(int_end)) {
    // A lone zero gives way to the digit instead of staying in front of it: 5 in "0.00" gives
    // "5.00", in "-0.00" it gives "-5.00".
    raw = (negative ? "-" : "") + std::string(1, d) + after;
    caret = negative ? 2 : 1;
  } else if (s == 0 && negative) {
    // With the caret in front of the sign, the digit goes behind it: 3 in "-12" gives "-312".
    raw = "-" + std::string(1, d) + t.substr(1);
    caret = 2;
  } else {
    raw = t.substr(0, std::size_t(s)) + d + t.substr(std::size_t(s));
    caret = s + 1;
  }
  const std::string laid_out = xb::transform(xb::Value(VAL2(raw)), number_picture_);
  if (!number_fits(xb::alltrim(laid_out), laid_out, max_length_)) {
    if (refused) *refused = true;
    return false;
  }
  set_number_text(raw, caret);
  // Keeps the next digit from landing in front of the one just typed.
  if (shown.start == 0) shown.start = shown.end = std::min(1, int(shown.text.size()));
  return true;
}

// ---------------------------------------------------------------- other kinds

std::string MaskedField::visible_buffer() const {
  if (!edit_) return shown.text;
  // A logical keeps its one place even when blank. Elsewhere blanks at the end are places not yet
  // filled and are not shown.
  if (type_ == 'L') return edit_->buffer();
  return xb::rtrim(edit_->buffer());
}

void MaskedField::show_buffer(int caret) {
  shown.text = visible_buffer();
  shown.start = shown.end = std::clamp(caret, 0, int(shown.text.size()));
}

// A date is emptied place by place, each at its own position. Other kinds delete at start again
// and again, once for each editable place, so the picture's literals are not counted. The position
// ends at start, ready for an insertion.
void MaskedField::remove_range(int start, int end) {
  if (type_ == 'D') {
    for (int i = start; i < end; ++i) {
      if (!edit_->editable(std::size_t(i))) continue;
      edit_->set_pos(std::size_t(i));
      edit_->del();
    }
  } else {
    int n = 0;
    for (int i = start; i < end; ++i) n += edit_->editable(std::size_t(i));
    edit_->set_pos(std::size_t(start));
    for (int i = 0; i < n; ++i) edit_->del();
  }
  edit_->set_pos(std::size_t(start));
}

// Puts a typed time into range: "12:75" becomes "13:00", and "35:10" first becomes "25:10" and
// then "24:00". Parts that are not yet digits are left alone.
void MaskedField::correct_time() {
  std::string b = edit_->buffer();
  if (b.size() < 5) return;
  if (is_digit(b[0]) && b[0] > '2') b[0] = '2';
  if (is_digit(b[0]) && is_digit(b[1])) {
    int hours = (b[0] - '0') * 10 + (b[1] - '0');
    if (is_digit(b[3]) && is_digit(b[4]) && (b[3] - '0') * 10 + (b[4] - '0') > 59) {
      ++hours;
      b[3] = b[4] = '0';
    }
    if (hours > 24) hours = 24;
    b[0] = char('0' + hours / 10);
    b[1] = char('0' + hours % 10);
    if (hours == 24) b = "24:00";
  }
  const std::size_t pos = edit_->pos();
  edit_->set_buffer(b);
  edit_->set_pos(pos);
}

// Runs after each accepted key of a date, so an unfinished date is reported only when the parts
// typed already rule it out. With DD.MM.YYYY, "31.04." is stopped at once: "31." is kept and the
// caret goes to 3, where the month begins.
void MaskedField::CheckDate() {
  const std::string b = edit_->buffer();
  if (!xb::ctod(b).empty()) return;
  const DateLayout l = date_layout();
  const int day = number_at(b, l.day, 2);
  const int month = number_at(b, l.month, 2);
  const std::string year_text = b.size() >= l.year + l.year_digits ? b.substr(l.year, l.year_digits) : "";
  const bool year_typed = !year_text.empty() && std::all_of(year_text.begin(), year_text.end(), [](char c) {
    return is_digit(static_cast<unsigned char>(c));
  });
  int year = year_typed ? std::atoi(year_text.c_str()) : 0;
  if (year_typed && l.year_digits == 2) {
    // Two-digit years as the runtime reads them: into epoch..epoch + 99.
    const int epoch = xb::settings().epoch;
    // With an epoch of 1930, 45 becomes 1945, while 25 gives 1925 first and then 2025.
    year += epoch / 100 * 100;
    if (year < epoch) year += 100;
  }
  const bool complete = std::none_of(b.begin(), b.end(), [](char c) { return c == ' '; });
  std::string what;
  std::size_t keep = 0;
  if (day > 31) {
    what = "Tag";
  } else if (month > 12) {
    what = "Monat";
    keep = l.month;
  } else if (day > 30 && (month == 4 || month == 6 || month == 9 || month == 11)) {
    what = "Monat " + std::to_string(month);
    keep = l.month;
  } else if (day > 29 && month == 2) {
    what = "Monat Februar";
    keep = l.month;
  } else if (day == 29 && month == 2 && year > 999 && !xb::is_leap_year(year)) {
    what = std::to_string(year) + " ist kein Schaltjahr";
    keep = l.year;
  } else if (complete) {
    what = "Datum";
  } else {
    return;
  }
  data::show_message({"Fehler: " + what + "\r\rGeben Sie ein\rgültiges Datum ein!", "Fehler",
                      data::MessageIcon::Stop});
  // Clearing first gives an empty buffer with its separators, into which the part to keep is
  // copied back.
  edit_->clear();
  std::string cut = edit_->buffer();
  for (std::size_t i = 0; i < keep && i < b.size(); ++i) cut[i] = b[i];
  edit_->set_buffer(cut);
  edit_->set_pos(keep);
  shown.text = b.substr(0, keep);
  shown.start = shown.end = int(keep);
}

// Plain tests come first, then the selection is removed, then the PictureEdit takes the character.
// refused may be null.
bool MaskedField::other_char(unsigned char c, bool* refused) {
  const auto refuse = [&] {
    if (refused) *refused = true;
    return false;
  };
  if (read_only) return refuse();
  if (type_ == 'L' && std::string_view("YJNTF").find(xb::to_upper(char(c))) == std::string_view::npos) return refuse();
  if (!allowed_.empty() && allowed_.find(char(c)) == std::string::npos) return refuse();
  const int s = std::min(shown.start, shown.end), e = std::max(shown.start, shown.end);
  // A full field takes no more characters unless a selection makes room.
  if (s == e && int(shown.text.size()) >= max_length_) return refuse();
  // Saved only after the tests above, so a key they refuse does not overwrite the undo state.
  remember_undo();
  if (e - s >= max_length_) {
    edit_->clear();
    edit_->home();
  } else if (s != e) {
    remove_range(s, e);
  } else {
    edit_->set_pos(std::size_t(s));
  }
  const std::string before = edit_->buffer();
  // The places of a date are fixed, so a digit replaces what stands there; other kinds push the
  // rest along.
  if (type_ == 'D') edit_->overstrike(char(c));
  else edit_->insert(char(c));
  // If a selection was removed the text has changed even though the character was rejected, and
  // the caller has to show it.
  if (edit_->rejected() && before == edit_->buffer() && s == e) return refuse();
  if (time_) correct_time();
  int caret = int(edit_->pos()) + (edit_->type_out() ? 1 : 0);
  std::string visible = visible_buffer();
  // The visible text ends at the last character that is not blank. A blank just typed at the end
  // would vanish and pull the caret back, so the text is taken up to the caret.
  if (c == ' ' && type_ == 'C' && caret > int(visible.size())) visible = edit_->buffer().substr(0, std::size_t(caret));
  shown.text = visible;
  shown.start = shown.end = std::min(caret, int(visible.size()));
  // Comes last, because it may replace the text and caret just set.
  if (type_ == 'D') CheckDate();
  return true;
}

// ---------------------------------------------------------------- events

bool MaskedField::type_char(unsigned char c, bool* refused) {
  if (type_ == 'U') return false;
  return type_ == 'N' ? number_char(c, refused) : other_char(c, refused);
}

bool MaskedField::backspace() {
  if (read_only || type_ == 'U') return false;
  const std::string t = shown.text;
  const int s = std::min(shown.start, shown.end), e = std::max(shown.start, shown.end);
  if (type_ == 'N') {
    remember_undo();
    std::string raw = t;
    int caret = s;
    if (s != e) {
      raw.erase(std::size_t(s), std::size_t(e - s));
    } else {
      if (s == 0) return false;
      const char before = t[std::size_t(s - 1)];
      // A separator goes together with the digit before it: in "1,234" with the caret at 2, "234"
      // remains. At the decimal separator only the digit goes: "12.50" at 3 gives "1.50".
      if (before == thousands_ && s >= 2) raw.erase(std::size_t(s - 2), 2), caret = s - 2;
      else if (before == decimal_ && s >= 2) raw.erase(std::size_t(s - 2), 1), caret = s - 2;
      else raw.erase(std::size_t(s - 1), 1), caret = s - 1;
    }
    set_number_text(raw, caret);
    return true;
  }
  // Backspace in a date only moves the caret left, unless the whole date is selected.
  if (type_ == 'D') {
    if (e - s >= max_length_) {
      edit_->clear();
      edit_->home();
      show_buffer(0);
    } else {
      shown.start = shown.end = std::max(0, s - 1);
    }
    return true;
  }
  if (s != e) {
    remove_range(s, e);
    show_buffer(s);
    return true;
  }
  if (s >= int(t.size())) {
    // Behind the shown text the last filled place is blanked directly. A literal of the picture
    // cannot be removed this way.
    const std::string& b = edit_->buffer();
    const std::size_t last = b.find_last_not_of(' ');
    if (last == std::string::npos || !edit_->editable(last)) return false;
    std::string cut = b;
    cut[last] = ' ';
    edit_->set_buffer(cut);
    edit_->set_pos(last);
    show_buffer(int(last));
    return true;
  }
  edit_->set_pos(std::size_t(s));
  edit_->backspace();
  show_buffer(int(edit_->pos()));
  return true;
}

bool MaskedField::del() {
  if (read_only || type_ == 'U') return false;
  const std::string t = shown.text;
  const int s = std::min(shown.start, shown.end), e = std::max(shown.start, shown.end);
  // A date can only be deleted as a whole.
  if (type_ == 'D' && e - s < max_length_) return false;
  remember_undo();
  if (type_ == 'N') {
    std::string raw = t;
    if (s != e) {
      raw.erase(std::size_t(s), std::size_t(e - s));
    } else {
      if (s >= int(t.size())) return false;
      const char at = t[std::size_t(s)];
      // At a thousands separator the digit behind it goes too: "1,234" at 1 gives "134". The
      // decimal separator stays and the digit behind it goes: "12.50" at 2 gives "12.00".
      if (at == thousands_) raw.erase(std::size_t(s), 2);
      else if (at == decimal_) raw.erase(std::size_t(s + 1), 1);
      else raw.erase(std::size_t(s), 1);
    }
    set_number_text(raw, s);
    return true;
  }
  if (type_ == 'D') {
    edit_->clear();
    edit_->home();
    show_buffer(0);
    return true;
  }
  // Without a selection the range is the one character at the caret.
  remove_range(s, s == e ? s + 1 : e);
  show_buffer(s);
  return true;
}

bool MaskedField::left() {
  if (type_ != 'N') return false;
  const int s = std::min(shown.start, shown.end);
  int to = s;
  // From 2 in "1,234" the caret goes to 0, so it does not stop between the separator and the digit
  // before it; right goes from 0 to 2.
  if (s >= 2 && shown.text[std::size_t(s - 1)] == thousands_) to = s - 2;
  else if (s >= 1) to = s - 1;
  shown.start = shown.end = to;
  return true;
}

bool MaskedField::right() {
  if (type_ != 'N') return false;
  const int n = int(shown.text.size());
  int to = std::max(shown.start, shown.end);
  if (to < n) ++to;
  if (to < n && shown.text[std::size_t(to)] == thousands_) ++to;
  shown.start = shown.end = to;
  return true;
}

void MaskedField::remember_undo() { undo_ = shown; }

bool MaskedField::undo() {
  if (read_only || !undo_) return false;
  // Swapping keeps the state just left, so a second undo restores it.
  std::swap(shown, *undo_);
  if (edit_) {
    // The PictureEdit has a buffer of its own, which must follow or the next key would work on the
    // old text.
    edit_->set_buffer(shown.text);
    edit_->set_pos(std::size_t(shown.start));
  }
  return true;
}

bool MaskedField::paste(const std::string& text, int start, int end) {
  const std::string before = shown.text;
  // Numbers and free text keep the given selection, limited to the new length. The other kinds
  // ignore it and take the caret from the PictureEdit.
  if (type_ == 'N' || type_ == 'U') {
    shown.text = format_text(xb::alltrim(text));
    const int n = int(shown.text.size());
    shown.start = std::clamp(start, 0, n);
    shown.end = std::clamp(end, 0, n);
    return true;
  }
  std::string laid_out = xb::transform(xb::Value(text), picture_);
  // Pads or cuts to the field's length, so that a long paste cannot exceed what typing allows.
  laid_out.resize(std::size_t(max_length_), ' ');
  edit_->set_buffer(laid_out);
  show_buffer(int(edit_->pos()));
  return shown.text != before;
}

bool MaskedField::set_focus(bool insert_toggle_on) {
  if (read_only || type_ == 'U') return false;
  // With Insert toggled on the selection collapses to its start; otherwise the whole text is
  // selected, and typing replaces it.
  if (insert_toggle_on) shown.end = shown.start = std::min(shown.start, shown.end);
  else shown.start = 0, shown.end = int(shown.text.size());
  if (!edit_) return false;
  const std::string before = edit_->buffer();
  edit_->pre_validate();
  // The answer tells only whether the pre-validation changed the buffer, not that the selection
  // moved.
  if (edit_->buffer() == before) return false;
  const FieldText selection = shown;
  shown.text = visible_buffer();
  shown.start = std::min(selection.start, int(shown.text.size()));
  shown.end = std::min(selection.end, int(shown.text.size()));
  return true;
}

bool MaskedField::kill_focus() {
  if (!edit_) return false;
  const std::string before = shown.text;
  if (type_ == 'D') {
    // An invalid date is emptied on leaving, and a valid one is rewritten in the date format in
    // force.
    if (edit_->bad_date()) {
      edit_->clear();
      shown.text.clear();
      shown.start = shown.end = 0;
    } else if (!edit_->value().date().empty()) {
      edit_->set_buffer(xb::dtoc(edit_->value().date()));
      shown.text = visible_buffer();
    }
  }
  // Follows the corrections above, so that the PictureEdit takes over the corrected buffer.
  edit_->assign();
  return shown.text != before;
}

// Lays a text out without touching shown, but it does fill the PictureEdit's buffer, and for a
// number it calls the change callback.
std::string MaskedField::format_text(const std::string& raw) {
  switch (type_) {
    case 'U': return raw;
    case 'N': {
      std::string f = format_number(raw);
      if (on_number_change) on_number_change(f);
      return f;
    }
    default: break;
  }
  if (picture_.empty() && type_ != 'D') {
    edit_->set_buffer(raw);
    return visible_buffer();
  }
  // Blanks in a text can be part of its layout, so only the other kinds are trimmed.
  std::string t = type_ == 'C' ? raw : xb::alltrim(raw);
  std::string tmpl = picture_;
  if (type_ == 'D') {
    const DateLayout l = date_layout();
    // Nothing but blanks and separators counts as an empty date.
    if (t.find_first_not_of(std::string(" ") + l.separator) == std::string::npos) {
      t.clear();
    } else {
      // Dates are completed as they are typed: the separators the user left out come in.
      if ((t.size() == 2 || t.size() == 3) && t.find(' ') == std::string::npos && (t.size() == 2 || t[2] != l.separator)) {
        // With '.' as separator "12" becomes "12." and "123" becomes "12.3"; five characters such
        // as "12.03" get the second separator below.
        t.insert(2, 1, l.separator);
      }
      if (t.size() == 5 && t.back() != l.separator) t.push_back(l.separator);
    }
    tmpl.clear();
    // DD.MM.YYYY gives the template "99.99.9999".
    for (char c : l.format) tmpl.push_back(c == 'D' || c == 'M' || c == 'Y' ? '9' : c);
  }
  std::string laid_out = xb::transform(xb::Value(t), tmpl);
  if (t.empty() && type_ == 'D') {
    edit_->clear();
    return "";
  }
  edit_->set_buffer(laid_out);
  return visible_buffer();
}

// ---------------------------------------------------------------- addresses

std::string address_to_open(const std::string& text) {
  // Answers an empty string for a text that is not taken for an address, and callers then open
  // nothing. An '@' anywhere makes it a mail address; other texts get the prefix they lack.
  const std::string t = xb::alltrim(text);
  if (t.size() <= 5) return "";
  const std::string up = xb::upper(t);
  std::string address;
  if (t.find('@') != std::string::npos) address = "mailto:" + t;
  else if (up.rfind("WWW.", 0) == 0) address = "http://" + t;
  else if (up.rfind("HTTP", 0) != 0) address = "http://www." + t;
  else address = t;
  const std::string last5 = address.substr(address.size() - std::min<std::size_t>(5, address.size()));
  const std::string last7 = address.substr(address.size() - std::min<std::size_t>(7, address.size()));
  // A point among the last five characters suggests a domain ending or a file extension, and '='
  // among the last seven a query.
  const bool looks_like_host = last5.find('.') != std::string::npos || last7.find('=') != std::string::npos;
  if (!looks_like_host || address.back() == '.') return "";
  // Only these schemes, and nothing the shell could take for more than one address.
  const std::string scheme = xb::upper(address.substr(0, 8));
  if (scheme.rfind("HTTP://", 0) != 0 && scheme.rfind("HTTPS://", 0) != 0 && scheme.rfind("MAILTO:", 0) != 0) return "";
  for (unsigned char c : address) {
    if (c < 32 || c == 127 || c == '"' || c == '\'') return "";
  }
  return address;
}

}  // namespace fw
