/*
 * Describes the elements of a cheque form and the CUEN_LIB fields that hold them. The element
 * table is the root: box field names are derived from each code, layout_box reads through those
 * names, and the copy list is built from the same table, so a new element reaches all three.
 */
#include "app/masters/cheque_layout.h"

#include <cmath>
#include <stdexcept>

namespace masters {

const std::array<LayoutElement, kLayoutElementCount>& layout_elements() {
  static const std::array<LayoutElement, kLayoutElementCount> elements = {{
      {"NOM", 501, "Nombre del Proveedor", "Nombre"},
      {"DIA", 502, "Dia", "Dia"},
      {"MES", 503, "Mes", "Mes"},
      {"ANO", 504, "Año", "Ano"},
      {"MN1", 505, "Monto en Letras", "Monto en Letras"},
      {"MN2", 506, "Monto en Numeros", "Monto en Numeros"},
      {"DS1", 507, "Descripcion", "Descripcion"},
      {"CUE", 508, "Cuenta Contable", "Cuenta"},
      {"DS2", 509, "Desc. Cuenta Contable", "Nombre de Cuenta"},
      {"DEB", 510, "Debito", "Debito"},
      {"CRE", 511, "Credito", "Credito"},
      {"HEC", 512, "Hecho Por...", "H.Por"},
      {"CA", 513, "C. Analisis", "C.Análisis"},
      {"LU", 514, "Lugar", ""},
  }};
  return elements;
}

// An unknown code throws, so callers need no check for a missing element.
const LayoutElement& layout_element(const std::string& code) {
  for (const LayoutElement& e : layout_elements())
    if (code == e.code) return e;
  throw std::invalid_argument("no cheque layout element " + code);
}

// For "DIA" this gives P_DIA_X, P_DIA_Y, S_DIA_X, S_DIA_Y: position first, then size. Callers rely
// on that order by index.
std::array<std::string, 4> layout_box_fields(const std::string& code) {
  return {"P_" + code + "_X", "P_" + code + "_Y", "S_" + code + "_X", "S_" + code + "_Y"};
}

LayoutBox layout_box(const dbf::Table& cuen_lib, const std::string& code) {
  const auto f = layout_box_fields(code);
  // A field without a value counts as 0, and fractions are rounded to the nearest whole number.
  auto n = [&](const std::string& name) { return int(std::lround(cuen_lib.get(name).number_or(0))); };
  return {n(f[0]), n(f[1]), n(f[2]), n(f[3])};
}

const std::vector<std::string>& layout_number_fields() {
  static const std::vector<std::string> fields = {
      "MES_LETRAS", "ANO4",       "JUNTAR",    "LETRA_ANO", "LINEAS",    "ANCHO",     "VERTICAL", "LETRA_PROV",
      "LETRA_DET",  "LETRA_CON",  "P_C_BANCO", "LETRA_HEC", "LETRA_MN2", "LETRA_MN1", "NT",
  };
  return fields;
}

const std::vector<std::string>& layout_text_fields() {
  static const std::vector<std::string> fields = {"LUGAR", "SEPARA", "SEPARA2"};
  return fields;
}

const std::vector<std::string>& layout_copy_fields() {
  // Built once, on the first call: 15 number fields, 3 texts, P_FAC, four box fields for each of
  // the 14 elements and the two window sizes, 77 names in all.
  static const std::vector<std::string> fields = [] {
    std::vector<std::string> all = layout_number_fields();
    all.insert(all.end(), layout_text_fields().begin(), layout_text_fields().end());
    all.push_back("P_FAC");
    for (const LayoutElement& e : layout_elements())
      for (const std::string& f : layout_box_fields(e.code)) all.push_back(f);
    all.push_back("S_WND_X");
    all.push_back("S_WND_Y");
    return all;
  }();
  return fields;
}

}  // namespace masters
