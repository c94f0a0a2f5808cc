// The shell's close: the production status file, the log and status-report
// files and the work buffer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "shell.h"

namespace {
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
bool exists(const std::string& path) { return std::ifstream(path).good(); }

u32 freed_handle;
int free_calls;
int error_buffer_frees;

class ShellClose : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_workbuf_free_ = shell_workbuf_free_fn;
        saved_error_buffer_free_ = shell_error_buffer_free_fn;
        cl = SHELL_CL{};
        shell_set_defaults(&cl);
        shell_error_prefix("0TB021", cl.error_id, sizeof cl.error_id);
        status_ = ::testing::TempDir() + std::to_string(::getpid()) + "_ERRORID_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".TMP";
        std::remove(status_.c_str());
        std::snprintf(cl.var.status_name, sizeof cl.var.status_name, "%s", status_.c_str());
        cl.ps = 1;
    }
    void TearDown() override {
        std::remove(status_.c_str());
        shell_workbuf_free_fn = saved_workbuf_free_;
        shell_error_buffer_free_fn = saved_error_buffer_free_;
        cl = SHELL_CL{};
    }
    void write_file(const std::string& text) {
        std::ofstream(status_, std::ios::binary) << text;
    }
    std::string status_;
    int (*saved_workbuf_free_)(u32) = nullptr;
    void (*saved_error_buffer_free_)() = nullptr;
};
}  // namespace

TEST_F(ShellClose, StatusFileLines) {
    struct Case {
        const char* code;  // shell error code, or null
        i16 failure;
        const char* expected;  // null: the old content stays
    } cases[] = {
        {"00S", 0, "0TB00S\n"},
        {"00S", 1, "0TB00S\n"},  // a shell error wins over a failure
        {nullptr, 0, "PASS\n"},
        {nullptr, 1, nullptr},
    };
    const std::string old = "0TB021 running\r\nsecond line\r\n";
    for (const Case& c : cases) {
        SetUp();
        write_file(old);
        if (c.code) shell_set_error_id(&cl, c.code);
        cl.failure = c.failure;
        shell_close(&cl);
        EXPECT_EQ(slurp(status_), c.expected ? c.expected : old) << (c.code ? c.code : "none") << c.failure;
        EXPECT_EQ(cl.ps, 0);
        EXPECT_EQ(cl.var.status_file, nullptr);
    }
}

TEST_F(ShellClose, WrittenEvenWithoutALogAndOnlyWithPs) {
    ASSERT_EQ(cl.var.log, nullptr);
    shell_close(&cl);
    EXPECT_EQ(slurp(status_), "PASS\n");

    std::remove(status_.c_str());
    cl.ps = 0;
    shell_close(&cl);
    EXPECT_FALSE(exists(status_));
}

TEST_F(ShellClose, AppendModeKeepsEarlierLines) {
    write_file("0TB021\n");
    std::strcpy(cl.var.open_mode, "a+");
    shell_close(&cl);
    EXPECT_EQ(slurp(status_), "0TB021\nPASS\n");
}

TEST_F(ShellClose, UnopenableStatusFileIsSilent) {
    std::snprintf(cl.var.status_name, sizeof cl.var.status_name, "%s", "/nonexistent-dir/ERRORID.TMP");
    ::testing::internal::CaptureStdout();
    shell_close(&cl);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(cl.ps, 0);
}

TEST_F(ShellClose, ClosesTheFilesAndReleasesTheBuffers) {
    const std::string log_path = ::testing::TempDir() + std::to_string(::getpid()) + "_close_test.log";
    const std::string pcd_path = ::testing::TempDir() + std::to_string(::getpid()) + "_close_test.pcd";
    cl.log_on = 1;
    cl.var.log = std::fopen(log_path.c_str(), "w+");
    cl.pcdr = 1;
    cl.var.pcd = std::fopen(pcd_path.c_str(), "w+");
    std::fputs("[QUIBRANStatus]\n", cl.var.pcd);
    cl.var.workbuf_handle = 0x1234;
    cl.var.workbuf_size = 21 * SHELL_NSLOTS * sizeof(MODE_RESULT);
    cl.var.workbuf_addr = 0x00200000;
    freed_handle = 0;
    free_calls = error_buffer_frees = 0;
    shell_workbuf_free_fn = [](u32 h) {
        freed_handle = h;
        ++free_calls;
        return 1;
    };
    shell_error_buffer_free_fn = [] { ++error_buffer_frees; };

    shell_close(&cl);
    EXPECT_EQ(cl.var.log, nullptr);
    EXPECT_EQ(cl.log_on, 0);
    EXPECT_EQ(cl.var.pcd, nullptr);
    EXPECT_EQ(slurp(pcd_path), "[QUIBRANStatus]\n");
    EXPECT_EQ(free_calls, 1);
    EXPECT_EQ(freed_handle, 0x1234u);
    EXPECT_EQ(cl.var.workbuf_handle, 0u);
    EXPECT_EQ(cl.var.workbuf_size, 0u);
    EXPECT_EQ(cl.var.workbuf_addr, 0u);
    EXPECT_EQ(error_buffer_frees, 1);

    // A second close finds nothing left to close or free.
    shell_close(&cl);
    EXPECT_EQ(free_calls, 1);
    std::remove(log_path.c_str());
    std::remove(pcd_path.c_str());
}

TEST(ShellErrorId, PrefixEndsAtTheFirstDigitAfterALetter) {
    struct Case {
        const char* id;
        const char* prefix;
    } cases[] = {{"0TB021", "0TB"}, {"0VG010", "0VG"}, {"1TD024", "1TD"}, {"00A", "00A"},
                 {"TB21", "TB"},    {"0123", "0123"}, {"", ""}};
    for (const Case& c : cases) {
        char out[10] = "garbage";
        shell_error_prefix(c.id, out, sizeof out);
        EXPECT_STREQ(out, c.prefix) << c.id;
    }
    char small[3];
    shell_error_prefix("ABCDEF1", small, sizeof small);
    EXPECT_STREQ(small, "AB");
}

TEST(ShellErrorId, CodeIsAppendedWithinTheBuffer) {
    SHELL_CL c{};
    shell_error_prefix("0TB021", c.error_id, sizeof c.error_id);
    shell_set_error_id(&c, "00S");
    EXPECT_STREQ(c.error_id, "0TB00S");
    EXPECT_EQ(c.error_id_set, 1);

    std::strcpy(c.error_id, "ABCDEFGH");
    shell_set_error_id(&c, "00S");
    EXPECT_STREQ(c.error_id, "ABCDEFGH0");  // never past the buffer
}
