// Operating-system services: settings files, clipboard, atoms and memory, libraries, facts
// about the machine and user, starting programs, files and directories.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/winbridge/calldll.h"
#include "core/winbridge/types.h"
#include "platform/xbase/value.h"

namespace wb {

// Settings files; a bare file name means a file in the Windows folder.
// A key that is not a text gives the section's key names, each followed by a zero byte.
std::string GETPVPROFSTRING(const xb::Value& cSection, const xb::Value& cKey,
                            const xb::Value& cDefault, const xb::Value& cFile);
std::int32_t GETPVPROFINT(const xb::Value& cSection, const xb::Value& cKey, std::int32_t nDefault,
                          const xb::Value& cFile);
// A value that is not a text deletes the key, a key that is not a text the section. A section,
// key or value with a CR or LF is refused (false, nothing written): it would make lines of its
// own in the file. Every settings file the program writes goes through here.
bool WRITEPVPROFSTRING(const xb::Value& cSection, const xb::Value& cKey, const xb::Value& cValue,
                       const xb::Value& cFile);

// Clipboard (the caller opens, empties before setting, and closes).
bool OPENCLIPBOARD(Handle hwnd);
bool CLOSECLIPBOARD();
bool EMPTYCLIPBOARD();
bool ISCLIPBFORMATAVAILABLE(std::uint32_t nFormat);
// Text for CF_TEXT and CF_OEMTEXT ("" when there is none), the data handle for other formats.
xb::Value GETCLIPBDATA(std::uint32_t nFormat);
// A text goes into a new shareable block owned by the clipboard; a number is a memory handle.
Handle SETCLIPBDATA(std::uint32_t nFormat, const xb::Value& xData);

// Atoms and memory.
std::uint32_t GLOBALFINDATOM(const std::string& cName);
Handle GLOBALALLOC(std::uint32_t nFlags, std::uint32_t nBytes);
Handle GLOBALLOCK(Handle hMem);
bool GLOBALUNLOCK(Handle hMem);
Handle GLOBALFREE(Handle hMem);
// A locked, zero-filled shareable block of up to nSize bytes for a list box: writes the size
// obtained and the handle back, and answers the high word of its address (0 on failure).
std::int32_t CREATEPVHEAP(xb::Value& nSize, xb::Value& hMem);

// Modules and the machine.
// The program's own file name for 0.
std::string GETMODFILENAME(Handle hModule = 0);
// Major, minor, build, platform id and service-pack text into elements 1 to 5.
enum class VersionField : std::size_t { Major = 1, Minor, Build, PlatformId, ServicePack };
bool GETVEREX(const xb::Value& aInfo);
std::string GETCOMPUTERNAME();
// The logon name followed by its terminating zero byte; "" on failure and for names of 16
// characters or more.
std::string GETUSERNAME_EX();
std::uint32_t GETTICKCOUNT();
std::uint32_t GETTHREADID();
Handle GETTASK();
std::uint32_t SETERRORMODE(std::uint32_t nMode);
std::uint32_t SETHANDLECOUNT(std::uint32_t nCount);
inline bool ENOUGHSPACE(std::int32_t) { return true; }

// Starts the program of a command line; above 31 when it started. The program must be given
// by an absolute path or be found in the program's or the system folder. Unquoted, a line with
// blanks names its program by the longest run of words that ends in ".exe", ".com", ".bat" or
// ".cmd" (the whole line when none does); when that program is missing the line is refused with
// a message, and no shorter run of its words is ever started in its place.
std::uint32_t WINEXEC(const std::string& cCommandLine, const xb::Value& nShow = xb::Value());
// Operation and parameters are passed only when they are texts; above 32 means success.
std::uint32_t SHELLEXECUTE(Handle hwnd, const xb::Value& cOperation, const xb::Value& cFile,
                           const xb::Value& cParameters, const xb::Value& cDirectory,
                           std::int32_t nShow);
// Writes the program associated with the file into cResult; above 32 means success.
std::uint32_t FINDEXECUTABLE(const xb::Value& cFile, const xb::Value& cDirectory, xb::Value& cResult);

// Files and directories.
// Copy keeping (lKeepTime) or stamping the current time; 0, or -1 to -6 for the failed step.
std::int32_t COPYFILE(const std::string& cSource, const std::string& cTarget,
                      const xb::Value& lFailIfExists = xb::Value(),
                      const xb::Value& lKeepTime = xb::Value());
// 0 when deleted, -1 when not.
std::int32_t REMOVEFILE(const std::string& cFile);
// When a file was last written, in local time: its day and its time "hh:mm:ss".
struct FileStamp {
  xb::Date date;
  std::string time;
};
// The file's stamp; none when the file is not there or cannot be read.
std::optional<FileStamp> file_stamp(const std::string& file);
// The current folder ending in "\"; "" when it cannot be read.
std::string CURRENTPATH();
bool CHECKDIR(const std::string& cDir);
bool CHANGEDIR(const std::string& cDir);
// The folder by its address; 0 means the temporary folder.
std::string GETTEMPFILENAME(Handle nPathAddress, const std::string& cPrefix, std::uint32_t nUnique);
void FILECLOSE(std::int32_t nFile);
bool _CREATEDIRECTORY(const std::string& cPath);
std::string LONG2SHORT(const std::string& cPath);
std::string ANSITOOEM(const xb::Value& cText);
std::string OEMTOANSI(const xb::Value& cText);
void _OUTPUTDEBUGSTRING(const std::string& cText);

}  // namespace wb
