#pragma once
// The session globals: process-wide state that every part of the program reads. They hold their
// defaults from the start; the shell fills them at start-up and login.
//
// Arrays of the original are plain C++ containers here, so element n of the original is index
// n - 1. Values that may be "unset" are std::optional; object slots are null until filled.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/xbase/value.h"

// The window and device handles as <windows.h> declares them (STRICT), so that this header does
// not bring <windows.h> to every client; session.cpp checks that they are the same types.
struct HWND__;
struct HDC__;

// A deferred record unlock of an open transaction: type 1 keeps {area, record}, type 2 only the
// area (record 0).
struct DeferredUnlock {
  int area = 0;
  std::uint32_t record = 0;
  bool operator==(const DeferredUnlock&) const = default;
};

// A table parked open during a transaction.
struct FileBagEntry {
  std::string name;
  int area = 0;
  bool operator==(const FileBagEntry&) const = default;
};

// A number taken from a series: company, series code and number, all trimmed.
struct TakenSerial {
  std::string company;
  std::string code;
  std::string number;
  bool operator==(const TakenSerial&) const = default;
};

// An open table object.
struct OpenTableEntry {
  int area = 0;
  std::string name;
  bool operator==(const OpenTableEntry&) const = default;
};

// The local temporary folder setting.
struct TempPathSetting {
  int local = 0;     // 1 when a local temporary folder is used
  std::string path;  // its path
  bool other_drive = false;  // the path's drive is not the setting's: found by trying letters
  bool operator==(const TempPathSetting&) const = default;
};

// The cash box open at this workstation (filled by the cash-box windows).
struct OpenCashBox {
  std::string description;
  std::string cashier_name;
  int open = 0;                    // 1 while a box is open
  std::string box_code = "????";   // 4 characters, "????" when none
  std::string cashier_id;          // the cashier's code as the box window keeps it
  std::string cashier_code;        // the cashier's code that callers read
  int kind = 0;                    // 1 sales point, 2 hotel, 3 reservation, 0 none
  bool operator==(const OpenCashBox&) const = default;
};

// --- Identity of the session
extern std::string XU_COMP;                  // company code (15 characters); "" until login
extern std::optional<int> XUSER_NUMBER;      // user number; -1 for unattended logins
extern std::string XUSER_ABREVIA;            // user's short name for log and document rows
extern int XSUPERACCESS;                     // 1 = supervisor
extern int XIDIOMA;                          // 1 = first account description, 2 = second
extern xb::Date XFECHA_CLAVE;                // last password change; empty when none
extern int XNO_SALIR;                        // 1 = not forced out by the lock file
extern int XDO_CHAT;
extern xb::Value XDBACCESS;                  // {sub-base folder name, ..., ...}
extern std::string EXT_MODULO;               // module code of temporary files and logs
extern int XID_MENU;                         // menu item whose action runs
extern std::optional<std::uint32_t> XREC_E_S;  // this session's row in the session log
extern std::string USER_NAME;                // user part of the lost-serials key

// --- Tables and the table server
extern std::string PATH;                     // program folder with a trailing backslash
extern std::string DEF_RDD;                  // "ADSCDX" on the table server, "DBFCDX" local
extern std::array<std::string, 26> XADSPARAMS;  // lines of ADS.DEF (index n - 1 = line n)
extern std::string XADS_TS;                  // per-transaction-id switches, "1" = on
extern int XADSCACHERECORDS;                 // record cache passed at every server open
extern std::string XADSDIRECTORY;            // server data path
extern xb::ObjectRef XADS_MYCONNECTION;      // server connection; null when none
extern xb::ObjectRef XDUMMYADSTABLE;         // "DUMMYADS" held open for the session
extern int XADSTRANS;                        // 1 while a transaction is open
extern int XTRANS_TIPO;                      // type of the open transaction (1 or 2)
extern std::optional<int> XTRANS_ID;         // id of the open transaction
extern std::vector<DeferredUnlock> XA_RECORDS;
extern std::vector<FileBagEntry> XADSFILEBAG;
extern std::vector<TakenSerial> XSERIALS_TAKEN;   // numbers taken in the open transaction
extern std::vector<TakenSerial> XSERIALS_UNDONE;  // numbers a roll-back gave back to their series
extern std::string XADS_T_ERR;               // error text that rolled back the last transaction
extern xb::ObjectRef XADS_SERIALES;          // kept-open SERIALES table, when set
extern std::vector<OpenTableEntry> XFILES_AREA;
extern std::array<long, 3> XRETRIES;         // retried opens, appends and locks, unlocks
extern int XMEDIATOR;                        // 0 = apply the server record cache at every open
extern int XCOMMITALL;                       // re-entry guard of the commit-all helper
extern TempPathSetting XTEMPPATH;
extern int XFEC_HORA_LOCAL;                  // 1 = always the workstation clock
extern bool XPACKNOMESSAGE;                  // true silences the packing error messages

// --- Pacing, time-outs and the interface
extern std::array<int, 2> XMULTITASK;        // {call counter, pump on every n-th call}
extern int XINMULTITASK;                     // re-entry guard of MULTITASK
extern unsigned long XAPP_LAST_MESSAGETIME;  // tick count (DWORD) of the last user activity
extern long XAPP_MAX_MESSAGETIME;            // idle milliseconds before the session locks
extern int XAPP_IN_MESSAGETIME;              // 1 while the idle-lock dialog is open
extern int XAPP_MESSAGE_NOCHECK;             // 1 = no idle lock
extern std::optional<int> XREFRESH_BROWSE;   // 1 = grids refresh themselves
extern xb::Value XSEL_DATE;                  // working storage of date pickers and searches
extern std::vector<xb::Value> XSEARCHOB;     // search texts saved from the grids' menus
extern int XREMOTE_SESSION;                  // non-zero in a remote-desktop session
extern int XDOTRANSPARENCY;                  // 1 = fade windows in and out
extern int XDGROUPLIMIT;
extern std::optional<std::string> XGLOBAL_FONT_NAME;
extern int XGLOBAL_FONT_SIZE;
extern std::array<int, 3> XO_COLOUR;         // RGB
extern std::array<int, 3> XH_COLOUR;         // RGB
extern std::vector<std::pair<std::string, std::string>> XTRADUCT;  // caption substitutions
extern HWND__* XHELPHANDLE;
extern OpenCashBox XH_CAJAS;
extern xb::ObjectRef XTBARSELF;              // the toolbar object
extern HWND__* XAPPHANDLE;                   // the frame window
extern xb::ObjectRef XAPPSELF;               // the frame object
extern xb::ObjectRef OAPP;
extern HWND__* KORVANEL_APP;                 // the frame window, once it exists
extern xb::ObjectRef XSPLASHOBJ;
extern bool XINERRORSYS;                     // true while the error dialog is open
extern int IN_CH_STRUC;                      // 1 = forced exit and idle lock suspended

// --- Printing and mail
extern std::string XPRINT_FONT;
extern std::string XLOGOFILE;
extern std::string XLOGO2;
extern int XGRAYED;
extern int XNUMCOLORS;
extern HDC__* XCURHPRINTDC;
extern std::string XEMAILHOST;
extern std::string XEMAILNAME;
extern std::string XEMAILADDR;
extern std::string XEMAIL_ID;
extern std::string XEMAILDEST;
extern int XEMAILSEND;
extern int XEMAILAUTH;
extern std::string XEMAIL_AU;
extern std::string XEMAIL_AP;
extern std::optional<int> XEMAIL_SMTP_PORT;
extern std::optional<int> XEMAIL_POP3_PORT;
extern std::optional<std::string> XPOP3_AU;
extern std::optional<std::string> XPOP3_AP;

// Descending sort keys of queue tables: the far date 01/01/2090 and the inverted time of 00:00:00.
xb::Date F_LIMITE();
inline constexpr const char* H_LIMITE = "24:60:60";

namespace data {

// Folder of the running program file, with a trailing backslash.
std::string program_folder();

// Gives every session global its default (done once before anything runs; tests call it between
// cases).
void reset_session_globals();

}  // namespace data
