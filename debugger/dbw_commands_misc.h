// The debugger's housekeeping commands: version, window, help, arithmetic,
// mode, scripts and the log, pauses, script echo, and leaving for the
// monochrome display or the host's command interpreter.
#pragma once
#include <string>
#include <vector>

#include "debugger/dbw_call.h"

void dbw_ver(DbwCall& c);
void dbw_cls(DbwCall& c);
void dbw_help(DbwCall& c);
void dbw_math(DbwCall& c);
void dbw_mode(DbwCall& c);
void dbw_script(DbwCall& c);
void dbw_logon(DbwCall& c);
void dbw_logoff(DbwCall& c);
void dbw_pause(DbwCall& c);
void dbw_delay(DbwCall& c);
void dbw_sechoon(DbwCall& c);
void dbw_sechooff(DbwCall& c);
void dbw_escape(DbwCall& c);
void dbw_shell(DbwCall& c);

// The environment variable that lets a script line start the command
// interpreter when it is "1".
inline constexpr const char* DBW_SCRIPT_SHELL = "DBW_SCRIPT_SHELL";

// Prints a listing line by line (and logs it), in pages of the display's
// rows with ".." and a key between pages (ESC skips the rest), then an
// empty line.  Silent without the monochrome display the lines go to
// "dbwfile" alone, without pages.
void dbw_page_listing(DbwCall& c, const std::vector<std::string>& lines);

// Shows a prompt on the console and waits for a key there (both codes of an
// extended key).
void dbw_console_key(const char* prompt);
