// QZ_NETTABLE, the framework's way of opening a table: it picks the driver from the files beside
// the table, derives a free alias, opens the table in a work area, attaches its index files and
// keeps a process-wide registry with an open count, so that a second open of the same name
// answers the object already open. With the table and file-name helpers of the same module.
//
// The engine reads DBF/FPT/CDX only: the single-order index driver (NTX), its memo files (DBT)
// and the memo-file driver (DBV) are recognised, and their headers checked, but a table opened
// with one of them fails with a text saying that the driver is not supported.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "platform/xbase/value.h"

namespace fw {

// The drivers by name.
inline constexpr char kDriverCdx[] = "DBFCDX";
inline constexpr char kDriverNtx[] = "DBFNTX";
inline constexpr char kDriverServer[] = "ADS";
inline constexpr char kDriverMemoFile[] = "FLEXFILE";
// Whether the driver is a compound-index one: "CDX" in its name, or the table server's driver
// with the server's compound file type.
bool ISRDDCDX(const std::string& cDriver);
// At most this many index files are attached to one table.
inline constexpr int kMaxIndexFiles = 15;
// The part of an NTX header the check reads.
inline constexpr int kNtxHeaderSize = 278;

// How QZ_NETTABLE::Init opens.
struct NetTableOptions {
  bool show_error_box = true;  // failures show a box and end the task (xb::Break)
  bool shared = true;
  bool new_area = true;        // open in the lowest free area, else in the current one
  bool read_only = false;
  std::vector<std::string> indexes;                      // index files to attach
  std::function<std::vector<std::string>()> index_block; // or the block that names them
  // A driver name; "" names none, and a three-letter text other than "ADS" is only the hint
  // "CDX" or "NTX" for the driver the files beside the table choose.
  std::string driver;
};

class QZ_NETTABLE : public std::enable_shared_from_this<QZ_NETTABLE> {
 public:
  QZ_NETTABLE();
  ~QZ_NETTABLE();
  QZ_NETTABLE(const QZ_NETTABLE&) = delete;
  QZ_NETTABLE& operator=(const QZ_NETTABLE&) = delete;

  // Opens cFile and answers the object to use: this one after a first open, or the one
  // already registered under that name. Callers test lOK on the answer. The object must be
  // owned by a shared_ptr.
  std::shared_ptr<QZ_NETTABLE> Init(const std::string& cFile, const NetTableOptions& options = {});
  // Chooses the driver and opens; no registry work. Whether it opened.
  bool Init2(const std::string& cFile, bool lShared, bool lNewArea, bool lReadOnly,
             const std::string& cDriver);
  // Gives one reference back; the table closes when none is left. Answers null.
  std::shared_ptr<QZ_NETTABLE> Axit(bool lForce = false, bool lKeepOne = false);
  const std::string& Dateiname() const { return cName; }
  // Checks an NTX index file against the open table and attaches it.
  bool TestIndex(const std::string& cIndexFile);
  // The key expression of an NTX header; nothing for an unusable file (reported).
  std::optional<std::string> ReadIndex(const std::string& cIndexFile);
  // The call chain text for the log: "Aufgerufen von:", then one line per call level from the
  // caller outward, each as routine + "(" + line + ")": the caller, then the steps of the context
  // trace open around it (a step an earlier error left is none).
  static std::string Aufrufende(std::source_location where = std::source_location::current());

  // --- members, as the framework reads them
  std::vector<std::string> aIndex;
  bool lOK = false;
  std::string Alias;
  std::string cError;
  int Area = 0;
  std::string RDD;
  std::string cxFLEXFILE = kDriverMemoFile;
  std::string xRDD;
  std::string cName;
  bool lShowErrorBox = true;
  bool bERROR = false;
  bool lShared = true;

  // The failures of the module, as the report tells them.
  enum class Failure {
    MissingTable,
    ShareNoModule,
    Share1,
    Share2,
    Share3,
    NoIndexFile,
    IndexNotOpenable,
    KeyDoesNotFit1,
    KeyDoesNotFit2,
  };
  // Shows (boxes on) and logs a failure; lOK := false; with boxes on, ends the task.
  void report(Failure kind, const std::string& cFile);

 private:
  bool attach_indexes();
  // The share question (boxes on): whether the user wants another try.
  bool ask_share(const std::string& cFile, bool& module_missing);
  bool opened_here_ = false;  // this object's area holds a table it opened
};

using NetTableRef = std::shared_ptr<QZ_NETTABLE>;

// The registry, for tests and the helpers below: how often the name is open (0: not
// registered) and its object.
int nettable_open_count(const std::string& cName);
NetTableRef nettable_lookup(const std::string& cName);
// The alias Init gives a file name now.
std::string nettable_alias(const std::string& cFile);

// Skips n records of the current area; with deleted records hidden, a skip of more than 100
// goes over them with deleted records shown and then leaves a deleted one forward.
void FASTSKIP(long n);
// The folder of the table registered in the area (or its nIndex-th index file); "" when none is
// registered there or it is open exclusively; nothing under a repository connection.
std::optional<std::string> GETCSTANDARDDBFDIR(int nArea, int nIndex = 0);
// Closes every work area and empties the registry; 0.
int NETTABLECLOSEALLDBFS();
// The system's critical-error and open-file boxes off for a scope (error mode 32769).
class QuietErrorMode {
 public:
  QuietErrorMode();
  ~QuietErrorMode();
  QuietErrorMode(const QuietErrorMode&) = delete;
  QuietErrorMode& operator=(const QuietErrorMode&) = delete;

 private:
  unsigned previous_;
};

bool EXISTFILE(const std::string& cFile);
// The path without its extension; a dot in a folder's name is none.
std::string without_extension(const std::string& path);
// Folder parts without blanks, shortened to six characters and "~1" past eight.
std::string MAKEDOSFILENAME(const std::string& cPath);
// Folder parts without blanks and cut to eight characters, the name to 8.3.
std::string MAKEOPENFILENAME(const std::string& cPath);
// "{ a, 1, .T., NIL }"; "<none>" without elements.
std::string CONVERTARGS(const std::vector<xb::Value>& aArgs);
// "<none>" for an empty value, else its trimmed text.
std::string IFEMPTY(const xb::Value& x);

}  // namespace fw
