// The operator's keys: the plain key wait and the copy of a text without
// its trailing blanks that the prompts print.  The '1'-key wait is declared
// with the shell record (shell.h).
#pragma once

// Waits until a key is ready and returns it; an extended key comes as 0
// here and its scan code on the next call.  The wait is one blocking read,
// so a key script's WAIT is passed.
int shell_wait_key();

// Copies source without its trailing blanks; an empty or all-blank source
// gives an empty destination (which must hold the source).
void shell_trim_trailing_blanks(const char* source, char* destination);
