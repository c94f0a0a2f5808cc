// quibran with a frame-buffer mapping that cannot hold the surface of the
// mode a test sets: a forced small memory aperture, or a surface offset
// near the end of a forced memory size.  The mode is not set, the operator
// is told why, and the run goes on to its summary.
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

const std::string TEST5_FAILED =
    "[5  ] Line slopes/dir/P/solid                             : FAIL\n"
    "    Error ID 0TR010\n"
    "   640 x  480 - 16 bpp         : MODE SET ERROR\n"
    "Failure detected.\n";

class ApertureBoundsE2e : public ProgramTest {};

TEST_F(ApertureBoundsE2e, ASurfaceTheMappingDoesNotHoldIsAModeSetError) {
    struct Case {
        std::vector<std::string> options;
        const char* message;
    } cases[] = {
        {{"-fmemapsize10000"},
         "Mode 640x480x16 not set: its surface ends at 00096000, past the 00010000 bytes of the mapped frame "
         "buffer."},
        {{"-fmemsize8000000", "-ffboffset7F00000"},
         "Mode 640x480x16 not set: its surface ends at 07F96000, past the 04000000 bytes of the mapped frame "
         "buffer."},
        {{"-fmemsize8000000", "-fcrtcoffset7F00000"},
         "Mode 640x480x16 not set: its surface ends at 07F96000, past the 04000000 bytes of the mapped frame "
         "buffer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options[0]);
        std::vector<std::string> args{"-nw", "-nordfload", "-log"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back("5");
        RunResult r = run("quibran", args);
        EXPECT_EQ(r.exit_code, 1) << r.err;
        EXPECT_TRUE(r.has_line(c.message)) << r.out;
        EXPECT_NE(r.out.find("TEST RESULT SUMMARY:"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(TEST5_FAILED), std::string::npos) << r.out;
        EXPECT_NE(read("QUIBRAN.LOG").find(c.message), std::string::npos);
    }
}

}  // namespace
