/*
 * Serves settings files, the clipboard, memory blocks, program starts and file work by turning
 * runtime values into ANSI Win32 arguments and the answers back into strings, numbers or handles.
 * Failure is reported through the return value: an empty text, false, 0 or a small code. The state
 * that matters lies in the system, so order counts: the clipboard is opened before it is read or
 * set and closed afterwards, and a locked block needs its unlock. Starting a program takes the
 * longest path: the command line is cut into program and arguments, the program is resolved to a
 * full path, and that path alone is started.
 */
#include "core/winbridge/system.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/winbridge/window_internal.h"
#include "platform/xbase/dates.h"

#include <shellapi.h>

namespace wb {

using namespace detail;

std::string GETPVPROFSTRING(const xb::Value& cSection, const xb::Value& cKey,
                            const xb::Value& cDefault, const xb::Value& cFile) {
  char buffer[1024];
  // A section or key that is not a text goes in as a null pointer, which asks for a list of names
  // instead of one value.
  const DWORD n = GetPrivateProfileStringA(opt_text(cSection), opt_text(cKey),
                                           cDefault.is_text() ? cDefault.text().c_str() : "",
                                           buffer, sizeof buffer, opt_text(cFile));
  // Built from the returned count and not up to the first zero byte, so a list of names keeps its
  // separators. A value of more than 1023 characters is cut to 1023.
  return std::string(buffer, std::min<DWORD>(n, sizeof buffer - 1));
}

std::int32_t GETPVPROFINT(const xb::Value& cSection, const xb::Value& cKey, std::int32_t nDefault,
                          const xb::Value& cFile) {
  // The call answers unsigned; the cast brings a negative default back, so -1 returns as -1 and
  // not as 4294967295.
  return std::int32_t(GetPrivateProfileIntA(opt_text(cSection), opt_text(cKey), nDefault, opt_text(cFile)));
}

namespace {

// A settings file holds one entry a line: a CR or LF in a section, key or value would start a
// line of its own, and with it a section or key the caller never wrote.
bool one_line(const xb::Value& v) { return !v.is_text() || v.text().find_first_of("\r\n") == std::string::npos; }

}  // namespace

bool WRITEPVPROFSTRING(const xb::Value& cSection, const xb::Value& cKey, const xb::Value& cValue,
                       const xb::Value& cFile) {
  // All three are tested before the file is touched. A non-text passes, since it reaches the call
  // as a null pointer and adds no line.
  if (!one_line(cSection) || !one_line(cKey) || !one_line(cValue)) return false;
  return WritePrivateProfileStringA(opt_text(cSection), opt_text(cKey), opt_text(cValue),
                                    opt_text(cFile)) != FALSE;
}

// A successful open shuts other windows out of the clipboard, so each path after a true answer has
// to reach CLOSECLIPBOARD.
bool OPENCLIPBOARD(Handle h) { return OpenClipboard(hwnd(h)) != FALSE; }
bool CLOSECLIPBOARD() { return CloseClipboard() != FALSE; }
bool EMPTYCLIPBOARD() { return EmptyClipboard() != FALSE; }
bool ISCLIPBFORMATAVAILABLE(std::uint32_t nFormat) { return IsClipboardFormatAvailable(nFormat) != FALSE; }

xb::Value GETCLIPBDATA(std::uint32_t nFormat) {
  HANDLE data = GetClipboardData(nFormat);
  // For other formats the caller gets the clipboard's own handle: it must not be freed, and it
  // should be used before the clipboard is closed.
  if (nFormat != CF_TEXT && nFormat != CF_OEMTEXT) return xb::Value(handle(data));
  if (!data) return xb::Value("");
  const char* text = static_cast<const char*>(GlobalLock(data));
  if (!text) return xb::Value("");
  // The block may lack its zero byte: read no further than its size.
  const SIZE_T size = GlobalSize(data);
  // Copied while the block is locked, because the pointer is good only until the unlock.
  std::string result(text, strnlen(text, size));
  GlobalUnlock(data);
  return xb::Value(result);
}

Handle SETCLIPBDATA(std::uint32_t nFormat, const xb::Value& xData) {
  // The value is passed on as a memory handle. Once the call succeeds the system owns that block,
  // and the caller may no longer free or change it.
  if (!xData.is_text()) return handle(SetClipboardData(nFormat, as<HANDLE>(to_handle(xData))));
  const std::string& text = xData.text();
  // The clipboard wants a movable block, and the text needs one byte more for its end: "abc" takes
  // 4 bytes.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
  if (!block) return 0;
  char* p = static_cast<char*>(GlobalLock(block));
  if (!p) {
    GlobalFree(block);
    return 0;
  }
  text.copy(p, text.size());
  p[text.size()] = '\0';
  // The block has to be unlocked before it is handed over.
  GlobalUnlock(block);
  HANDLE set = SetClipboardData(nFormat, block);
  if (!set) GlobalFree(block);  // the clipboard took no ownership
  return handle(set);
}

std::uint32_t GLOBALFINDATOM(const std::string& cName) { return GlobalFindAtomA(cName.c_str()); }
Handle GLOBALALLOC(std::uint32_t nFlags, std::uint32_t nBytes) { return handle(GlobalAlloc(nFlags, nBytes)); }
Handle GLOBALLOCK(Handle hMem) { return handle(GlobalLock(as<HGLOBAL>(hMem))); }
// False is the normal answer to the last unlock: the call tells whether the block is still locked,
// not whether it worked.
bool GLOBALUNLOCK(Handle hMem) { return GlobalUnlock(as<HGLOBAL>(hMem)) != FALSE; }
// 0 means the block was freed; on failure the handle itself comes back.
Handle GLOBALFREE(Handle hMem) { return handle(GlobalFree(as<HGLOBAL>(hMem))); }

std::int32_t CREATEPVHEAP(xb::Value& nSize, xb::Value& hMem) {
  std::int64_t size = to_int32(nSize);
  HGLOBAL block = nullptr;
  // Asks for less and less until a block is granted. For 3000 bytes it tries 3000, 1976 and 952,
  // then gives up because 952 is not above 1024. A size of 0 or less makes no attempt and ends in
  // the failure branch.
  while (size > 0) {
    block = GlobalAlloc(0x2042, SIZE_T(size));
    if (block || size <= 1024) break;
    size -= 1024;
  }
  if (!block) {
    MessageBoxA(nullptr, "Nicht genug globaler Speicher!", "Speicher Fehler", MB_ICONHAND);
    nSize = xb::Value(0);
    hMem = xb::Value(0);
    return 0;
  }
  // The lock is kept on success, so the address stays fixed until the caller unlocks and frees the
  // block through hMem.
  void* address = GlobalLock(block);
  if (!address) {
    GlobalFree(block);
    MessageBoxA(nullptr, "Fehler beim Segmentlocking!", "Speicher Fehler", MB_ICONHAND);
    nSize = xb::Value(0);
    hMem = xb::Value(0);
    return 0;
  }
  // May be smaller than what was asked for; the caller has to work with this size from here on.
  nSize = xb::Value(std::int32_t(size));
  hMem = xb::Value(handle(block));
  // An address of 0x01A30020 gives 0x01A3, that is 419.
  return std::int32_t(std::uint32_t(reinterpret_cast<std::uintptr_t>(address)) >> 16);
}

std::string GETMODFILENAME(Handle hModule) {
  char path[260];
  const DWORD n = GetModuleFileNameA(as<HMODULE>(hModule), path, sizeof path);
  // A path that does not fit fills the buffer and returns its full size, so n equal to 260 gives
  // "" instead of a cut path.
  return n > 0 && n < sizeof path ? std::string(path, n) : std::string();
}

bool GETVEREX(const xb::Value& aInfo) {
  OSVERSIONINFOA info{};
  // The call identifies the structure by this size and fails when it is not set first.
  info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  // On newer systems the numbers reported depend on what the program's manifest declares. When the
  // call fails the array is left as it was.
  const BOOL ok = GetVersionExA(&info);
#pragma GCC diagnostic pop
  if (!ok) return false;
  put_element(aInfo, VersionField::Major, xb::Value(std::uint32_t(info.dwMajorVersion)));
  put_element(aInfo, VersionField::Minor, xb::Value(std::uint32_t(info.dwMinorVersion)));
  put_element(aInfo, VersionField::Build, xb::Value(std::uint32_t(info.dwBuildNumber)));
  put_element(aInfo, VersionField::PlatformId, xb::Value(std::uint32_t(info.dwPlatformId)));
  put_element(aInfo, VersionField::ServicePack, xb::Value(std::string(info.szCSDVersion)));
  return true;
}

std::string GETCOMPUTERNAME() {
  char name[16];
  DWORD size = sizeof name;
  // Here the count leaves out the zero byte, unlike the one in GETUSERNAME_EX, so the text has no
  // trailing zero.
  return GetComputerNameA(name, &size) ? std::string(name, size) : std::string();
}

std::string GETUSERNAME_EX() {
  // A name that does not fit 16 bytes with its zero byte fails the call and gives "".
  char name[16];
  DWORD size = sizeof name;
  if (!GetUserNameA(name, &size) || size == 0 || size > sizeof name) return {};
  return std::string(name, size);  // the count includes the zero byte
}

// Milliseconds since the system started, wrapping to 0 after about 49.7 days; subtract two
// readings as unsigned numbers.
std::uint32_t GETTICKCOUNT() { return GetTickCount(); }
std::uint32_t GETTHREADID() { return GetCurrentThreadId(); }
// A pseudo-handle that means the calling process wherever it is used; it needs no closing.
Handle GETTASK() { return handle(GetCurrentProcess()); }
// Answers the previous mode, which a caller needs to restore it; the mode holds for the whole
// process.
std::uint32_t SETERRORMODE(std::uint32_t nMode) { return SetErrorMode(nMode); }
std::uint32_t SETHANDLECOUNT(std::uint32_t nCount) { return SetHandleCount(nCount); }

namespace {

// Accepts a drive with a slash after it or a network path. "C:tool.exe" fails, since it depends on
// the current folder of that drive.
bool is_absolute(const std::string& p) {
  return (p.size() > 2 && p[1] == ':' && (p[2] == '\\' || p[2] == '/')) || p.rfind("\\\\", 0) == 0;
}

bool is_file(const std::string& p) {
  const DWORD a = GetFileAttributesA(p.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The program's full path: an absolute path as given, a bare name from the program's own
// folder or the system folder; never the current folder.
std::string locate_program(const std::string& name) {
  // Appends ".exe" only when the last name has no extension. In "C:\a.b\tool" the last dot lies
  // before the last slash and so belongs to a folder, which gives "C:\a.b\tool.exe".
  auto with_exe = [](const std::string& p) {
    const auto dot = p.find_last_of('.');
    const auto slash = p.find_last_of("\\/");
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? p + ".exe" : p;
  };
  if (is_absolute(name)) {
    if (is_file(name)) return name;
    return is_file(with_exe(name)) ? with_exe(name) : std::string();
  }
  // A relative path with a slash or colon would be resolved against the current folder, so it is
  // turned down.
  if (name.find_first_of("\\/:") != std::string::npos) return {};
  char folder[MAX_PATH];
  std::vector<std::string> folders;
  DWORD n = GetModuleFileNameA(nullptr, folder, MAX_PATH);
  if (n > 0 && n < MAX_PATH) {
    std::string own(folder, n);
    folders.push_back(own.substr(0, own.find_last_of('\\')));
  }
  n = GetSystemDirectoryA(folder, MAX_PATH);
  if (n > 0 && n < MAX_PATH) folders.emplace_back(folder, n);
  // The program's own folder comes before the system folder, and in each the name as given before
  // the one with ".exe".
  for (const auto& f : folders) {
    for (const auto& candidate : {f + "\\" + name, with_exe(f + "\\" + name)}) {
      if (is_file(candidate)) return candidate;
    }
  }
  return {};
}

// Where the program of an unquoted command line with blanks ends (npos: at the end of the line):
// after the longest run of words that ends in a program's extension, or the whole line when no
// word does. Only that run is looked for; a shorter one is never tried, or a planted
// "C:\Hot.exe" would run whenever "C:\Hot Folder\target.exe" is missing.
std::size_t unquoted_program_end(const std::string& line, std::size_t start) {
  static constexpr const char* kProgramExtensions[] = {".exe", ".com", ".bat", ".cmd"};
  std::size_t found = std::string::npos;
  for (std::size_t end = line.find(' ', start);; end = line.find(' ', end + 1)) {
    const std::size_t at = end == std::string::npos ? line.size() : end;
    for (const char* ext : kProgramExtensions) {
      const std::size_t n = std::strlen(ext);
      // A later match overwrites an earlier one, so the longest run wins. In "C:\My App\run.exe
      // /q" the blank at 17 is kept; with "/q a.bat" at the end instead, the last match sets npos
      // and the whole line counts as the program. A bare ".exe" is too short to match.
      if (at - start > n && _strnicmp(line.c_str() + at - n, ext, n) == 0) found = end;
    }
    if (end == std::string::npos) return found;
  }
}

void refuse_program(const std::string& line) {
  const std::string text = "No se encuentra el programa de la orden\r\n" + line +
                           "\r\nNo se ejecuta ningún otro en su lugar.";
  MessageBoxA(nullptr, text.c_str(), "Error", MB_ICONHAND);
}

}  // namespace

std::uint32_t WINEXEC(const std::string& cCommandLine, const xb::Value& nShow) {
  std::string program, arguments;
  const auto start = cCommandLine.find_first_not_of(' ');
  if (start == std::string::npos) return ERROR_FILE_NOT_FOUND;
  // The quotes mark the program exactly, so no extension is looked for; a missing closing quote
  // counts as not found.
  if (cCommandLine[start] == '"') {
    const auto close = cCommandLine.find('"', start + 1);
    if (close == std::string::npos) return ERROR_FILE_NOT_FOUND;
    program = locate_program(cCommandLine.substr(start + 1, close - start - 1));
    arguments = cCommandLine.substr(close + 1);
  } else if (cCommandLine.find(' ', start) == std::string::npos) {
    program = locate_program(cCommandLine.substr(start));
  } else {
    const std::size_t end = unquoted_program_end(cCommandLine, start);
    program = locate_program(cCommandLine.substr(start, end == std::string::npos ? end : end - start));
    if (end != std::string::npos) arguments = cCommandLine.substr(end);
    // Only an unquoted line with blanks gets the message box; the other forms answer the error
    // code silently.
    if (program.empty()) {
      refuse_program(cCommandLine);
      return ERROR_FILE_NOT_FOUND;
    }
  }
  if (program.empty()) return ERROR_FILE_NOT_FOUND;
  // The full path is quoted again so that blanks in it do not split it. The arguments still carry
  // their leading blank: "tool.exe a.txt" becomes the quoted path followed by " a.txt".
  std::string line = "\"" + program + "\"" + arguments;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = WORD(nShow.is_number() ? to_int32(nShow) : SW_SHOWNORMAL);
  PROCESS_INFORMATION pi{};
  // Naming the program separately keeps the system from searching for one by the command line. The
  // line is passed as a writable buffer because the call may change it.
  if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &si, &pi)) {
    const DWORD error = GetLastError();
    // Callers read anything above 31 as started, so larger error codes are folded into one: 5
    // stays 5, 193 becomes 2.
    return error > 0 && error < 32 ? error : ERROR_FILE_NOT_FOUND;
  }
  // Closing both handles only gives up this program's hold on them; the started process runs on.
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return 33;
}

std::uint32_t SHELLEXECUTE(Handle h, const xb::Value& cOperation, const xb::Value& cFile,
                           const xb::Value& cParameters, const xb::Value& cDirectory,
                           std::int32_t nShow) {
  // The result is a status number in the form of a handle, not a module to be freed.
  HINSTANCE r = ShellExecuteA(hwnd(h), opt_text(cOperation), opt_text(cFile), opt_text(cParameters),
                              opt_text(cDirectory), nShow);
  return handle(r);
}

std::uint32_t FINDEXECUTABLE(const xb::Value& cFile, const xb::Value& cDirectory, xb::Value& cResult) {
  // Zeroed first, so that a search that finds nothing writes "" into cResult.
  char result[MAX_PATH] = {};
  HINSTANCE r = FindExecutableA(opt_text(cFile), opt_text(cDirectory), result);
  cResult = xb::Value(std::string(result));
  return handle(r);
}

std::int32_t COPYFILE(const std::string& cSource, const std::string& cTarget,
                      const xb::Value& lFailIfExists, const xb::Value& lKeepTime) {
  const bool fail_if_exists = lFailIfExists.is_logical() ? lFailIfExists.logical() : true;
  const bool keep_time = lKeepTime.is_logical() ? lKeepTime.logical() : false;
  FILETIME created{}, accessed{}, written{};
  // The times are read before copying, so a source that cannot be opened gives -2 with the target
  // untouched. Opening with no sharing also fails while another program has the file open.
  if (keep_time) {
    HANDLE in = CreateFileA(cSource.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE) return -2;
    const BOOL ok = GetFileTime(in, &created, &accessed, &written);
    CloseHandle(in);
    if (!ok) return -1;
  } else {
    SYSTEMTIME now;
    GetSystemTime(&now);
    if (!SystemTimeToFileTime(&now, &written)) return -6;
    // File times are stored in UTC, which is why the system time and not the local time is taken.
    created = accessed = written;
  }
  if (!CopyFileA(cSource.c_str(), cTarget.c_str(), fail_if_exists)) return -5;
  // A new handle is needed because setting times requires write access. From here on the copy
  // exists, so -4 and -3 mean that only its times were not set.
  HANDLE out = CreateFileA(cTarget.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return -4;
  const BOOL ok = SetFileTime(out, &created, &accessed, &written);
  CloseHandle(out);
  return ok ? 0 : -3;
}

std::int32_t REMOVEFILE(const std::string& cFile) { return DeleteFileA(cFile.c_str()) ? 0 : -1; }

std::optional<FileStamp> file_stamp(const std::string& file) {
  WIN32_FILE_ATTRIBUTE_DATA info{};
  // Reads the directory entry without opening the file, so a file locked by another program still
  // has a stamp; a folder has one too.
  if (!GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &info)) return std::nullopt;
  FILETIME local{};
  SYSTEMTIME t{};
  // Uses the time-zone offset in force now, not the one that held on the file's day.
  FileTimeToLocalFileTime(&info.ftLastWriteTime, &local);
  FileTimeToSystemTime(&local, &t);
  char time[16];
  std::snprintf(time, sizeof time, "%02u:%02u:%02u", t.wHour, t.wMinute, t.wSecond);
  return FileStamp{xb::make_date(t.wYear, t.wMonth, t.wDay), time};
}

std::string CURRENTPATH() {
  char path[256];
  const DWORD n = GetCurrentDirectoryA(sizeof path, path);
  // With too little room the call answers the size it needs, so n is then at least 256 and nothing
  // half-filled is used.
  if (n == 0 || n >= sizeof path) return {};
  std::string result(path, n);
  // A drive's root such as "C:\" already ends in a backslash and gets no second one.
  if (result.back() != '\\') result += '\\';
  return result;
}

// The test is made by going there: a true answer leaves cDir as the current folder of the whole
// process.
bool CHECKDIR(const std::string& cDir) { return SetCurrentDirectoryA(cDir.c_str()) != FALSE; }

bool CHANGEDIR(const std::string& cDir) {
  OutputDebugStringA(("CHANGEDIR " + cDir + "\n").c_str());
  return CHECKDIR(cDir);
}

std::string GETTEMPFILENAME(Handle nPathAddress, const std::string& cPrefix, std::uint32_t nUnique) {
  char folder[MAX_PATH] = {};
  const char* path = reinterpret_cast<const char*>(nPathAddress);
  if (!path) {
    // Without a folder the call has nowhere to put the file; the temporary folder serves.
    const DWORD n = GetTempPathA(MAX_PATH, folder);
    if (n == 0 || n >= MAX_PATH) return {};
    path = folder;
  }
  char name[MAX_PATH];
  // With nUnique 0 the system picks a free number and creates the empty file; any other number
  // only forms the name. The first three characters of the prefix are used.
  if (!GetTempFileNameA(path, cPrefix.c_str(), nUnique, name)) return {};
  return name;
}

void FILECLOSE(std::int32_t nFile) { _lclose(HFILE(nFile)); }

// Makes only the last folder of the path; false when its parent is missing or the folder already
// exists.
bool _CREATEDIRECTORY(const std::string& cPath) { return CreateDirectoryA(cPath.c_str(), nullptr) != FALSE; }

std::string LONG2SHORT(const std::string& cPath) {
  // Asked again with the room the first answer names, so that no length of path is cut.
  std::string path(MAX_PATH, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD n = GetShortPathNameA(cPath.c_str(), path.data(), DWORD(path.size()));
    if (n == 0) return {};
    // A fitting answer is counted without its zero byte and so stays below the room; a larger one
    // is the room needed, zero byte included.
    if (n < path.size()) return path.substr(0, n);
    path.assign(n, '\0');
  }
  return {};
}

std::string ANSITOOEM(const xb::Value& cText) {
  if (!cText.is_text()) return {};
  std::string out(cText.text().size() + 1, '\0');
  CharToOemA(cText.text().c_str(), out.data());
  // Ends at the first zero byte, whereas OEMTOANSI restores the full length: "ab", a zero byte and
  // "cd" give 2 bytes here and 5 there, the last three of them zero.
  return std::string(out.c_str());
}

std::string OEMTOANSI(const xb::Value& cText) {
  if (!cText.is_text()) return " ";
  std::string out(cText.text().size() + 1, '\0');
  OemToCharA(cText.text().c_str(), out.data());
  out.resize(cText.text().size());
  return out;
}

void _OUTPUTDEBUGSTRING(const std::string& cText) { OutputDebugStringA(cText.c_str()); }

}  // namespace wb
