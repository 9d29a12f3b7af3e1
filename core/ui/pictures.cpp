/*
 * Builds picture paths and loads bitmaps at their own size (0, 0); the caller owns each handle and
 * frees it with DeleteObject.
 */
#include "core/ui/pictures.h"

#include "core/data/session.h"

namespace ui {

std::string program_picture_path(const std::string& cFile) { return data::program_folder() + "BMP\\" + cFile; }

HBITMAP load_picture_file(const std::string& cPath) {
  return static_cast<HBITMAP>(LoadImageA(nullptr, cPath.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
}

HBITMAP load_program_picture(const std::string& cFile) { return load_picture_file(program_picture_path(cFile)); }

}  // namespace ui
