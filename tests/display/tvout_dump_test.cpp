// The TV-out register file of -gentvregs: both variants byte for byte
// against golden files, the names by TV standard, and a file that cannot be
// written.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/test_paths.h"
#include "display/tvout_dump.h"
#include "tests/display/tvout_fixture.h"

namespace {

// Binary mode keeps newlines as stored, so golden files compare byte for byte. A file that cannot
// be opened reads as empty text; the files() check in the tests is what shows that a dump exists.
std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every byte of the record a different value from its neighbours.
CRTC_PARAMETERS patterned() {
    CRTC_PARAMETERS p;
    u8* bytes = reinterpret_cast<u8*>(&p);
    // Fills the whole record, padding included. Byte k holds (7k + 3) mod 256: 3, 10, 17, 24 and
    // so on, with byte 37 wrapping to 6. As 7 is odd, a value returns only after 256 bytes, so a
    // field taken from a neighbour's offset shows up in the dump.
    for (size_t k = 0; k < sizeof p; ++k) bytes[k] = static_cast<u8>(k * 7 + 3);
    return p;
}

DUALCRTC_MODESET crtc2_mode(i16 xres, i16 yres) {
    DUALCRTC_MODESET q{};
    q.crtc2.xres = xres;
    q.crtc2.yres = yres;
    return q;
}

// Runs in a directory of its own, which it leaves again.
class TvoutDump : public TvOut {
  protected:
    void SetUp() override {
        TvOut::SetUp();
        saved_ = std::filesystem::current_path();
        // The process id keeps parallel runs apart; remove_all then clears what an earlier process
        // with the same id may have left.
        dir_ = std::filesystem::temp_directory_path() / ("tvout_dump_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        // The directory is left before it is deleted, or the process would stand in one that no
        // longer exists.
        std::filesystem::current_path(saved_);
        std::filesystem::remove_all(dir_);
        TvOut::TearDown();
    }
    std::vector<std::string> files() {
        std::vector<std::string> names;
        // The order of iteration is unspecified, so compare the result with lists of one name at
        // most, as the tests here do.
        for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename());
        return names;
    }

  private:
    std::filesystem::path saved_, dir_;
};

TEST_F(TvoutDump, BothVariantsMatchTheirGoldenFiles) {
    // The names carry width and height without their last digit: 1024 x 768 gives 102X76. The
    // family picks the variant, and the one for Pardo adds an I.
    struct Case {
        const char* board;
        int family;
        i16 xres, yres;
        const char* file;
    } cases[] = {
        {"board1.bios_tv_standard = 1\n", is_ostra, 1024, 768, "N102X76.C"},
        {"board1.bios_tv_standard = 2\n", is_pardo, 720, 576, "P72X57I.C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        start(c.board, c.family);
        const CRTC_PARAMETERS p = patterned();
        const DUALCRTC_MODESET q = crtc2_mode(c.xres, c.yres);
        tvout_dump_params(&p, &q);
        EXPECT_EQ(files(), std::vector<std::string>{c.file});
        EXPECT_EQ(file_text(c.file), file_text(std::string(test_source_dir()).append("/display/golden/").append(c.file)));
        EXPECT_TRUE(logged().empty());
        // Removed so that files() sees the next case's dump alone.
        std::filesystem::remove(c.file);
    }
}

TEST_F(TvoutDump, NamesFollowTheBiosStandard) {
    struct Case {
        u8 standard;
        TvoutDumpVariant variant;
        const char* file;
        const char* function;
    } cases[] = {
        {1, TVOUT_DUMP_A, "N64X48.C", "void setNTSC640x480CRTCregs(CRTC_PARAMETERS *params)\n"},
        {2, TVOUT_DUMP_B, "P64X48I.C", "void BxsetPAL640x480CRTCregs(CRTC_PARAMETERS *params)\n"},
        {3, TVOUT_DUMP_A, "PALM64X48.C", "void setPALM640x480CRTCregs(CRTC_PARAMETERS *params)\n"},
        {8, TVOUT_DUMP_B, "PALN64X48I.C", "void BxsetPALN640x480CRTCregs(CRTC_PARAMETERS *params)\n"},
        {9, TVOUT_DUMP_A, "U64X48.C", "void setUNKNOWN640x480CRTCregs(CRTC_PARAMETERS *params)\n"},
        {0, TVOUT_DUMP_A, "U64X48.C", "void setUNKNOWN640x480CRTCregs(CRTC_PARAMETERS *params)\n"},
    };
    start("", is_ostra);
    const CRTC_PARAMETERS p{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(tvout_dump_file_name(c.variant, c.standard, 640, 480), c.file);
        EXPECT_NE(tvout_dump_text(c.variant, p, c.standard, 640, 480).find(c.function), std::string::npos);
    }
}

// The standard comes from the video BIOS, not from the configuration; one
// the BIOS refuses to name is unknown.
TEST_F(TvoutDump, TheFileTakesTheStandardTheBiosReports) {
    struct Case {
        const char* board;
        const char* file;
    } cases[] = {
        {"board1.bios_tv_standard = 2\n", "P64X48.C"},
        {"board1.bios_tv_standard = none\n", "U64X48.C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        // The configured standard is 1 in both cases and would give an N name; P and U show that
        // it is not used.
        start(c.board, is_ostra, 1);
        const CRTC_PARAMETERS p{};
        const DUALCRTC_MODESET q = crtc2_mode(640, 480);
        tvout_dump_params(&p, &q);
        EXPECT_EQ(files(), std::vector<std::string>{c.file});
        std::filesystem::remove(c.file);
    }
}

TEST_F(TvoutDump, AFileThatCannotBeWrittenIsOneWarning) {
    start("board1.bios_tv_standard = 1\n", is_ostra);
    std::filesystem::create_directory("N64X48.C");  // the name is taken by a directory
    const CRTC_PARAMETERS p{};
    const DUALCRTC_MODESET q = crtc2_mode(640, 480);
    tvout_dump_params(&p, &q);
    // The whole log is compared, so a second line would fail as well.
    EXPECT_EQ(logged(), std::vector<std::string>{"Warning: Can not write TV register file N64X48.C.\n"});
}

}  // namespace
