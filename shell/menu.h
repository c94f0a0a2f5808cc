// The interactive test menu the driver shows when the command line selects
// no test: the test table in pages of two columns, read back as one word
// typed at "Enter selection: ".
#pragma once
#include "inc/qrl_types.h"
#include "shell/shell.h"

// The 50-line form of text mode 3, whose pages hold 80 tests; other modes
// hold 32.
constexpr u16 MENU_TEXT_MODE_50_LINES = 12547;
constexpr int MENU_ITEMS_50_LINES = 80;
constexpr int MENU_ITEMS = 32;
// The text mode the menu sets when the first description is 32 characters
// or longer.
constexpr u16 MENU_WIDE_TEXT_MODE = 35;

// Shows page `page` (0-based) until a choice is made: -1 run all tests, 0
// exit, or a test number 1..count.  'p', 'n', 's' and 'e' (either case) move
// to the previous, next, first and last page; anything else shows the menu
// again.  *page_out gets the page shown last, for the next call.
i16 shell_menu(u16 text_mode, i16 page, i16* page_out, i16 count, const char* title, const char* version,
               TEST_ENTRY* tests);

// Puts the menu into the driver's menu slot; part of shell_install.
void shell_install_menu();
