// Small text helpers of the shell.
#pragma once

// Compares two zero-terminated texts without regard to the case of 'A'-'Z':
// 0 when they are equal, else the difference of the first two differing
// lower-cased characters.
int str_compare_nocase(const char* a, const char* b);
// The same over at most n characters (the fixed-length prefix compares).
int str_compare_nocase_n(const char* a, const char* b, int n);
