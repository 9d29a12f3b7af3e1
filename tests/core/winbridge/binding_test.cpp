#include "core/winbridge/binding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

constexpr UINT kMsgAsk = WM_APP + 1;
constexpr char kClass[] = "BindingTestWindow";

// An object that owns its window: it makes the window (as a plain window or as a dialog), hears
// its messages through the binding and destroys it in its destructor.
class Owner {
 public:
  enum class Kind { Window, Dialog };

  Owner(Kind kind, int answer) : answer_(answer) {
    if (kind == Kind::Window) {
      register_class();
      hwnd_ = CreateWindowExA(0, kClass, "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                              GetModuleHandleA(nullptr), this);
    } else {
      hwnd_ = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(101), nullptr, &dialog_proc,
                                 reinterpret_cast<LPARAM>(this));
    }
  }
  ~Owner() {
    if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;

  HWND hwnd() const { return hwnd_; }
  bool heard(UINT m) const { return std::find(heard_.begin(), heard_.end(), m) != heard_.end(); }

  // What the window procedure found after WM_NCDESTROY had been handled (the window still
  // exists then): the object still bound, or null.
  static inline const Owner* bound_after_ncdestroy = nullptr;
  static inline bool saw_ncdestroy_end = false;

 private:
  static void register_class() {
    WNDCLASSA wc{};
    if (GetClassInfoA(GetModuleHandleA(nullptr), kClass, &wc)) return;
    wc.lpfnWndProc = &window_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kClass;
    RegisterClassA(&wc);
  }

  // Answers kMsgAsk with the object's number; records every message that reaches the object.
  std::optional<LRESULT> on_message(UINT m) {
    heard_.push_back(m);
    if (m == WM_NCDESTROY) hwnd_ = nullptr;
    if (m == kMsgAsk) return answer_;
    return std::nullopt;
  }

  static void after(HWND h, UINT m) {
    if (m != WM_NCDESTROY) return;
    bound_after_ncdestroy = wb::bound<Owner>(h);
    saw_ncdestroy_end = true;
  }

  static LRESULT CALLBACK window_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    LRESULT result = 0;
    {
      wb::BoundMessage<Owner> self(h, m, l, wb::BindFrom::CreateParams);
      const std::optional<LRESULT> answer = self ? self->on_message(m) : std::nullopt;
      result = answer ? *answer : DefWindowProcA(h, m, w, l);
    }
    after(h, m);
    return result;
  }

  static INT_PTR CALLBACK dialog_proc(HWND h, UINT m, WPARAM, LPARAM l) {
    std::optional<LRESULT> answer;
    {
      wb::BoundMessage<Owner> self(h, m, l, wb::BindFrom::DialogParam);
      if (self) answer = self->on_message(m);
    }
    after(h, m);
    if (answer) SetWindowLongPtrA(h, DWLP_MSGRESULT, *answer);
    return answer ? TRUE : FALSE;
  }

  HWND hwnd_ = nullptr;
  int answer_;
  std::vector<UINT> heard_;
};

// Another type bound to the same window does not meet the owner's binding.
struct Other {
  int n = 0;
};

const struct KindCase {
  const char* name;
  Owner::Kind kind;
  UINT creation;  // the message that brought the object
} kKinds[] = {
    {"a window, from its creation parameter", Owner::Kind::Window, WM_NCCREATE},
    {"a dialog, from its initialisation parameter", Owner::Kind::Dialog, WM_INITDIALOG},
};

// Bound at creation, the object is found from its window procedure and by its handle; another
// object's answer differs, so each window reached its own.
TEST(BindingTest, ProcedureFindsTheObjectBoundAtCreation) {
  for (const auto& c : kKinds) {
    SCOPED_TRACE(c.name);
    Owner first(c.kind, 11), second(c.kind, 22);
    ASSERT_NE(first.hwnd(), nullptr);
    ASSERT_NE(second.hwnd(), nullptr);
    EXPECT_TRUE(first.heard(c.creation));
    EXPECT_EQ(wb::bound<Owner>(first.hwnd()), &first);
    EXPECT_EQ(wb::bound<Owner>(second.hwnd()), &second);
    EXPECT_EQ(SendMessageA(first.hwnd(), kMsgAsk, 0, 0), 11);
    EXPECT_EQ(SendMessageA(second.hwnd(), kMsgAsk, 0, 0), 22);
    EXPECT_EQ(wb::bound<Other>(first.hwnd()), nullptr) << "no binding of another type";
  }
}

// The owner destroys its window: WM_NCDESTROY still reaches it, and once that message has been
// handled the binding is gone, while the window still exists.
TEST(BindingTest, GoneOnceTheWindowIsDestroyed) {
  for (const auto& c : kKinds) {
    SCOPED_TRACE(c.name);
    Owner::bound_after_ncdestroy = nullptr;
    Owner::saw_ncdestroy_end = false;
    HWND h = nullptr;
    bool heard_ncdestroy = false;
    {
      Owner owner(c.kind, 5);
      h = owner.hwnd();
      ASSERT_NE(h, nullptr);
      DestroyWindow(h);
      heard_ncdestroy = owner.heard(WM_NCDESTROY);
      EXPECT_EQ(owner.hwnd(), nullptr) << "the object let its window go";
    }
    EXPECT_TRUE(heard_ncdestroy);
    EXPECT_TRUE(Owner::saw_ncdestroy_end);
    EXPECT_EQ(Owner::bound_after_ncdestroy, nullptr);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(wb::bound<Owner>(h), nullptr);
  }
}

// Bindings of two types live side by side on one window; unbinding one, or unbinding with an
// object the window does not hold, leaves the rest; a message after the owner's unbinding does
// not reach it.
TEST(BindingTest, TypesAreKeptApartAndUnbindingEndsTheLookup) {
  Owner owner(Owner::Kind::Window, 7);
  ASSERT_NE(owner.hwnd(), nullptr);
  Other other{3}, stranger{4};
  ASSERT_TRUE(wb::bind_window(owner.hwnd(), &other));
  EXPECT_EQ(wb::bound<Other>(owner.hwnd()), &other);
  EXPECT_EQ(wb::bound<Owner>(owner.hwnd()), &owner);

  wb::unbind_window(owner.hwnd(), &stranger);
  EXPECT_EQ(wb::bound<Other>(owner.hwnd()), &other) << "a stranger does not unbind it";
  EXPECT_EQ(wb::unbind_window<Other>(owner.hwnd()), &other);
  EXPECT_EQ(wb::bound<Other>(owner.hwnd()), nullptr);
  EXPECT_EQ(wb::bound<Owner>(owner.hwnd()), &owner);

  wb::unbind_window(owner.hwnd(), &owner);
  EXPECT_EQ(wb::bound<Owner>(owner.hwnd()), nullptr);
  EXPECT_EQ(SendMessageA(owner.hwnd(), kMsgAsk, 0, 0), 0) << "answered by the default procedure";
  EXPECT_FALSE(owner.heard(kMsgAsk));
  EXPECT_FALSE(wb::bind_window(static_cast<HWND>(nullptr), &other)) << "no window, no binding";
}

}  // namespace
