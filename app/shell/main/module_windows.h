// The menu items of the application modules' windows (master data today; the bank book,
// cheques and reports as they come): the program's entry, which stands above every module,
// gives each of the shell's module actions its opener.
#pragma once

namespace bancos {

// Wires the modules' windows into the frame's menu for the rest of the program.
void wire_module_windows();

}  // namespace bancos
