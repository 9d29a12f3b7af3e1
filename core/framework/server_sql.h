// SQL statements and file functions of the table server. The server client here serves the
// tables below its data path with the program's own engine and has no SQL processor: a
// statement is never prepared, so the statement functions answer false and leave no work area
// behind. The file functions work on files below the served data path only, and answer false
// without a server.
#pragma once

#include <string>

namespace fw {

// A statement in a free work area under cAlias; false here (no SQL processor).
bool INITSQL(const std::string& cAlias, int nDriver = 2);
// Prepares, checks and runs cSql, then closes the statement; false here.
bool EXECSQL(const std::string& cSql, int nDriver = 2);
// Prepares and runs cSql, leaving its result open under cAlias; false here.
bool OPENSQL(const std::string& cSql, const std::string& cAlias = "ADSSQL", int nDriver = 2);
// Closes the statement and its work area (none is ever open here).
void CLOSESQL(const std::string& cAlias = "ADSSQL");

// Whether the served folder holds the table (".DBF" added when the name has no extension).
bool DDTABLEEXISTS(const std::string& cName);
// Whether the file is there; a name without a folder is taken in the served folder. A path
// outside the served folder is never looked at.
bool DDFILEEXISTS(const std::string& cName);
// Removes the file below the served folder; false when it was not removed.
bool DDREMOVEFILE(const std::string& cName);
// Removes the table from the server's data dictionary; false here: there is none, and no file
// is deleted.
bool DDREMOVETABLE(const std::string& cName);

}  // namespace fw
