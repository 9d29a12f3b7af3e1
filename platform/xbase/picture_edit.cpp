/*
 * Edits one text, number, date or logical value as a line of characters laid over a picture. The
 * picture becomes a template and a mask, and the buffer keeps their length, so one index serves
 * all three. Keys pass a common prologue and then the mask's check before they reach the buffer,
 * after which the caret moves to the next editable place. original_ is the value the buffer is
 * drawn from, and value() reads the buffer back, though a number only once changed_ is set.
 * set_focus() starts an edit by resetting the flags, and kill_focus() settles and redraws an
 * edited number.
 */
#include "platform/xbase/picture_edit.h"

#include <algorithm>
#include <cmath>

#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/text.h"

namespace xb {

namespace {

constexpr char literal = '\0';

bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

PictureEdit::PictureEdit(Value value, std::string_view picture)
    : original_(std::move(value)), picture_(picture) {
  switch (original_.type()) {
    case Type::Number: type_ = 'N'; break;
    case Type::Date: type_ = 'D'; break;
    case Type::Logical: type_ = 'L'; break;
    default:
      type_ = 'C';
      if (!original_.is_text()) original_ = Value(std::string());
  }
  // The order matters: refresh_buffer() reads the mask and takes its length from the template, and
  // the caret search needs the mask.
  build_template();
  refresh_buffer();
  pos_ = first_editable();
}

void PictureEdit::build_template() {
  parts_ = split_picture(picture_);
  std::string t = parts_.template_text;
  if (type_ == 'D') {
    // Dates always edit in the session's format.
    t.clear();
    for (char c : effective_date_format()) {
      // Setting bit 0x20 lowers ASCII letters, so DD/MM/YYYY and dd/mm/yyyy both give 99/99/9999,
      // with the separators kept as literals.
      const char l = char(c | 0x20);
      t.push_back(l == 'd' || l == 'm' || l == 'y' ? '9' : c);
    }
  } else if (t.empty()) {
    if (type_ == 'C') {
      t.assign(original_.text().size(), 'X');
    } else if (type_ == 'N') {
      for (char c : str(original_)) t.push_back(c == '.' ? '.' : '9');
    } else {
      t.assign(1, 'L');
    }
  }
  parts_.template_text = t;
  mask_.assign(t.size(), literal);
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char u = to_upper(t[i]);
    if (type_ == 'N' || type_ == 'D') {
      if (u == '9' || u == '#') mask_[i] = '9';
    } else if (type_ == 'L') {
      if (u == 'L' || u == 'Y') mask_[i] = u;
    } else if (is_template_char(t[i])) {
      mask_[i] = u;
    }
  }
}

void PictureEdit::refresh_buffer() {
  const std::string& t = parts_.template_text;
  switch (type_) {
    case 'N': {
      std::string pic = parts_.european ? "@E " + t : t;
      buffer_ = transform(original_, pic);
      // A result of another length would put the buffer out of step with the mask, so asterisks
      // fill the template's length instead.
      if (buffer_.size() != t.size()) buffer_ = std::string(t.size(), '*');
      break;
    }
    case 'D': {
      buffer_ = dtoc(original_.date());
      buffer_.resize(t.size(), ' ');
      break;
    }
    case 'L': {
      buffer_ = t;
      bool placed = false;
      for (std::size_t i = 0; i < t.size(); ++i) {
        if (mask_[i] == literal) continue;
        const bool b = original_.logical();
        buffer_[i] = placed ? ' ' : mask_[i] == 'Y' ? (b ? 'Y' : 'N') : (b ? 'T' : 'F');
        placed = true;
      }
      break;
    }
    default: {
      const std::string& s = original_.text();
      buffer_.assign(t.size(), ' ');
      std::size_t k = 0;
      for (std::size_t i = 0; i < t.size(); ++i) {
        if (mask_[i] == literal) {
          buffer_[i] = t[i];
          // k walks through the value. Without insert_literals the value holds the literals too,
          // so each one uses up a character: 555-1234 under 999-9999 skips its own dash, while
          // with the flag the value is 5551234 and k stays. value() applies the same rule in
          // reverse.
          if (!parts_.insert_literals) ++k;
          continue;
        }
        char c = k < s.size() ? s[k] : ' ';
        ++k;
        if (mask_[i] == '!' || parts_.upper) c = to_upper(c);
        buffer_[i] = c;
      }
    }
  }
}

void PictureEdit::set_focus() {
  focus_ = true;
  changed_ = false;
  rejected_ = false;
  type_out_ = false;
  // Kept apart from the buffer, because value() skips parentheses and so could not tell the sign
  // from them.
  minus_ = type_ == 'N' && original_.number() < 0;
  refresh_buffer();
  clear_ = parts_.clear_on_key || type_ == 'N';
  pos_ = first_editable();
}

void PictureEdit::kill_focus() {
  // An untouched buffer may show less than the value (asterisks, fewer decimals): keep the value.
  if (type_ == 'N' && changed_) {
    original_ = value();
    refresh_buffer();
  }
  focus_ = false;
  clear_ = false;
}

bool PictureEdit::editable(std::size_t p) const { return p < mask_.size() && mask_[p] != literal; }

std::size_t PictureEdit::first_editable() const {
  for (std::size_t i = 0; i < mask_.size(); ++i)
    if (mask_[i] != literal) return i;
  return 0;
}

std::size_t PictureEdit::last_editable() const {
  for (std::size_t i = mask_.size(); i-- > 0;)
    if (mask_[i] != literal) return i;
  return 0;
}

bool PictureEdit::accepts(std::size_t p, char& c) const {
  if (!editable(p)) return false;
  const char m = mask_[p];
  if (m == '!' || parts_.upper) c = to_upper(c);
  const std::string_view one(&c, 1);
  switch (m) {
    case '9': return digit(c);
    // Reached in text edits only, since build_template() turns # into 9 for numbers.
    case '#': return digit(c) || c == ' ' || c == '+' || c == '-';
    case 'A': return is_alpha(one);
    case 'N': return is_alpha(one) || digit(c);
    case 'L':
      c = to_upper(c);
      // value() takes T, Y and J as true, so F and N are the two ways to answer no.
      return c == 'T' || c == 'F' || c == 'Y' || c == 'N' || c == 'J';
    case 'Y':
      c = to_upper(c);
      return c == 'Y' || c == 'N';
    default: return true;  // X, ! and untemplated places take anything
  }
}

// Common start of a typed key: resets the flags and, on the first key of a clearing edit,
// blanks the buffer. Returns false when the key was handled here (number signs and points).
bool PictureEdit::key_prologue(char c) {
  rejected_ = false;
  type_out_ = false;
  if (type_ == 'N') {
    // Either separator key goes to the decimals, whichever the picture shows.
    if (c == '.' || c == ',') {
      clear_ = false;
      to_decimal_pos();
      return false;
    }
    if (c == '-' || c == '+') {
      // Set before value() is called below, which would otherwise return original_ instead of what
      // the buffer shows.
      changed_ = true;
      if (clear_) {
        // A sign as the first key starts a new number.
        clear();
        clear_ = false;
        pos_ = first_editable();
        // clear() resets minus_, so the sign is recorded after it.
        minus_ = c == '-';
        if (minus_) {
          buffer_[pos_] = '-';
          right();
        }
        return false;
      }
      const Value current = value();
      // The key sets the sign and does not toggle it: a second minus leaves -5 at -5, and plus
      // makes it 5.
      minus_ = c == '-';
      const double magnitude = std::abs(current.number());
      original_ = Value::make_number(minus_ ? -magnitude : magnitude, current.number_info().width,
                                     current.number_info().decimals);
      refresh_buffer();
      return false;
    }
  }
  if (clear_) {
    // A copy is tested, as accepts() may capitalize its argument. A key that does not fit leaves
    // the old content in place, yet still ends the clearing mode.
    char probe = c;
    if (accepts(pos_, probe)) {
      clear();
      pos_ = first_editable();
      if (type_ == 'N') minus_ = false;
    }
    clear_ = false;
  }
  return true;
}

void PictureEdit::overstrike(char c) {
  if (!key_prologue(c)) return;
  if (pos_ >= buffer_.size() || !accepts(pos_, c)) {
    rejected_ = true;
    return;
  }
  if (buffer_[pos_] != c) changed_ = true;
  buffer_[pos_] = c;
  right();
}

void PictureEdit::insert(char c) {
  if (type_ == 'D' || type_ == 'L') return overstrike(c);  // fixed-width kinds overstrike
  if (!key_prologue(c)) return;
  if (pos_ >= buffer_.size() || !accepts(pos_, c)) {
    rejected_ = true;
    return;
  }
  // Editable places from the caret on; the last one must be free, or a character would be lost.
  // A number's decimals are always full: the last of them gives way.
  std::vector<std::size_t> places;
  for (std::size_t i = pos_; i < buffer_.size(); ++i)
    if (editable(i)) places.push_back(i);
  const std::size_t point = type_ == 'N' ? parts_.template_text.find('.') : std::string::npos;
  const bool in_decimals = point != std::string::npos && pos_ > point;
  if (!in_decimals && buffer_[places.back()] != ' ') {
    rejected_ = true;
    return;
  }
  // Runs from the right so that no character is overwritten before it has moved, and literals stay
  // put: inserting 3 at the start of 12-4 with one blank behind it gives 31-24.
  for (std::size_t k = places.size() - 1; k > 0; --k) buffer_[places[k]] = buffer_[places[k - 1]];
  buffer_[pos_] = c;
  changed_ = true;
  right();
}

void PictureEdit::shift_left_from(std::size_t p) {
  std::vector<std::size_t> places;
  for (std::size_t i = p; i < buffer_.size(); ++i)
    if (editable(i)) places.push_back(i);
  if (places.empty()) return;
  // Characters hop over the literals: removing place 1 of 12-34 leaves 13-4 and a trailing blank.
  for (std::size_t k = 0; k + 1 < places.size(); ++k) buffer_[places[k]] = buffer_[places[k + 1]];
  buffer_[places.back()] = ' ';
  changed_ = true;
}

void PictureEdit::backspace() {
  clear_ = false;
  rejected_ = false;
  if (type_out_ && editable(pos_)) {
    // The caret stands past the last place: the character there goes.
    type_out_ = false;
    buffer_[pos_] = ' ';
    changed_ = true;
    return;
  }
  std::size_t p = pos_;
  while (p > 0) {
    --p;
    if (editable(p)) {
      pos_ = p;
      if (type_ == 'D') {
        // A date keeps its other digits in place; shifting would carry a digit from one part of
        // the date into the next.
        buffer_[p] = ' ';
        changed_ = true;
      } else {
        shift_left_from(p);
      }
      return;
    }
  }
  rejected_ = true;
}

void PictureEdit::del() {
  rejected_ = type_out_ = false;
  clear_ = false;
  if (!editable(pos_)) return;
  if (type_ == 'D') {
    buffer_[pos_] = ' ';
    changed_ = true;
    return;
  }
  shift_left_from(pos_);
}

void PictureEdit::del_end() {
  clear_ = false;
  for (std::size_t i = pos_; i < buffer_.size(); ++i)
    if (editable(i) && buffer_[i] != ' ') buffer_[i] = ' ', changed_ = true;
}

void PictureEdit::clear() {
  for (std::size_t i = 0; i < buffer_.size(); ++i) {
    if (editable(i)) {
      if (buffer_[i] != ' ') changed_ = true;
      buffer_[i] = ' ';
    } else if (type_ == 'N') {
      // Thousands separators of a blank number show as blanks; the point stays.
      const char point = parts_.european ? ',' : '.';
      // The template writes the point as '.' even for european pictures, so only the shown
      // character is swapped.
      buffer_[i] = parts_.template_text[i] == '.' ? point : parts_.template_text[i] == ','
                                                              ? ' '
                                                              : parts_.template_text[i];
    }
  }
  minus_ = false;
}

void PictureEdit::home() {
  clear_ = false;
  pos_ = first_editable();
}

void PictureEdit::end() {
  clear_ = false;
  std::size_t last = last_editable();
  std::size_t p = first_editable();
  for (std::size_t i = 0; i < buffer_.size(); ++i)
    if (editable(i) && buffer_[i] != ' ') p = i;
  // Just after the last character typed, when there is room.
  for (std::size_t i = p + 1; i <= last; ++i) {
    if (editable(i)) {
      // An empty buffer keeps the caret on the first place, while AB followed by two blanks puts
      // it on place 2.
      if (buffer_[p] != ' ') p = i;
      break;
    }
  }
  pos_ = p;
}

void PictureEdit::left() {
  clear_ = false;
  for (std::size_t p = pos_; p > 0;) {
    --p;
    if (editable(p)) {
      pos_ = p;
      return;
    }
  }
}

void PictureEdit::right() {
  clear_ = false;
  for (std::size_t p = pos_ + 1; p < buffer_.size(); ++p) {
    if (editable(p)) {
      pos_ = p;
      return;
    }
  }
  // No place is left to the right, so the caret stays on the last one and this flag tells
  // backspace() to remove the character under it.
  type_out_ = true;
}

void PictureEdit::set_pos(std::size_t p) {
  for (std::size_t i = p; i < buffer_.size(); ++i) {
    if (editable(i)) {
      pos_ = i;
      return;
    }
  }
  pos_ = last_editable();
}

void PictureEdit::to_decimal_pos() {
  if (type_ != 'N') return;
  // Read before changed_ is set, so an unedited number is redrawn from original_ and not from its
  // display.
  original_ = value();
  refresh_buffer();
  changed_ = true;
  const std::size_t point = parts_.template_text.find('.');
  if (point == std::string::npos) {
    pos_ = last_editable();
    return;
  }
  set_pos(point + 1);
  // With a template such as 999. nothing follows the point, and set_pos() falls back to the place
  // before it; the caret then stands on the point.
  if (pos_ < point) pos_ = point;
}

void PictureEdit::set_buffer(std::string_view text) {
  std::string b(text.substr(0, std::min(text.size(), buffer_.size())));
  b.resize(buffer_.size(), ' ');
  if (b != buffer_) changed_ = true;
  buffer_ = std::move(b);
}

Value PictureEdit::value() const {
  switch (type_) {
    case 'N': {
      // Keeps what the display cannot show: 2.675 under 9.99 stays 2.675 until the buffer is
      // edited.
      if (!changed_) return original_;
      const char thousands = parts_.european ? '.' : ',';
      const char point = parts_.european ? ',' : '.';
      std::string digits;
      bool negative = minus_;
      for (char c : buffer_) {
        if (c == thousands || c == ' ' || c == '(' || c == ')') continue;
        if (c == '-') negative = true;
        else if (c == point) digits.push_back('.');
        else if (digit(c)) digits.push_back(c);
      }
      const std::string& t = parts_.template_text;
      const std::size_t dot = t.find('.');
      int decimals = 0;
      if (dot != std::string::npos)
        for (std::size_t i = dot + 1; i < t.size(); ++i) decimals += t[i] == '9' || t[i] == '#';
      // Only digits and '.' are left by now, so european 1.234,50 is read as 1234.50; the sign is
      // applied on the next line.
      const double n = val(digits).number();
      return Value::make_number(negative ? -n : n, int(t.size()), decimals);
    }
    case 'D': return Value(ctod(buffer_));
    case 'L': {
      for (std::size_t i = 0; i < buffer_.size(); ++i)
        if (editable(i)) return Value(buffer_[i] == 'T' || buffer_[i] == 'Y' || buffer_[i] == 'J');
      return Value(false);
    }
    default: {
      if (!parts_.insert_literals) return Value(buffer_);
      std::string out;
      for (std::size_t i = 0; i < buffer_.size(); ++i)
        if (editable(i)) out.push_back(buffer_[i]);
      return Value(std::move(out));
    }
  }
}

void PictureEdit::set_value(Value v) {
  if ((type_ == 'N' && v.is_number()) || (type_ == 'D' && v.is_date()) ||
      (type_ == 'L' && v.is_logical()) || (type_ == 'C' && v.is_text())) {
    original_ = std::move(v);
    minus_ = type_ == 'N' && original_.number() < 0;
    // The comparison is by display, so a number that differs only past the shown decimals does not
    // count as a change.
    const std::string before = buffer_;
    refresh_buffer();
    if (buffer_ != before) changed_ = true;
  }
}

bool PictureEdit::bad_date() const {
  if (type_ != 'D') return false;
  // A date left blank is not bad; at least one digit must be there before an unreadable date
  // counts.
  const bool any = std::any_of(buffer_.begin(), buffer_.end(), digit);
  return any && ctod(buffer_).empty();
}

// Without a block the check passes.
bool PictureEdit::pre_validate() { return pre_block ? pre_block(*this, false) : true; }

bool PictureEdit::post_validate() { return post_block ? post_block(*this, false) : true; }

void PictureEdit::assign() {
  if (assign_block) assign_block(value());
}

}  // namespace xb
