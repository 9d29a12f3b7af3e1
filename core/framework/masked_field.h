// The rules of the masked edit field without its window: what a key, a paste or a new text does
// to the text and selection a field shows. QZ_MASKED (masked_edit.h) reads the control's text and
// selection into it before each message and shows what it answers.
//
// Numbers are edited here on the text itself, with the field's thousands and decimal separators;
// every other kind goes through the runtime's picture-edit object, whose buffer is the field's
// content (the control shows it without trailing blanks).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/xbase/picture_edit.h"
#include "platform/xbase/value.h"

namespace fw {

// A field's text and selection as the control shows them (0-based; start == end is the caret).
struct FieldText {
  std::string text;
  int start = 0;
  int end = 0;
  bool operator==(const FieldText&) const = default;
};

// The developer notice of picture functions the field does not take.
inline constexpr char kPictureFunctionNotice[] =
    "Hinweis für den Entwickler: -> Die Picture-Funktionen \"BCKRSXZ()\" werden von QZ_MASKED() "
    "nicht unterstützt";

class MaskedField {
 public:
  MaskedField() = default;
  MaskedField(const MaskedField&) = delete;
  MaskedField& operator=(const MaskedField&) = delete;

  // Prepares picture, value and type. from_set_picture: the run-time change (a character field's
  // limit may grow to the picture's length; a number's first text is laid out by the picture).
  // Answers the first text.
  std::string prepare(const xb::Value& value, const std::string& picture, bool from_set_picture);

  // --- what the field is
  char type() const { return type_; }  // 'C', 'N', 'D', 'L' or 'U'
  const std::string& picture() const { return picture_; }
  int max_length() const { return max_length_; }
  bool address() const { return address_; }
  char thousands() const { return thousands_; }
  char decimal() const { return decimal_; }
  const std::string& allowed() const { return allowed_; }
  xb::PictureEdit* edit() { return edit_.get(); }

  // --- the state the control shows; the caller keeps it in step with the control
  FieldText shown;
  bool read_only = false;

  // --- events; each answers true when it changed `shown` (to be shown and notified)
  // A printable character (32 to 255). *refused is set when it was swallowed unused.
  bool type_char(unsigned char c, bool* refused = nullptr);
  // Backspace typed (editable fields).
  bool backspace();
  // The Delete key. Dates are deleted only as a whole; a swallowed key answers false.
  bool del();
  // Left and Right without Shift in numeric fields (over thousands separators).
  bool left();
  bool right();
  // Alt+Backspace: exchanges text and selection with the undo step (none in read-only fields).
  bool undo();
  // Keeps the text and selection for the next undo.
  void remember_undo();
  // After the control pasted or cleared: its text becomes the field's, laid out.
  bool paste(const std::string& text, int start, int end);
  // Focus arrives: with the Insert toggle off the whole text is selected, else the caret goes to
  // the start. The pre-validation runs; true when the buffer changed.
  bool set_focus(bool insert_toggle_on);
  // Focus leaves: dates are completed or emptied, the buffer is assigned. True when the text changed.
  bool kill_focus();
  // Other kinds: the text follows the picture-edit buffer, the caret at `caret`.
  void show_buffer(int caret);
  // The text a raw text given to the control becomes (WM_SETTEXT).
  std::string format_text(const std::string& raw);

  // Numbers: the number of a text, and its text (the runtime's, with the field's separators).
  double VAL2(const std::string& text) const;
  std::string str2(const xb::Value& n) const;

  // Called with the formatted text after every text change of a numeric field.
  std::function<void(const std::string&)> on_number_change;

 private:
  void prepare_picture(const std::string& given, const xb::Value& value, bool from_set_picture);
  std::string format_number(const std::string& raw) const;
  std::string format_other(const std::string& raw);
  bool number_char(unsigned char c, bool* refused);
  bool other_char(unsigned char c, bool* refused);
  void set_number_text(const std::string& raw, int caret);
  void remove_range(int start, int end);
  void correct_time();
  void CheckDate();
  std::string visible_buffer() const;

  std::unique_ptr<xb::PictureEdit> edit_;
  char type_ = 'C';
  std::string picture_;         // the picture the field was given (addresses: "@X")
  std::string number_picture_;  // the picture numbers are laid out by
  int number_decimals_ = 0;     // decimals of the number picture
  int max_length_ = 0;
  bool address_ = false;
  bool time_ = false;  // picture "99:99"
  char thousands_ = ',', decimal_ = '.';
  std::string allowed_;
  std::optional<FieldText> undo_;
};

// The address a double click opens for a field's text, "" for none: a mail address becomes
// "mailto:" + text, "www..." becomes "http://" + text, anything else not beginning with "http"
// "http://www." + text. Only http, https and mailto addresses without control characters or
// quotes, whose end looks like a host or a query, are opened.
std::string address_to_open(const std::string& text);

}  // namespace fw
