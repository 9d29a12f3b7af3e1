#pragma once
// The deposit concept editor's data side (E_C_HLIB), without its window: loading a concept with
// its default lines, and saving it: the required journal type and series, the code unique per
// company, a changed code renamed in every deposit that uses it, the fields the posting kind
// keeps and those it clears, and the lines written, rewritten or deleted. The save is one
// transaction: a concept renamed in half of its deposits is never left behind.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/data/tables.h"

namespace deposits {

// One default line of the concept (TMP_HLI1).
struct ConceptLine {
  std::string cuenta;         // ledger account; a new line without one is not written
  std::string descrip;        // the account's name
  double deb_porc = 0, cred_porc = 0;
  std::uint32_t num_rec = 0;  // its row in D_C_HLIB; 0 for a new line
  bool deleted = false;       // deleted in the grid
};

// The concept as the editor shows it.
struct ConceptForm {
  std::string concepto, descrip;
  int tipo = 1;      // side of the amount in the line check (radio 201: 1, 202: 0)
  int tipo_mov = 0;  // 0 bank book, 1 journal with links, 2 journal from the lines
  std::string banco, cuenta, concep_lib, anulacion;
  std::string liga_otro, liga_otro2, mon_otro;
  int doble_cont = 0, imp_comp = 0, visible = 0, aplica_res = 0, camb_res = 0, no_mayores = 0;
  std::string tip_res;  // reservation type; blank leaves the stored one
  int r_inicio = 0, r_final = 0;
  std::string serial, modulo;
  std::vector<ConceptLine> lines;
};

inline const char* const kNoJournalType = "Debe definir el Módulo Contable Destino";
inline const char* const kNoSeries = "Debe definir el Consecutivo";
inline const char* const kConceptExists = "El código digitado ya existe";
inline const char* const kConceptSaveFailed =
    "No se pudo guardar el Concepto.  Por favor vuelva a intentar...";

class ConceptEditor {
 public:
  // `row`: the CON_HLIB record changed (`xTipo` 1) or 0 for a new concept (`xTipo` 0). Opens
  // the tables of the session's company (XU_COMP) for its life.
  ConceptEditor(std::uint32_t row, int xTipo);
  ~ConceptEditor();
  ConceptEditor(const ConceptEditor&) = delete;
  ConceptEditor& operator=(const ConceptEditor&) = delete;

  // The concept as the editor opens: empty for a new one, else loaded with its lines; one blank
  // line appended in both cases.
  ConceptForm load();
  // Saves the concept; false after the message that refused it (nothing written). `waiting`
  // is shown while the deposits of a changed code are renamed ("Un momento por favor...").
  bool SAVE(const ConceptForm& form, const std::function<void(bool)>& waiting = {});

 private:
  struct Tables;
  std::uint32_t N_REC = 0;
  int xTipo = 0;
  std::unique_ptr<Tables> t_;
};

}  // namespace deposits
