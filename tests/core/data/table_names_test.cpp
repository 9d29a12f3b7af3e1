#include "core/data/table_names.h"

#include <gtest/gtest.h>

#include "core/data/open_errors.h"
#include "core/data/messages.h"
#include "core/data/session.h"

namespace {

TEST(TableNames, AliasRule) {
  struct Case {
    const char* file;
    int area;
    const char* alias;
  } cases[] = {
      {"CUEN_LIB", 12, "CUEN_LI012"},
      {"TEST", 5, "TEST000005"},
      {"C:\\BANCOS\\BASES\\cheques.dbf", 1, "CHEQUES001"},
      {"TEMP\\T0345127.CHK", 250, "T034512250"},
      {"MOVIMIENTOS", 7, "MOVIMIE007"},
      {"A", 999, "A000000999"},
  };
  for (const auto& c : cases) EXPECT_EQ(data::table_alias(c.file, c.area), c.alias) << c.file;
}

TEST(TableNames, SharedAndTemplateNamesAreCutToEight) {
  EXPECT_FALSE(data::is_template_request("CUEN_LIB"));
  EXPECT_TRUE(data::is_template_request("TMP_AS1.DBF"));
  EXPECT_EQ(data::shared_table_name("  MOVIMIENTOS "), "MOVIMIEN");
  EXPECT_EQ(data::shared_table_name("CHEQUES"), "CHEQUES");
  EXPECT_EQ(data::template_file_name("TMP_AS1.DBF"), "TMP_AS1.DBF");
  EXPECT_EQ(data::template_file_name("TMP_LARGONOMBRE.DBF"), "TMP_LARG.DBF");
  EXPECT_EQ(data::table_object_name("TEMP\\t0345127.chk"), "T0345127.CHK");
  EXPECT_EQ(data::table_object_name("cuen_lib"), "CUEN_LIB");
}

TEST(TableNames, TemporaryNamesFromHundredthsOfTheDay) {
  EXPECT_EQ(data::temporary_base_name(3451.27), "T0345127");
  EXPECT_EQ(data::temporary_base_name(0.05), "T0000005");
  EXPECT_EQ(data::temporary_base_name(86399.99), "T8639999");
  // Same hundredth, same name: the opener must look for a free one.
  EXPECT_EQ(data::temporary_base_name(100.001), data::temporary_base_name(100.004));
}

TEST(TableNames, SubBaseFolderMustStayBelowTheSharedFolder) {
  for (const char* name : {"SUC01", "HOTEL_2", "Sucursal Norte"}) {
    EXPECT_TRUE(data::plain_sub_base_folder(name)) << name;
  }
  for (const char* name : {"", ".", "..", "..\\..\\WINDOWS", "C:\\DATOS", "SUB\\DIR", "SUB/DIR",
                           "D:", "X.", " X", "A*B", "\\\\SRV\\C"}) {
    EXPECT_FALSE(data::plain_sub_base_folder(name)) << name;
  }
}

xb::Error error_with(int gen, int os = 0) {
  xb::Error e(gen, "DBFCDX", 1001, "DBUSEAREA", "");
  e.os_code = os;
  e.filename = "BASES\\CHEQUES.DBF";
  return e;
}

TEST(OpenErrors, OutcomeTable) {
  using data::OpenErrorAction;
  struct Case {
    int gen, os;
    OpenErrorAction action;
    std::optional<std::string> message;
  } cases[] = {
      {xb::EG_CORRUPTION, 0, OpenErrorAction::EndStep,
       "Error de Apertura de Archivo: Archivo no compatible"},
      {xb::EG_OPEN, 32, OpenErrorAction::EndStep, "Archivo en Uso por otro Usuario"},
      {xb::EG_READ, 0, OpenErrorAction::EndStep, "Error de Lectura de Archivo: BASES\\CHEQUES.DBF"},
      {xb::EG_ZERODIV, 0, OpenErrorAction::YieldZero, std::nullopt},
      {xb::EG_CORRUPTION, 7038, OpenErrorAction::ReturnFalse,
       "Error de Indice: Número de Registros inválido... 7038"},
      {xb::EG_READ, 7058, OpenErrorAction::ReturnFalse,
       "Error de Indice: Número de Registros inválido... 7058"},
      {xb::EG_WRITE, 0, OpenErrorAction::EndStep, "Error de desconocido de Apertura de Archivo: 24"},
  };
  for (const auto& c : cases) {
    const auto outcome = data::open_error_outcome(error_with(c.gen, c.os));
    EXPECT_EQ(outcome.action, c.action) << c.gen << "/" << c.os;
    EXPECT_EQ(outcome.message, c.message) << c.gen << "/" << c.os;
  }
}

TEST(OpenErrors, SilencedByTheSessionSwitch) {
  data::reset_session_globals();
  data::MessageRecorder recorder;
  EXPECT_EQ(data::handle_open_error(error_with(xb::EG_OPEN)), data::OpenErrorAction::EndStep);
  ASSERT_EQ(recorder.messages().size(), 1u);
  EXPECT_EQ(recorder.messages()[0].text, "Archivo en Uso por otro Usuario");
  XPACKNOMESSAGE = true;
  EXPECT_EQ(data::handle_open_error(error_with(xb::EG_READ)), data::OpenErrorAction::EndStep);
  EXPECT_EQ(recorder.messages().size(), 1u);
  data::reset_session_globals();
}

}  // namespace
