// MKBASES.EXE: builds the shared data set of a program folder (BASES\, PROFILE\, the demo
// company) from data/schema.txt and data/demo.txt, or checks those files.

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/win32/windows.h"
#include "platform/xbase/text.h"
#include "tools/mkbases/builder.h"
#include "tools/mkbases/dbf_store.h"
#include "tools/mkbases/demo.h"
#include "tools/mkbases/password.h"
#include "tools/mkbases/schema.h"

namespace {

void usage() {
  std::fputs(
      "uso: MKBASES [--demo] [--overwrite] [--ask-password] [--data CARPETA] CARPETA_PROGRAMA "
      "[TABLA...]\n"
      "     MKBASES --check [--data CARPETA]\n"
      "  --demo          agrega la empresa de demostracion a las tablas que se crean\n"
      "  --overwrite     reemplaza las tablas existentes (sin esto nunca se tocan)\n"
      "  --ask-password  pide la clave de cada usuario de demostracion (si no, se generan)\n"
      "  --data          carpeta con schema.txt y demo.txt\n"
      "  --check         solo revisa schema.txt y demo.txt\n",
      stderr);
}

// The call returns the length of the path, which bounds the string taken from the buffer.
std::string exe_folder() {
  char buf[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
  return std::filesystem::path(std::string(buf, n)).parent_path().string();
}

// The data folder beside the program, else the one of the source tree it was built from.
std::string default_data_folder() {
  auto beside = std::filesystem::path(exe_folder()) / "data";
  // Only schema.txt is looked for, so a data folder beside the program that has it is chosen even
  // when demo.txt is not there.
  if (std::filesystem::exists(beside / "schema.txt")) return beside.string();
  return MKBASES_DATA_DIR;
}

// Reads a line from the console without showing it.
std::string read_hidden(const std::string& prompt) {
  std::fputs(prompt.c_str(), stdout);
  // The prompt does not end in a line break, so it is flushed to be visible before the program
  // waits for input.
  std::fflush(stdout);
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  // GetConsoleMode fails when input comes from a file or a pipe. The line is then read as it is,
  // with no echo to switch off or restore.
  bool console = GetConsoleMode(in, &mode);
  if (console) SetConsoleMode(in, mode & ~ENABLE_ECHO_INPUT);
  std::string line;
  std::getline(std::cin, line);
  if (console) SetConsoleMode(in, mode);
  // With echo off the Enter key does not move the cursor either, so the line break is printed
  // here.
  std::fputs("\n", stdout);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  return line;
}

// Asks until the password can be stored; empty asks for a generated one.
std::string ask_password(const std::string& login, int min_length) {
  for (;;) {
    std::string first =
        read_hidden("Clave para " + login + " (" + std::to_string(min_length) +
                    " a 10 caracteres, se guarda en mayusculas; vacia = generar): ");
    // The end of the input also reads as an empty line, so the loop ends with a generated password
    // instead of asking forever.
    if (first.empty()) return "";
    // The check works on the upper-case form because password_problem expects text already in
    // upper case.
    std::string problem = mkbases::password_problem(xb::upper(first), min_length);
    if (!problem.empty()) {
      std::printf("%s\n", problem.c_str());
      continue;
    }
    std::string again = read_hidden("Confirmar: ");
    if (first == again) return first;
    std::fputs("Clave distinta a Confirmacion\n", stdout);
  }
}

// Prints every problem and returns the exit code: 0 without problems, 1 otherwise.
int report_problems(const std::vector<std::string>& problems) {
  for (const std::string& p : problems) std::fprintf(stderr, "%s\n", p.c_str());
  return problems.empty() ? 0 : 1;
}

}  // namespace

// Reads the options, loads and checks both data files, then builds. The exit code is 0 on success,
// 1 for problems in the data or an exception, and 2 for wrong usage.
int main(int argc, char** argv) {
  mkbases::BuildOptions options;
  std::string data_folder;
  bool check_only = false, ask = false;
  std::vector<std::string> positional;
  // Options and names may be mixed in any order. A --data with nothing after it falls through to
  // the test for unknown options and ends with the usage text.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--demo")
      options.demo = true;
    else if (a == "--overwrite")
      options.overwrite = true;
    else if (a == "--ask-password")
      ask = true;
    else if (a == "--check")
      check_only = true;
    else if (a == "--data" && i + 1 < argc)
      data_folder = argv[++i];
    else if (a.rfind("--", 0) == 0)
      return usage(), 2;
    else
      positional.push_back(a);
  }
  if (data_folder.empty()) data_folder = default_data_folder();

  try {
    auto dir = std::filesystem::path(data_folder);
    mkbases::Schema schema =
        mkbases::parse_schema(mkbases::read_file((dir / "schema.txt").string()), "schema.txt");
    mkbases::DemoData demo =
        mkbases::parse_demo(mkbases::read_file((dir / "demo.txt").string()), "demo.txt");
    // Both checks run before anything is reported, so one run lists the problems of the schema and
    // of the demo rows together.
    auto problems = mkbases::check_schema(schema);
    auto more = mkbases::check_demo(demo, schema);
    problems.insert(problems.end(), more.begin(), more.end());
    // Bad data ends the run here, before any table is touched, even when --demo was not given.
    if (int rc = report_problems(problems)) return rc;
    if (check_only) {
      std::printf("%zu tablas y %zu filas de demostracion sin problemas\n", schema.tables.size(),
                  demo.rows.size());
      return 0;
    }
    // Tested only now because --check needs no program folder.
    if (positional.empty()) return usage(), 2;
    options.program_folder = positional[0];
    // With no table names the list stays empty, which asks the builder for every table of the
    // schema.
    options.tables.assign(positional.begin() + 1, positional.end());
    // Left unset otherwise, which makes the builder generate every password.
    if (ask) options.password_for = ask_password;

    mkbases::DbfStore store;
    mkbases::BuildReport report = mkbases::build(schema, &demo, options, store);
    for (const std::string& t : report.created) std::printf("creada %s\n", t.c_str());
    std::printf("%zu tablas creadas, %zu existentes sin cambios\n", report.created.size(),
                report.kept.size());
    // Shown this once: only the scrambled form is stored.
    for (const auto& [login, password] : report.generated_passwords)
      std::printf("Usuario %s: clave %s\n", login.c_str(), password.c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "MKBASES: %s\n", e.what());
    return 1;
  }
}
