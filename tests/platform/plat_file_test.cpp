// Files of fixed names: a FIFO, a device or a directory of that name is
// refused at once, whatever the mode, and a regular file opens as fopen
// opens it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.h"

namespace {
class RegularFile : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("plat_file_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_;
};
}  // namespace

TEST_F(RegularFile, ARegularFileOpensAndIsTruncatedOnlyForWriting) {
    std::ofstream(path("data.bin")) << "abc";
    std::FILE* f = plat_open_regular_file(path("data.bin").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fgetc(f), 'a');
    std::fclose(f);

    f = plat_open_regular_file(path("data.bin").c_str(), "wt");
    ASSERT_NE(f, nullptr);
    std::fputs("x\n", f);
    EXPECT_EQ(std::fclose(f), 0);
    EXPECT_EQ(std::filesystem::file_size(path("data.bin")), 2u);

    f = plat_open_regular_file(path("new.ic").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(std::filesystem::is_regular_file(path("new.ic")));
}

TEST_F(RegularFile, AnythingElseOfTheNameIsRefusedWithoutWaiting) {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(path("dir"));
    struct Case {
        const char* name;
        std::string path;
        const char* mode;
    };
    const Case cases[] = {
        {"a FIFO to read, no writer", path("fifo"), "rb"},
        {"a FIFO to write, no reader", path("fifo"), "wt"},
        {"a directory", path("dir"), "r"},
        {"a device", "/dev/null", "w"},
    };
    for (const Case& c : cases) EXPECT_EQ(plat_open_regular_file(c.path.c_str(), c.mode), nullptr) << c.name;

    // With a reader at its other end, a FIFO would take the writes: refused too.
    const int reader = ::open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(plat_open_regular_file(path("fifo").c_str(), "w"), nullptr);
    ::close(reader);
}

// Files of our own: a new one is created only where nothing of the name
// exists, and one read back never through a symbolic link.
TEST_F(RegularFile, OwnFilesAreCreatedAfreshAndReadWithoutFollowingLinks) {
    std::ofstream(path("real")) << "abc";
    std::filesystem::create_symlink(path("real"), path("link"));
    std::filesystem::create_symlink(path("nowhere"), path("dangling"));
    EXPECT_EQ(plat_open_regular_file_nofollow(path("link").c_str(), "r"), nullptr);
    std::FILE* f = plat_open_regular_file_nofollow(path("real").c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::fclose(f);

    struct Case {
        const char* name;
        bool exists;
    } taken[] = {{"real", true}, {"link", true}, {"dangling", true}, {"missing_dir/x", false}};
    for (const Case& c : taken) {
        bool exists = !c.exists;
        EXPECT_EQ(plat_create_new_file(path(c.name).c_str(), &exists), nullptr) << c.name;
        EXPECT_EQ(exists, c.exists) << c.name;
    }
    EXPECT_FALSE(std::filesystem::exists(path("nowhere"))) << "a dangling link's target is never created";

    bool exists = true;
    f = plat_create_new_file(path("new").c_str(), &exists);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(exists);
    std::fputs("first line\n", f);
    ASSERT_TRUE(plat_empty_file(f));
    std::fputs("x\n", f);
    EXPECT_EQ(std::fclose(f), 0);
    EXPECT_EQ(std::filesystem::file_size(path("new")), 2u);
    EXPECT_EQ(std::filesystem::status(path("new")).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}
