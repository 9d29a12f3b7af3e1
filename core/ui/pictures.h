// The program's pictures: BMP files in the folder "BMP\" beside the program file, loaded by the
// controls that show them (tree, flat buttons, picture board). The build draws them there.
#pragma once

#include <string>

#include "platform/win32/windows.h"

namespace ui {

// The path of picture file cFile (a name with its extension) in the program's "BMP\" folder.
std::string program_picture_path(const std::string& cFile);
// A picture file loaded as a bitmap, from its path; none when it is missing or not a bitmap.
HBITMAP load_picture_file(const std::string& cPath);
// load_picture_file of program_picture_path(cFile).
HBITMAP load_program_picture(const std::string& cFile);

}  // namespace ui
