// One typed binding from a window to the object that owns it.
//
// The object holds its HWND and destroys the window in its destructor; the window's procedure
// finds the object again through the binding. A binding is a window property named after its
// type, so that one window can carry bindings of several types (a dialog bound to its dialog
// object, one of its controls to a seek entry), a lookup never reads a pointer as another type,
// and GWLP_USERDATA and DWLP_USER stay free for whoever made the window.
//
// Life of a binding: it begins at creation (BoundMessage takes WM_NCCREATE's creation parameter
// or WM_INITDIALOG's lParam) or with bind_window when an object takes over a window that exists;
// it ends at WM_NCDESTROY (BoundMessage unbinds once the message has been handled) or with
// unbind_window when the object lets its window go first. After that bound<T> answers null: a
// message that comes later does not reach the object.
#pragma once

#include <type_traits>

#include "platform/win32/windows.h"

namespace wb {

namespace detail {

// The address of tag stands for the type: one per type in the whole program.
template <class T>
struct BindingKey {
  static constexpr char tag = 0;
};
template <class T>
const void* binding_key() {
  return &BindingKey<std::remove_cv_t<T>>::tag;
}

bool attach_binding(HWND h, const void* key, void* object);
void* find_binding(HWND h, const void* key);
void* detach_binding(HWND h, const void* key);

}  // namespace detail

// Binds h to object, in place of any earlier object of this type; false without a window.
template <class T>
bool bind_window(HWND h, T* object) {
  return detail::attach_binding(h, detail::binding_key<T>(), const_cast<std::remove_cv_t<T>*>(object));
}

// The object of this type bound to h; null when none is (or no more).
template <class T>
T* bound(HWND h) {
  return static_cast<T*>(detail::find_binding(h, detail::binding_key<T>()));
}

// Ends h's binding of this type; the object it held, null when none.
template <class T>
T* unbind_window(HWND h) {
  return static_cast<T*>(detail::detach_binding(h, detail::binding_key<T>()));
}

// Ends h's binding of this type only when it holds object (a handle may have been reused).
template <class T>
void unbind_window(HWND h, const T* object) {
  if (object && bound<T>(h) == object) unbind_window<T>(h);
}

// Where a window procedure's BoundMessage takes the object from when the window is new.
enum class BindFrom {
  Nothing,        // the window was bound with bind_window (a subclassed control)
  CreateParams,   // WM_NCCREATE: the creation parameter (CREATESTRUCT's lpCreateParams)
  DialogParam,    // WM_INITDIALOG: lParam, the dialog's initialisation parameter
};

// The bound object for one message, made at the top of a window procedure: at the creation
// message `from` names it binds the object the message carries, and when the message is
// WM_NCDESTROY the binding ends as this goes, after the procedure has handled it.
template <class T>
class BoundMessage {
 public:
  BoundMessage(HWND h, UINT msg, LPARAM l, BindFrom from = BindFrom::Nothing) : h_(h), msg_(msg) {
    if (from == BindFrom::CreateParams && msg == WM_NCCREATE && l) {
      bind_window(h, static_cast<T*>(reinterpret_cast<const CREATESTRUCTA*>(l)->lpCreateParams));
    } else if (from == BindFrom::DialogParam && msg == WM_INITDIALOG && l) {
      bind_window(h, reinterpret_cast<T*>(l));
    }
    object_ = bound<T>(h);
  }
  ~BoundMessage() {
    if (msg_ == WM_NCDESTROY) unbind_window<T>(h_);
  }
  BoundMessage(const BoundMessage&) = delete;
  BoundMessage& operator=(const BoundMessage&) = delete;

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  HWND h_;
  UINT msg_;
  T* object_ = nullptr;
};

}  // namespace wb
