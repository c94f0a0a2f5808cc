// quibran's frame end to end: the banner comes first, whatever follows.
#include "harness.h"

using QuibranFrame = ProgramTest;

TEST_F(QuibranFrame, BannerIsTheFirstLine) {
    const std::vector<std::vector<std::string>> arg_lists = {
        {"-nw", "-nordfload", "-nl"},
        {"-nw", "-nordfload", "-bogus"},
    };
    for (const auto& args : arg_lists) {
        RunResult r = run("quibran", args);
        ASSERT_FALSE(r.lines().empty()) << r.err;
        EXPECT_EQ(r.lines()[0], "QUIBRAN version 1.06") << args.back();
    }
}

TEST_F(QuibranFrame, BannerOnAMonochromeMachine) {
    RunResult r = run("quibran", {"-nw", "-nordfload", "-nl"}, "mono = yes\n");
    ASSERT_FALSE(r.lines().empty()) << r.err;
    EXPECT_EQ(r.lines()[0], "QUIBRAN version 1.06");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
}
