// The framework's resource module and its strings.
#pragma once

#include <string>

#include "platform/win32/windows.h"
#include "platform/xbase/value.h"

namespace fw {

// A resource module loaded as a data file from a full path; freed with the object.
class ResourceModule {
 public:
  ResourceModule() = default;
  // Loads `file` from the program folder (a name without folder) or from its full path.
  explicit ResourceModule(const std::string& file);
  ~ResourceModule();
  ResourceModule(const ResourceModule&) = delete;
  ResourceModule& operator=(const ResourceModule&) = delete;
  ResourceModule(ResourceModule&& other) noexcept;
  ResourceModule& operator=(ResourceModule&& other) noexcept;

  HMODULE handle() const { return module_; }
  explicit operator bool() const { return module_ != nullptr; }

 private:
  HMODULE module_ = nullptr;
};

// String nId of the framework's resource module (the frame object's, else one loaded for the
// session) with nPad blanks appended; with a language module nId + 6000 of that module. An
// empty string is logged.
std::string _T2(unsigned nId, int nPad = 0);
// The same for a value: anything but a number gives the fixed complaint.
std::string _T2(const xb::Value& nId, int nPad = 0);

// The framework's resource module: the frame object's, else one loaded for the session.
HMODULE resource_module();

// nId + 6000 with a language module loaded, else nId.
unsigned GETLSTRING(unsigned nId);
// The language module when loaded, else h.
HMODULE GETLLIB(HMODULE h);

}  // namespace fw
