/*
 * Maps an xBase error to an action and an optional text, then shows the text and hands the action
 * back for the caller to carry out.
 */
#include "core/data/open_errors.h"

#include "core/data/messages.h"
#include "core/data/session.h"

namespace data {

OpenErrorOutcome open_error_outcome(const xb::Error& error) {
  // The index's own code says more than the generic one.
  if (error.os_code == 7038 || error.os_code == 7058) {
    return {OpenErrorAction::ReturnFalse,
            "Error de Indice: Número de Registros inválido... " + std::to_string(error.os_code)};
  }
  // Reached only with other os codes: os_code 7038 with EG_OPEN has already answered ReturnFalse,
  // not EndStep.
  switch (error.gen_code) {
    case xb::EG_CORRUPTION:
      return {OpenErrorAction::EndStep, "Error de Apertura de Archivo: Archivo no compatible"};
    case xb::EG_OPEN:
      return {OpenErrorAction::EndStep, "Archivo en Uso por otro Usuario"};
    case xb::EG_READ:
      return {OpenErrorAction::EndStep,
              "Error de Lectura de Archivo" +
                  (error.filename.empty() ? std::string() : ": " + error.filename)};
    case xb::EG_ZERODIV:
      // With no text, handle_open_error shows no box for a division by zero.
      return {OpenErrorAction::YieldZero, std::nullopt};
    default:
      return {OpenErrorAction::EndStep,
              "Error de desconocido de Apertura de Archivo: " + std::to_string(error.gen_code)};
  }
}

OpenErrorAction handle_open_error(const xb::Error& error) {
  const OpenErrorOutcome outcome = open_error_outcome(error);
  // XPACKNOMESSAGE silences only the box; the action returned is the same.
  if (outcome.message && !XPACKNOMESSAGE) {
    show_message({*outcome.message, "", MessageIcon::Stop});
  }
  return outcome.action;
}

}  // namespace data
