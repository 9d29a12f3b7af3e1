#pragma once
// The automatic bank-book movement templates: a header (E_LIB_AU) with the bank, account and
// concept of a recurring movement and what the user may still type, and its lines (D_LIB_AU)
// with the ledger accounts and their debit and credit shares in per cent. The save checks the
// form and writes the header and every line in one transaction: all of it or nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/masters/master_list.h"

namespace masters {

class C_LIB_AU;

// What the editor's header fields hold.
struct TemplateHeader {
  std::string codigo;    // up to 8 characters, not blank
  std::string descrip;   // up to 40, not blank
  std::string concepto;  // CONCEPT5, "" none chosen
  std::string banco;     // ENTIDA, "" none chosen
  std::string cuenta;    // CUEN_LIB of the bank, "" none chosen
  bool per_fecha = false, per_t_cam = false, per_docum = false, per_coment = false;
  int min_doc = 0, min_com = 0;
};

// A line of the editor's work table.
struct TemplateLine {
  std::string cuenta;  // ledger account; blank lines are not saved
  std::string descrip;
  double debito = 0, credito = 0;
  std::string documento, comentario;
  std::uint32_t num_rec = 0;  // the D_LIB_AU row it came from, 0 for a new line
  bool deleted = false;       // deleted in the editor: its stored row goes on save
  std::string moneda = {};    // as stored (the save writes the bank account's currency)
  double t_cambio = 0;        // as stored
};

// The first message the header earns ("" when it may be saved), in the order the editor asks:
// bank, concept, account, code, description.
std::string template_refusal(const TemplateHeader& header);

// "Aceptar" of the editor: `is_new` appends a template (refused when the company has the code),
// else rewrites the company's template of that code. Each line rewrites its stored row, or is
// appended, with the header's currency (that of the bank account now) and the rate of that
// currency against the company's accounting currency; a deleted line deletes its stored row; a
// line with a blank account leaves its stored row alone. False after the message, nothing written.
bool SAVE_LIB_AU(const std::string& company, bool is_new, const TemplateHeader& header,
                 const std::vector<TemplateLine>& lines);

// The stored template of the code: nothing when the company has none.
std::optional<TemplateHeader> template_header(const std::string& company, const std::string& code);
// Its stored lines in record order, with their record numbers.
std::vector<TemplateLine> template_lines(const std::string& company, const std::string& code);
// The description of a ledger account of the company; nothing when the chart lacks it.
std::optional<std::string> account_description(const std::string& company, const std::string& account);
// The description of a currency of the company ("" when there is none).
std::string currency_description(const std::string& company, const std::string& currency);
// The template and every line of its code deleted, in one transaction.
bool DEL_LIB_AU(const std::string& company, const std::string& code);

// "Definición de Movimientos de Libro de Entida": the company's templates by code, with the
// add, the change (both in the editor C_LIB_AU) and the delete of a template and its lines in
// the frame's "Editar" popup.
class DEF_LIB : public MasterList {
 public:
  static constexpr int kContext = 3809;
  explicit DEF_LIB(std::string company);

  // "Agregar": the editor for a new template (null when it did not open).
  C_LIB_AU* ADD_LIB();
  // "Modificar ": the editor on the current template; none shown (blank description) is said
  // and nothing opens.
  C_LIB_AU* MOD_LIB();

  // "Borrar  ": after the question, the current template and its lines.
  void DEL_LIB();
};

DEF_LIB* open_DEF_LIB(HWND parent, const std::string& company);

}  // namespace masters
