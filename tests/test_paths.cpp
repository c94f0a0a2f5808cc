// The two directories of tests/test_paths.h, set by the build.
#include "tests/test_paths.h"

const char* test_program_dir() { return PROGRAM_DIR; }
const char* test_source_dir() { return TEST_SOURCE_DIR; }
