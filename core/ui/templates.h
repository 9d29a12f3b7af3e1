// Dialog templates as data: read from the program's classic DIALOG resources, changed in
// memory (position, font, owner-drawn buttons, appended pages) and written back as an extended
// in-memory template for CreateDialogIndirect.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/win32/windows.h"

namespace ui {

// Predefined control classes by their template ordinal.
enum ControlClass : int {
  kClassButton = 128,
  kClassEdit = 129,
  kClassStatic = 130,
  kClassListBox = 131,
  kClassScrollBar = 132,
  kClassComboBox = 133,
};

// The font of a template; present only when the style holds DS_SETFONT.
struct DlgFont {
  int point_size = 8;
  int weight = 400;
  bool italic = false;
  std::string face = "MS Sans Serif";
};

struct DlgHeader {
  std::uint32_t help_id = 0;
  std::uint32_t ex_style = 0;
  std::uint32_t style = 0;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  std::string title;
  std::optional<DlgFont> font;
};

struct DlgItem {
  std::uint32_t help_id = 0;
  std::uint32_t ex_style = 0;
  std::uint32_t style = WS_CHILD | WS_VISIBLE;
  int x = 0, y = 0, cx = 0, cy = 0;
  int id = 0;
  std::variant<int, std::string> window_class = kClassStatic;  // ordinal or class name
  std::variant<std::string, int> title;                        // text or resource ordinal

  bool is_ordinal(int ordinal) const {
    const int* n = std::get_if<int>(&window_class);
    return n && *n == ordinal;
  }
};

struct DlgTemplate {
  DlgHeader header;
  std::vector<DlgItem> items;  // in template order
  bool empty() const { return items.empty() && header.style == 0 && header.cx == 0; }
};

// The classic dialog resource cName of the program (or of hModule); empty when there is none.
DlgTemplate GETDLGTEMPLATE(const std::string& cName, HMODULE hModule = nullptr);

// Appends the controls of aOther to aTemplate with WS_POPUP and WS_MINIMIZE cleared; their ids.
std::vector<int> ADD_NEW_DIALOG(DlgTemplate& aTemplate, const DlgTemplate& aOther);

// The extended in-memory template (DLGTEMPLATEEX and its items), its length a multiple of 4.
std::string WDMAKEDLGTEMPLATE(const DlgTemplate& aTemplate);

}  // namespace ui
