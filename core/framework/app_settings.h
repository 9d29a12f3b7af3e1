// What the framework's utilities (resource strings, the error log, the exit procedure) take
// from the application object. QZ_APP owns one and hands it down from the end of a successful
// Init until it goes; while none is handed down the utilities read the defaults, as they run
// before and after an application object or without one.
#pragma once

#include <functional>
#include <string>

#include "platform/win32/windows.h"

namespace fw {

struct AppSettings {
  HMODULE hBLINTEP = nullptr;      // the framework's resource module; none = one loaded for the session
  std::string cBLINTEP;            // that module's file name (the defaults: BLINTEP32.DLL)
  HMODULE hLanguage = nullptr;     // another language's strings, at their ids + 6000; none = off
  bool lErrorLock = true;          // QZ_ERRLOG writes its file
  std::function<void()> at_exit;   // the application object's part of the exit procedure
};

// The settings handed down, else the defaults.
const AppSettings& app_settings();
// Hands `settings` down to the utilities; nullptr takes them back (the defaults again). The
// settings must live while they are handed down.
void hand_down_settings(const AppSettings* settings);

}  // namespace fw
