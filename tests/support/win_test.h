// Helpers for tests of windows and printing under Wine.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

// Dispatches pending messages until `done` holds or `bound` has passed; true when it held.
bool pump_until(const std::function<bool()>& done,
                std::chrono::milliseconds bound = std::chrono::seconds(10));

// Folder where the "PDF" printer puts its output (BANCOS_PRINTED_DIR), empty when unset.
std::filesystem::path printed_dir();

// PDF files now in the printed folder.
std::set<std::filesystem::path> printed_files();

// Waits, pumping messages, for a PDF that is not in `before` and is complete; empty on time-out.
std::filesystem::path wait_for_printed(const std::set<std::filesystem::path>& before,
                                       std::chrono::milliseconds bound = std::chrono::seconds(60));

// Text of a PDF file, extracted with the host's pdftotext (-layout), soft hyphens made plain;
// empty when that fails.
std::string pdf_text(const std::filesystem::path& pdf);

// A word of a PDF and its box in points (pdftotext -bbox).
struct PdfWord {
  std::string text;
  double x_min = 0, y_min = 0, x_max = 0;
};
// The words of a PDF in their order; empty when pdftotext fails.
std::vector<PdfWord> pdf_words(const std::filesystem::path& pdf);

// The host (Unix) path of a file seen from Wine; the path unchanged outside Wine.
std::string host_path(const std::filesystem::path& windows_path);

// Runs a host program (a Unix path such as /usr/bin/pdftotext) and waits for it; its exit code,
// or -1 when it could not be started or did not end within `bound`.
int run_host_program(const std::string& command_line,
                     std::chrono::milliseconds bound = std::chrono::seconds(60));

}  // namespace testsupport
