/*
 * Runs the subclassed edit control: takes its messages, lets the field's rules decide and writes
 * the outcome back. An editing message goes from the subclass block to Proc and on to a handler,
 * which calls sync to load text and selection into field_, asks a field method, and calls show
 * when that reports a change. Work that must wait until the control has finished, such as laying
 * out pasted text, is posted to the same control as a private message. Init has to come first,
 * since it sets the window, the dialog and the place in the chain.
 */
#include "core/framework/masked_edit.h"

#include <algorithm>

#include "core/winbridge/callbacks.h"
#include "core/winbridge/handles.h"
#include "core/winbridge/system.h"

namespace fw {

namespace {

using wb::num;

void open_with_shell(const std::string& address) {
  wb::SHELLEXECUTE(0, xb::Value("open"), xb::Value(address), xb::Value(), xb::Value(), SW_SHOWNORMAL);
}

// One opener for the whole program, created on first use with the shell as its default.
AddressOpener& address_opener() {
  static AddressOpener opener = open_with_shell;
  return opener;
}

// EM_GETSEL; the name is the bridge's function.
constexpr UINT kGetSelection = 0x00B0;

// The high bit of the key state says that the key is down; the low bit, used in on_focus, is its
// toggle.
bool key_down(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

}  // namespace

// An empty opener brings the default back, so the stored one can be called without a test.
AddressOpener set_address_opener(AddressOpener opener) {
  AddressOpener previous = std::move(address_opener());
  address_opener() = opener ? std::move(opener) : AddressOpener(open_with_shell);
  return previous;
}

int GETCURRENTPOS(HWND hEdit) {
  DWORD start = 0, end = 0;
  SendMessageA(hEdit, kGetSelection, WPARAM(&start), LPARAM(&end));
  return int(start);
}

// The subclass block may outlive this object. It shares the cell behind alive_, finds null there
// and from then on only passes messages along. Without a successful Init there is no cell.
QZ_MASKED::~QZ_MASKED() {
  if (alive_) *alive_ = nullptr;
}

bool QZ_MASKED::Init(HWND hEdit, const xb::Value& xValue, const std::string& cPicture,
                     const MaskedCallbacks& callbacks, int nModify, bool lEnterAction) {
  HWND combo = nullptr;
  if (_stricmp(wb::class_name(hEdit).c_str(), "ComboBox") == 0) {
    combo = hEdit;
    hEdit = FindWindowExA(combo, nullptr, "Edit", nullptr);
    if (!hEdit) return false;
  }
  hEdit_ = hEdit;
  // The edit's own parent is the combo box, so for a combo the dialog is one level higher.
  dialog_ = GetParent(combo ? combo : hEdit);
  modify_ = nModify;
  enter_action_ = lEnterAction;
  lastText.reset();

  alive_ = std::make_shared<QZ_MASKED*>(this);
  const auto alive = alive_;
  // The block is built before SUBCLASSWINDOW returns the index it needs. It therefore reads the
  // index through a shared cell that is filled afterwards.
  auto index = std::make_shared<std::int32_t>(0);
  // The same messages as the cases in Proc; keep the two in step.
  const xb::Value messages = xb::Value::new_array(
      {int(WM_SETTEXT), int(kMsgMaskedPutBack), int(WM_LBUTTONDOWN), int(WM_MOUSEMOVE), int(WM_GETDLGCODE),
       int(WM_PASTE), int(WM_CLEAR), int(kMsgMaskedReprocess), int(WM_DESTROY), int(kMsgMaskedPostValid),
       int(WM_SETFOCUS), int(WM_KILLFOCUS), int(WM_SYSKEYDOWN), int(WM_KEYUP), int(WM_KEYDOWN), int(WM_CHAR),
       int(WM_LBUTTONDBLCLK), int(kMsgMaskedCapture)});
  *index = wb::SUBCLASSWINDOW(num(hEdit_), xb::Value(xb::Block([alive, index](const xb::Args& a) -> xb::Value {
                                const UINT msg = wb::to_uint32(a[1]);
                                const WPARAM w = wb::to_wparam(a[2]);
                                const LPARAM l = wb::to_lparam(a[3]);
                                QZ_MASKED* self = *alive;
                                if (!self) {
                                  return wb::CALLWINDOWPROC(*index, wb::to_handle(a[0]), msg, w, l);
                                }
                                return self->Proc(*index, msg, w, l);
                              })),
                              messages);
  chain_index_ = *index;
  // Comes after the subclassing, because the first text is sent as WM_SETTEXT and has to pass
  // through on_set_text to be laid out.
  prepare(xValue, cPicture, callbacks, false);
  return true;
}

void QZ_MASKED::SetPicture(const std::string& cPicture, const xb::Value& xValue, const MaskedCallbacks& callbacks) {
  prepare(xValue, cPicture, callbacks, true);
}

void QZ_MASKED::prepare(const xb::Value& value, const std::string& picture, const MaskedCallbacks& callbacks,
                        bool set_picture) {
  callbacks_ = callbacks;
  const std::string first = field_.prepare(value, picture, set_picture);
  // field_.prepare makes a new PictureEdit each time, so the validations are attached again here.
  // Numbers and free fields have none.
  if (xb::PictureEdit* e = field_.edit()) {
    e->pre_block = callbacks_.pre;
    e->post_block = callbacks_.post;
  }
  if (field_.type() == 'N') {
    field_.on_number_change = [this](const std::string& text) {
      if (callbacks_.change) callbacks_.change(text, hEdit_);
    };
  } else {
    field_.on_number_change = nullptr;
  }
  // A negative length would turn into a huge unsigned limit, hence the lower bound of 0. The limit
  // concerns what the user enters, not texts set by the program.
  SendMessageA(hEdit_, EM_LIMITTEXT, WPARAM(std::max(field_.max_length(), 0)), 0);
  // Through the control, so that the text is laid out as any text given to it.
  SetWindowTextA(hEdit_, first.c_str());
}

void QZ_MASKED::_Set_Tip(const xb::Value& cText) {
  tip_text_ = cText.is_text() ? cText.text() : "";
  if (tip_text_.empty()) hide_tip();
}

// Asks the window on each call, so a read-only style changed from outside counts at once.
bool QZ_MASKED::editable() const { return !(GetWindowLongA(hEdit_, GWL_STYLE) & ES_READONLY); }

// Has to run before a field method that works on the shown text or selection, because the user can
// move the caret without the field hearing of it.
void QZ_MASKED::sync() {
  field_.shown.text = wb::window_text(hEdit_);
  DWORD start = 0, end = 0;
  SendMessageA(hEdit_, kGetSelection, WPARAM(&start), LPARAM(&end));
  field_.shown.start = int(start);
  field_.shown.end = int(end);
  field_.read_only = !editable();
}

void QZ_MASKED::show(bool notify) {
  const std::string before = wb::window_text(hEdit_);
  if (before != field_.shown.text) {
      // Goes straight to the next procedure in the chain. Sent to the window instead, the text
      // would come back to on_set_text and be formatted a second time.
      wb::CALLWINDOWPROC(chain_index_, num(hEdit_), WM_SETTEXT, 0,
                       reinterpret_cast<wb::MsgLong>(field_.shown.text.c_str()));
  }
  // Comes after the text, since setting a text moves the selection.
  SendMessageA(hEdit_, EM_SETSEL, WPARAM(field_.shown.start), LPARAM(field_.shown.end));
  if (before != field_.shown.text || notify) notify_change();
}

void QZ_MASKED::notify_change() {
  if (modify_ == 1) SendMessageA(hEdit_, EM_SETMODIFY, TRUE, 0);
  // Built like the control's own notification, with the control id and EN_CHANGE in wParam. It is
  // posted, so the dialog handles it after the current message.
  PostMessageA(dialog_, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hEdit_), EN_CHANGE), LPARAM(hEdit_));
}

void QZ_MASKED::hide_tip() {
  // The tip window is kept for the next time and only moved off the screen with an empty text.
  if (tip_) tip_->MoveTip("", -100, -100);
  if (captured_) {
    captured_ = false;
    // Another window may have taken the capture meanwhile; it must not lose it here.
    if (GetCapture() == hEdit_) ReleaseCapture();
  }
}

void QZ_MASKED::_Paste(const std::string& cText, int nSelStart, int nSelEnd) {
  sync();
  // For a number or a free field the change is announced even when the text came out the same;
  // other kinds show it only when the layout altered it.
  if (field_.paste(cText, nSelStart, nSelEnd) || field_.type() == 'N' || field_.type() == 'U') show(true);
}

LRESULT QZ_MASKED::pass(std::int32_t old, UINT msg, WPARAM w, LPARAM l) {
  return wb::CALLWINDOWPROC(old, num(hEdit_), msg, w, l);
}

// A free field (type U) leaves everything to the control except WM_DESTROY, which still has to
// take the tip window down.
LRESULT QZ_MASKED::Proc(std::int32_t old, UINT msg, WPARAM w, LPARAM l) {
  if (field_.type() == 'U' && msg != WM_DESTROY) return pass(old, msg, w, l);
  if (closes_tip(msg)) hide_tip();
  switch (msg) {
    case WM_SETTEXT:
      return on_set_text(old, msg, w, l);
    case kMsgMaskedPutBack:
      return on_put_back();
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case kMsgMaskedCapture:
    case WM_LBUTTONDBLCLK:
      return on_mouse(old, msg, w, l);
    case WM_GETDLGCODE:
      // Keeps the dialog manager from taking Tab, Enter and Esc, so on_char has to do their work
      // itself.
      return DLGC_WANTALLKEYS;
    case WM_PASTE:
    case WM_CLEAR:
    case kMsgMaskedReprocess:
      return on_clipboard(old, msg, w, l);
    case WM_DESTROY:
      hide_tip();
      tip_.reset();
      return pass(old, msg, w, l);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case kMsgMaskedPostValid:
      return on_focus(old, msg, w, l);
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_KEYDOWN:
      return on_key(old, msg, w, l);
    case WM_CHAR:
      return on_char(old, msg, w, l);
    default:
      return pass(old, msg, w, l);
  }
}

bool QZ_MASKED::closes_tip(UINT msg) {
  switch (msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CHAR:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_SETTEXT:
      return true;
    default:
      return false;
  }
}

// With the picture "999,999" a raw "1234" is stored first and "1,234" is kept in lastText until
// the posted message arrives. A text that needs no change drops an older one still waiting.
LRESULT QZ_MASKED::on_set_text(std::int32_t old, UINT msg, WPARAM w, LPARAM l) {
  const std::string raw = l ? reinterpret_cast<const char*>(l) : "";
  const std::string formatted = field_.format_text(raw);
  const LRESULT answer = pass(old, msg, w, l);
  if (formatted != raw) {
    lastText = formatted;
    PostMessageA(hEdit_, kMsgMaskedPutBack, 0, 0);
  } else {
    lastText.reset();
  }
  return answer;
}

LRESULT QZ_MASKED::on_put_back() {
  // Two raw texts in a row post two messages; the first one handled uses up lastText and the
  // second finds nothing.
  if (!lastText) return 0;
  sync();
  const bool at_end = field_.shown.end == int(field_.shown.text.size());
  const int caret = field_.shown.end;
  field_.shown.text = *lastText;
  lastText.reset();
  const int n = int(field_.shown.text.size());
  // A caret at the end stays at the end: behind "1234" it is at 4, behind "1,234" at 5. Elsewhere
  // it keeps its place, limited to the new length.
  field_.shown.start = field_.shown.end = at_end ? n : std::min(caret, n);
  show(false);
  if (modify_ == 1) SendMessageA(hEdit_, EM_SETMODIFY, TRUE, 0);
  return 0;
}

LRESULT QZ_MASKED::on_mouse(std::int32_t old, UINT msg, WPARAM w, LPARAM l) {
  const char type = field_.type();
  switch (msg) {
    case WM_LBUTTONDOWN:
      // In a date with blanks left, a click puts the caret at the start instead of the place
      // clicked.
      if (type == 'D' && editable() && field_.edit() &&
          field_.edit()->buffer().find(' ') != std::string::npos) {
        SetFocus(hEdit_);
        SendMessageA(hEdit_, EM_SETSEL, 0, 0);
        return 0;
      }
      return pass(old, msg, w, l);
    case WM_MOUSEMOVE: {
      if ((w & MK_LBUTTON) || tip_text_.empty()) return pass(old, msg, w, l);
      // With the mouse captured, positions left of or above the control are negative; the cast to
      // short keeps the sign.
      POINT p{short(LOWORD(l)), short(HIWORD(l))};
      RECT r{};
      GetClientRect(hEdit_, &r);
      if (PtInRect(&r, p)) {
        ClientToScreen(hEdit_, &p);
        if (!tip_) {
          tip_ = std::make_unique<QZ_Tip>();
          if (!tip_->Init()) tip_.reset();
        }
        if (tip_) tip_->MoveTip(tip_text_, p.x + 10, p.y + 10);
        // The capture lets moves outside the control arrive too, so that the branch below can hide
        // the tip.
        if (!captured_) PostMessageA(hEdit_, kMsgMaskedCapture, 0, 0);
      } else {
        hide_tip();
      }
      return pass(old, msg, w, l);
    }
    case kMsgMaskedCapture:
      captured_ = true;
      SetCapture(hEdit_);
      return 0;
    default: {  // WM_LBUTTONDBLCLK
      if (type != 'C') return pass(old, msg, w, l);
      // Read before the action runs, so what the action does to the control has no effect on the
      // address opened.
      const std::string text = wb::window_text(hEdit_);
      if (callbacks_.action) callbacks_.action(text, hEdit_);
      const std::string address = address_to_open(text);
      if (!address.empty()) address_opener()(address);
      return pass(old, msg, w, l);
    }
  }
}

LRESULT QZ_MASKED::on_clipboard(std::int32_t old, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_PASTE:
      // The message waits in the queue while the control pastes, so _Paste later reads the
      // complete new text.
      PostMessageA(hEdit_, kMsgMaskedReprocess, 0, 0);
      return pass(old, msg, w, l);
    case WM_CLEAR:
      if (!editable()) return 0;
      sync();
      // Saved before the control deletes anything, so that undo can bring the text back.
      field_.remember_undo();
      PostMessageA(hEdit_, kMsgMaskedReprocess, WPARAM(std::min(field_.shown.start, field_.shown.end)),
                   LPARAM(std::min(field_.shown.start, field_.shown.end)));
      return pass(old, msg, w, l);
    default:  // kMsgMaskedReprocess
      _Paste(wb::window_text(hEdit_), int(w), int(l));
      return 0;
  }
}

LRESULT QZ_MASKED::on_focus(std::int32_t old, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_SETFOCUS: {
      // The control goes first, so that the selection chosen below is the one that stays.
      const LRESULT answer = pass(old, msg, w, l);
      if (!editable()) return answer;
      sync();
      const bool changed = field_.set_focus((GetKeyState(VK_INSERT) & 1) != 0);
      show(changed);
      return answer;
    }
    case WM_KILLFOCUS: {
      sync();
      HWND to = reinterpret_cast<HWND>(w);
      // Focus moving inside the dialog, also to the edit of a combo box in it, gives the selection
      // up. Moving elsewhere keeps it.
      if (to && (GetParent(to) == dialog_ || GetParent(GetParent(to)) == dialog_)) {
        field_.shown.start = field_.shown.end = std::min(field_.shown.start, field_.shown.end);
      }
      const bool changed = field_.kill_focus();
      show(changed);
      // Posted, so that the validation runs after the focus change is complete. The flag stops a
      // validation that itself takes the focus away from starting another one.
      if (!in_post_validation_) PostMessageA(hEdit_, kMsgMaskedPostValid, 0, 0);
      return pass(old, msg, w, l);
    }
    default: {  // kMsgMaskedPostValid
      if (in_post_validation_ || !field_.edit()) return 0;
      in_post_validation_ = true;
      const std::string before = field_.edit()->buffer();
      field_.edit()->post_validate();
      in_post_validation_ = false;
      if (field_.edit()->buffer() != before) {
        sync();
        field_.show_buffer(field_.shown.start);
        show(true);
      }
      return 0;
    }
  }
}

LRESULT QZ_MASKED::on_key(std::int32_t old, UINT msg, WPARAM w, LPARAM l) {
  const char type = field_.type();
  if (msg == WM_SYSKEYDOWN) {
    // Bit 29 says that Alt is held: Alt+Backspace is undo.
    if (w == VK_BACK && (l & (1 << 29))) {
      sync();
      if (field_.undo()) show(true);
      return 0;
    }
    return pass(old, msg, w, l);
  }
  if (msg == WM_KEYUP) {
    if (w == VK_RETURN && type == 'N') return 1;
    return pass(old, msg, w, l);
  }
  const bool shift = key_down(VK_SHIFT), ctrl = key_down(VK_CONTROL);
  if (w == 'Z' && ctrl) {
    // Ctrl+Z is turned into Alt+Backspace, so that both keys share one undo path.
    PostMessageA(hEdit_, WM_SYSKEYDOWN, VK_BACK, LPARAM(1 << 29));
    return 0;
  }
  if (w == VK_RETURN && type == 'N') return 0;
  if (w == VK_INSERT) {
    if (shift) {
      if (!editable()) return 0;
      sync();
      field_.remember_undo();
      const int start = std::min(field_.shown.start, field_.shown.end);
      // As with WM_PASTE, the control inserts first; the posted message then lays the text out
      // with the caret at the old selection start.
      PostMessageA(hEdit_, kMsgMaskedReprocess, WPARAM(start), LPARAM(start));
      return pass(old, msg, w, l);
    }
    return ctrl ? pass(old, msg, w, l) : 0;
  }
  if (w == VK_DELETE) {
    if (!editable()) return pass(old, msg, w, l);
    sync();
    if (field_.del()) show(true);
    return 0;
  }
  // The field's own arrows step over thousands separators. With Shift the control extends the
  // selection as usual.
  if ((w == VK_LEFT || w == VK_RIGHT) && !shift && type == 'N') {
    sync();
    if (w == VK_LEFT ? field_.left() : field_.right()) show(false);
    return 0;
  }
  // Only the key press is dropped; its character still arrives as WM_CHAR and is treated in
  // on_char.
  if (w == VK_DECIMAL || w == VK_OEM_PERIOD) return 0;
  return pass(old, msg, w, l);
}

LRESULT QZ_MASKED::on_char(std::int32_t old, UINT msg, WPARAM w, LPARAM l) {
  const char type = field_.type();
  const unsigned char c = static_cast<unsigned char>(w);
  if (c == VK_ESCAPE && type != 'N') {
    PostMessageA(dialog_, WM_COMMAND, IDCANCEL, 0);
    return 0;
  }
  if (c == VK_TAB) {
    // wParam 1 moves to the previous control, 0 to the next one.
    PostMessageA(dialog_, WM_NEXTDLGCTL, key_down(VK_SHIFT) ? 1 : 0, 0);
    return 0;
  }
  if (c == VK_RETURN) {
    if (type == 'N' || !editable()) return 0;
    if (callbacks_.action && enter_action_) {
      callbacks_.action(wb::window_text(hEdit_), hEdit_);
      return 0;
    }
    press_default_button();
    return 0;
  }
  if (c == VK_BACK) {
    if (!editable()) return 0;
    sync();
    if (field_.backspace()) show(true);
    return 0;
  }
  if (c >= 32) {
    sync();
    if (field_.type_char(c)) show(false);
    return 0;
  }
  // Control codes such as Ctrl+C (3) end up here, so copying still works.
  return pass(old, msg, w, l);
}

// Looks at the dialog's direct children in window order and stops at the first match. The low four
// bits of a button's style hold its kind.
void QZ_MASKED::press_default_button() {
  for (HWND b = GetWindow(dialog_, GW_CHILD); b; b = GetWindow(b, GW_HWNDNEXT)) {
    if (_stricmp(wb::class_name(b).c_str(), "Button") == 0 &&
        (GetWindowLongA(b, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON) {
      PostMessageA(dialog_, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(b), BN_CLICKED), LPARAM(b));
      break;
    }
  }
}

}  // namespace fw
