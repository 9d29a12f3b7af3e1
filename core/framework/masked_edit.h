// QZ_MASKED: an edit control (or the edit of a combo box) turned into a typed input field. The
// control is subclassed; keys, pasting, clearing and new texts go through the field's rules
// (masked_field.h) and what they answer is shown in the control, with EN_CHANGE posted to the
// dialog after every change the class makes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/data/hook_scope.h"
#include "core/framework/masked_field.h"
#include "core/framework/tip.h"
#include "platform/win32/windows.h"
#include "platform/xbase/value.h"

namespace fw {

// Private messages of the field to itself.
enum MaskedMessage : UINT {
  kMsgMaskedCapture = 4088,   // capture the mouse for the tooltip
  kMsgMaskedPostValid = 1074,  // run the post-validation
  kMsgMaskedReprocess = 1075,  // lay out the text after a paste or clear (wParam, lParam: selection)
  kMsgMaskedPutBack = 4124,   // put the formatted text in place of the raw one
};

// Opens an address with the system's handler. Replaceable, so that tests see what would open.
using AddressOpener = std::function<void(const std::string&)>;
AddressOpener set_address_opener(AddressOpener opener);
using ScopedAddressOpener = data::HookScope<AddressOpener, set_address_opener>;

// The callbacks of a field.
struct MaskedCallbacks {
  xb::PictureEdit::Validation pre;   // other kinds: when the field gets the focus
  xb::PictureEdit::Validation post;  // other kinds: after the field lost it
  // Numbers: after every text change, with the formatted text and the control.
  std::function<void(const std::string&, HWND)> change;
  // Other kinds: Enter (when lEnterAction) and double click, with the text and the control.
  std::function<void(const std::string&, HWND)> action;
};

class QZ_MASKED {
 public:
  QZ_MASKED() = default;
  ~QZ_MASKED();
  QZ_MASKED(const QZ_MASKED&) = delete;
  QZ_MASKED& operator=(const QZ_MASKED&) = delete;

  // Masks hEdit (a combo box: its edit child; one without stays unmasked, false). nModify 1
  // marks the control modified after every change the class makes.
  bool Init(HWND hEdit, const xb::Value& xValue, const std::string& cPicture,
            const MaskedCallbacks& callbacks = {}, int nModify = 1, bool lEnterAction = true);
  // Changes picture, value and type; "U" makes the field free with a limit of xValue (a number)
  // or its length.
  void SetPicture(const std::string& cPicture, const xb::Value& xValue, const MaskedCallbacks& callbacks = {});
  std::string GetPicture() const { return field_.picture(); }
  char GetType() const { return field_.type(); }
  void _Set_Tip(const xb::Value& cText);
  // After the control pasted or cleared: its text laid out, the selection at (nStart, nEnd).
  void _Paste(const std::string& cText, int nSelStart, int nSelEnd);
  std::string str2(const xb::Value& n) const { return field_.str2(n); }
  double VAL2(const std::string& cText) const { return field_.VAL2(cText); }

  HWND edit() const { return hEdit_; }
  MaskedField& field() { return field_; }

  std::optional<std::string> lastText;  // to put back after the control stored a raw text

 private:
  // The control's messages, by group; `old` is the place in the control's chain to pass on from.
  LRESULT Proc(std::int32_t old, UINT msg, WPARAM w, LPARAM l);
  // Messages of the user's input (and a new text) that take the tip away.
  static bool closes_tip(UINT msg);
  // WM_SETTEXT: stored as the control stores it; a text the picture lays out differently is
  // put back laid out (kMsgMaskedPutBack) once the control has it.
  LRESULT on_set_text(std::int32_t old, UINT msg, WPARAM w, LPARAM l);
  LRESULT on_put_back();
  // Clicks, the pointer's moves (the tip) and the double click (the action, an address).
  LRESULT on_mouse(std::int32_t old, UINT msg, WPARAM w, LPARAM l);
  // Paste and clear, and the reprocessing they post.
  LRESULT on_clipboard(std::int32_t old, UINT msg, WPARAM w, LPARAM l);
  // Focus gained and lost, and the post-validation the loss posts.
  LRESULT on_focus(std::int32_t old, UINT msg, WPARAM w, LPARAM l);
  // Key presses: undo, Insert, Delete, the arrows of a number, Enter of a number.
  LRESULT on_key(std::int32_t old, UINT msg, WPARAM w, LPARAM l);
  // Characters: Esc, Tab, Enter, Backspace and the characters typed into the picture.
  LRESULT on_char(std::int32_t old, UINT msg, WPARAM w, LPARAM l);
  // Enter without an action: the dialog's default push button is clicked.
  void press_default_button();
  LRESULT pass(std::int32_t old, UINT msg, WPARAM w, LPARAM l);
  void prepare(const xb::Value& value, const std::string& picture, const MaskedCallbacks& callbacks, bool set_picture);
  // Reads the control's text and selection into the field.
  void sync();
  // Shows the field's text and selection; posts EN_CHANGE when the text changed or `notify`.
  void show(bool notify);
  void notify_change();
  void hide_tip();
  bool editable() const;

  MaskedField field_;
  MaskedCallbacks callbacks_;
  HWND hEdit_ = nullptr;
  HWND dialog_ = nullptr;
  std::int32_t chain_index_ = 0;
  int modify_ = 1;
  bool enter_action_ = true;
  bool in_post_validation_ = false;
  std::unique_ptr<QZ_Tip> tip_;
  std::string tip_text_;
  bool captured_ = false;
  std::shared_ptr<QZ_MASKED*> alive_;
};

// The selection start of an edit control.
int GETCURRENTPOS(HWND hEdit);

}  // namespace fw
