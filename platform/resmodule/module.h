// The framework's resource module: its file name and the numbers of the strings it holds.
// The module lies beside the program and is loaded from there as a data file (no code of it runs).
#pragma once

namespace resmodule {

inline constexpr char kFileName[] = "BLINTEP32.DLL";

// String ids the framework reads with _T2.
enum StringId : unsigned {
  kNoticeTitle = 105,
  kFileErrorTitle = 106,
  kRebuildingIndexes = 108,
  kReady = 111,           // status bar cell 1, and the menu help when an item has none
  kInsertOn = 112,
  kInsertOff = 113,
  kNumLock = 114,
  kCapsLock = 115,
  kLearnModeTitle = 122,
  kLeaveLearnMode = 123,
  kFirstFreeId = 207,
  kResourceErrorTitle = 208,
  kDuplicateId = 209,
  kAttentionTitle = 211,
  kNoDialogTemplate = 212,
  kFileNotFound = 213,
  kShareConflict = 214,
  kNoIndexFile = 216,
  kCannotOpen = 217,
  kKeyDoesNotFit = 218,
  kHiddenControlMissing = 222,
};

}  // namespace resmodule
