#pragma once
// "Definición de Proveedores" (PROVEE): the company's suppliers in a grid, with the form
// "Mantenimiento de Proveedores", the delete, the report "Reporte de Proveedores", the recode of
// one supplier and the batch recode from RECOD_PB. A changed supplier code is rewritten in the
// 24 tables of the suite that hold it (supplier_recode), in one transaction with the supplier's
// own row.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/masters/account_links.h"
#include "app/masters/edit_dialog.h"
#include "app/masters/master_list.h"
#include "core/print/printer.h"

namespace masters {

class E_PROVE;

// A supplier code in the 24 tables that hold it within the company (the payroll settings'
// three fields each on its own); the progress lines in the order the wait window shows them.
std::vector<RecodeStep> supplier_recode(const std::string& company, const std::string& old_code,
                                        const std::string& new_code);
// The supplier's purchases renamed: NOM_PROV of its ENC_COM rows.
RecodeStep supplier_rename(const std::string& company, const std::string& code, const std::string& name);

class PROVEE : public MasterList {
 public:
  // Controls of "Mantenimiento de Proveedores".
  enum Control : int {
    kCode = 500, kName = 501, kLink = 601, kPayables = 602, kTransaction = 603, kAccountKind = 604,
    kIdKind = 605, kBankKind = 606, kCreateLink = 201, kAuthorise = 1004, kAuthAmount = 521,
  };
  // Controls of "Recodificación de Proveedor".
  enum RecodeControl : int { kCurrentCode = 501, kNewCode = 502 };
  static constexpr int kContext = 2829;

  explicit PROVEE(std::string company);

  // The form "Mantenimiento de Proveedores", for a new supplier or on the current one (null
  // when it did not open or there is none).
  E_PROVE* ADD_PROVEE();
  E_PROVE* MOD_PROVEE();
  void DEL_PROVEE();
  void IMPRIMIR();
  void RECOD_PROVEE();
  void RECOD_BATCH();

  // What the form holds: the texts of its edit fields and the codes of its chosen combo entries
  // by field name (a combo without a choice is absent), and its check boxes.
  struct Form {
    std::map<std::string, std::string> text;
    std::map<std::string, std::string> choice;
    std::map<std::string, bool> check;
  };
  // The form's "&Aceptar": `recno` 0 adds, else changes that row (a changed code rewritten in
  // the suite, an unchanged one renaming the supplier's purchases). False after its message,
  // nothing written.
  bool SAVE(const Form& form, std::uint32_t recno);
  Form form_of(std::uint32_t recno);
  // Whether new codes come from the supplier series (F_PAGAR.LEE_SER_PR = 1), and its code.
  std::optional<std::string> code_series();

  // "Recodificar!" of "Recodificación de Proveedor" for the supplier of row `recno`, on the two
  // codes typed. False after its message when refused.
  bool RECODE(std::uint32_t recno, const std::string& current, const std::string& typed);
  // The batch recode after its question was answered OK: every RECOD_PB row, each supplier in a
  // transaction of its own. The count of suppliers recoded.
  int BATCH();

  // The report's choices.
  struct ReportOptions {
    int format = 1;        // "Formato #1" or "Formato #2"
    bool by_name = false;  // "Orden": "Nombre", else "Código"
    int filter = 0;        // "Todos" 0, "Activos" 1, "Inactivos" 2
  };
  // The report on a printer object whose destination is chosen (printer, preview or workbook).
  void PRINT(prn::PrinterFunction& printer, const ReportOptions& options);
  // "Imprimir" of "Reporte de Proveedores": the printer dialog, then the report.
  void REP_PROV(const ReportOptions& options);

 private:
  E_PROVE* edit(std::uint32_t recno);
};

// "Mantenimiento de Proveedores": a supplier of the list added (`recno` 0) or changed. The list
// is disabled while the form is open and enabled when it closes. "&Aceptar" saves through the
// list's SAVE and closes the form; "Crear Liga Contable" opens E_LIGA for an inventory-cost link,
// whose kLinkCreated makes the form reload its links and choose the new one.
class E_PROVE : public ui::WDIAG, public LinkParent {
 public:
  E_PROVE(PROVEE& list, std::uint32_t recno);
  ~E_PROVE() override;

  // "&Aceptar": whether it was saved (the form closes).
  bool PROCESAR();
  // What the form holds.
  PROVEE::Form form() const;
  // The link editor opened by "Crear Liga Contable", null when none is open.
  E_LIGA* link_editor() const;

  // LinkParent
  HWND link_window() const override { return hwnd; }
  void link_created(const std::string& code) override { cLiga = code; }
  std::string cLiga;

 protected:
  void BindControls() override;
  void CONFIGBROW() override;
  void ONNCDESTROY() override;
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override;

 private:
  struct Combo {
    int control;
    std::string field;
    std::vector<ComboEntry> entries;
  };
  std::vector<Combo> combos() const;
  void fill_links();

  PROVEE& list_;
  std::weak_ptr<ui::WDIAG*> list_alive_;
  std::uint32_t recno_;
  std::optional<std::string> series_;
  std::vector<ComboEntry> links_, payables_;
  E_LIGA* link_editor_ = nullptr;
  HWND link_editor_window_ = nullptr;
  std::optional<ui::WPushButton> accept_, cancel_, create_link_;
};

// "&Servicios Adicionales > Definición de Proveedores".
PROVEE* open_PROVEE(HWND parent, const std::string& company);

}  // namespace masters
