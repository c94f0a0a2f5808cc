// The data files that the tests read: the path in the data-file directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "primlib/data_files.h"
#include "tests/primlib/packet_fixture.h"

namespace {

constexpr const char* DATA_FILES_DIRECTORY = "BRIX5_DATA_FILES";

class DataFiles : public PacketTest {
  protected:
    void SetUp() override {
        start();
        trace_on();
    }
    void TearDown() override {
        ::unsetenv(DATA_FILES_DIRECTORY);
        PacketTest::TearDown();
    }
    static void set_directory(const char* directory) {
        if (directory != nullptr) ::setenv(DATA_FILES_DIRECTORY, directory, 1);
        else ::unsetenv(DATA_FILES_DIRECTORY);
    }
};

// The directory and the name are joined with a separator whatever the
// directory ends in; a directory longer than any fixed buffer is kept whole.
TEST_F(DataFiles, AppendPathJoinsTheDirectoryAndTheName) {
    const std::string long_directory(400, 'd');
    struct Case {
        const char* name;
        const char* directory;  // null: unset
        std::string path;
        bool set;
    } cases[] = {
        {"plain directory", "d", "d/x.bmp", true},
        {"directory ending in a separator", "d/", "d//x.bmp", true},
        {"no directory", nullptr, "x.bmp", false},
        {"long directory", long_directory.c_str(), long_directory + "/x.bmp", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_directory(c.directory);
        std::string path = "left over";
        const size_t traced = trace().size();
        EXPECT_EQ(appendPath(path, "x.bmp"), c.set);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(trace().substr(traced), "appendPath: destPath[" + c.path + "]\n");
    }
}

}  // namespace
