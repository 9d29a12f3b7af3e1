#pragma once
// The picture-edit object behind masked input fields: a text buffer edited key by key under a
// picture, read back as a value of the field's kind. No window: the masked edit field wraps it.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/transform.h"
#include "platform/xbase/value.h"

namespace xb {

class PictureEdit {
 public:
  // Validation hook, called with the object and .F. (as the masked field does); false refuses.
  using Validation = std::function<bool(PictureEdit&, bool)>;
  // Receives the value when the edit is assigned to its variable.
  using Assignment = std::function<void(const Value&)>;

  // An edit of value under picture; the kind ("C", "N", "D", "L") is the value's. An empty
  // template is derived from the value (its length, STR width or the date format).
  PictureEdit(Value value, std::string_view picture);

  // Enters edit mode: the buffer shows the value, the caret goes to the first editable place.
  void set_focus();
  // Leaves edit mode: a changed number's buffer is laid out again from its value; an unchanged
  // one keeps its value, even where the picture cannot show it.
  void kill_focus();
  bool has_focus() const { return focus_; }

  // Typing: a character at the caret, shifting the editable places after it (insert) or
  // replacing the one there (overstrike). A character the place does not take is refused, and so
  // is an insert into a full field; in a number's decimals the last decimal gives way instead.
  void insert(char c);
  void overstrike(char c);
  // Deletes the character before the caret (caret moves onto it).
  void backspace();
  // Deletes the character at the caret.
  void del();
  // Blanks everything from the caret to the end.
  void del_end();
  // Blanks the whole buffer (literals stay).
  void clear();
  // Caret moves; literal places are skipped.
  void home();
  void end();
  void left();
  void right();
  // Numbers: lays the integer part out against the decimal point and puts the caret after it.
  void to_decimal_pos();

  // The formatted buffer as shown.
  const std::string& buffer() const { return buffer_; }
  // Replaces the buffer with a text (cut or padded to the buffer's length).
  void set_buffer(std::string_view text);
  // Caret position, 0-based.
  std::size_t pos() const { return pos_; }
  // Moves the caret to the nearest editable place at or after p.
  void set_pos(std::size_t p);
  // Kind of the edited value: 'C', 'N', 'D' or 'L'.
  char type() const { return type_; }
  const std::string& picture() const { return picture_; }
  // The value the buffer holds, read back by kind (a number not changed since set_focus: the
  // value it was given).
  Value value() const;
  // Replaces the value and reformats the buffer.
  void set_value(Value v);
  // A date buffer that holds something but no valid date.
  bool bad_date() const;

  // The last key was refused.
  bool rejected() const { return rejected_; }
  // The buffer changed since set_focus.
  bool changed() const { return changed_; }
  // Typing ran past the last editable place.
  bool type_out() const { return type_out_; }
  // True for places the user can type into.
  bool editable(std::size_t p) const;

  // Runs the pre-validation (true when none).
  bool pre_validate();
  // Runs the post-validation (true when none).
  bool post_validate();
  // Hands the value to the assignment hook.
  void assign();

  Validation pre_block;
  Validation post_block;
  Assignment assign_block;
  Value cargo;  // the caller's own data

 private:
  void build_template();
  void refresh_buffer();
  bool accepts(std::size_t p, char& c) const;
  bool key_prologue(char c);
  std::size_t first_editable() const;
  std::size_t last_editable() const;
  void shift_left_from(std::size_t p);

  Value original_;
  std::string picture_;
  PictureParts parts_;
  std::string mask_;      // one template character per place ('\0' for literals)
  std::string buffer_;
  std::size_t pos_ = 0;
  char type_ = 'C';
  bool focus_ = false;
  bool clear_ = false;    // the next typed key clears the buffer first
  bool rejected_ = false;
  bool changed_ = false;
  bool type_out_ = false;
  bool minus_ = false;    // a number typed with a minus sign
};

}  // namespace xb
