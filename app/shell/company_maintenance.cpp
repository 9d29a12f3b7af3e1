/*
 * Carries out five operations on a company's rows across the data folder, all through run(). Each
 * button's method checks its input, asks where it has a question, calls run() and reloads the list
 * of companies. run() first opens the tables exclusively and keeps those with a company field,
 * then works on them one by one, with NEGOCIOS at the end. A failure while opening leaves the data
 * as it was; a later one stops the run, and tables already worked on keep their changes.
 */
#include "app/shell/company_maintenance.h"

#include <algorithm>
#include <fstream>

#include "app/shell/open_windows.h"
#include "app/shell/packing.h"
#include "core/data/fields.h"
#include "core/data/session.h"
#include "core/winbridge/handles.h"
#include "platform/xbase/text.h"

namespace shell {

namespace {

constexpr char kCompanyTable[] = "NEGOCIOS";
constexpr char kCompanyField[] = "NEGOCIO";

bool starts_with(const std::string& name, std::string_view prefix) { return name.rfind(prefix, 0) == 0; }

std::string trimmed(const dbf::Table& t, const char* field) { return xb::alltrim(data::field_text(t, field)); }

// Every live record of the table, in natural order, by its number.
template <class F>
void each_record(dbf::Table& t, F&& f) {
  // With no order active and records reached by number, the walk keeps its course while f changes
  // the company field, which an index may be built on.
  t.set_order(0);
  const std::uint32_t count = t.record_count();
  for (std::uint32_t r = 1; r <= count; ++r) {
    t.go_to(r);
    if (!t.deleted()) f();
  }
}

// Appends copies of the rows `chosen` picks, `field` set to `value` (and the other changes).
template <class Choose>
void copy_rows(dbf::Table& t, Choose&& chosen, const std::vector<std::pair<std::string, std::string>>& changes) {
  // The rows are gathered before the first append, so the walk cannot meet its own copies.
  std::vector<std::vector<xb::Value>> rows;
  each_record(t, [&] {
    if (!chosen()) return;
    std::vector<xb::Value> row;
    for (int i = 1; i <= t.field_count(); ++i) row.push_back(t.get(i));
    rows.push_back(std::move(row));
  });
  for (const auto& row : rows) {
    // The error ends up in run(), which lists the table as failed and stops.
    if (!t.append_blank()) throw xb::Error(xb::EG_APPENDLOCK, "DBFCDX", 0, "append", "append lock failed");
    for (int i = 1; i <= t.field_count(); ++i) t.put(i, row[std::size_t(i - 1)]);
    // Written after the full copy, so these values replace the source's: a row of company "01"
    // copied to "02" keeps its other fields and gets "02" here.
    for (const auto& [field, value] : changes) t.put(field, xb::Value(value));
  }
}

}  // namespace

std::vector<std::string> maintained_tables(bool importing) {
  std::vector<std::string> names;
  for (std::string name : data_folder_tables()) {
    name = xb::upper(name);
    // NEGOCIOS is left out because run() opens it apart and works on it last.
    bool skipped = name == kCompanyTable;
    // A prefix drops every name that begins with it, so "CH_INDEX2" goes as well as "CH_INDEX".
    // The comparison is exact, hence the upper case above.
    for (const char* prefix : {"CH_STRUC", "CH_INDEX", "YYYYYYYY"}) skipped = skipped || starts_with(name, prefix);
    if (importing) {
      for (const char* prefix : {"ESTACION", "FOXUSER", "TIPO_PLA"}) skipped = skipped || starts_with(name, prefix);
    }
    if (!skipped) names.push_back(name);
  }
  return names;
}

void DUP_NEG::BindControls() {
  const std::pair<int, void (DUP_NEG::*)()> steps[] = {{kDuplicate, &DUP_NEG::GENERAR},
                                                       {kDelete, &DUP_NEG::BORRAR},
                                                       {kRecode, &DUP_NEG::RECODIFICAR},
                                                       {kDeleteOthers, &DUP_NEG::BORRAR2},
                                                       {kImport, &DUP_NEG::IMPORTAR}};
  // buttons_ is created with five places in the header; a sixth step needs a sixth place.
  for (std::size_t i = 0; i < std::size(steps); ++i) bind_button(*this, buttons_[i], steps[i].first, steps[i].second);
  LOAD_NEGOCIOS();
}

void DUP_NEG::LOAD_NEGOCIOS() {
  const HWND list = GetDlgItem(hwnd, kCompanies);
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  codes_.clear();
  data::ScopedTable companies(USE(nullptr, kCompanyTable, kCompanyTable));
  for (companies->GoTop(); !companies->Eof(); companies->Skip()) {
    const std::string name = trimmed(companies->table(), "DESCRIP");
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    // codes_ runs parallel to the list: item 2 of the list has its code in codes_[2].
    // chosen_company() relies on this, so the list must keep the order in which names are added.
    codes_.push_back(trimmed(companies->table(), "CODIGO"));
  }
}

std::string DUP_NEG::chosen_company() const {
  const LRESULT i = SendDlgItemMessageA(hwnd, kCompanies, CB_GETCURSEL, 0, 0);
  // With nothing selected the result is "", which chosen_or_say() turns into the message.
  return i == CB_ERR || std::size_t(i) >= codes_.size() ? "" : codes_[std::size_t(i)];
}

std::string DUP_NEG::chosen_or_say() {
  const std::string source = chosen_company();
  if (source.empty()) MSGBOX("Debe seleccionar un Negocio Origen válido", "Error");
  return source;
}

std::string DUP_NEG::chosen_name() const { return wb::window_text(GetDlgItem(hwnd, kCompanies)); }

std::string DUP_NEG::new_code() const { return xb::alltrim(wb::window_text(GetDlgItem(hwnd, kNew))); }

bool DUP_NEG::valid_new_code() {
  const std::string code = new_code();
  // The check is against the codes read by the last LOAD_NEGOCIOS, not against the table itself.
  if (code.empty() || std::find(codes_.begin(), codes_.end(), code) != codes_.end()) {
    MSGBOX("Debe digitar un código de Negocio Nuevo válido", "Error");
    return false;
  }
  return true;
}

bool DUP_NEG::ask(const std::string& question) { return MSGBOX(question, "Atención", MB_OKCANCEL) == IDOK; }

void DUP_NEG::show_progress(const std::string& text) {
  SetDlgItemTextA(hwnd, kProgress, text.c_str());
  // Painted at once, because run() handles no messages between tables and the text would otherwise
  // appear only after the work.
  if (HWND field = GetDlgItem(hwnd, kProgress)) UpdateWindow(field);
}

bool DUP_NEG::run(Operation operation, const std::string& source, const std::string& target) {
  const bool importing = operation == Operation::Import;
  std::vector<std::string> names = maintained_tables(importing);
  if (importing) {
    // The import goes on from the table it names; NEGOCIOS comes from the other folder too.
    names.push_back(kCompanyTable);
    const std::string start = xb::upper(target);
    // For an import, target is a table name to start from, compared alphabetically. "F_INV" drops
    // "F_FAC" and keeps "F_PAGAR"; a start after "NEGOCIOS" drops that table too; an empty start
    // drops nothing.
    std::erase_if(names, [&](const std::string& n) { return n < start; });
  }
  std::vector<std::string> failed;
  // Replaces the progress text with the failed tables, one per line, and returns false so that the
  // caller does not write its success text over them.
  auto report = [&] {
    std::string lines;
    for (const std::string& f : failed) lines += (lines.empty() ? "" : "\r\n") + f;
    show_progress(lines);
    return false;
  };
  // Every table taking part held before any is changed.
  std::vector<std::pair<std::string, data::ScopedTable>> held;
  data::ScopedTable companies;
  for (const std::string& name : names) {
    try {
      data::ScopedTable t(data::use_exclusive_once(nullptr, name), data::ScopedTable::Close::Forced);
      if (name == kCompanyTable) {
        // Moving the table out keeps it open and held after this pass; one without a company field
        // is closed again when t goes out of scope.
        companies = std::move(t);
      } else if (t->table().field_pos(kCompanyField) > 0) {
        held.emplace_back(name, std::move(t));
      }
    } catch (const xb::Error&) {
      // The loop goes on after a failure, so that one run lists every table that could not be
      // opened.
      failed.push_back("Error procesando tabla: " + name);
    }
  }
  if (!importing) {
    try {
      companies = data::ScopedTable(data::use_exclusive_once(nullptr, kCompanyTable), data::ScopedTable::Close::Forced);
    } catch (const xb::Error&) {
      failed.push_back(std::string("Error procesando tabla: ") + kCompanyTable);
    }
  }
  if (!failed.empty()) return report();

  std::ofstream import_log;
  if (importing) import_log.open(PATH + "BASES\\import.txt", std::ios::binary | std::ios::app);
  // "D:\OLD" becomes "D:\OLD\", so that a file name can be joined on directly. Only the import
  // uses source as a folder; elsewhere it is a company code.
  const std::string folder = source.empty() || source.back() == '\\' ? source : source + "\\";
  auto work_on = [&](const std::string& name, dbf::Table& t, const char* field) {
    // Both sides are compared without padding: source comes trimmed from codes_ and the field is
    // trimmed here.
    auto of_source = [&] { return trimmed(t, field) == source; };
    switch (operation) {
      case Operation::Duplicate: {
        std::vector<std::pair<std::string, std::string>> changes = {{field, target}};
        // The new company's name comes from the same edit field that IMPORTAR reads as the source
        // folder.
        if (name == kCompanyTable) changes.push_back({"DESCRIP", xb::alltrim(wb::window_text(GetDlgItem(hwnd, kName)))});
        copy_rows(t, of_source, changes);
        break;
      }
      case Operation::Delete:
        each_record(t, [&] { if (of_source()) t.delete_record(); });
        break;
      case Operation::DeleteOthers:
        each_record(t, [&] { if (!of_source()) t.delete_record(); });
        break;
      case Operation::Recode:
        each_record(t, [&] { if (of_source()) t.put(field, xb::Value(target)); });
        break;
      case Operation::Import: {
        import_log << "Analizando: " << name << "\r\n";
        const std::string from = folder + name + ".DBF";
        // A table the other folder lacks is no failure: it stays as it is, with only its
        // "Analizando" line in the log.
        if (GetFileAttributesA(from.c_str()) == INVALID_FILE_ATTRIBUTES) break;
        import_log << "Importando: " << from << "\r\n";
        data::ScopedTable other(USE(nullptr, name, "", true, true, "", "", true, folder));
        t.append_from(other->table());
        break;
      }
    }
  };
  for (auto& [name, t] : held) {
    show_progress("Procesando " + name + "...");
    try {
      work_on(name, t->table(), kCompanyField);
    } catch (const xb::Error&) {
      failed.push_back((importing ? "Error agregando datos a tabla: " : "Error procesando tabla: ") + name);
      return report();
    }
  }
  // Empty only when an import started from a name after "NEGOCIOS". The company row is keyed by
  // CODIGO instead of NEGOCIO.
  if (companies) {
    show_progress(std::string("Procesando ") + kCompanyTable + "...");
    try {
      work_on(kCompanyTable, companies->table(), "CODIGO");
    } catch (const xb::Error&) {
      failed.push_back(std::string("Error procesando tabla: ") + kCompanyTable);
      return report();
    }
  }
  return true;
}

void DUP_NEG::GENERAR() {
  {
    // The inner block closes F_SYS before run() starts; F_SYS is not among the names left out, so
    // a copy still open here could get in the way of the exclusive opening.
    data::ScopedTable sys(USE(nullptr, "F_SYS"));
    sys->GoTop();
    if (data::optional_field_number(sys->table(), "MULTIPLE") == 0) {
      MSGBOX("No se permiten múltiples Negocios", "Error");
      return;
    }
  }
  if (!valid_new_code()) return;
  const std::string source = chosen_or_say();
  if (source.empty()) return;
  if (!ask("Se duplicará el Negocio.\rDesea continuar?")) return;
  if (run(Operation::Duplicate, source, new_code())) show_progress("Negocio Duplicado!");
  // Reloaded after a failed run too, so that list and codes_ match what NEGOCIOS then holds.
  LOAD_NEGOCIOS();
}

void DUP_NEG::BORRAR() {
  const std::string source = chosen_or_say();
  if (source.empty()) return;
  if (!ask("Se borrará el Negocio:" + chosen_name() + "\rDesea continuar?")) return;
  if (run(Operation::Delete, source, "")) show_progress("Negocio Borrado!");
  LOAD_NEGOCIOS();
}

void DUP_NEG::BORRAR2() {
  const std::string source = chosen_or_say();
  if (source.empty()) return;
  if (!ask("Se borrarán los Negocios <> a " + chosen_name() + "\rDesea continuar?")) return;
  // Here source is the company that stays.
  if (run(Operation::DeleteOthers, source, "")) show_progress("Negocios Borrados!");
  LOAD_NEGOCIOS();
}

void DUP_NEG::RECODIFICAR() {
  // The new code is checked as the duplication checks it: a code already in use would merge
  // two companies' rows.
  if (!valid_new_code()) return;
  const std::string source = chosen_or_say();
  if (source.empty()) return;
  if (!ask("Se recodificará Negocio:" + chosen_name() + "\rDesea continuar?")) return;
  if (run(Operation::Recode, source, new_code())) show_progress("Negocio recodificado!");
  LOAD_NEGOCIOS();
}

void DUP_NEG::IMPORTAR() {
  const std::string folder = xb::alltrim(wb::window_text(GetDlgItem(hwnd, kName)));
  if (folder.empty()) {
    MSGBOX("Debe definir la ruta de origen en el campo NOMBRE", "Error");
    return;
  }
  // The two arguments change meaning for an import: the folder to read from, and the table name
  // typed in the new-code field to start at.
  if (run(Operation::Import, folder, new_code())) show_progress("Negocio importado!");
  LOAD_NEGOCIOS();
}

DUP_NEG* open_DUP_NEG(const std::string& company) {
  return ui::open_kept_window<DUP_NEG>("DUP_NEGOCIO", {}, company);
}

}  // namespace shell
