// The framework's file and drive helpers.
#pragma once

#include <string>

#include "platform/dbf/structure.h"

namespace fw {

// The system's free-space test for the drive letter (this program's says there is room).
bool DISKSPACEOK(const std::string& cDrive);
// False without "X:" in front; for the drives A and B true only when a file can be made there
// (and is removed again); true for every other drive.
bool DRIVEOK(const std::string& cPath);
// Whether a file can be made in the folder: makes one of a new name there and deletes it again;
// no file that was there before is touched.
bool can_make_file(const std::string& cFolder);
// Whether cFile can be made: a new file is made and removed again; a file that is there is
// only opened for writing, never emptied or removed.
bool ISFILENAME(const std::string& cFile);
// Makes the folder (its parent must be there); true when it was made.
bool CREATEDIRECTORY(const std::string& cPath);
// Writes n into the settings file as its trimmed text; false when the write failed.
bool WRITE_PVPROFINT(const std::string& cSection, const std::string& cKey, long long n,
                     const std::string& cFile);
// A local table, ".dbf" appended when the name has no extension; an old file is deleted first
// (20 attempts half a second apart, pumping messages). 0, 1 when the old file could not be
// deleted, 2 when the table is not there afterwards.
int DBCREATELOCAL(const std::string& cFile, const dbf::Structure& aStruct);
// Marks every memo field of the table's header as "M" (byte 11 of its field descriptor).
bool V_SERVERFIX(const std::string& cFile, const dbf::Structure& aStruct);

}  // namespace fw
