#pragma once
// The packing windows: "Optimización de Archivo" packs one table of the data folder chosen from
// a list, "Optimizar Base de Datos" packs the tables of the bank, cheque and cash-flow module in
// one run. Both pack with SAVE_PACK and tell which tables they could not pack.

#include <optional>
#include <string>
#include <vector>

#include "core/ui/controls.h"
#include "core/ui/wdiag.h"

namespace shell {

// Every "*.DBF" of BASES\ beside the program, by name without the extension, in directory order.
std::vector<std::string> data_folder_tables();

class OPT_FILE : public ui::WDIAG {
 public:
  static constexpr int kFiles = 601, kProgress = 501, kResult = 502, kPack = 1;

  explicit OPT_FILE(std::string company) : Negocio(std::move(company)) {}

  void BindControls() override;
  // Fills the list of tables and gives it the focus.
  void LOAD_FILES();
  // "Optimizar": packs the chosen table; the window stays for another one.
  void PROCESAR();

  std::string Negocio;

 private:
  std::optional<ui::WPushButton> pack_button_;
};

class OPT_CHQ : public ui::WDIAG {
 public:
  static constexpr int kProgress = 501, kPack = 1;

  // The module's tables, in the order they are packed.
  static const std::vector<std::string>& tables();

  void BindControls() override;
  // "Optimizar": packs every table of the module, names those it could not pack, closes.
  void OPTIMIZAR();
  // The tables of the last run that were not packed.
  const std::vector<std::string>& not_packed() const { return not_packed_; }

 private:
  std::vector<std::string> not_packed_;
  std::optional<ui::WPushButton> pack_button_;
};

// The windows as the menu opens them (children of the frame); null when not built.
OPT_FILE* open_OPT_FILE(const std::string& company);
OPT_CHQ* open_OPT_CHQ();

}  // namespace shell
