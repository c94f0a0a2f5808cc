// The whole frame of a program on the shell, for the programs whose start-up,
// run and end differ only in a few steps of their own (zelaudio and zellb):
// start-up, the run of the selected tests in the mode table, the summary, the
// reference data written back and the exit through the program's routine.
#pragma once
#include "shell/program_start.h"

// The steps in which a program differs from the shared frame, each at its
// place in shell_program_main; an empty slot does nothing.
struct ProgramSteps {
    // The program's own services, installed after the shell's and before
    // the machine is brought up.
    void (*install)();
    // After the banner, before the option record and the command line.
    void (*at_start)();
    // The adapter opened and the configuration taken: the program's checks
    // before the reference data and the mode lists.
    void (*after_open)(SHELL_CL* c);
    // The time-out armed: the program's own chips made ready for the run;
    // it may give the menu a title of its own.
    void (*before_run)(SHELL_CL* c, ProgramRun& run);
    // After the summary: what the run changed on the board put back.
    void (*after_run)(SHELL_CL* c);
    // The reference data written back: the last step before the exit.
    void (*at_end)(SHELL_CL* c);
};

// The program `p` run with its steps on the command line `argv`.  Returns 1
// after a parse error and 0 after the help; every other way out is the
// program's exit routine (exit code 1 after a failure or a run that tested
// nothing, else 0).
int shell_program_main(const ProgramStart& p, const ProgramSteps& steps, int argc, char** argv);

// The frame's configuration copy back to its load-time value.
void program_frame_reset_state();
