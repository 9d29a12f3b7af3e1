/*
 * Tests the login in two ways: by calling Verificar directly with a name and a password, and by
 * driving the modal dialog that Login() opens. For the dialog a ModalScript is set up before
 * Login() is called; it runs while the dialog is open, finds its window, types or sends commands,
 * and returns true when it is done. Where a login can change users, counts or locks, the data set
 * is rebuilt for each case. Results are read from the returned outcome, the recorded message boxes
 * and the users' rows.
 */
#include "app/shell/login.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "app/shell/passwords.h"
#include "core/data/fields.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

using shell::LoginCheck;
using shelltest::ModalScript;
using shelltest::ShellTest;

class LoginTest : public ShellTest {};

// Stores a password as a finished login would find it: padded or cut to kPasswordWidth, scrambled,
// and with ADASIPA at 1. With ADASIPA at 0 the text would count as plain, and the next login into
// the company would scramble it once more.
void t_set_password(ShellTest& t, const std::string& name, const std::string& password) {
  std::string p = password;
  p.resize(shell::kPasswordWidth, ' ');
  t.set_user(name, {{"PASSWORD", xb::Value(ENCRYPT_STRING(p))}, {"ADASIPA", xb::Value(1.0)}});
}
void t_set_system(ShellTest& t, int locked) {
  t.set_row("F_SYS", "", "", {{"BLOQUEADO", xb::Value(double(locked))}});
}
void t_lock(ShellTest& t, const std::string& flags) { t.write_lock_file(flags); }

struct Attempt {
  const char* name;
  const char* password;
  LoginCheck outcome;
  int dialog = 0;  // attempts of another dialog (or another start of the program) get another number
};

TEST_F(LoginTest, VerificarOutcomes) {
  const xb::Value locked(1.0);
  struct Case {
    const char* name;
    std::function<void(ShellTest&)> setup;
    std::vector<Attempt> attempts;
    // The texts of the boxes shown over all attempts of the case, in order, across its dialogs.
    std::vector<std::string> boxes;
    std::function<void(LoginTest&)> check;
  };
  auto& self = *this;
  // Failed attempts are counted in two places. With INT_LOG a known user's count lasts from one
  // dialog to the next and a success clears it, so two misses, a success and two more misses stay
  // below the limit of 3. An unknown name counts only in its own dialog. Without INT_LOG the
  // dialog's count is all there is, and it adds wrong passwords and unknown names together: NADIE
  // once and AUXILIAR twice make 3.
  const Case cases[] = {
      {"a name typed in lower case logs in", {}, {{"auxiliar", "CLAVE1", LoginCheck::Ok}}, {},
       [](LoginTest&) {
         // The globals keep their padding: the user's short code has 4 characters and the company
         // 15.
         EXPECT_EQ(XUSER_ABREVIA, "AUX ");
         EXPECT_EQ(XU_COMP, "DEMO           ");
         EXPECT_EQ(XUSER_NUMBER, 2);
         EXPECT_EQ(XSUPERACCESS, 0);
       }},
      {"a password in another case does not", {}, {{"AUXILIAR", "clave1", LoginCheck::Retry}},
       {"Acceso Denegado"}, {}},
      {"only the first 10 characters count",
       [](ShellTest& t) { t_set_password(t, "AUXILIAR", "ABCDEFGHIJ"); },
       {{"AUXILIAR", "ABCDEFGHIJKLM", LoginCheck::Ok}}, {}, {}},
      {"wrong password", {}, {{"AUXILIAR", "CLAVE2", LoginCheck::Retry}}, {"Acceso Denegado"}, {}},
      {"unknown name", {}, {{"NADIE", "CLAVE1", LoginCheck::Retry}}, {"Acceso Denegado"}, {}},
      {"global lock ends a clerk's login",
       [](ShellTest& t) { t_set_system(t, 1); },
       {{"AUXILIAR", "CLAVE1", LoginCheck::End}},
       {"Se encuentra globalmente bloqueado el Acceso al Sistema\rSe le notificará cuando tenga Acceso nuevamente..."},
       {}},
      {"global lock lets a supervisor in after the notice",
       [](ShellTest& t) { t_set_system(t, 1); },
       {{"SUPERVISOR", "CLAVE1", LoginCheck::Ok}},
       {"Se encuentra globalmente bloqueado el Acceso al Sistema\rEn su calidad de Supervisor, recuerde desbloquear..."},
       {}},
      {"lock file with character 5 ends a clerk's login",
       [](ShellTest& t) { t_lock(t, "0000100000000000"); },
       {{"AUXILIAR", "CLAVE1", LoginCheck::End}},
       {"Se encuentra globalmente bloqueado el Acceso al Sistema\rSe le notificará cuando tenga Acceso nuevamente..."},
       {}},
      {"lock file of another module lets the clerk in",
       [](ShellTest& t) { t_lock(t, "0010000000000000"); },
       {{"AUXILIAR", "CLAVE1", LoginCheck::Ok}}, {}, {}},
      {"all-zero lock file lets a supervisor in after the notice",
       [](ShellTest& t) { t_lock(t, "0000000000000000"); },
       {{"SUPERVISOR", "CLAVE1", LoginCheck::Ok}},
       {"Se encuentra globalmente bloqueado el Acceso al Sistema\rEn su calidad de Supervisor, se le permite entrar..."},
       {}},
      {"a locked user", [&](ShellTest& t) { t.set_user("AUXILIAR", {{"BLOQUEADO", locked}}); },
       {{"AUXILIAR", "CLAVE1", LoginCheck::End}},
       {"Ud. tiene temporalmente bloqueado el Acceso al Sistema"}, {}},
      {"the first login scrambles the plain passwords of its company only",
       [](ShellTest& t) {
         // Both companies have an AUXILIAR with a plain password, marked by ADASIPA at 0. The
         // supervisor logs in to DEMO, so only that company's user may be changed.
         t.set_user("AUXILIAR", {{"PASSWORD", xb::Value("CLAVE2")}, {"ADASIPA", xb::Value(0.0)}});
         t.add_row("USUARIOS", {{"NEGOCIO", xb::Value("OTRA")}, {"CODIGO", xb::Value(1.0)},
                                {"NOMBRE", xb::Value("AUXILIAR")}, {"PASSWORD", xb::Value("CLAVE3")},
                                {"ADASIPA", xb::Value(0.0)}});
       },
       {{"SUPERVISOR", "CLAVE1", LoginCheck::Ok}}, {},
       [](LoginTest& t) {
         EXPECT_EQ(t.user_field("AUXILIAR", "ADASIPA").number(), 1);
         // The plain "CLAVE2" is padded to 10 characters before it is scrambled, so the expected
         // value needs the four blanks too.
         EXPECT_EQ(t.user_field("AUXILIAR", "PASSWORD").text(), ENCRYPT_STRING("CLAVE2    "));
         data::ScopedTable u(USE(nullptr, "USUARIOS", "USUARIOS"));
         // The key is the company followed by the name, each padded to its full width; an unpadded
         // name could not be told from a longer one that starts the same way.
         ASSERT_TRUE(u->Seek(xb::Value(std::string("OTRA           ") + "AUXILIAR            ")));
         EXPECT_EQ(data::field_text(u, "PASSWORD"), "CLAVE3    ");
         EXPECT_EQ(data::field_number(u, "ADASIPA"), 0);
       }},
      {"a plain password the scramble would cut stays plain and lets its owner in",
       [](ShellTest& t) {
         // The case logs in twice, the second time from a new dialog, to show that the first login
         // passed over this password and left it usable.
         t.set_user("AUXILIAR", {{"PASSWORD", xb::Value("ABCDEFGHI*")}, {"ADASIPA", xb::Value(0.0)}});
       },
       {{"AUXILIAR", "ABCDEFGHI*", LoginCheck::Ok}, {"AUXILIAR", "ABCDEFGHI*", LoginCheck::Ok, 1}}, {},
       [](LoginTest& t) { EXPECT_EQ(t.user_field("AUXILIAR", "ADASIPA").number(), 0); }},
      {"the limit counts across two dialogs and locks the clerk", {},
       {{"AUXILIAR", "MALA", LoginCheck::Retry},
        {"AUXILIAR", "MALA", LoginCheck::Retry},
        {"AUXILIAR", "MALA", LoginCheck::End, 1}},
       {"Acceso Denegado", "Acceso Denegado", "Acceso Denegado",
        "Se ha excedido el número máximo de Intentos permitidos"},
       [](LoginTest& t) {
         // Two misses in one dialog and one in the next make 3, so the lock shows that the count
         // outlived the first dialog.
         EXPECT_EQ(t.user_field("AUXILIAR", "BLOQUEADO").number(), 1);
         EXPECT_NE(t.user_field("AUXILIAR", "INFO_BLOQ").text().find(" / "), std::string::npos);
       }},
      {"a success resets the count", {},
       {{"AUXILIAR", "MALA", LoginCheck::Retry},
        {"AUXILIAR", "MALA", LoginCheck::Retry},
        {"AUXILIAR", "CLAVE1", LoginCheck::Ok},
        {"AUXILIAR", "MALA", LoginCheck::Retry, 1},
        {"AUXILIAR", "MALA", LoginCheck::Retry, 1}},
       {"Acceso Denegado", "Acceso Denegado", "Acceso Denegado", "Acceso Denegado"}, {}},
      {"a supervisor at the limit is never locked out", {},
       {{"SUPERVISOR", "MALA", LoginCheck::Retry},
        {"SUPERVISOR", "MALA", LoginCheck::Retry, 1},
        {"SUPERVISOR", "MALA", LoginCheck::End, 2},
        {"SUPERVISOR", "CLAVE1", LoginCheck::Ok, 3}},
       {"Acceso Denegado", "Acceso Denegado", "Acceso Denegado",
        "Se ha excedido el número máximo de Intentos permitidos"},
       [](LoginTest& t) { EXPECT_EQ(t.user_field("SUPERVISOR", "BLOQUEADO").number(), 0); }},
      {"an unknown name counts in its dialog only", {},
       {{"NADIE", "X", LoginCheck::Retry}, {"NADIE", "X", LoginCheck::Retry},
        {"NADIE", "X", LoginCheck::Retry, 1}},
       {"Acceso Denegado", "Acceso Denegado", "Acceso Denegado"}, {}},
      {"without INT_LOG the limit holds in the dialog and locks the clerk",
       [](ShellTest& t) { t.drop_failed_logins_table(); },
       {{"AUXILIAR", "MALA", LoginCheck::Retry},
        {"AUXILIAR", "MALA", LoginCheck::Retry},
        {"AUXILIAR", "MALA", LoginCheck::End}},
       {"Acceso Denegado", "Acceso Denegado", "Acceso Denegado",
        "Se ha excedido el número máximo de Intentos permitidos"},
       [](LoginTest& t) { EXPECT_EQ(t.user_field("AUXILIAR", "BLOQUEADO").number(), 1); }},
      {"without INT_LOG wrong passwords and unknown names count together",
       [](ShellTest& t) { t.drop_failed_logins_table(); },
       {{"NADIE", "X", LoginCheck::Retry},
        {"AUXILIAR", "MALA", LoginCheck::Retry},
        {"AUXILIAR", "MALA", LoginCheck::End}},
       {"Acceso Denegado", "Acceso Denegado", "Acceso Denegado",
        "Se ha excedido el número máximo de Intentos permitidos"}, {}},
      {"no limit when the company has none",
       [](ShellTest& t) { t.set_row("NEGOCIOS", "NEGOCIOS", "DEMO", {{"INTENTOS", xb::Value(0.0)}}); },
       {{"AUXILIAR", "MALA", LoginCheck::Retry}, {"AUXILIAR", "MALA", LoginCheck::Retry},
        {"AUXILIAR", "MALA", LoginCheck::Retry}, {"AUXILIAR", "MALA", LoginCheck::Retry}},
       {"Acceso Denegado", "Acceso Denegado", "Acceso Denegado", "Acceso Denegado"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The data set is renewed before the setup changes it, so no lock or count left by one case
    // reaches the next.
    rebuild();
    if (c.setup) c.setup(self);
    // Looking up a number creates its dialog at the first attempt and finds the same one
    // afterwards. Attempts with the same number thus share the dialog's count, while a new number
    // starts from zero with only what the data set has kept.
    std::map<int, shell::UserLogin> dialogs;
    for (const auto& a : c.attempts) {
      SCOPED_TRACE(std::string(a.name) + "/" + a.password);
      auto& d = dialogs[a.dialog];
      d.ini_file = ini_;
      EXPECT_EQ(d.Verificar("DEMO", a.name, a.password), a.outcome);
    }
    EXPECT_EQ(box_texts(), c.boxes);
    if (c.check) c.check(self);
  }
}

// --- the dialog's pictures, fade-in and lock-file timer

constexpr COLORREF kRed = RGB(200, 0, 0), kGreen = RGB(0, 160, 0);
constexpr int kPictureSide = 40;  // the planted pictures: left half transparent, right half coloured

// The area's rectangle in the dialog's client coordinates.
RECT area_rect(HWND dlg, int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(dlg, id), &r);
  // Given two points, the call converts the rectangle's corners together, here from screen
  // coordinates, which the null window stands for, to the dialog's own.
  MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

COLORREF pixel(HWND dlg, int x, int y) {
  HDC dc = GetDC(dlg);
  // GetPixel returns CLR_INVALID for a point outside the clipping region, so the points asked for
  // have to lie in the visible part of the dialog.
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(dlg, dc);
  return c;
}

TEST_F(LoginTest, PicturesAreDrawnIntoTheirAreasWithTheTransparentColourLeftOut) {
  struct Case {
    const char* name;
    std::optional<COLORREF> art, ads;  // the colour of the right half of ART1.BMP / ADS2.BMP
  };
  const Case cases[] = {
      {"both pictures", kRed, kGreen},
      {"no pictures", std::nullopt, std::nullopt},
      {"only ADS2.BMP", std::nullopt, kGreen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rebuild();
    const auto folder = folder_->path() / "BMP";
    std::filesystem::create_directories(folder);
    const auto plant = [&](const char* file, COLORREF right) {
      shelltest::write_picture(folder / file, kPictureSide, kPictureSide, [&](int x, int) {
        // Columns 0 to 19 get the transparent colour and columns 20 to 39 the colour of the case.
        return x < kPictureSide / 2 ? shell::UserLogin::kPictureTransparent : right;
      });
    };
    if (c.art) plant("ART1.BMP", *c.art);
    if (c.ads) plant("ADS2.BMP", *c.ads);
    shell::UserLogin login;
    login.ini_file = ini_;
    // Each area at three places: the transparent half, the coloured half, past the picture.
    std::map<int, std::vector<COLORREF>> seen;
    COLORREF background = 0;
    // Login() does not return while the dialog is open, so the script that looks at it and closes
    // it has to be in place before the call.
    ModalScript script([&] {
      HWND dlg = shelltest::find_login_dialog();
      if (!dlg) return false;
      // Carries out the waiting paint now; otherwise the pixels could be read before the pictures
      // are drawn.
      UpdateWindow(dlg);
      background = pixel(dlg, 2, 2);
      for (const int id : {210, 201}) {
        const RECT r = area_rect(dlg, id);
        const int y = r.top + kPictureSide / 2;
        // With a side of 40 the three points lie 10, 30 and 60 pixels from the area's left edge
        // and 20 below its top, so the last one is past the picture but must still lie inside the
        // dialog.
        seen[id] = {pixel(dlg, r.left + kPictureSide / 4, y), pixel(dlg, r.left + kPictureSide * 3 / 4, y),
                    pixel(dlg, r.left + kPictureSide * 3 / 2, y)};
      }
      SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
      return true;
    });
    EXPECT_FALSE(login.Login());
    EXPECT_TRUE(boxes.empty());
    // If the dialog had the transparent colour itself, a picture drawn with its transparent half
    // would look like one drawn without it, and the comparisons below would prove nothing.
    EXPECT_NE(background, shell::UserLogin::kPictureTransparent);
    EXPECT_EQ(seen[210], (std::vector<COLORREF>{background, c.art.value_or(background), background}));
    EXPECT_EQ(seen[201], (std::vector<COLORREF>{background, c.ads.value_or(background), background}));
    EXPECT_FALSE(login.hBit.get());  // released with the dialog
  }
}

// What the login dialog's window showed of its layering, seen from a hook on its messages: at
// the end of WM_INITDIALOG, and at each change of its extended style (the opacity it had then).
class LayeringRecorder {
 public:
  struct State {
    bool layered;
    int alpha;  // -1 when the window has none
    bool operator==(const State&) const = default;
    friend void PrintTo(const State& s, std::ostream* os) {
      *os << (s.layered ? "layered" : "not layered") << ", opacity " << s.alpha;
    }
  };
  // The hook procedure is a static function and finds its recorder through current(), so only one
  // recorder can be at work at a time. It is entered before the hook is installed and taken out
  // after the hook is gone, so the procedure does not meet a destroyed one.
  LayeringRecorder() {
    current() = this;
    hook_ = SetWindowsHookExA(WH_CALLWNDPROCRET, &proc, nullptr, GetCurrentThreadId());
  }
  ~LayeringRecorder() {
    UnhookWindowsHookEx(hook_);
    current() = nullptr;
  }
  // A copy would remove the same hook a second time and clear current() while the first recorder
  // still needs it.
  LayeringRecorder(const LayeringRecorder&) = delete;
  LayeringRecorder& operator=(const LayeringRecorder&) = delete;

  std::optional<State> at_init;
  std::vector<State> changes;

  // The opacities the window went through while layered, each once.
  std::vector<int> opacities() const {
    // Only neighbours that are equal are merged: 0, 0, 10, 10, 20 gives 0, 10, 20. An opacity that
    // comes back after another one is listed again, so a fade that jumped back would show.
    std::vector<int> v;
    for (const auto& s : changes)
      if (s.layered && s.alpha >= 0 && (v.empty() || v.back() != s.alpha)) v.push_back(s.alpha);
    return v;
  }

 private:
  static LayeringRecorder*& current() {
    static LayeringRecorder* r = nullptr;
    return r;
  }
  static int alpha_of(HWND h) {
    BYTE alpha = 0;
    DWORD flags = 0;
    // Success of the call is not enough: a layered window may use a colour key only, and its alpha
    // value then has no meaning.
    return GetLayeredWindowAttributes(h, nullptr, &alpha, &flags) && (flags & LWA_ALPHA) ? alpha : -1;
  }
  // This kind of hook is called after the window procedure has handled the message. At
  // WM_INITDIALOG the dialog's own preparations are therefore done, and the style read here is the
  // one they left.
  static LRESULT CALLBACK proc(int code, WPARAM w, LPARAM l) {
    const auto* m = reinterpret_cast<const CWPRETSTRUCT*>(l);
    LayeringRecorder* self = current();
    char kind[16] = {};
    // Only dialogs are looked up by caption (FindWindow sends the window nothing).
    if (code == HC_ACTION && self && GetClassNameA(m->hwnd, kind, sizeof kind) &&
        std::string(kind) == "#32770" && FindWindowA("#32770", "Acceso a Korvanel") == m->hwnd) {
      const bool layered = (GetWindowLongA(m->hwnd, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
      if (m->message == WM_INITDIALOG) self->at_init = State{layered, alpha_of(m->hwnd)};
      if (m->message == WM_STYLECHANGED && m->wParam == WPARAM(GWL_EXSTYLE)) {
        // The style comes from the message and the opacity from the window, which together give
        // the state this change led to.
        const auto* style = reinterpret_cast<const STYLESTRUCT*>(m->lParam);
        self->changes.push_back(State{(style->styleNew & WS_EX_LAYERED) != 0, alpha_of(m->hwnd)});
      }
    }
    // Calls are passed on whether or not they were recorded, so that other hooks on this thread
    // still see them.
    return CallNextHookEx(hook_of(), code, w, l);
  }
  // Gives null when no recorder is active; CallNextHookEx ignores this argument, so a null does
  // not stop the call from being passed on.
  static HHOOK hook_of() { return current() ? current()->hook_ : nullptr; }
  HHOOK hook_ = nullptr;
};

TEST_F(LoginTest, FadesInAtTheFirstPaintWhenFadingIsAllowed) {
  struct Case {
    const char* name;
    int do_transparency, remote_session;
    bool fades;
  };
  const Case cases[] = {
      {"fading allowed", 1, 0, true},
      {"fading switched off", 0, 0, false},
      {"in a remote session", 1, 1, false},
  };
  std::vector<int> fade;  // 0, 10, ... 250
  for (int a = 0; a <= 250; a += 10) fade.push_back(a);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    XDOTRANSPARENCY = c.do_transparency;
    XREMOTE_SESSION = c.remote_session;
    shell::UserLogin login;
    login.ini_file = ini_;
    // Has to exist before Login() creates the dialog, or its WM_INITDIALOG would go by unrecorded.
    LayeringRecorder recorder;
    // Starts as true so that the check below fails if the script never got as far as reading the
    // style.
    bool layered_after_paint = true;
    ModalScript script([&] {
      HWND dlg = shelltest::find_login_dialog();
      if (!dlg) return false;
      // The fade belongs to the first paint, so when UpdateWindow returns it has run to its end
      // and the layered style must be gone again.
      UpdateWindow(dlg);
      layered_after_paint = (GetWindowLongA(dlg, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
      SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
      return true;
    });
    EXPECT_FALSE(login.Login());
    ASSERT_TRUE(recorder.at_init);
    // A dialog that fades has to be at opacity 0 before it is first shown, or it would flash up at
    // full strength. One that does not fade is not layered at all and so has no opacity, which
    // alpha_of reports as -1.
    EXPECT_EQ(*recorder.at_init, (LayeringRecorder::State{c.fades, c.fades ? 0 : -1}));
    EXPECT_EQ(recorder.opacities(), c.fades ? fade : std::vector<int>{});
    if (c.fades) {
      ASSERT_FALSE(recorder.changes.empty());
      // The steps end at 250, short of the full 255; taking off the layered style is what makes
      // the window fully opaque.
      EXPECT_FALSE(recorder.changes.back().layered);
    }
    EXPECT_FALSE(layered_after_paint);
  }
}

TEST_F(LoginTest, LockFileTimerEndsTheDialog) {
  struct Case {
    const char* name;
    bool lock_file;  // "BLOQUEAD.!" appears before the tick
    bool ends;
  };
  const Case cases[] = {
      {"the lock file appeared", true, true},
      {"no lock file", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rebuild();
    shell::UserLogin login;
    login.ini_file = ini_;
    UINT period = 0;
    bool had_timer = false, open_after_tick = false;
    // The script works in two phases, because the result of the tick is read in a later call:
    // phase 0 sends it, phase 1 looks whether the dialog is still there.
    int phase = 0;
    ModalScript script([&] {
      HWND dlg = shelltest::find_login_dialog();
      if (phase == 0) {
        if (!dlg) return false;
        // Read while the dialog is open, since the period is back at 0 once Login() has returned.
        period = login.lock_timer_ms;
        // KillTimer succeeds only for a timer that exists, which shows that the dialog had set it.
        // With it gone, the tick sent by hand below is the one that counts.
        had_timer = KillTimer(dlg, 1) != FALSE;
        // These flags would let a clerk log in through Verificar, yet the dialog is expected to
        // end: for its timer the presence of the file is enough.
        if (c.lock_file) write_lock_file("0010000000000000");  // locks another module only
        SendMessageA(dlg, WM_TIMER, 1, 0);
        phase = 1;
        return false;
      }
      open_after_tick = dlg != nullptr;
      if (dlg) {  // log in, to show the dialog still works
        SetDlgItemTextA(dlg, 500, "AUXILIAR");
        SetDlgItemTextA(dlg, 501, "CLAVE1");
        SetFocus(GetDlgItem(dlg, 501));
        SendMessageA(dlg, WM_COMMAND, IDOK, 0);
      }
      return true;
    });
    const auto result = login.Login();
    EXPECT_EQ(period, 20000u);
    EXPECT_TRUE(had_timer);
    EXPECT_EQ(open_after_tick, !c.ends);
    EXPECT_EQ(result.has_value(), !c.ends);
    EXPECT_EQ(login.xBloq, c.ends ? 1 : 0);
    EXPECT_EQ(login.lock_timer_ms, 0u);
  }
}

// What is typed in the password field reaches the check as typed: the password compares
// exactly, case included, as at the session lock and the password change.
TEST_F(LoginTest, ThePasswordTypedInTheDialogIsCheckedAsTyped) {
  const struct {
    const char* typed;
    bool logs_in;
  } cases[] = {{"clave1", false}, {"Clave1", false}, {"CLAVE1", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    rebuild();
    shell::UserLogin login;
    login.ini_file = ini_;
    // The field's text is checked apart from the outcome, so a field that turned "clave1" into
    // capitals would show up here and not just as an unexpected login.
    std::string held;
    // Tells a later call of the script from the first. The dialog is still open in such a call
    // only if the password was refused.
    bool typed = false;
    ModalScript script([&] {
      HWND dlg = shelltest::find_login_dialog();
      if (!dlg) return false;
      if (typed) {  // refused: the dialog waits for another attempt
        SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
        return true;
      }
      SetDlgItemTextA(dlg, 500, "AUXILIAR");
      held = shelltest::type_into(GetDlgItem(dlg, 501), c.typed);
      SetFocus(GetDlgItem(dlg, 501));
      SendMessageA(dlg, WM_COMMAND, IDOK, 0);
      typed = true;
      return false;
    });
    const auto result = login.Login();
    EXPECT_EQ(held, c.typed);
    EXPECT_EQ(result.has_value(), c.logs_in);
    EXPECT_EQ(box_texts(), c.logs_in ? std::vector<std::string>{} : std::vector<std::string>{"Acceso Denegado"});
  }
}


// Wrong attempts typed into the open dialog end it at the company's limit, whether or not the
// data set keeps failed logins across dialogs (INT_LOG): the dialog's own count holds the limit.
TEST_F(LoginTest, TheDialogEndsAtTheAttemptLimitOnEveryDataSet) {
  constexpr int kLimit = 3;
  constexpr int kMostTyped = kLimit + 2;  // a dialog still open then is cancelled by the test
  const std::string denied = "Acceso Denegado", exceeded = "Se ha excedido el número máximo de Intentos permitidos";
  struct Case {
    const char* name;
    bool failed_logins_table;  // the data set has INT_LOG
    int limit;                 // NEGOCIOS.INTENTOS
    const char* user;
    int typed;                 // attempts the dialog took
    bool ends;                 // the dialog ended itself (else the test cancelled it)
    double locked;             // the user's BLOQUEADO afterwards (unknown names: not looked at)
  };
  // Reaching the limit ends the dialog for whoever is typing, but it locks only the clerk; the
  // supervisor's BLOQUEADO stays 0.
  const Case cases[] = {
      {"a clerk's wrong passwords without INT_LOG", false, kLimit, "AUXILIAR", kLimit, true, 1},
      {"a clerk's wrong passwords with INT_LOG", true, kLimit, "AUXILIAR", kLimit, true, 1},
      {"a supervisor's wrong passwords without INT_LOG", false, kLimit, "SUPERVISOR", kLimit, true, 0},
      {"an unknown name without INT_LOG", false, kLimit, "NADIE", kLimit, true, -1},
      {"no limit set", false, 0, "AUXILIAR", kMostTyped, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rebuild();
    // An INTENTOS of 0 means that there is no limit, not that the first miss is one too many.
    set_row("NEGOCIOS", "NEGOCIOS", "DEMO", {{"INTENTOS", xb::Value(double(c.limit))}});
    if (!c.failed_logins_table) drop_failed_logins_table();
    shell::UserLogin login;
    login.ini_file = ini_;
    int typed = 0;
    bool cancelled = false;
    ModalScript script([&] {
      HWND dlg = shelltest::find_login_dialog();
      // With nothing typed yet a missing window means that the dialog has not opened, so the
      // script waits; after an attempt it means that the dialog has closed.
      if (!dlg) return typed > 0;  // ended by the last attempt
      if (typed == kMostTyped) {
        cancelled = true;
        SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
        return true;
      }
      SetDlgItemTextA(dlg, 500, c.user);
      shelltest::type_into(GetDlgItem(dlg, 501), "MALA");
      SetFocus(GetDlgItem(dlg, 501));
      ++typed;
      SendMessageA(dlg, WM_COMMAND, IDOK, 0);
      return false;
    });
    EXPECT_FALSE(login.Login());
    EXPECT_EQ(typed, c.typed);
    EXPECT_EQ(cancelled, !c.ends);
    // Each attempt gives one refusal. At the limit of 3 that makes three and then the notice, four
    // boxes in all; without a limit the five typed attempts give five refusals and no notice.
    std::vector<std::string> expected(std::size_t(c.typed), denied);
    if (c.ends) expected.push_back(exceeded);
    EXPECT_EQ(box_texts(), expected);
    // The unknown name has no user row to read, so its case carries -1 and is left out here.
    if (c.locked >= 0) {
      EXPECT_EQ(user_field(c.user, "BLOQUEADO").number(), c.locked);
    }
  }
}

}  // namespace
