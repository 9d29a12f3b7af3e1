// print_helper workbook <folder> <name> <rows>
//   another station closing a workbook: writes <rows> rows of ten numbers (row r, column c holds
//   r * 10 + c), saves it as <name> in <folder> with the program's workbook writer and prints the
//   name it got ("" and exit code 2 when it was not saved).

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/print/xls_generator.h"

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "workbook" && argc == 5) {
    std::string folder = argv[2];
    if (folder.back() != '\\') folder += '\\';
    prn::XLS_GENERATOR xls(nullptr, folder, "T0000001.XLS", argv[3]);
    const int rows = std::atoi(argv[4]);
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= 10; ++c) xls.XLSWRITE(r, c, xb::Value(double(r * 10 + c)));
    prn::XlsCloseOptions close;
    close.title = argv[3];
    close.file_name = std::string(argv[3]) + ".XLS";
    close.open = false;
    close.columns = 10;
    const std::string used = xls.XLSCLOSE(close);
    std::printf("%s\n", used.c_str());
    return used.empty() ? 2 : 0;
  }
  std::fprintf(stderr, "usage: print_helper workbook <folder> <name> <rows>\n");
  return 1;
}
