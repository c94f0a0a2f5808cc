// The debugger's help screen: one row per command (all but `math`) in the
// order the screen lists them, with the operational notes after them.
#pragma once
#include <string>
#include <vector>

// One command's lines of the help screen: the command word and its
// description, whose '\n' starts a continuation line.
struct DbwHelpRow {
    const char* name;
    const char* description;
};
// The rows in screen order, ended by a row with a null name.
extern const DbwHelpRow dbw_help_rows[];

// The help screen's lines: "Commands:", the command rows, the notes.  With
// `one_line_siconfig` SICONFIG's description stands on one line (the
// loopback program's screen).
std::vector<std::string> dbw_help_text(bool one_line_siconfig);

// The loopback program's help screen from now on; the debugger's reset puts
// the usual screen back.
void dbw_use_one_line_siconfig_help();
