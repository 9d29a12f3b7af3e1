/*
 * Strings come from resource modules loaded as data: the frame object's or, failing that, one kept
 * for the session. A loaded language module takes precedence over both, with its ids shifted by
 * 6000. ResourceModule owns its handle and frees it exactly once, also after a move.
 */
#include "core/framework/resources.h"

#include <utility>

#include "core/data/session.h"
#include "core/framework/app_settings.h"
#include "core/framework/errlog.h"
#include "core/framework/inifiles.h"
#include "platform/resmodule/module.h"

namespace fw {

namespace {

bool has_folder(const std::string& file) { return file.find_first_of("\\/:") != std::string::npos; }

// The module for callers without a frame object, loaded on first use.
HMODULE session_module() {
  // Constructed at the first call and kept until the program ends; a failed load is not tried
  // again.
  static ResourceModule module(resmodule::kFileName);
  return module.handle();
}

std::string load_string(HMODULE module, unsigned id) {
  char buffer[4096];
  // A missing string or module gives 0 and so an empty text. Text beyond 4095 characters is cut.
  const int n = module ? LoadStringA(module, id, buffer, sizeof buffer) : 0;
  return std::string(buffer, n > 0 ? std::size_t(n) : 0);
}

}  // namespace

ResourceModule::ResourceModule(const std::string& file) {
  const std::string path = has_folder(file) ? file : data::program_folder() + file;
  // As a data file: none of its code runs, and its imports are not resolved.
  const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  module_ = LoadLibraryExA(path.c_str(), nullptr,
                           LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  // The error mode, which kept Windows from showing a message box on a failed load, applies to the
  // whole process and must be put back.
  SetErrorMode(previous);
}

ResourceModule::~ResourceModule() {
  if (module_) FreeLibrary(module_);
}

ResourceModule::ResourceModule(ResourceModule&& other) noexcept
    : module_(std::exchange(other.module_, nullptr)) {}

ResourceModule& ResourceModule::operator=(ResourceModule&& other) noexcept {
  // Assigning an object to itself would otherwise free the module it is to keep.
  if (this != &other) {
    if (module_) FreeLibrary(module_);
    module_ = std::exchange(other.module_, nullptr);
  }
  return *this;
}

HMODULE resource_module() {
  if (HMODULE module = app_settings().hBLINTEP) return module;
  return session_module();
}

std::string _T2(unsigned nId, int nPad) {
  const AppSettings& settings = app_settings();
  HMODULE module = resource_module();
  unsigned id = nId;
  if (settings.hLanguage) {
    module = settings.hLanguage;
    // String 12 is looked up as 6012. GETLSTRING and GETLLIB make the same switch for callers that
    // load resources themselves; id and module must change together.
    id += 6000;
  }
  std::string text = load_string(module, id);
  if (text.empty()) {
    QZ_ERRLOG("Fehler in _T2()", "Achtung: Bei OO-ID " + std::to_string(id) +
                                     " wurde eine leere Zeichenkette gefunden! (" +
                                     settings.cBLINTEP + ")");
  }
  // Blanks are added after the check for empty text, which they would otherwise hide.
  if (nPad > 0) text.append(std::size_t(nPad), ' ');
  return text;
}

std::string _T2(const xb::Value& nId, int nPad) {
  if (!nId.is_number()) return "Funktion _T2(): 1. Argument ist keine Zahl";
  return _T2(unsigned(nId.number()), nPad);
}

unsigned GETLSTRING(unsigned nId) { return app_settings().hLanguage ? nId + 6000 : nId; }

HMODULE GETLLIB(HMODULE h) { return app_settings().hLanguage ? app_settings().hLanguage : h; }

}  // namespace fw
