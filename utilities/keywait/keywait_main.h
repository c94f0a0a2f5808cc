// keywait: a batch file's short chance for the operator to stop it.
#pragma once

// Asks for a key and shows dots while it polls the keyboard; 1 when a key
// came in time (the key stays for whatever runs next), 0 when not.
int keywait_main(int argc, char** argv);
// Writes one character straight to the console through DOS.
int keywait_put_char(int c);
