/*
 * Checks how a database error met on opening a file becomes an action and an optional text, first
 * as a pure mapping and then through the handler that also shows the text.
 */
#include "core/data/open_errors.h"

#include <gtest/gtest.h>

#include "core/data/messages.h"
#include "core/data/session.h"

namespace {

xb::Error error_with(int gen, int os = 0) {
  xb::Error e(gen, "DBFCDX", 1001, "DBUSEAREA", "");
  e.os_code = os;
  e.filename = "BASES\\CHEQUES.DBF";
  return e;
}

// The OS code can outweigh the generic one: EG_CORRUPTION gives EndStep with OS code 0 but
// ReturnFalse with 7038, and EG_READ changes the same way with 7058. EG_WRITE gets the fallback
// text, which ends in its generic code, 24.
TEST(OpenErrorsTest, OutcomeTable) {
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

TEST(OpenErrorsTest, SilencedByTheSessionSwitch) {
  data::reset_session_globals();
  data::MessageRecorder recorder;
  EXPECT_EQ(data::handle_open_error(error_with(xb::EG_OPEN)), data::OpenErrorAction::EndStep);
  ASSERT_EQ(recorder.messages().size(), 1u);
  EXPECT_EQ(recorder.messages()[0].text, "Archivo en Uso por otro Usuario");
  // The switch mutes the box but not the decision: the action is still EndStep while the count
  // stays at 1.
  XPACKNOMESSAGE = true;
  EXPECT_EQ(data::handle_open_error(error_with(xb::EG_READ)), data::OpenErrorAction::EndStep);
  EXPECT_EQ(recorder.messages().size(), 1u);
  // The switch is a global, so leaving it on would silence later tests in the same process.
  data::reset_session_globals();
}

}  // namespace
