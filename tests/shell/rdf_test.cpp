// Reference data files: the name by chip family, the loader and its errors,
// the file writer's layout, the merge of a run's failed checksums, the
// replace question, a run dying before the replace, the dual-CRTC forms, the
// GUI-CRC blocks and the runners' checksum-file hooks.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "qrl/cfg.h"
#include "quibran/quibran.h"
#include "shell/rdf.h"
#include "shell/runner.h"
#include "tests/state_fixture.h"

namespace {

using Lines = std::vector<std::string>;

class RdfTest : public StateTest {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/rdf.XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = std::string(tmpl) + "/";
        std::snprintf(cl.var.rdf_dir, sizeof cl.var.rdf_dir, "%s", dir_.c_str());
        std::snprintf(cl.var.program_dir, sizeof cl.var.program_dir, "%s", dir_.c_str());
        std::strcpy(cl.error_id, "0TB");
    }
    void TearDown() override {
        if (!HasFailure()) std::filesystem::remove_all(dir_);
        StateTest::TearDown();
    }

    std::string path(const std::string& name) const { return dir_ + name; }
    bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }
    std::string read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary) << text;
    }
    Lines lines_of(const std::string& name) const {
        Lines v;
        std::istringstream in(read(name));
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    }
    void write_lines(const std::string& name, const Lines& v) const {
        std::string text;
        for (const std::string& l : v) text += l + "\n";
        write(name, text);
    }
    bool said(const std::string& line) const { return ("\n" + out_).find("\n" + line + "\n") != std::string::npos; }

    // Runs f with the screen captured into out_.
    template <typename F>
    auto screen(F f) {
        testing::internal::CaptureStdout();
        auto r = f();
        out_ = testing::internal::GetCapturedStdout();
        return r;
    }

    // quibran's own table: 21 tests, 14 with reference arrays.
    static void fill_quibran_refs() {
        for (int t = 0; t < QUIBRAN_TEST_COUNT; ++t)
            for (int s = 0; quibran_reference_arrays[t] && s < SHELL_NSLOTS; ++s)
                quibran_reference_arrays[t][s] = static_cast<u32>((t + 1) << 24 | s * 7);
    }
    i16 load_quibran(i16 quiet = 0) {
        return screen([&] {
            return rdf_load(&cl, quibran_tests, quibran_reference_arrays, QUIBRAN_TEST_COUNT, quiet,
                            QUIBRAN_RDF_NAME, &nonnull_, &opened_);
        });
    }
    i16 write_quibran() {
        return rdf_write_file(&cl, quibran_tests, quibran_reference_arrays, QUIBRAN_TEST_COUNT, QUIBRAN_RDF_NAME,
                              QUIBRAN_NAME);
    }

    std::string dir_;
    std::string out_;
    i16 nonnull_ = -1;
    i16 opened_ = 0;
};

// ---------------------------------------------------------------------------
// Name and loader
// ---------------------------------------------------------------------------

TEST_F(RdfTest, TheFileNameFollowsTheChipFamilyUnlessNamedOrSwitchedOff) {
    struct Case {
        const char* name;
        int cap;  // -1: none
        i16 noautordf;
        const char* rdfname;  // null: not given
        const char* file;
    } cases[] = {
        {"default board", -1, 0, nullptr, "QUIBRAN.RDF"},
        {"Fen 1", is_fen1, 0, nullptr, "QUIBRAN.FEN"},
        {"Fen 2", is_fen2, 0, nullptr, "QUIBRAN.FEN"},
        {"Hesper", is_hesper, 0, nullptr, "QUIBRAN.DOV"},
        {"Ilmar", is_ilmar, 0, nullptr, "QUIBRAN.DOV"},
        {"Fen with noautordf", is_fen1, 1, nullptr, "QUIBRAN.RDF"},
        {"rdfname on Fen", is_fen1, 0, "ABCDEFGHI.RDF", "ABCDEFGHI.RDF"},
        {"13 characters", -1, 0, "ABCDEFGHIJ.XY", "ABCDEFGHIJ.XY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(QRL_cfgptr->caps, 0, sizeof QRL_cfgptr->caps);
        if (c.cap >= 0) QRL_cfgptr->caps[c.cap] = 1;
        cl.noautordf = c.noautordf;
        cl.rdfname = c.rdfname ? 1 : 0;
        std::snprintf(cl.var.rdf_name, sizeof cl.var.rdf_name, "%s", c.rdfname ? c.rdfname : "");
        char name[RDF_NAME_CHARS + 1];
        rdf_file_name(&cl, QUIBRAN_RDF_NAME, name);
        EXPECT_STREQ(name, c.file);
    }
}

TEST_F(RdfTest, AWrittenFileLoadsBackEveryArray) {
    fill_quibran_refs();
    ASSERT_EQ(write_quibran(), 1);
    quibran_reset_state();
    EXPECT_EQ(load_quibran(), 1) << out_;
    EXPECT_EQ(nonnull_, 14);
    EXPECT_EQ(opened_, 1);
    EXPECT_TRUE(said("Loading Checksum and Gui CRC data from RDF file '" + dir_ + "QUIBRAN.RDF' ...")) << out_;
    EXPECT_TRUE(said("Checksum Data Done.")) << out_;
    for (int t = 0; t < QUIBRAN_TEST_COUNT; ++t)
        for (int s = 0; quibran_reference_arrays[t] && s < SHELL_NSLOTS; ++s)
            ASSERT_EQ(quibran_reference_arrays[t][s], static_cast<u32>((t + 1) << 24 | s * 7)) << t << " " << s;
    EXPECT_EQ(cl.error_id_set, 0);
}

// The layout, line by line, of the header and the first block.
TEST_F(RdfTest, TheWrittenFileHasTheHeaderCommentAndOneBlockPerArrayInTableOrder) {
    fill_quibran_refs();
    ASSERT_EQ(write_quibran(), 1);
    const Lines v = lines_of(QUIBRAN_RDF_NAME);
    ASSERT_EQ(v.size(), 4u + 14u * 50u);
    EXPECT_EQ(v[0], "/* --------------------------------------------------------------------------");
    EXPECT_EQ(v[1], "  Generated RDF for program QUIBRAN.EXE");
    EXPECT_EQ(v[2], "-------------------------------------------------------------------------- */");
    EXPECT_EQ(v[3], "");
    EXPECT_EQ(v[4], "static QRL_UDWORD test_sd_P_ref[TEST_NMODES * TEST_NBPP] =");
    EXPECT_EQ(v[5], "{");
    EXPECT_EQ(v[6], "    0x05000000, 0x05000007, 0x0500000E, 0x05000015, 0x0500001C, 0x05000023, 0x0500002A, "
                    "0x05000031, 0x05000038, 0x0500003F, ");
    EXPECT_EQ(v[51], "    0x05000C4E, 0x05000C55, 0x05000C5C, 0x05000C63, 0x05000C6A, 0x05000C71, 0x05000C78, "
                     "0x05000C7F, 0x05000C86, 0x05000C8D");
    EXPECT_EQ(v[52], "};");
    EXPECT_EQ(v[53], "");
    std::vector<std::string> headers;
    for (const std::string& l : v)
        if (l.rfind("static", 0) == 0) headers.push_back(l.substr(23, l.find("_ref[") - 23));
    EXPECT_EQ(headers, (std::vector<std::string>{"sd_P", "srfb_m2l", "Winblt64", "pp_fog_table",
                                                 "rb_z_compression_19", "rb_stencilz_comp",
                                                 "rq6_comprehensive_aa_param_tris", "re_multipass_4prim_tex0_enabled",
                                                 "allpacket", "i any2d idle3d", "tcl_lights", "tcl2plcl", "culling01",
                                                 "RMXComboApp"}));
}

// Each case damages the file of quibran's table; the first block (sd_P)
// has its header on line 5, "{" on line 6, data on lines 7-52, "};" on 53.
TEST_F(RdfTest, TheLoaderReportsEachDamageWithItsLineAndCode) {
    auto cut_data_after = [](int kept) {
        return [kept](Lines& v) { v.erase(v.begin() + 6 + kept, v.begin() + 52); };
    };
    struct Case {
        const char* name;
        std::function<void(Lines&)> damage;
        i16 result;
        std::vector<std::string> said;
        const char* error_id;
        bool first_lines_read;
    } cases[] = {
        {"a value that is not hexadecimal", [](Lines& v) { v[8].replace(40, 10, "0xZZZZZZZZ"); }, 0,
         {"Error: Checksum 4 is invalid on line 9.",
          "Error: Converted Checksum 0 test arrays of 14 (7 NULL entries)."},
         "0TB0AF0AJ", true},
        {"a value with digits not all hexadecimal", [](Lines& v) { v[8].replace(40, 10, "0x1234ZZZZ"); }, 0,
         {"Error: Checksum 4 is invalid on line 9."}, "0TB0AF0AJ", true},
        {"a value with a sign", [](Lines& v) { v[8].replace(40, 10, "0x-1234567"); }, 0,
         {"Error: Checksum 4 is invalid on line 9."}, "0TB0AF0AJ", true},
        {"a value with a blank", [](Lines& v) { v[8].replace(40, 10, "0x 1234567"); }, 0,
         {"Error: Checksum 4 is invalid on line 9."}, "0TB0AF0AJ", true},
        {"16 data lines", cut_data_after(16), 0,
         {"Error: Missing '0x' for checksum 1 on line 23.",
          "Error: Converted Checksum 13 test arrays of 14 (7 NULL entries)."},
         "0TB0AF0AJ", true},
        {"17 data lines", cut_data_after(17), 1, {"Checksum Data Done."}, "0TB", true},
        {"a value cut by the line's end", [](Lines& v) { v[10].resize(v[10].size() - 6); }, 0,
         {"Error: Missing '0x' for checksum 10 on line 11."}, "0TB0AF0AJ", true},
        {"blocks out of order",
         [](Lines& v) { std::rotate(v.begin() + 4, v.begin() + 54, v.begin() + 104); }, 0,
         {"Error: Couldn't find test header 'static QRL_UDWORD test_srfb_m2l_ref[TEST_NMODES * TEST_NBPP] =' "
          "in file."},
         "0TB0AH0AJ", true},
        {"no open brace", [](Lines& v) { v[5] = ""; }, 0, {"Error: Missing open brace on line 6."}, "0TB0AG0AJ", false},
        {"no closing brace", [](Lines& v) { v[52] = "}"; }, 0,
         {"Error: Missing closing brace and semicolon on line 53."}, "0TB0AG0AJ", true},
    };
    fill_quibran_refs();
    ASSERT_EQ(write_quibran(), 1);
    const Lines good = lines_of(QUIBRAN_RDF_NAME);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lines v = good;
        c.damage(v);
        write_lines(QUIBRAN_RDF_NAME, v);
        quibran_reset_state();
        std::strcpy(cl.error_id, "0TB");
        cl.error_id_set = 0;
        quibran_reference_arrays[4][170] = 0xC0FFEE;  // a compiled-in value
        EXPECT_EQ(load_quibran(), c.result);
        for (const std::string& line : c.said) EXPECT_TRUE(said(line)) << out_;
        EXPECT_STREQ(cl.error_id, c.error_id);
        EXPECT_EQ(cl.error_id_set, c.result ? 0 : 1);
        // What was read before the damage stays, and a short block leaves
        // the slots it lacks alone.
        EXPECT_EQ(quibran_reference_arrays[4][2], c.first_lines_read ? 0x0500000Eu : 0u);
        if (c.result) {
            EXPECT_EQ(quibran_reference_arrays[4][170], 0xC0FFEEu);
            EXPECT_EQ(quibran_reference_arrays[4][169], static_cast<u32>(5 << 24 | 169 * 7));
        }
    }
}

TEST_F(RdfTest, AMissingFileIsAnErrorUnlessTheRunCreatesIt) {
    struct Case {
        const char* name;
        i16 updaterdf;
        i16 quiet;
        bool error_shown;
    } cases[] = {{"plain", 0, 0, true}, {"updaterdf", 1, 0, false}, {"quiet", 0, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cl.updaterdf = c.updaterdf;
        std::strcpy(cl.error_id, "0TB");
        cl.error_id_set = 0;
        opened_ = 0;
        EXPECT_EQ(load_quibran(c.quiet), 0);
        EXPECT_EQ(opened_, 0);
        EXPECT_EQ(said("Error: Can't open RDF file '" + dir_ + "QUIBRAN.RDF'."), c.error_shown) << out_;
        EXPECT_STREQ(cl.error_id, c.error_shown ? "0TB0AP" : "0TB");
        EXPECT_EQ(cl.error_id_set, c.error_shown ? 1 : 0);
    }
}

TEST_F(RdfTest, ATableWithoutReferenceDataOpensNothing) {
    QRL_UDWORD* none[QUIBRAN_TEST_COUNT] = {};
    const i16 r = screen([&] {
        return rdf_load(&cl, quibran_tests, none, QUIBRAN_TEST_COUNT, 0, QUIBRAN_RDF_NAME, &nonnull_, &opened_);
    });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(nonnull_, 0);
    EXPECT_EQ(opened_, 0);
    EXPECT_EQ(out_, "");
}

// ---------------------------------------------------------------------------
// Merge
// ---------------------------------------------------------------------------

// Three tests, "a" and "c" with reference arrays; the arrays hold this
// run's checksums, as the runners leave them with `updaterdf`.
class RdfMerge : public RdfTest {
  protected:
    void SetUp() override {
        RdfTest::SetUp();
        const char* names[3] = {"a", "b", "c"};
        for (int i = 0; i < 3; ++i) {
            tests_[i] = TEST_ENTRY{};
            tests_[i].name = names[i];
            tests_[i].results = results_[i];
        }
        set_arrays(0x1000, 0x3000);  // the values in the file
    }
    void set_arrays(u32 a, u32 c) {
        for (u32 s = 0; s < SHELL_NSLOTS; ++s) {
            a_[s] = a + s;
            c_[s] = c + s;
        }
    }
    void ran(int test, int slot, i16 status, u16 flags = 1) {
        results_[test][slot].status = status;
        results_[test][slot].flags = flags;
    }
    i16 write_file() { return rdf_write_file(&cl, tests_, refs_, 3, QUIBRAN_RDF_NAME, QUIBRAN_NAME); }
    i16 update() {
        return screen([&] {
            return rdf_update(&cl, tests_, refs_, 3, 0, QUIBRAN_NAME, QUIBRAN_RDF_NAME, QUIBRAN_GEN_NAME, &opened_);
        });
    }
    // The file's values, loaded quietly into the arrays.
    void load_back(const char* name = QUIBRAN_RDF_NAME) {
        set_arrays(0, 0);
        cl.noautordf = 1;  // the name as given
        ASSERT_EQ(rdf_load(&cl, tests_, refs_, 3, 1, name, &nonnull_, &opened_), 1);
    }

    TEST_ENTRY tests_[3];
    MODE_RESULT results_[3][SHELL_NSLOTS] = {};
    QRL_UDWORD a_[SHELL_NSLOTS];
    QRL_UDWORD c_[SHELL_NSLOTS];
    QRL_UDWORD* refs_[3] = {a_, nullptr, c_};
};

TEST_F(RdfMerge, WithoutAFileTheRunCreatesOne) {
    EXPECT_EQ(update(), 1);
    EXPECT_EQ(opened_, 0);
    EXPECT_TRUE(said("Creating new RDF ('" + path("QUIBRAN.RDF") + "') ...")) << out_;
    EXPECT_TRUE(said("new RDF ('" + path("QUIBRAN.RDF") + "'): Done.")) << out_;
    load_back();
    EXPECT_EQ(a_[459], 0x1000u + 459);
    EXPECT_EQ(c_[0], 0x3000u);
}

// Only the slots whose mode ran and failed take this run's value; a test
// that did not run keeps its block as it was; lines that are no block's
// header are copied and use up no block.
TEST_F(RdfMerge, OnlyFailedModesOfTestsThatRanAreRewritten) {
    ASSERT_EQ(write_file(), 1);
    Lines v = lines_of(QUIBRAN_RDF_NAME);
    v.insert(v.begin() + 4, {"static int not_a_block = 0;", "/* kept */"});
    write_lines(QUIBRAN_RDF_NAME, v);
    set_arrays(0xA000, 0xC000);
    ran(0, 5, MR_FAILURE);
    ran(0, 6, MR_PASSED);
    ran(0, 7, MR_FAILURE, 0x2);  // not a mode that ran
    EXPECT_EQ(update(), 1) << out_;
    EXPECT_EQ(opened_, 1);
    EXPECT_TRUE(said("Updating RDF in file '" + path("QUIBRAN.GEN") + "' ...")) << out_;
    EXPECT_TRUE(said("Update Data Done.")) << out_;
    EXPECT_TRUE(said("'" + path("QUIBRAN.RDF") + "' replaced by '" + path("QUIBRAN.GEN") + "'.")) << out_;
    EXPECT_TRUE(said("'" + path("QUIBRAN.GEN") + "' deleted.")) << out_;
    EXPECT_TRUE(said("OK.")) << out_;
    EXPECT_FALSE(exists("QUIBRAN.GEN"));
    const Lines after = lines_of(QUIBRAN_RDF_NAME);
    EXPECT_EQ(after[4], "static int not_a_block = 0;");
    EXPECT_EQ(after[5], "/* kept */");
    load_back();
    EXPECT_EQ(a_[5], 0xA005u);
    EXPECT_EQ(a_[6], 0x1006u);
    EXPECT_EQ(a_[7], 0x1007u);
    EXPECT_EQ(c_[5], 0x3005u);
}

// A block cut short by its "};" is read no further: its missing slots come
// from the current array and the next block is still found and rewritten.
// A value cut by the line's end is taken from the current array too.
TEST_F(RdfMerge, AShortOldBlockIsCompletedFromTheCurrentArray) {
    ASSERT_EQ(write_file(), 1);
    Lines v = lines_of(QUIBRAN_RDF_NAME);
    v[8].resize(v[8].size() - 6);             // slot 29 cut
    v.erase(v.begin() + 6 + 20, v.begin() + 52);  // "a" keeps 20 data lines
    write_lines(QUIBRAN_RDF_NAME, v);
    set_arrays(0xA000, 0xC000);
    ran(0, 0, MR_PASSED);
    ran(2, 300, MR_FAILURE);
    EXPECT_EQ(update(), 1) << out_;
    const Lines after = lines_of(QUIBRAN_RDF_NAME);
    ASSERT_EQ(after.size(), 4u + 2u * 50u);
    EXPECT_EQ(after[52], "};");
    load_back();
    EXPECT_EQ(a_[199], 0x1000u + 199);
    EXPECT_EQ(a_[200], 0xA000u + 200);
    EXPECT_EQ(a_[29], 0xA000u + 29);
    EXPECT_EQ(c_[300], 0xC000u + 300);
    EXPECT_EQ(c_[301], 0x3000u + 301);
}

// A file written with CRLF line ends keeps them on the lines the merge
// writes anew: one kind of line end throughout.
TEST_F(RdfMerge, ACrlfFileStaysCrlf) {
    ASSERT_EQ(write_file(), 1);
    std::string text = read(QUIBRAN_RDF_NAME), crlf;
    for (char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    write(QUIBRAN_RDF_NAME, crlf);
    set_arrays(0xA000, 0xC000);
    ran(0, 5, MR_FAILURE);
    ASSERT_EQ(update(), 1) << out_;
    const std::string after = read(QUIBRAN_RDF_NAME);
    EXPECT_NE(after, crlf) << "slot 5 rewritten";
    size_t bare = 0;
    for (size_t i = 0; i < after.size(); ++i) bare += after[i] == '\n' && (i == 0 || after[i - 1] != '\r');
    EXPECT_EQ(bare, 0u);
    load_back();
    EXPECT_EQ(a_[5], 0xA005u);
}

// The '!' form asks; 'n' leaves the generated file beside the untouched
// RDF, and for a file the shell wrote, after a run without failures, the
// two are the same byte for byte.
TEST_F(RdfMerge, TheOperatorsAnswerDecidesTheReplace) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        bool replaced;
    } cases[] = {{"no", {'x', '1', 'n'}, false}, {"upper-case yes", {'Y'}, true}};
    static std::vector<int> keys;
    shell_rdf_services.wait_key = [] {
        const int k = keys.front();
        keys.erase(keys.begin());
        return k;
    };
    cl.updaterdf_confirm = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_arrays(0x1000, 0x3000);
        ASSERT_EQ(write_file(), 1);
        const std::string before = read(QUIBRAN_RDF_NAME);
        ran(0, 5, MR_PASSED);
        keys = c.keys;
        EXPECT_EQ(update(), 1) << out_;
        EXPECT_TRUE(keys.empty());
        const char answer = static_cast<char>(c.keys.back());
        EXPECT_NE(out_.find("Update RDF '" + path("QUIBRAN.RDF") + "' with '" + path("QUIBRAN.GEN") +
                            "' ? (y/n) " + answer + "\n"),
                  std::string::npos)
            << out_;
        EXPECT_EQ(exists("QUIBRAN.GEN"), !c.replaced);
        EXPECT_EQ(said("OK."), c.replaced);
        EXPECT_EQ(read(QUIBRAN_RDF_NAME), before);
        if (!c.replaced) {
            EXPECT_EQ(read(QUIBRAN_GEN_NAME), before);
        }
        std::filesystem::remove(path(QUIBRAN_GEN_NAME));
    }
}

// A run killed just before the rename: the RDF is the old one byte for
// byte; a new RDF being created does not exist under its name yet.
TEST_F(RdfMerge, ARunKilledBeforeTheReplaceLeavesTheOldFile) {
    struct Killed {};
    shell_rdf_services.before_replace = [](const char*, const char*) { throw Killed{}; };

    EXPECT_THROW(update(), Killed);
    (void)testing::internal::GetCapturedStdout();
    EXPECT_FALSE(exists(QUIBRAN_RDF_NAME));

    shell_rdf_services.before_replace = nullptr;
    ASSERT_EQ(write_file(), 1);
    const std::string before = read(QUIBRAN_RDF_NAME);
    shell_rdf_services.before_replace = [](const char*, const char*) { throw Killed{}; };
    set_arrays(0xA000, 0xC000);
    ran(0, 5, MR_FAILURE);
    EXPECT_THROW(update(), Killed);
    (void)testing::internal::GetCapturedStdout();
    EXPECT_EQ(read(QUIBRAN_RDF_NAME), before);
    ASSERT_TRUE(exists(QUIBRAN_GEN_NAME));
    load_back(QUIBRAN_GEN_NAME);
    EXPECT_EQ(a_[5], 0xA005u);
}

// The update fails, and the file read stays byte for byte as it was, when
// the generated file cannot be made, is the file read itself (by its name,
// a link or `rdfname`), is a link (whose target is neither written nor
// created) or no regular file, or the file read was not read to its end.
TEST_F(RdfMerge, AGeneratedFileThatCannotBeCreatedFailsTheUpdate) {
    const std::string cannot = "Error: RDF update file '" + path("QUIBRAN.GEN") + "' couldn't be created.";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* read_name;  // the RDF as named
        std::string error;
    } cases[] = {
        {"a directory", [this] { std::filesystem::create_directory(path(QUIBRAN_GEN_NAME)); },
         QUIBRAN_RDF_NAME, cannot},
        {"a link to the RDF",
         [this] { std::filesystem::create_symlink(path(QUIBRAN_RDF_NAME), path(QUIBRAN_GEN_NAME)); },
         QUIBRAN_RDF_NAME, cannot},
        {"a hard link to the RDF",
         [this] { std::filesystem::create_hard_link(path(QUIBRAN_RDF_NAME), path(QUIBRAN_GEN_NAME)); },
         QUIBRAN_RDF_NAME, cannot},
        {"the RDF named by rdfname",
         [this] {
             std::filesystem::rename(path(QUIBRAN_RDF_NAME), path(QUIBRAN_GEN_NAME));
             cl.rdfname = 1;
             std::snprintf(cl.var.rdf_name, sizeof cl.var.rdf_name, "%s", QUIBRAN_GEN_NAME);
         },
         QUIBRAN_GEN_NAME, cannot},
        {"a link to another file",
         [this] { std::filesystem::create_symlink(path("outside"), path(QUIBRAN_GEN_NAME)); }, "outside", cannot},
        {"a link to nothing",
         [this] { std::filesystem::create_symlink(path("nowhere"), path(QUIBRAN_GEN_NAME)); }, QUIBRAN_RDF_NAME,
         cannot},
        {"a FIFO", [this] { ASSERT_EQ(::mkfifo(path(QUIBRAN_GEN_NAME).c_str(), 0600), 0); }, QUIBRAN_RDF_NAME,
         cannot},
        {"an RDF past the reader's budget",
         [this] {
             std::ofstream(path(QUIBRAN_RDF_NAME), std::ios::app) << std::string(17u << 20, '\n');
         },
         QUIBRAN_RDF_NAME,
         "Error: RDF '" + path("QUIBRAN.RDF") + "' is longer than 16777216 bytes: it was not updated."},
    };
    write("outside", "outside\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(path(QUIBRAN_GEN_NAME));
        cl.rdfname = 0;
        ASSERT_EQ(write_file(), 1);
        ran(0, 5, MR_FAILURE);
        c.arrange();
        const std::string before = read(c.read_name);
        const std::string rdf = read(QUIBRAN_RDF_NAME);
        EXPECT_EQ(update(), 0);
        EXPECT_TRUE(said(c.error)) << out_;
        EXPECT_FALSE(said("OK.")) << out_;
        EXPECT_EQ(read(c.read_name), before);
        EXPECT_EQ(read(QUIBRAN_RDF_NAME), rdf);
        EXPECT_FALSE(exists("nowhere"));
    }
}

// A regular file at the generated file's name is what an earlier run left
// (an 'n' answer, a failed rename): it is removed, whoever may write it, and
// the generated file made anew.
TEST_F(RdfMerge, AGeneratedFileLeftBehindIsReplaced) {
    ASSERT_EQ(write_file(), 1);
    write(QUIBRAN_GEN_NAME, "left behind\n");
    std::filesystem::permissions(path(QUIBRAN_GEN_NAME), std::filesystem::perms::owner_read);
    set_arrays(0xA000, 0xC000);
    ran(0, 5, MR_FAILURE);
    EXPECT_EQ(update(), 1) << out_;
    EXPECT_TRUE(said("OK.")) << out_;
    EXPECT_FALSE(exists(QUIBRAN_GEN_NAME));
    load_back();
    EXPECT_EQ(a_[5], 0xA005u);
}

// Lines are copied as read: a NUL byte does not end a copied line.
TEST_F(RdfMerge, ALineWithANulByteIsCopiedWhole) {
    ASSERT_EQ(write_file(), 1);
    const std::string odd("/* a\0b */\n", 11);
    write(QUIBRAN_RDF_NAME, odd + read(QUIBRAN_RDF_NAME));
    ran(0, 5, MR_FAILURE);
    EXPECT_EQ(update(), 1);
    EXPECT_EQ(read(QUIBRAN_RDF_NAME).substr(0, odd.size()), odd);
}

// ---------------------------------------------------------------------------
// Dual-CRTC forms, GUI-CRC blocks, hooks
// ---------------------------------------------------------------------------

// A per-output test "p" (plain, tmds1 and exttv1c arrays) and a plain "q".
class RdfDual : public RdfTest {
  protected:
    void SetUp() override {
        RdfTest::SetUp();
        tests_[0] = TEST_ENTRY{};
        tests_[0].name = "p";
        tests_[0].flags = TEST_FLAG_PER_OUTPUT;
        tests_[0].results = results_;
        tests_[1] = TEST_ENTRY{};
        tests_[1].name = "q";
        outputs_[0] = plain_;
        outputs_[5] = tmds1_;
        outputs_[24] = exttv1c_;
        refs_[0] = reinterpret_cast<QRL_UDWORD*>(outputs_);
        refs_[1] = q_;
        set(1);
        QRL_cfgptr->dualcrtc = reinterpret_cast<DUALCRTC_BLOCK*>(&block_);
    }
    void set(u32 base) {
        for (u32 s = 0; s < SHELL_NSLOTS; ++s) {
            plain_[s] = base << 12 | s;
            tmds1_[s] = (base + 1) << 12 | s;
            exttv1c_[s] = (base + 2) << 12 | s;
            q_[s] = (base + 3) << 12 | s;
        }
    }
    i16 load() { return screen([&] { return rdf_load(&cl, tests_, refs_, 2, 0, "X.RDF", &nonnull_, &opened_); }); }

    int block_ = 0;
    TEST_ENTRY tests_[2];
    MODE_RESULT results_[SHELL_NSLOTS] = {};
    QRL_UDWORD plain_[SHELL_NSLOTS], tmds1_[SHELL_NSLOTS], exttv1c_[SHELL_NSLOTS], q_[SHELL_NSLOTS];
    QRL_UDWORD* outputs_[RDF_OUTPUTS] = {};
    QRL_UDWORD* refs_[2];
};

// The writer leaves out the external TV outputs; the loader knows them.
TEST_F(RdfDual, OutputArraysHaveBlocksOfTheirOwn) {
    EXPECT_EQ(rdf_count_arrays(tests_, refs_, 2), 4);
    EXPECT_EQ(rdf_write_file(&cl, tests_, refs_, 2, "X.RDF", "X"), 1);
    Lines v = lines_of("X.RDF");
    std::vector<std::string> headers;
    for (const std::string& l : v)
        if (l.rfind("static", 0) == 0) headers.push_back(l);
    EXPECT_EQ(headers, (std::vector<std::string>{"static QRL_UDWORD test_p_ref[TEST_NMODES * TEST_NBPP] =",
                                                 "static QRL_UDWORD test_p_tmds1ref[TEST_NMODES * TEST_NBPP] =",
                                                 "static QRL_UDWORD test_q_ref[TEST_NMODES * TEST_NBPP] ="}));

    // The exttv1c block put in by hand after tmds1's.
    Lines block(v.begin() + 54, v.begin() + 104);
    block[0] = "static QRL_UDWORD test_p_exttv1cref[TEST_NMODES * TEST_NBPP] =";
    block[2] = "    0x00ABCDEF" + block[2].substr(14);
    v.insert(v.begin() + 104, block.begin(), block.end());
    write_lines("X.RDF", v);
    set(0);
    EXPECT_EQ(load(), 1) << out_;
    EXPECT_EQ(nonnull_, 4);
    EXPECT_TRUE(said("Checksum Data Done.")) << out_;
    EXPECT_TRUE(said("No GUI CRC Data loaded from RDF.")) << out_;
    EXPECT_EQ(plain_[9], 0x1009u);
    EXPECT_EQ(tmds1_[9], 0x2009u);
    EXPECT_EQ(exttv1c_[0], 0xABCDEFu);
    EXPECT_EQ(q_[9], 0x4009u);
}

// A mode that a dual-CRTC error report marked failed (flags bits 8-11 = 2)
// counts as failed in every array of the test.
TEST_F(RdfDual, TheMergeTakesTheDualCrtcFailureMark) {
    ASSERT_EQ(rdf_write_file(&cl, tests_, refs_, 2, "X.RDF", "X"), 1);
    set(7);
    results_[3].flags = 0x201;
    results_[3].status = MR_PASSED;
    results_[4].flags = 0x001;
    results_[4].status = MR_PASSED;
    const i16 r = screen([&] { return rdf_update(&cl, tests_, refs_, 2, 0, "X", "X.RDF", "X.GEN", &opened_); });
    EXPECT_EQ(r, 1) << out_;
    outputs_[24] = nullptr;  // the file holds no exttv1c block
    set(0);
    ASSERT_EQ(load(), 1) << out_;
    EXPECT_EQ(plain_[3], 0x7003u);
    EXPECT_EQ(tmds1_[3], 0x8003u);
    EXPECT_EQ(plain_[4], 0x1004u);
    EXPECT_EQ(q_[3], 0x4003u);
}

TEST_F(RdfTest, GuiCrcBlocksAreWrittenAndLoadedOnTheirFamiliesOnly) {
    QRL_UDWORD a[SHELL_NSLOTS] = {};
    QRL_UWORD gui_a[RDF_GUI_CRC_VALUES];
    for (int i = 0; i < RDF_GUI_CRC_VALUES; ++i) gui_a[i] = static_cast<QRL_UWORD>(0xF00 + i);
    QRL_UWORD* gui[1] = {gui_a};
    TEST_ENTRY tests[1] = {};
    tests[0].name = "a";
    tests[0].gui_crc = gui;
    QRL_UDWORD* refs[1] = {a};
    cl.crfenable = 1;

    ASSERT_EQ(rdf_write_file(&cl, tests, refs, 1, "X.RDF", "X"), 1);
    EXPECT_EQ(read("X.RDF").find("gui_crc"), std::string::npos);

    QRL_cfgptr->caps[is_hesper] = 1;
    ASSERT_EQ(rdf_write_file(&cl, tests, refs, 1, "X.RDF", "X"), 1);
    Lines v = lines_of("X.DOV");
    ASSERT_EQ(v.size(), 4u + 50u + 7u);
    EXPECT_EQ(v[54], "static QRL_UWORD test_a_gui_crc_ref[TEST_CRC_INDICES] =");
    EXPECT_EQ(v[55], "{");
    EXPECT_EQ(v[56], "    0x0F00, 0x0F01, 0x0F02, 0x0F03, 0x0F04, 0x0F05, 0x0F06, 0x0F07, ");
    EXPECT_EQ(v[58], "    0x0F10, 0x0F11, 0x0F12, 0x0F13, 0x0F14, 0x0F15, 0x0F16, 0x0F17");
    EXPECT_EQ(v[59], "};");

    std::memset(gui_a, 0, sizeof gui_a);
    EXPECT_EQ(screen([&] { return rdf_load(&cl, tests, refs, 1, 0, "X.RDF", &nonnull_, &opened_); }), 1) << out_;
    EXPECT_TRUE(said("GUI CRC Data Done.")) << out_;
    EXPECT_EQ(gui_a[23], 0xF17);

    // A bad CRC stops the CRCs, not the checksums before them.
    v[57].replace(12, 6, "0xZZZZ");
    write_lines("X.DOV", v);
    EXPECT_EQ(screen([&] { return rdf_load(&cl, tests, refs, 1, 0, "X.RDF", &nonnull_, &opened_); }), 0);
    EXPECT_TRUE(said("Checksum Data Done.")) << out_;
    EXPECT_TRUE(said("Error: CRC 2 is invalid on line 58.")) << out_;
    EXPECT_STREQ(cl.error_id, "0TB0AK0AN");
}

// With `genchksum` the runners append each test's block, from this run's
// array, to the program's checksum file.
TEST_F(RdfTest, TheRunnersHooksAppendToTheChecksumFile) {
    shell_install_rdf();
    ASSERT_EQ(shell_runner_services.rdf_write_test, &shell_rdf_write_test_fn);
    ASSERT_EQ(shell_runner_services.rdf_write_gui_crc, &shell_rdf_write_gui_crc_fn);
    QRL_UDWORD run[SHELL_NSLOTS] = {};
    run[1] = 0x1234;
    u16 gui[RDF_GUI_CRC_VALUES] = {};
    shell_runner_services.rdf_write_test(&cl, QUIBRAN_CHK_NAME, quibran_tests, 4, run);
    shell_runner_services.rdf_write_gui_crc(&cl, QUIBRAN_CHK_NAME, quibran_tests, 4, gui);  // not this family
    shell_runner_services.rdf_write_test(&cl, QUIBRAN_CHK_NAME, quibran_tests, 5, run);
    const Lines v = lines_of(QUIBRAN_CHK_NAME);
    ASSERT_EQ(v.size(), 100u);
    EXPECT_EQ(v[0], "static QRL_UDWORD test_sd_P_ref[TEST_NMODES * TEST_NBPP] =");
    EXPECT_EQ(v[2].substr(0, 28), "    0x00000000, 0x00001234, ");
    EXPECT_EQ(v[50], "static QRL_UDWORD test_srfb_m2l_ref[TEST_NMODES * TEST_NBPP] =");
}

}  // namespace
