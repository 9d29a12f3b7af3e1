// The framework's two settings files: the central one beside the program (record-change
// notices, the error log's folder) and the per-user one (window placement; nothing in this
// program names it, so placement is neither restored nor stored).
#pragma once

#include <string>

namespace fw {

// Only a text is taken; the names start empty.
void DLGSETINIFILENAME(const std::string& cFile);
void DLGSETCENTINIFILENAME(const std::string& cFile);
std::string DLGGETINIFILENAME();
std::string DLGGETCENTINIFILENAME();

}  // namespace fw
