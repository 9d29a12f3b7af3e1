#pragma once
// The masters that are a code and a few texts: typists, cash-flow codes, bank-account groups
// and bank-concept groups. One list window shape over a description of each master: the grid,
// the three "Editar" entries, the edit dialog's fields, the duplicate messages, the recode of a
// changed code (none for the groups) and the delete question.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/masters/master_list.h"

namespace masters {

struct FormField {
  int control;
  std::string field;
  bool upper = false;  // typed in upper case (codes)
};


struct CodeMasterSpec {
  ListLayout list;                      // its entries come from `entries`
  std::vector<std::string> entries;     // the method names of add, modify, delete
  std::string edit_dialog;
  std::vector<FormField> fields;        // the code first
  std::string taken;                    // a code the company has already
  // The steps that rewrite a changed code elsewhere; none: nothing else holds it.
  std::function<std::vector<RecodeStep>(const std::string& company, const std::string& old_code,
                                        const std::string& new_code)>
      recode;
  std::string delete_question;
};

class CodeMaster : public MasterList {
 public:
  CodeMaster(std::string company, CodeMasterSpec spec);

  void ADD();
  void MOD();
  void DEL();

  // The edit dialog's "Aceptar" on its texts (in the order of the master's fields): `recno` 0
  // adds, else changes that row (and rewrites a changed code). False after its message, nothing
  // written.
  bool SAVE(const std::vector<std::string>& texts, std::uint32_t recno);
  const CodeMasterSpec& spec() const { return spec_; }

 private:
  bool edit(std::uint32_t recno);
  CodeMasterSpec spec_;
};

// "Definición de Digitadores": table hechopor, the typist's code rewritten in the cheques.
class HECHOPOR : public CodeMaster {
 public:
  static constexpr int kContext = 2832;
  explicit HECHOPOR(std::string company);
  void ADD_HECHOPOR() { ADD(); }
  void MOD_HECHOPOR() { MOD(); }
  void DEL_HECHOPOR() { DEL(); }
};

// "Flujos de Caja": the cash-flow codes, rewritten in the journal details.
class FLUJOS : public CodeMaster {
 public:
  static constexpr int kContext = 3693;
  explicit FLUJOS(std::string company);
  void ADD_FLUJO() { ADD(); }
  void MOD_FLUJO() { MOD(); }
  void DEL_FLUJO() { DEL(); }
};

// "Definición de Grupos de Cuentas Bancarias" (GR_C_LIB).
class D_GR_CUB : public CodeMaster {
 public:
  static constexpr int kContext = 4377;
  explicit D_GR_CUB(std::string company);
  void ADD_G_CUB() { ADD(); }
  void MOD_G_CUB() { MOD(); }
  void DEL_G_CUB() { DEL(); }
};

// "Definición de Grupos de Conceptos Bancarios" (GR_CONC5).
class D_GR_COB : public CodeMaster {
 public:
  static constexpr int kContext = 4381;
  explicit D_GR_COB(std::string company);
  void ADD_G_COB() { ADD(); }
  void MOD_G_COB() { MOD(); }
  void DEL_G_COB() { DEL(); }
};

HECHOPOR* open_HECHOPOR(HWND parent, const std::string& company);
FLUJOS* open_FLUJOS(HWND parent, const std::string& company);
D_GR_CUB* open_D_GR_CUB(HWND parent, const std::string& company);
D_GR_COB* open_D_GR_COB(HWND parent, const std::string& company);

}  // namespace masters
