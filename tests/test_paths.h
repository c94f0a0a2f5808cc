// Where the unit tests find what the build put beside them: the directory of
// the built programs (the fixture firmware, the sample files) and the tests'
// own source directory (golden files, the documents they hold the code
// against).  Only tests/test_paths.cpp is compiled with the two paths, so the
// other test sources do not depend on where the tree was checked out.
#pragma once

const char* test_program_dir();
const char* test_source_dir();
