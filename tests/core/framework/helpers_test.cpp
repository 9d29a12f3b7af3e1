/*
 * These tests run the helper-process calls of the framework against real child programs, windows,
 * files and the clipboard. The fixture gives each test an owner window and a settings file in a
 * temporary folder, and its TearDown stops a helper that is still running and clears the
 * environment variables through which tests steer the helper programs. A typical test sets such a
 * variable, calls the framework function, then compares the reply, the recorded message boxes and
 * the state left in the system. The order matters because a child process gets its copy of the
 * environment when it is created, so a variable must be set before the call that starts the
 * program.
 */
#include "core/framework/helpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/framework/inifiles.h"
#include "platform/xbase/text.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/win_test.h"

namespace {

// The process id stays 0 when the handle names no window, so a helper that has vanished cannot
// match a real process id by chance.
DWORD pid_of(HWND h) {
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  return pid;
}

// Walks the top-level windows of the helper class: each search resumes after the window found last
// and the loop ends at the first null. A helper started by the framework would be listed as well,
// so the strangers have to be collected before STARTHELPER is called.
std::vector<HWND> helper_class_windows() {
  std::vector<HWND> found;
  for (HWND h = FindWindowExA(nullptr, nullptr, fw::kHelperClass, nullptr); h;
       h = FindWindowExA(nullptr, h, fw::kHelperClass, nullptr)) {
    found.push_back(h);
  }
  return found;
}

// An owner window for the requests and the central settings file (the error log's folder) in
// a folder of the test's own.
class HelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The file name is a setting shared by the whole program, so the old one is read before it is
    // replaced and TearDown puts it back.
    saved_ini_ = fw::DLGGETCENTINIFILENAME();
    fw::DLGSETCENTINIFILENAME((dir_.path() / "BANCOS.INI").string());
    // The window is never made visible; it only has to be a valid handle that can own requests and
    // the clipboard. STATIC is a system class, so nothing needs registering.
    owner_ = CreateWindowExA(0, "STATIC", "Dueño", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner_, nullptr);
  }
  void TearDown() override {
    // Runs after a failed ASSERT too, so a test that broke off halfway does not leave its helper
    // to the next one.
    if (fw::helper_window()) fw::STOPHELPER();
    // A null value deletes the variable. Left in place, it would be inherited by the helpers of
    // later tests.
    SetEnvironmentVariableA("QZHELPER_DELAY_MS", nullptr);
    SetEnvironmentVariableA("QZHELPER_EXIT_DELAY_MS", nullptr);
    SetEnvironmentVariableA("QZCALL32_SMTP", nullptr);
    DestroyWindow(owner_);
    fw::DLGSETCENTINIFILENAME(saved_ini_);
  }
  testsupport::TempDir dir_;
  std::string saved_ini_;
  // Message boxes are recorded here; tests compare the number of entries before and after a call
  // to prove that a box did or did not appear.
  data::MessageRecorder boxes_;
  HWND owner_ = nullptr;
};

// Another program's window of the helper class, found running, and another program that
// answers the request first (the real helper waits a while before it announces itself): the
// protocol takes neither, only the window of the process it started.
TEST_F(HelpersTest, StartHelperTakesOnlyTheProcessItStarted) {
  const auto program = testsupport::program_beside("QZHELPER");
  testsupport::ChildProcess running(program, {"impostor"});
  ASSERT_TRUE(running.started());
  // The first impostor's window has to exist before the second program starts, and both before
  // STARTHELPER, or the protocol would not be facing them at all.
  ASSERT_TRUE(testsupport::pump_until([] { return !helper_class_windows().empty(); }));
  testsupport::ChildProcess answering(program, {"impostor", "announce"});
  ASSERT_TRUE(answering.started());
  ASSERT_TRUE(testsupport::pump_until([] { return helper_class_windows().size() == 2; }));
  const std::vector<HWND> strangers = helper_class_windows();
  // Set only after both impostors were started, so they do not inherit it: the genuine helper is
  // held back while the others are free to answer first.
  SetEnvironmentVariableA("QZHELPER_DELAY_MS", "1500");

  ASSERT_TRUE(fw::STARTHELPER(owner_));
  const HWND helper = fw::helper_window();
  ASSERT_NE(helper, nullptr);
  EXPECT_EQ(pid_of(helper), fw::helper_process_id());
  for (HWND s : strangers) EXPECT_NE(helper, s);
  // While a helper of ours runs, another start is refused with false and, as the next check shows,
  // without a message box.
  EXPECT_FALSE(fw::STARTHELPER(owner_)) << "a second start while ours runs";
  EXPECT_TRUE(boxes_.messages().empty());
}

TEST_F(HelpersTest, HelperFunctionsCarryDataAsCopies) {
  ASSERT_TRUE(fw::STARTHELPER(owner_));
  struct Case {
    const char* name;
    const char* function;
    LPARAM lParam;
    xb::Value data;
    std::intptr_t answer;
  };
  // The answers can be worked out by hand: 41 + 1 is 42, "Cheque 00012" has 6 + 1 + 5 = 12
  // characters, and 123456 arrives as a text of 6 digits. An unknown function yields 0, which
  // differs from the -1 expected below when there is no helper.
  const Case cases[] = {
      {"a number in lParam", "plus1", 41, xb::Value(), 42},
      {"a text as copied data", "datalen", 0, xb::Value("Cheque 00012"), 12},
      {"a number as copied data", "datalen", 0, xb::Value(123456), 6},
      {"a function the helper does not know", "nada", 7, xb::Value(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fw::EXECHELPERFUNCTION(c.function, c.lParam, c.data), c.answer);
  }
  const DWORD pid = fw::helper_process_id();
  // The handle is opened while the helper still runs. It keeps the process object alive, so the
  // wait below works even if the process has already ended and its id is free again.
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  EXPECT_EQ(fw::STOPHELPER(), 1);
  EXPECT_EQ(fw::helper_window(), nullptr);
  EXPECT_EQ(fw::EXECHELPERFUNCTION("plus1", 1), -1) << "no helper after the stop";
  ASSERT_NE(process, nullptr);
  // STOPHELPER may return before the process is gone, hence a wait of up to 10 seconds rather than
  // an immediate check.
  EXPECT_EQ(WaitForSingleObject(process, 10000), WAIT_OBJECT_0) << "the helper ended";
  CloseHandle(process);
}

// A helper that was asked to stop and is still on its way out is not taken for running: the
// next start gets a helper of its own, which answers.
TEST_F(HelpersTest, AStartAfterAStopNeverTakesTheEndingHelper) {
  // Keeps the first helper alive for a while after its stop, so its process id cannot be given to
  // the second one and comparing the two ids is meaningful.
  SetEnvironmentVariableA("QZHELPER_EXIT_DELAY_MS", "3000");
  ASSERT_TRUE(fw::STARTHELPER(owner_));
  const DWORD first = fw::helper_process_id();
  EXPECT_EQ(fw::STOPHELPER(), 1);
  ASSERT_TRUE(fw::STARTHELPER(owner_));
  EXPECT_NE(fw::helper_process_id(), first);
  EXPECT_EQ(fw::EXECHELPERFUNCTION("plus1", 41), 42);
  EXPECT_EQ(fw::STOPHELPER(), 1);
}

// What the user had on the clipboard is there again, in every format, after the request
// borrowed it.
TEST_F(HelpersTest, ClipboardRestoredInEveryFormat) {
  const UINT own_format = RegisterClipboardFormatA("QzPruebaFormato");
  const std::wstring wide = L"Cheque Nº 5 — Banco";
  // The zero in the middle and the 0xFF show up a copy that treats the data as text: it would end
  // after three bytes.
  const std::vector<char> bytes = {1, 2, 3, 0, char(0xFF), 7};
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 4, 4);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, bitmap);
  SetPixel(mem, 2, 1, RGB(200, 10, 30));
  // The bitmap is taken out of the device context before it goes to the clipboard, because a
  // bitmap can be selected into only one context at a time and must be free for its next user.
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  // The clipboard requires movable memory. Once SetClipboardData succeeds the system owns the
  // block, so there is no GlobalFree here.
  const auto global = [](const void* data, std::size_t size) {
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(g), data, size);
    GlobalUnlock(g);
    return g;
  };
  ASSERT_TRUE(OpenClipboard(owner_));
  // Emptying also makes owner_ the clipboard's owner, which has to happen before data is placed on
  // it.
  EmptyClipboard();
  // One extra character is counted for the terminating zero, and the size is in bytes, not
  // characters.
  SetClipboardData(CF_UNICODETEXT, global(wide.c_str(), (wide.size() + 1) * sizeof(wchar_t)));
  SetClipboardData(own_format, global(bytes.data(), bytes.size()));
  SetClipboardData(CF_BITMAP, bitmap);
  CloseClipboard();

  ASSERT_TRUE(fw::STARTHELPER(owner_));
  ASSERT_NE(fw::helper_window(), nullptr) << "the helper read its request";

  ASSERT_TRUE(OpenClipboard(owner_));
  struct Case {
    const char* name;
    UINT format;
    std::function<bool(HANDLE)> same;
  };
  const Case cases[] = {
      {"Unicode text", CF_UNICODETEXT,
       [&](HANDLE h) {
         const bool same = wide == static_cast<const wchar_t*>(GlobalLock(h));
         GlobalUnlock(h);
         return same;
       }},
      {"a format of the program's own", own_format,
       [&](HANDLE h) {
         const char* p = static_cast<const char*>(GlobalLock(h));
         // GlobalAlloc may round a block up, so the size is only required to be large enough and
         // just the original bytes are compared.
         const bool same = GlobalSize(h) >= bytes.size() && std::equal(bytes.begin(), bytes.end(), p);
         GlobalUnlock(h);
         return same;
       }},
      {"a bitmap", CF_BITMAP,
       [&](HANDLE h) {
         HDC dc = CreateCompatibleDC(nullptr);
         HGDIOBJ was = SelectObject(dc, h);
         const COLORREF c = GetPixel(dc, 2, 1);
         SelectObject(dc, was);
         DeleteDC(dc);
         return c == RGB(200, 10, 30);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The handle still belongs to the clipboard: the checks lock and read it but do not free it,
    // and they must run before CloseClipboard.
    HANDLE h = GetClipboardData(c.format);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(c.same(h));
  }
  CloseClipboard();
}

TEST_F(HelpersTest, Call32BitFuncRepliesByFunction) {
  const auto source = dir_ / "origen.txt";
  const auto copy = dir_ / "copia.txt";
  const auto missing = dir_ / "no_existe.txt";
  { HANDLE h = CreateFileA(source.string().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr); CloseHandle(h); }
  struct Case {
    const char* name;
    std::string function;
    std::vector<xb::Value> params;
    std::string reply;
    std::optional<data::Message> box;
  };
  // The rows run in order and share files: the second copies over the file that the first one made
  // and still gets "1". In the failing copy the source is missing, hence error 2, file not found.
  // The failure message shows the function name in capitals, while the message for an unknown
  // function keeps the caller's spelling.
  const Case cases[] = {
      {"a file copied", "CPFILE", {source.string(), copy.string()}, "1", std::nullopt},
      {"the name with .EXE, any case", "CpFile.Exe", {source.string(), copy.string()}, "1", std::nullopt},
      {"a copy that fails names the error", "cpfile", {missing.string(), copy.string()}, "",
       data::Message{"Fehler bei Funktion: CPFILE\r\nFehlerNr aus dieser Funktion: 2", "Fehler", data::MessageIcon::Stop}},
      {"a file not found", "findfile", {missing.string()}, "0", std::nullopt},
      {"a zero from another function is logged", "fileattr", {missing.string()}, "", std::nullopt},
      {"a cancelled file dialog is logged", "filedlg", {}, "", std::nullopt},
      {"a text reply", "getvolumeid", {std::string("C:\\windows\\system32")}, "*", std::nullopt},
      {"replies into the caller's window", "sysprn", {std::string("x")}, "100", std::nullopt},
      {"a function that does not exist", "formatear", {}, "",
       data::Message{"Funktion formatear ist nicht verfügbar!", "Hinweis an den Entwickler",
                     data::MessageIcon::Information}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = boxes_.messages().size();
    const std::string reply = fw::CALL32BITFUNC(owner_, c.function, c.params);
    // The serial number depends on the machine, so only its length is checked: 4 digits, a hyphen
    // and 4 digits make 9.
    if (c.reply == "*") {
      EXPECT_EQ(reply.size(), 9u) << reply;  // the volume's serial number, XXXX-XXXX
    } else {
      EXPECT_EQ(reply, c.reply);
    }
    if (c.box) {
      ASSERT_EQ(boxes_.messages().size(), before + 1);
      EXPECT_EQ(boxes_.messages().back(), *c.box);
    } else {
      EXPECT_EQ(boxes_.messages().size(), before);
    }
  }
  EXPECT_TRUE(std::filesystem::exists(copy));
  // A handle that is no window is rejected with an empty reply and a box about the first
  // parameter, even though the function name is a known one.
  EXPECT_EQ(fw::CALL32BITFUNC(reinterpret_cast<HWND>(0x1234), "cpfile", {}), "");
  EXPECT_EQ(boxes_.messages().back(),
            (data::Message{"1.Parameter (hwnd) ist kein Fenster", "Fehler", data::MessageIcon::Stop}));
}

// "shellexe" opens the file in the program's folder, whatever the current folder is: a file
// planted in the current folder is never what a bare name there finds.
TEST_F(HelpersTest, ShellExeWorksInTheProgramFolder) {
  const auto program = dir_ / "QZCWD.EXE";
  ASSERT_TRUE(CopyFileA(testsupport::program_beside("QZHELPER").string().c_str(), program.string().c_str(), FALSE));
  const auto elsewhere = dir_ / "actual";
  std::filesystem::create_directories(elsewhere);
  // The current folder belongs to the whole process. It is restored before the reply is checked,
  // and the temporary folder could not be deleted while it was current.
  char before[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, before);
  ASSERT_TRUE(SetCurrentDirectoryA(elsewhere.string().c_str()));
  const std::string reply = fw::CALL32BITFUNC(owner_, "shellexe", {xb::Value(""), xb::Value(program.string())});
  SetCurrentDirectoryA(before);
  // By the Windows convention for starting programs, values up to 32 are errors and larger ones
  // mean success.
  EXPECT_GT(std::atoi(reply.c_str()), 32) << reply;
  std::string cwd;
  testsupport::pump_until(
      [&] {
        // The started program runs on its own, so the file may be absent or still empty at first;
        // the read is repeated until it has content or 60 seconds pass.
        std::ifstream in(dir_ / "cwd.txt", std::ios::binary);
        cwd.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return !cwd.empty();
      },
      std::chrono::seconds(60));
  std::string folder = data::program_folder();
  // The folder may end in a backslash, which the reported one lacks: "C:\APP\" becomes "C:\APP".
  // Case is ignored because Windows paths do not depend on it.
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  EXPECT_EQ(xb::upper(cwd), xb::upper(folder));
}

// The helper lists the servers it finds (QZCALL32_SMTP tells the test helper which) in the
// dialog's list and tells the dialog; the dialog is gone afterwards in every case.
TEST_F(HelpersTest, GetSmtpArrayCollectsTheHelpersList) {
  struct Case {
    const char* name;
    const char* servers;  // "-": the helper never answers
    std::vector<std::string> result;
    std::optional<data::Message> box;
  };
  // Failures come back as a list with a single entry starting "Fehler:", so a caller cannot take a
  // non-empty result for success. Only the timeout also shows a box.
  const Case cases[] = {
      {"two servers", "smtp.banco.cr;correo.demo.cr", {"smtp.banco.cr", "correo.demo.cr"}, std::nullopt},
      {"none found", "", {"Fehler: Keine Einträge gefunden"}, std::nullopt},
      {"no answer", "-", {"Fehler: Timeout"},
       data::Message{"Timeout beim Lesen der Registry erreicht", "Fehler", data::MessageIcon::Stop}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetEnvironmentVariableA("QZCALL32_SMTP", c.servers);
    const std::size_t before = boxes_.messages().size();
    EXPECT_EQ(fw::GETSMPTARRAY(), c.result);
    if (c.box) {
      ASSERT_EQ(boxes_.messages().size(), before + 1);
      EXPECT_EQ(boxes_.messages().back(), *c.box);
    } else {
      EXPECT_EQ(boxes_.messages().size(), before);
    }
    EXPECT_EQ(FindWindowA(nullptr, "Columnas"), nullptr) << "the dialog closed";
  }
}

TEST_F(HelpersTest, WinExecExWaitsForTheLockFile) {
  const auto marker = dir_ / "hecho.txt";
  // The quotes keep a path with spaces together as one argument. The marker is checked straight
  // after the call, without polling, so the test fails if WINEXECEX returns early.
  fw::WINEXECEX("400 \"" + marker.string() + "\"", SW_HIDE);
  EXPECT_TRUE(std::filesystem::exists(marker)) << "returned before the program let go of its lock";
  EXPECT_FALSE(std::filesystem::exists(data::program_folder() + "wd.lock"));
}

// The text a SENDTCMESSAGE brought, read from the window it names.
std::string tc_text;
WPARAM tc_wparam = 0;
// Takes the window handle from lParam and copies its title out during the call, so the test can
// compare the text after SENDTCMESSAGE has returned. The buffer holds 127 characters and the
// terminator; other messages go to the default procedure.
LRESULT CALLBACK tc_listener(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER + 77) {
    char text[128] = {};
    GetWindowTextA(reinterpret_cast<HWND>(l), text, sizeof text);
    tc_text = text;
    tc_wparam = w;
    return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

TEST_F(HelpersTest, SendTcMessageCarriesTheTextAsAWindowTitle) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = &tc_listener;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "QzTcListener";
  RegisterClassA(&wc);
  HWND other = CreateWindowExA(0, "QzTcListener", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  // Two different texts are sent, so a title left over from the first message would be noticed in
  // the second. The expected 0 is what tc_listener returns.
  for (const char* text : {"Reserva 1234", "Otra reserva"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(fw::SENDTCMESSAGE(other, WM_USER + 77, 9, text), 0);
    EXPECT_EQ(tc_text, text);
    EXPECT_EQ(tc_wparam, 9u);
  }
  DestroyWindow(other);
}

}  // namespace
