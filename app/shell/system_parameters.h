#pragma once
// The system parameters of F_SYS read into the session globals when the frame starts, and the
// local temporary folder they name; the windows that edit them ("Fuente Despliegue de Datos",
// "Parámetros Manipulación DB") are in system_parameter_windows.h.

#include <functional>
#include <string>

#include "platform/win32/windows.h"

namespace shell {

// Reads F_SYS's one record into the session globals (each optional field only when present).
void read_system_parameters();

// Sets XO_COLOUR and XH_COLOUR from the colour settings, rgb(n) giving RGBn: RGB1-RGB6 on a
// display of 20 bits per pixel or fewer, RGB7-RGB12 on deeper ones. A triple of zeros keeps the
// colour in use.
void apply_sorting_colours(const std::function<int(int)>& rgb);

// The bit mask of the drive letters that exist (bit 0 = A:); tests put their own.
using DriveMask = std::function<DWORD()>;
DriveMask set_drive_mask(DriveMask mask);

// Makes the local temporary folder `path` usable ("TEMP" below it): up to 10 tries, moving the
// drive letter on (A to B ... H to I, I to C) after each failure. Only drive letters that exist
// are tried, and a missing folder is created only on the drive the setting names. The path
// that works, or "" when none does.
std::string probe_temp_folder(const std::string& path);

}  // namespace shell
