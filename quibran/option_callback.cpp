// The option callback as the parser calls it: the option is read from the
// parser's argument list.
#include "shell/parser.h"
#include "quibran/quibran.h"

void parse_program_option(SHELL_CL* c, i16 index, i16 count, i16* handled) {
    (void)count;
    if (index < 0 || index >= shell_arg_count || index >= SHELL_ARG_ENTRIES) return;
    parse_program_option_text(c, shell_arg_list[index], handled);
}
