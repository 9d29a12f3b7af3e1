/*
 * Packs tables through SAVE_PACK for two windows. OPT_FILE fills a combo box from the DBF files on
 * disk and packs the one chosen, again and again if wished; OPT_CHQ walks a fixed list once,
 * gathers the failures and closes. In both, BindControls ties the button to the packing method,
 * which passes the window and its progress control to SAVE_PACK.
 */
#include "app/shell/packing.h"

#include "app/shell/open_windows.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/ui/controls.h"
#include "core/ui/interface_helpers.h"

namespace shell {

std::vector<std::string> data_folder_tables() {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found{};
  HANDLE find = FindFirstFileA((PATH + "BASES\\*.DBF").c_str(), &found);
  // No match gives an empty list, and there is no handle to close.
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::string name = found.cFileName;
    // Cuts at the last dot: "ENTIDA.DBF" becomes "ENTIDA", the name SAVE_PACK is given.
    names.push_back(name.substr(0, name.rfind('.')));
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return names;
}

void OPT_FILE::BindControls() {
  bind_button(*this, pack_button_, kPack, &OPT_FILE::PROCESAR);
  LOAD_FILES();
}

void OPT_FILE::LOAD_FILES() {
  const HWND files = GetDlgItem(hwnd, kFiles);
  // Emptied first, so a second call doesn't list the tables twice.
  SendMessageA(files, CB_RESETCONTENT, 0, 0);
  for (const std::string& name : data_folder_tables()) {
    SendMessageA(files, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
  SetFocus(files);
}

void OPT_FILE::PROCESAR() {
  const HWND files = GetDlgItem(hwnd, kFiles);
  const LRESULT chosen = SendMessageA(files, CB_GETCURSEL, 0, 0);
  if (chosen == CB_ERR) {
    MSGBOX("Debe seleccionar un archivo válido", "Error");
    return;
  }
  // The length leaves out the closing null, which CB_GETLBTEXT writes in the place the string
  // already keeps for it.
  std::string name(std::size_t(SendMessageA(files, CB_GETLBTEXTLEN, WPARAM(chosen), 0)), '\0');
  SendMessageA(files, CB_GETLBTEXT, WPARAM(chosen), reinterpret_cast<LPARAM>(name.data()));
  // Clears the last run's result, so it isn't read as this one's.
  SetDlgItemTextA(hwnd, kResult, "");
  bool packed = false;
  {
    WaitCursorScope wait;
    packed = SAVE_PACK(nullptr, name, hwnd, kProgress);
  }
  if (packed) {
    SetDlgItemTextA(hwnd, kProgress, "Listo!");
    SetDlgItemTextA(hwnd, kResult, "Optimizado!");
  } else {
    SetDlgItemTextA(hwnd, kResult, ("No optimizado: " + name).c_str());
  }
}

const std::vector<std::string>& OPT_CHQ::tables() {
  static const std::vector<std::string> names = {
      "ENC_CHEQ", "DET_CHEQ", "DET_CHE2", "DET_CHE3", "DET_CHE4", "PENC_CHE", "PDET_CHE",
      "PDET_CH2", "CONCEPT5", "ENC_LIB",  "DET_LIB",  "DET_LIB2", "DET_LIB3", "DET_LIB4",
      "MES_LIB4", "PENC_LI",  "PDET_LI",  "PDET_LI2", "F_CHEQUE", "ENTIDA",   "CUEN_LIB",
      "PROVEE",   "XENC_CHE", "XDET_CHE", "XDET_CH2", "CONJ_REG", "ENC_FLUJ", "DET_FLUJ",
      "DET_FLU2", "DET_FLC2", "F_FLUJO",  "H_E_FLUJ", "H_D_FLUJ", "H_D_FLU2", "H_D_FLC2"};
  return names;
}

void OPT_CHQ::BindControls() { bind_button(*this, pack_button_, kPack, &OPT_CHQ::OPTIMIZAR); }

void OPT_CHQ::OPTIMIZAR() {
  not_packed_.clear();
  {
    WaitCursorScope wait;
    for (const std::string& name : tables()) {
      // A failure is noted and the run goes on with the next table.
      if (!SAVE_PACK(nullptr, name, hwnd, kProgress)) not_packed_.push_back(name);
    }
  }
  if (!not_packed_.empty()) {
    std::string list;
    for (const std::string& name : not_packed_) list += (list.empty() ? "" : ", ") + name;
    MSGBOX("No se pudieron optimizar las tablas:\r" + list, "Error");
  }
  TERMINAR();
}

OPT_FILE* open_OPT_FILE(const std::string& company) {
  return ui::open_kept_window<OPT_FILE>("OPT_FILE", {}, company);
}

// The window name is OPT_INV, unlike the class name.
OPT_CHQ* open_OPT_CHQ() { return ui::open_kept_window<OPT_CHQ>("OPT_INV", {}); }

}  // namespace shell
