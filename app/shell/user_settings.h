#pragma once
// The framework's per-user settings file (the column chooser's choice, the column widths of the
// grids and browses, the places of windows): one file for each company and user, named at login
// in the program folder as "USUARIOS\<company>\<user>.INI", so that a choice follows the user to
// every workstation and survives a restart. Without a name the framework would keep nothing.

#include <string>

namespace shell {

// The file of a company code and a login name (both trimmed, the name in upper case); characters
// that may not stand in a file name, or would lead out of the folder, become "_".
std::string user_settings_file(const std::string& company, const std::string& user);

// Names the file of the login as the framework's per-user settings file, creating its folder.
void name_user_settings(const std::string& company, const std::string& user);

}  // namespace shell
