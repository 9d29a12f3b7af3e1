/*
 * Holds the storage of the session globals and gives them their defaults in reset_session_globals.
 * That function runs once during static initialisation, through the constant at the end, and can
 * be called again to return to the same state. It also finds the program folder, from which PATH
 * is set.
 */
#include "core/data/session.h"

#include <type_traits>

#include "platform/win32/windows.h"
#include "platform/xbase/dates.h"

// Without STRICT, Windows declares the handles as other types, and the build stops here instead of
// failing on conflicting declarations.
static_assert(std::is_same_v<HWND, HWND__*> && std::is_same_v<HDC, HDC__*>,
              "session.h declares the handles as STRICT <windows.h> does");
static_assert(std::is_same_v<DWORD, unsigned long>, "session.h declares DWORD as unsigned long");

// The definitions carry no initial values, because the defaults are given in
// reset_session_globals. A new global needs a line in both places, or it keeps its old value
// across a reset. Static initialisers of other source files may run before these defaults are set.
std::string XU_COMP;
std::optional<int> XUSER_NUMBER;
std::string XUSER_ABREVIA;
int XSUPERACCESS;
int XIDIOMA;
xb::Date XFECHA_CLAVE;
int XNO_SALIR;
int XDO_CHAT;
xb::Value XDBACCESS;
std::string EXT_MODULO;
int XID_MENU;
std::optional<std::uint32_t> XREC_E_S;
std::string USER_NAME;

std::string PATH;
std::string DEF_RDD;
std::array<std::string, 26> XADSPARAMS;
std::string XADS_TS;
int XADSCACHERECORDS;
std::string XADSDIRECTORY;
xb::ObjectRef XADS_MYCONNECTION;
xb::ObjectRef XDUMMYADSTABLE;
int XADSTRANS;
int XTRANS_TIPO;
std::optional<int> XTRANS_ID;
std::vector<DeferredUnlock> XA_RECORDS;
std::vector<FileBagEntry> XADSFILEBAG;
std::vector<TakenSerial> XSERIALS_TAKEN;
std::vector<TakenSerial> XSERIALS_UNDONE;
std::string XADS_T_ERR;
xb::ObjectRef XADS_SERIALES;
std::vector<OpenTableEntry> XFILES_AREA;
std::array<long, 3> XRETRIES;
int XMEDIATOR;
int XCOMMITALL;
TempPathSetting XTEMPPATH;
int XFEC_HORA_LOCAL;
bool XPACKNOMESSAGE;

std::array<int, 2> XMULTITASK;
int XINMULTITASK;
DWORD XAPP_LAST_MESSAGETIME;
long XAPP_MAX_MESSAGETIME;
int XAPP_IN_MESSAGETIME;
int XAPP_MESSAGE_NOCHECK;
std::optional<int> XREFRESH_BROWSE;
xb::Value XSEL_DATE;
std::vector<xb::Value> XSEARCHOB;
int XREMOTE_SESSION;
int XDOTRANSPARENCY;
int XDGROUPLIMIT;
std::optional<std::string> XGLOBAL_FONT_NAME;
int XGLOBAL_FONT_SIZE;
std::array<int, 3> XO_COLOUR;
std::array<int, 3> XH_COLOUR;
std::vector<std::pair<std::string, std::string>> XTRADUCT;
HWND XHELPHANDLE;
OpenCashBox XH_CAJAS;
xb::ObjectRef XTBARSELF;
HWND XAPPHANDLE;
xb::ObjectRef XAPPSELF;
xb::ObjectRef OAPP;
HWND KORVANEL_APP;
xb::ObjectRef XSPLASHOBJ;
bool XINERRORSYS;
int IN_CH_STRUC;

std::string XPRINT_FONT;
std::string XLOGOFILE;
std::string XLOGO2;
int XGRAYED;
int XNUMCOLORS;
HDC XCURHPRINTDC;
std::string XEMAILHOST;
std::string XEMAILNAME;
std::string XEMAILADDR;
std::string XEMAIL_ID;
std::string XEMAILDEST;
int XEMAILSEND;
int XEMAILAUTH;
std::string XEMAIL_AU;
std::string XEMAIL_AP;
std::optional<int> XEMAIL_SMTP_PORT;
std::optional<int> XEMAIL_POP3_PORT;
std::optional<std::string> XPOP3_AU;
std::optional<std::string> XPOP3_AP;

xb::Date F_LIMITE() { return xb::make_date(2090, 1, 1); }

namespace data {

std::string program_folder() {
  char buffer[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  // A path that is too long makes Windows return the full buffer size, and a failure returns 0.
  // Only the first needs the test; both end with an empty text and the answer ".\", the current
  // folder.
  std::string file(buffer, n < sizeof buffer ? n : 0);
  const auto slash = file.find_last_of("\\/");
  // The separator is kept: "C:\APP\MAIN.EXE" gives "C:\APP\" as the folder.
  return slash == std::string::npos ? std::string(".\\") : file.substr(0, slash + 1);
}

// Only the variables change: XADSTRANS becomes 0 without a transaction being ended, so call this
// when none is open.
void reset_session_globals() {
  XU_COMP.clear();
  XUSER_NUMBER.reset();
  XUSER_ABREVIA.clear();
  XSUPERACCESS = 0;
  XIDIOMA = 1;
  XFECHA_CLAVE = xb::Date();
  XNO_SALIR = 0;
  XDO_CHAT = 0;
  XDBACCESS = xb::Value::new_array({"", xb::Value(), xb::Value()});
  EXT_MODULO = "XXX";
  XID_MENU = 0;
  XREC_E_S.reset();
  // Ten blanks are the width of the user part in the series key, so CANCEL_SERIAL goes to the row
  // with a blank user until a name is set.
  USER_NAME = std::string(10, ' ');

  // Callers append folder names directly, as in PATH + "BASES", so the trailing backslash is
  // needed.
  PATH = program_folder();
  DEF_RDD.clear();
  XADSPARAMS = {};
  // Full length from the start, so that a switch can be set by its position; all begin off.
  XADS_TS = std::string(100, '0');
  XADSCACHERECORDS = 0;
  XADSDIRECTORY.clear();
  XADS_MYCONNECTION.reset();
  XDUMMYADSTABLE.reset();
  XADSTRANS = 0;
  XTRANS_TIPO = 1;
  XTRANS_ID.reset();
  XA_RECORDS.clear();
  XADSFILEBAG.clear();
  XSERIALS_TAKEN.clear();
  XSERIALS_UNDONE.clear();
  XADS_T_ERR.clear();
  XADS_SERIALES.reset();
  XFILES_AREA.clear();
  XRETRIES = {0, 0, 0};
  XMEDIATOR = 0;
  XCOMMITALL = 0;
  // The third member is left out and so returns to false.
  XTEMPPATH = {0, ""};
  XFEC_HORA_LOCAL = 0;
  XPACKNOMESSAGE = false;

  XMULTITASK = {1, 3};
  XINMULTITASK = 0;
  // Idle time counts from now. A zero would make the session look idle since Windows started, as
  // the tick count runs from there.
  XAPP_LAST_MESSAGETIME = GetTickCount();
  // 300,000 milliseconds are five minutes.
  XAPP_MAX_MESSAGETIME = 300000;
  XAPP_IN_MESSAGETIME = 0;
  XAPP_MESSAGE_NOCHECK = 0;
  XREFRESH_BROWSE.reset();
  XSEL_DATE = xb::Value();
  XSEARCHOB.clear();
  XREMOTE_SESSION = 0;
  XDOTRANSPARENCY = 1;
  XDGROUPLIMIT = 10000;
  XGLOBAL_FONT_NAME.reset();
  XGLOBAL_FONT_SIZE = 8;
  XO_COLOUR = {192, 192, 192};
  XH_COLOUR = {200, 0, 0};
  XTRADUCT.clear();
  XHELPHANDLE = nullptr;
  XH_CAJAS = OpenCashBox{};
  XTBARSELF.reset();
  XAPPHANDLE = nullptr;
  XAPPSELF.reset();
  OAPP.reset();
  KORVANEL_APP = nullptr;
  XSPLASHOBJ.reset();
  XINERRORSYS = false;
  IN_CH_STRUC = 0;

  XPRINT_FONT = "Times New Roman";
  XLOGOFILE = "GRUMSIPE.BMP";
  XLOGO2.clear();
  XGRAYED = 1;
  XNUMCOLORS = 256;
  XCURHPRINTDC = nullptr;
  XEMAILHOST.clear();
  XEMAILNAME.clear();
  XEMAILADDR.clear();
  XEMAIL_ID = "Desconocido";
  XEMAILDEST.clear();
  XEMAILSEND = 0;
  XEMAILAUTH = 0;
  XEMAIL_AU.clear();
  XEMAIL_AP.clear();
  // Unset is kept apart from a port number of 0.
  XEMAIL_SMTP_PORT.reset();
  XEMAIL_POP3_PORT.reset();
  XPOP3_AU.reset();
  XPOP3_AP.reset();
}

namespace {
// Defined after every global of this file, so it runs once they are constructed.
const bool defaults_given = (reset_session_globals(), true);
}  // namespace

}  // namespace data
