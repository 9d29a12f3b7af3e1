/*
 * Checks the value each session global has after data::reset_session_globals, which the fixture
 * calls before each test. The globals are shared by the whole data layer, so a default changed
 * here changes what a new session starts with. The session header has to stay the first include:
 * the preprocessor test after it sees only what that header brought along.
 */
#include "core/data/session.h"

// Taken before anything else is included: whether the session header brought <windows.h> along.
#if defined(_WINDOWS_) || defined(_INC_WINDOWS)
constexpr bool header_brings_windows_h = true;
#else
// The two macros tested are include guards of the Win32 headers. The result is fixed here, for the
// include of windows.h further down defines them in any case.
constexpr bool header_brings_windows_h = false;
#endif

#include <gtest/gtest.h>

#include "core/data/cash_box.h"
#include "platform/win32/windows.h"
#include "platform/xbase/dates.h"

namespace {

class SessionTest : public ::testing::Test {
 protected:
  // The globals dirtied are of several kinds: text, an array, a structure and a list. A reset that
  // skipped one of them shows up in the tests below.
  void SetUp() override {
    // Dirty a few globals first: the defaults must come back, not merely be left over.
    XU_COMP = "EMPRESA";
    XRETRIES = {4, 5, 6};
    XADS_TS = "1";
    XH_CAJAS.box_code = "C001";
    XFILES_AREA.push_back({3, "CUEN_LIB"});
    data::reset_session_globals();
  }
};

TEST_F(SessionTest, Identity) {
  EXPECT_EQ(XU_COMP, "");
  EXPECT_FALSE(XUSER_NUMBER.has_value());
  EXPECT_EQ(XUSER_ABREVIA, "");
  EXPECT_EQ(XSUPERACCESS, 0);
  EXPECT_EQ(XIDIOMA, 1);
  EXPECT_TRUE(XFECHA_CLAVE.empty());
  EXPECT_EQ(XNO_SALIR, 0);
  EXPECT_EQ(XDO_CHAT, 0);
  ASSERT_TRUE(XDBACCESS.is_array());
  // The array counts from 1. Its first element is the sub-base folder that USE looks in; empty
  // text means that tables come from BASES alone.
  ASSERT_EQ(xb::len(XDBACCESS), 3u);
  EXPECT_EQ(XDBACCESS[1].text(), "");
  EXPECT_TRUE(XDBACCESS[2].is_nil());
  EXPECT_TRUE(XDBACCESS[3].is_nil());
  EXPECT_EQ(EXT_MODULO, "XXX");
  EXPECT_EQ(XID_MENU, 0);
  EXPECT_FALSE(XREC_E_S.has_value());
  // Ten blanks, not empty text: a comparison with "" would not recognise the default.
  EXPECT_EQ(USER_NAME, std::string(10, ' '));
}

TEST_F(SessionTest, TablesAndServer) {
  EXPECT_EQ(PATH, data::program_folder());
  // Table paths are built by appending to PATH directly, as in PATH + "BASES\\", so the closing
  // backslash is part of the value.
  EXPECT_EQ(PATH.back(), '\\');
  EXPECT_EQ(DEF_RDD, "");
  for (const auto& line : XADSPARAMS) EXPECT_EQ(line, "");
  EXPECT_EQ(XADS_TS, std::string(100, '0'));
  EXPECT_EQ(XADSCACHERECORDS, 0);
  EXPECT_EQ(XADSDIRECTORY, "");
  EXPECT_EQ(XADS_MYCONNECTION, nullptr);
  EXPECT_EQ(XDUMMYADSTABLE, nullptr);
  EXPECT_EQ(XADSTRANS, 0);
  EXPECT_EQ(XTRANS_TIPO, 1);
  EXPECT_FALSE(XTRANS_ID.has_value());
  EXPECT_TRUE(XA_RECORDS.empty());
  EXPECT_TRUE(XADSFILEBAG.empty());
  EXPECT_EQ(XADS_T_ERR, "");
  EXPECT_EQ(XADS_SERIALES, nullptr);
  EXPECT_TRUE(XFILES_AREA.empty());
  // The waiting test for tables held elsewhere relies on these counters starting at zero.
  EXPECT_EQ(XRETRIES, (std::array<long, 3>{0, 0, 0}));
  EXPECT_EQ(XMEDIATOR, 0);
  EXPECT_EQ(XCOMMITALL, 0);
  EXPECT_EQ(XTEMPPATH, (TempPathSetting{0, ""}));
  EXPECT_EQ(XFEC_HORA_LOCAL, 0);
  EXPECT_FALSE(XPACKNOMESSAGE);
}

TEST_F(SessionTest, PacingAndInterface) {
  EXPECT_EQ(XMULTITASK, (std::array<int, 2>{1, 3}));
  EXPECT_EQ(XINMULTITASK, 0);
  // The default is the time of the reset, so it can only be checked within a range, here one
  // minute. Unsigned subtraction gives the right distance even when the tick count wraps to zero
  // in between.
  EXPECT_LE(GetTickCount() - XAPP_LAST_MESSAGETIME, 60000u);
  EXPECT_EQ(XAPP_MAX_MESSAGETIME, 300000);
  EXPECT_EQ(XAPP_IN_MESSAGETIME, 0);
  EXPECT_EQ(XAPP_MESSAGE_NOCHECK, 0);
  EXPECT_FALSE(XREFRESH_BROWSE.has_value());
  EXPECT_TRUE(XSEL_DATE.is_nil());
  EXPECT_EQ(XREMOTE_SESSION, 0);
  EXPECT_EQ(XDOTRANSPARENCY, 1);
  EXPECT_EQ(XDGROUPLIMIT, 10000);
  EXPECT_FALSE(XGLOBAL_FONT_NAME.has_value());
  EXPECT_EQ(XGLOBAL_FONT_SIZE, 8);
  EXPECT_EQ(XO_COLOUR, (std::array<int, 3>{192, 192, 192}));
  EXPECT_EQ(XH_COLOUR, (std::array<int, 3>{200, 0, 0}));
  EXPECT_TRUE(XTRADUCT.empty());
  EXPECT_EQ(XHELPHANDLE, nullptr);
  // The whole structure is compared, so the box code set to C001 in SetUp must be gone along with
  // the other members.
  EXPECT_EQ(XH_CAJAS, (OpenCashBox{"", "", 0, "????", "", "", 0}));
  EXPECT_EQ(GET_CAJA_ABIERTA(), "????");
  EXPECT_EQ(XTBARSELF, nullptr);
  EXPECT_EQ(XAPPHANDLE, nullptr);
  EXPECT_EQ(XAPPSELF, nullptr);
  EXPECT_EQ(OAPP, nullptr);
  EXPECT_EQ(KORVANEL_APP, nullptr);
  EXPECT_EQ(XSPLASHOBJ, nullptr);
  EXPECT_FALSE(XINERRORSYS);
  EXPECT_EQ(IN_CH_STRUC, 0);
}

TEST_F(SessionTest, PrintingAndMail) {
  EXPECT_EQ(XPRINT_FONT, "Times New Roman");
  EXPECT_EQ(XLOGOFILE, "GRUMSIPE.BMP");
  EXPECT_EQ(XLOGO2, "");
  EXPECT_EQ(XGRAYED, 1);
  EXPECT_EQ(XNUMCOLORS, 256);
  EXPECT_EQ(XCURHPRINTDC, nullptr);
  EXPECT_EQ(XEMAILHOST, "");
  EXPECT_EQ(XEMAILNAME, "");
  EXPECT_EQ(XEMAILADDR, "");
  EXPECT_EQ(XEMAIL_ID, "Desconocido");
  EXPECT_EQ(XEMAILDEST, "");
  EXPECT_EQ(XEMAILSEND, 0);
  EXPECT_EQ(XEMAILAUTH, 0);
  EXPECT_EQ(XEMAIL_AU, "");
  EXPECT_EQ(XEMAIL_AP, "");
  // Ports and POP3 login have no value at all, which a reader can tell apart from a port 0 or an
  // empty name.
  EXPECT_FALSE(XEMAIL_SMTP_PORT.has_value());
  EXPECT_FALSE(XEMAIL_POP3_PORT.has_value());
  EXPECT_FALSE(XPOP3_AU.has_value());
  EXPECT_FALSE(XPOP3_AP.has_value());
}

TEST_F(SessionTest, DescendingSortLimits) {
  EXPECT_EQ(xb::dtos(F_LIMITE()), "20900101");
  // Not a valid time of day on purpose: as text it sorts after 23:59:59, so it is above any real
  // time.
  EXPECT_STREQ(H_LIMITE, "24:60:60");
}

// Clients of the session globals do not get the Win32 declarations with them.
TEST_F(SessionTest, HeaderLeavesWindowsHToItsClients) { EXPECT_FALSE(header_brings_windows_h); }

}  // namespace
