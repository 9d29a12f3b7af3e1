#pragma once
// MAIN: the program's start-up in its fixed order, then the message loop.
//
//  1. session globals at their defaults;          2. the run-time error handler;
//  3. runtime settings (deleted rows hidden);     4. PATH, the program folder;
//  5./6. the tables: local files or the table server (start_table_session), before anything
//        opens a table; a server that does not answer ends start-up here;
//  7. XREMOTE_SESSION from the system metrics;    9. XLOGOFILE;
// 10. the frame (it logs the user in);           11. shown maximised (faded in unless remote);
// 12. the splash closed;                          13. application object settings;
// 14. dates dd/mm/yy, epoch 1980;                 15. the message loop.
//
// An error raised in steps 3 to 14 (a missing table at the login, the session's LOG_E_S row)
// goes to the run-time error handler installed in step 2, with its window and its ERROR row;
// start-up then ends with exit code 1.

#include <functional>
#include <string>
#include <vector>

namespace shell {

class Principal;

// The steps MAIN has run, in order, by name (tests read them).
std::vector<std::string>& startup_trace();

// Runs start-up and the message loop; the process exit code.
int MAIN();

// MAIN over the program folder `folder` (with its trailing backslash) and the frame given (tests
// pass one that records its end instead of ending the process); `run_loop` false returns after
// step 14.
int run_startup(Principal& frame, const std::string& folder, bool run_loop);

}  // namespace shell
