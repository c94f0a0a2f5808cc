// The option chain: values, errors, compare order, the settings echo and the
// force setters that reach the library.
#include "display/dualcrtc_services.h"
#include "display/tvout.h"
#include "tests/shell/parse_fixture.h"
#include "qrl/clock.h"
#include "qrl/openmode.h"
#include "shell/select.h"
#include "shell/logging_options.h"

namespace {

using Options = ParseTest;

// Parses a row's options, then compares all the listed fields, so an option that spills into a
// neighbour's field fails too. The rows rely on a parse starting from defaults: "-R0" expects an
// instance of 0 and a repeat of 1 whatever the row before it set.
TEST_F(Options, ValueTable) {
    // Options sharing a first letter are the point of several rows. "-r" without a number gives
    // 0x3FFFFFFF and "-R0" gives 1, while "-rdfnameX", "-roomtemp" and "-rs7" must leave the suite
    // repeat at 1. The pm4mode number is translated, not stored: 5 becomes 15 and 10 becomes 31.
    // An instance keeps its low byte, so 300 (12Ch) ends as 2Ch, which is 44.
    struct Case {
        std::vector<std::string> args;
        i32 repeat;    // suite repeat count
        i32 subtests;  // sub-test repeat count
        i32 pm4mode;
        u8 rate;
        i16 fw, fw_force, instance;
    } cases[] = {
        {{"-r"}, 0x3FFFFFFF, 1, 1, 0, 0, 0, 0},
        {{"-r3"}, 3, 1, 1, 0, 0, 0, 0},
        {{"-R0"}, 1, 1, 1, 0, 0, 0, 0},
        {{"-rdfnameX", "-roomtemp"}, 1, 1, 1, 0, 0, 0, 0},
        {{"-rs"}, 1, 0x3FFFFFFF, 1, 0, 0, 0, 0},
        {{"-rs7"}, 1, 7, 1, 0, 0, 0, 0},
        {{"-pm4mode5"}, 1, 1, 15, 0, 0, 0, 0},
        {{"-pm4mode10"}, 1, 1, 31, 0, 0, 0, 0},
        {{"-fw4x!"}, 1, 1, 1, 4, 1, 1, 0},
        {{"-fw!"}, 1, 1, 1, 0, 1, 1, 0},
        {{"-agp2x", "-fw4x!"}, 1, 1, 1, 2, 1, 0, 0},  // a rate chosen before: '!' only right after fw
        {{"-i3"}, 1, 1, 1, 0, 0, 0, 3},
        {{"-I12"}, 1, 1, 1, 0, 0, 0, 12},
        {{"-i300"}, 1, 1, 1, 0, 0, 0, 300 & 0xFF},
    };
    for (const Case& c : cases) {
        // A failed parse ends the whole test here, since the fields would then say nothing about
        // the row. The message names the row by its first option, so the row with two options
        // shows up as "-agp2x".
        ASSERT_EQ(parse(c.args), PARSE_OK) << c.args[0] << ": " << out_;
        EXPECT_EQ(cl.var.suite_repeat, c.repeat) << c.args[0];
        EXPECT_EQ(cl.var.subtest_repeat, c.subtests) << c.args[0];
        EXPECT_EQ(cl.var.pm4mode, c.pm4mode) << c.args[0];
        EXPECT_EQ(cl.var.agp_rate, c.rate) << c.args[0];
        EXPECT_EQ(cl.fw, c.fw) << c.args[0];
        EXPECT_EQ(cl.fw_force, c.fw_force) << c.args[0];
        EXPECT_EQ(cl.var.instance, c.instance) << c.args[0];
    }
    EXPECT_EQ(parse({"-r3"}), PARSE_OK);
    EXPECT_TRUE(has_line("Test suite repeat value set to 3 ...")) << out_;
    EXPECT_EQ(parse({"-rdfnameABCDEFGHIJKLM", "-roomtemp"}), PARSE_OK);
    EXPECT_EQ(cl.r_given, 0);
    EXPECT_EQ(cl.roomtemp, 1);
    // These are exactly 13 letters, the longest name taken whole; the next parse adds a
    // fourteenth.
    EXPECT_STREQ(cl.var.rdf_name, "ABCDEFGHIJKLM");  // at most 13 characters
    // A longer name would name another file once cut: refused.
    EXPECT_EQ(parse({"-nw", "-rdfnameABCDEFGHIJKLMN"}), PARSE_ERROR);
    EXPECT_TRUE(has_line("Error: Invalid option '-rdfnameABCDEFGHIJKLMN'.")) << out_;
}

// `timeout:` hands both engine waits the ticks as written, up to the 16 bits
// they count in.
TEST_F(Options, TimeoutTicksReachTheWaitsAsWritten) {
    // Static storage lets the lambdas write these without a capture, and keeps the addresses valid
    // if a hook runs after the test body has ended.
    static u32 fifo_ticks, pm4_ticks;
    shell_option_hooks.fifo_set_timeout_ticks = [](u32 t) { fifo_ticks = t; };
    shell_option_hooks.fifo_set_pm4_timeout_ticks = [](u32 t) { pm4_ticks = t; };
    for (u32 ticks : {1u, 65535u}) {
        // Cleared before the parse, so that ticks left by the previous pass cannot stand in for a
        // hook that was not called.
        fifo_ticks = pm4_ticks = 0;
        ASSERT_EQ(parse({"-nw", "-timeout:" + std::to_string(ticks)}), PARSE_OK) << ticks << out_;
        EXPECT_EQ(fifo_ticks, ticks);
        EXPECT_EQ(pm4_ticks, ticks);
        EXPECT_EQ(cl.timeout_terminate, 1);
    }
    // The loop left 65535 here, so both are cleared to show that a refused value reaches neither
    // hook. Cut to 16 bits, 65536 would be 0 as well, which is why the PARSE_ERROR result is
    // needed to tell a refusal from a cut.
    fifo_ticks = pm4_ticks = 0;
    EXPECT_EQ(parse({"-nw", "-timeout:65536"}), PARSE_ERROR);
    EXPECT_EQ(fifo_ticks, 0u);
    EXPECT_EQ(pm4_ticks, 0u);
}

// Puts many options on one command line to show that they do not disturb each other, then parses a
// second, shorter line whose values must replace the first ones.
TEST_F(Options, MoreValues) {
    ASSERT_EQ(parse({"-agpsize256", "-thresdelta10", "-pipeconf=teslinb", "-agp4x!", "-agpmax2x", "-fid00AB1234",
                     "-fbndn1,8", "-ovlmarker:FF00", "-genref#", "-idf!", "-fhb1,2,3"}),
              PARSE_OK)
        << out_;
    // The window size is held as a code that falls as the size grows: 256 gives 00h here and 4
    // gives 3Fh in the second parse.
    EXPECT_EQ(cl.var.agp_window_code, 0x00);
    EXPECT_EQ(cl.agpsize, 1);
    // The digits are read as hexadecimal, so "10" is 16 here, while "-thres10" further down reads
    // the same digits as decimal 10.
    EXPECT_EQ(cl.var.thres_delta, 0x10u);
    EXPECT_EQ(cl.thres_given, 0);  // thresdelta is not tried as thres
    EXPECT_EQ(cl.visualerr, 0);
    EXPECT_EQ(cl.var.pipe_conf, 2u);
    EXPECT_EQ(cl.var.pipe_class, 1u);
    EXPECT_EQ(cl.agp_rate_force, 1);
    // "-agp4x!" asks for 4 and "-agpmax2x" caps it at 2. The force flag from the '!' survives the
    // lowering.
    EXPECT_EQ(cl.var.agp_rate, 2);  // lowered to the maximum after the options
    EXPECT_EQ(cl.agp_option_seen, 1);
    EXPECT_EQ(cl.var.ovl_marker_color, 0xFF00u);
    EXPECT_EQ(cl.genref_mode, 2);
    EXPECT_EQ(cl.idf_skip, 1);
    // The third number of "-fhb1,2,3" lands here.
    EXPECT_EQ(cl.var.hb_chipset, 3);
    // The forced values reached the library in the echo step.
    EXPECT_EQ(qrl_cfg.force_chipid, 1);
    EXPECT_EQ(qrl_cfg.forced_chipid, 0x00AB1234u);
    EXPECT_EQ(qrl_cfg.force_bndn, 1);
    EXPECT_EQ(qrl_cfg.forced_dn, 8);
    EXPECT_TRUE(has_line("Using forced chip ID 00AB1234h for detection ...")) << out_;
    EXPECT_TRUE(has_line("Using forced BN=01h, DN=08h for detection ...")) << out_;

    ASSERT_EQ(parse({"-agpsize4", "-thres10", "-idf?"}), PARSE_OK);
    EXPECT_EQ(cl.var.agp_window_code, 0x3F);
    EXPECT_EQ(cl.var.pix_thres, 10);
    // "-thres" turns this on, whereas "-thresdelta" left it at 0 in the first parse.
    EXPECT_EQ(cl.visualerr, 1);
    EXPECT_EQ(cl.idf, 1);
    // The first parse set this through "-idf!". Finding 0 now shows that the flag does not carry
    // over into the next parse.
    EXPECT_EQ(cl.idf_skip, 0);
}

// Each row that reads a value puts it in its own field, read that row's way
// (hexadecimal, decimal or the low byte of a hexadecimal value), and sets
// its own flag.
TEST_F(Options, ValueRowsFillTheirOwnFieldAndFlag) {
    // Captureless lambdas turn into plain function pointers, so one table can reach fields of
    // different names and types. Values are widened to u32 for a single comparison. Digits are
    // chosen to expose the wrong reading: "-frominst10" must give 16 and "-fpalign10" must give
    // 10, while "-thresdelta1FF" keeps the low byte FFh and "-compdelta123" keeps 23h.
    struct Case {
        const char* option;
        u32 (*value)();
        u32 expected;
        i16 (*flag)();  // null: the row has no flag
    } cases[] = {
        {"-agprq1F", [] { return u32(cl.var.agp_rq); }, 0x1F, [] { return cl.agprq; }},
        {"-agpmic:7", [] { return u32(cl.agp_mic); }, 7, [] { return cl.agp_mic_set; }},
        {"-fiobase3C0", [] { return u32(cl.var.forced_iobase); }, 0x3C0, [] { return cl.fiobase; }},
        {"-fmembaseE0000000", [] { return cl.var.forced_mem_base; }, 0xE0000000, [] { return cl.fmembase; }},
        {"-fregbaseD0000000", [] { return cl.var.forced_reg_base; }, 0xD0000000, [] { return cl.fregbase; }},
        {"-fromsegC000", [] { return cl.var.forced_rom_seg; }, 0xC000, [] { return cl.fromseg; }},
        {"-frominst10", [] { return u32(cl.var.rom_instance); }, 0x10, [] { return cl.frominst; }},
        {"-fmemsize800000", [] { return cl.var.forced_mem_size; }, 0x800000, [] { return cl.fmemsize; }},
        {"-fregapsize4000", [] { return cl.var.forced_reg_ap_size; }, 0x4000, [] { return cl.fregapsize; }},
        {"-fmemapsize1000000", [] { return cl.var.forced_mem_ap_size; }, 0x1000000, [] { return cl.fmemapsize; }},
        {"-fagpapoff2000", [] { return cl.var.forced_agp_ap_off; }, 0x2000, [] { return cl.fagpapoff; }},
        {"-fpalign10", [] { return u32(cl.var.pitch_align); }, 10, [] { return cl.fpalign; }},
        {"-loadfbmemAB", [] { return cl.loadfbmem_value; }, 0xAB, [] { return cl.loadfbmem; }},
        {"-fpcaddr84", [] { return cl.post_port; }, 0x84, nullptr},
        {"-multipixthres12", [] { return u32(cl.var.multipix_thres); }, 12, [] { return cl.multipixthres; }},
        {"-vbpixthres13", [] { return u32(cl.var.vbpix_thres); }, 13, [] { return cl.vbpixthres; }},
        {"-thresdelta1FF", [] { return cl.var.thres_delta; }, 0xFF, [] { return cl.thresdelta; }},
        {"-compdelta123", [] { return cl.var.comp_delta; }, 0x23, [] { return cl.compdelta; }},
        {"-chksummask13F", [] { return cl.var.chksum_mask; }, 0x3F, [] { return cl.chksummask; }},
        {"-fcrtcoffset100", [] { return cl.crtc1_offset; }, 0x100, [] { return cl.fcrtcoffset; }},
        {"-fcrtc2offset200", [] { return cl.crtc2_offset; }, 0x200, [] { return cl.fcrtc2offset; }},
        {"-ffboffset300", [] { return cl.fb_offset; }, 0x300, [] { return cl.ffboffset; }},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(parse({"-nw", c.option}), PARSE_OK) << c.option << ": " << out_;
        EXPECT_EQ(c.value(), c.expected) << c.option;
        // The "-fpcaddr" row has a null getter, and calling it would crash the test.
        if (c.flag) {
            EXPECT_EQ(c.flag(), 1) << c.option;
        }
    }
    // Kept out of the table because its value is a string. The extension is cut to three
    // characters and accepted, unlike a too long "-rdfname", which is refused.
    ASSERT_EQ(parse({"-nw", "-dumpext:bmpx"}), PARSE_OK);
    EXPECT_STREQ(cl.var.dump_ext, "bmp");
    EXPECT_EQ(cl.dumpext, 1);
}

// Every routing option gives its own output its value and marks it given.
TEST_F(Options, RoutingOptionsSetTheirOutput) {
    // These enumerators index both cl.var.routing and cl.routing_given, so their order must match
    // the layout of those arrays. The check below also walks from CRT to EXT_TV, so a new output
    // has to stay inside that span.
    enum { CRT, TV, TMDS, LVDS, EXT_TMDS, EXT_TV };
    struct Case {
        const char* option;
        int output;
        i16 value;
    } cases[] = {
        {"-CRTOFF", CRT, 0},        {"-CRT1", CRT, 1},          {"-CRT2", CRT, 2},
        {"-TVOFF", TV, 0},          {"-TV1", TV, 1},            {"-TV2", TV, 2},
        {"-TV1CRT2", TV, 3},        {"-TV2CRT2", TV, 4},        {"-EXTTVOFF", EXT_TV, 0},
        {"-EXTTV1", EXT_TV, 1},     {"-EXTTV2", EXT_TV, 2},     {"-TMDSOFF", TMDS, 0},
        {"-TMDS1", TMDS, 1},        {"-TMDS2", TMDS, 2},        {"-EXTTMDSOFF", EXT_TMDS, 0},
        {"-EXTTMDS1", EXT_TMDS, 1}, {"-EXTTMDS2", EXT_TMDS, 2}, {"-LVDSOFF", LVDS, 0},
        {"-LVDS1", LVDS, 1},        {"-LVDS2", LVDS, 2},
    };
    for (const Case& c : cases) {
        // No row expects -1, so an entry that the parse fails to write shows up, even for the OFF
        // options whose value is 0.
        cl.var.routing[c.output] = -1;
        ASSERT_EQ(parse({"-nw", c.option}), PARSE_OK) << c.option << ": " << out_;
        EXPECT_EQ(cl.var.routing[c.output], c.value) << c.option;
        // Looks at the flags of all six outputs, not just the row's own. "-TV1CRT2" names two
        // outputs but must mark TV alone, with the combination held in the TV value 3.
        for (int output = CRT; output <= EXT_TV; ++output)
            EXPECT_EQ(cl.routing_given[output], output == c.output ? 1 : 0) << c.option << " output " << output;
    }
}

// Checks what an error leaves behind: the exact screen text, the code in ERRORID.TMP, and no trace
// in the library or among the POST codes.
TEST_F(Options, ErrorTable) {
    // The first four rows fail the size check in different ways: 30000h is 192K, inside the range
    // but no power of 2; 10000h is 64K, too small; 4000000h is 64M, too large; "qq" reads as 0.
    // For options that exclude each other, the one given later is named as the refused one, hence
    // both orders of pm4onpci and pm4infb. The vertex buffer size shares its text with the PM4
    // size, so the code tells them apart.
    struct Case {
        std::vector<std::string> args;
        // Compared in full and in order. The pipe config and pick rows have two lines because the
        // parser prints what it read before it reports the error.
        std::vector<std::string> lines;  // the last one is the error
        const char* code;
    } cases[] = {
        {{"-pm4memsize30000"}, {"Error: Value 00030000h is out of range (128K to 32M, power of 2)."}, "00K"},
        {{"-pm4memsize10000"}, {"Error: Value 00010000h is out of range (128K to 32M, power of 2)."}, "00K"},
        {{"-pm4memsize4000000"}, {"Error: Value 04000000h is out of range (128K to 32M, power of 2)."}, "00K"},
        {{"-pm4memsizeqq"}, {"Error: Value 00000000h is out of range (128K to 32M, power of 2)."}, "00K"},
        {{"-pm4mode11"}, {"Error: PM4 mode is invalid."}, "00L"},
        {{"-pm4mode0"}, {"Error: PM4 mode is invalid."}, "00L"},
        {{"-agpsize12"}, {"Error: Requested AGP window size (12) is not valid."}, "00D"},
        {{"-pm4onpci", "-pm4infb"}, {"Error: Cannot specify pm4infb with pm4onpci enabled."}, "00M"},
        {{"-pm4infb", "-pm4onpci"}, {"Error: Cannot specify pm4onpci with pm4infb enabled."}, "00M"},
        {{"-fbndn12"}, {"Error: Force DN is missing."}, "00F"},
        {{"-fbndn"}, {"Error: Force BN & DN are missing."}, "00G"},
        {{"-fhb"}, {"Error: FHB flag has no options."}, "00H"},
        {{"-vtxbufsize10000"}, {"Error: Value 00010000h is out of range (128K to 32M, power of 2)."}, "00N"},
        {{"-vtxbufloc4"}, {"Error: Vertex buffer location is invalid."}, "00P"},
        {{"-pipeconf=foo"}, {"Invalid pipe config: foo", "Error: Invalid option '-pipeconf=foo'."}, "00S"},
        {{"-bogus"}, {"Error: Invalid option '-bogus'."}, "00S"},
        {{"-i"}, {"Error: Invalid option '-i'."}, "00S"},
        {{"-genrefx"}, {"Error: Invalid option '-genrefx'."}, "00S"},
        {{"-agpmax"}, {"Error: Invalid option '-agpmax'."}, "00S"},
        {{"-LCDEXPANDED", "-lcdnonexpanded"}, {"Error: Invalid option '-lcdnonexpanded'."}, "00S"},
        {{"-usecrtc2only", "-USECRTC1ONLY"}, {"Error: Invalid option '-USECRTC1ONLY'."}, "00S"},
        {{"-mode640,480,16"},
         {"Pick mode =  640 x  480 - 16 (depth = 0) bpp ...", "Error: Pick mode is not recognized."},
         "00J"},
        {{"-scrtc800,600,32argb,85"},
         {"Pick CRTC2 crtc =  800 x  600 - 32 (depth = 10) bpp @  85 Hz ...",
          "Error: Pick CRTC2 crtc is not recognized."},
         "00Q"},
    };
    for (const Case& c : cases) {
        // Removes the file of the previous row, which could otherwise satisfy the check when two
        // rows share a code. A missing file on the first pass does no harm, as the result is
        // ignored.
        std::remove("ERRORID.TMP");
        // "-ps" turns on the status file and accounts for the first line of the expected text.
        // "-nw" keeps the error from waiting for a key.
        std::vector<std::string> args{"-nw", "-ps"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("-fid1234");  // behind the error: never reaches the library
        // Earlier parses may have set this, so it is cleared to make sure that a nonzero value can
        // come from this parse alone.
        qrl_cfg.force_chipid = 0;
        EXPECT_EQ(parse(args), PARSE_ERROR) << c.args[0];
        std::string expected = "Default production status file generation enabled ...\n";
        for (const auto& l : c.lines) expected += l + "\n";
        // Comparing the whole output, not searching it for a line, also proves that the settings
        // echo did not run: a row such as "-pm4onpci", "-pm4infb" prints nothing for the option
        // that was accepted.
        EXPECT_EQ(out_, expected) << c.args[0];
        EXPECT_EQ(read("ERRORID.TMP"), std::string("0TB") + c.code + "\n") << c.args[0];
        EXPECT_EQ(qrl_cfg.force_chipid, 0) << c.args[0];
        EXPECT_TRUE(post_codes().empty()) << c.args[0];
    }
}

// The prefix takes effect before the rest of the word is judged, so "-pcdrx" reports its own
// rejection through the mode it has just switched on.
TEST_F(Options, PcdrPrefixSwitchesTheReportOnAndIsThenInvalid) {
    EXPECT_EQ(parse({"-nw", "-pcdrx"}), PARSE_ERROR);
    EXPECT_EQ(out_, "");  // every screen message went to the status-report file
    EXPECT_EQ(read("QUIBRAN.pcd"), "[QUIBRANStatus]\n1=Error: Invalid option '-pcdrx'.\n");
    // In status-report mode an error asks for no key (this machine has none).
    EXPECT_EQ(parse({"-pcdr", "-bogus"}), PARSE_ERROR);
    // This command line has no "-nw", so an empty screen also shows that no key prompt was
    // printed.
    EXPECT_EQ(out_, "");
}

// The options are given in a scrambled order on purpose: "-r2" comes first on the command line and
// is echoed last, while "-agp" comes last and is echoed right after the ND4G line. Moving a row
// within the chain therefore changes the expected text.
TEST_F(Options, EchoFollowsTheChainOrderAfterTheNd4gLine) {
    ASSERT_EQ(parse({"-nw", "-r2", "-nordfload", "-eofe", "-debug", "-bproms", "-rs4", "-ar1", "-am0", "-agp"}),
              PARSE_OK);
    EXPECT_EQ(out_,
              "Using ND4G ...\n"
              "AGP support enabled ...\n"
              "Using register 1 aperture ...\n"
              "Using memory 0 aperture ...\n"
              "Debug flag enabled ...\n"
              "Exit on first error flag enabled ...\n"
              "Reference data file (RDF) loading disabled ...\n"
              "No wait on error enabled (not effected by '-s') ...\n"
              "Bpro mode set flag enabled ...\n"
              "Sub-test repeat value set to 4 ...\n"
              "Test suite repeat value set to 2 ...\n");
    EXPECT_EQ(qrl_cfg.agp_flag, 1);
}

TEST_F(Options, RowsThatCallTheLibraryThemselves) {
    boot("board1.bios_tv_standard = none\n");  // a video BIOS without the TV-standard service
    ASSERT_EQ(parse({"-nw", "-xtal14.31818", "-pal", "-nowindetect", "-ikos", "-gentvregs", "-norom"}), PARSE_OK);
    EXPECT_DOUBLE_EQ(QRL_xtal_freq(), 14.31818);
    // The library setting becomes 2 for PAL although the video BIOS refuses the call. The refusal
    // costs a warning and the parse still returns PARSE_OK.
    EXPECT_EQ(qrl_cfg.tv_standard, 2);
    EXPECT_EQ(qrl_cfg.windetect_off, 1);
    EXPECT_EQ(qrl_cfg.ikos, 1);
    EXPECT_EQ(qrl_cfg.gentvregs, 1);
    EXPECT_EQ(qrl_cfg.norom, 1);
    // The video BIOS refuses the TV standard call.
    EXPECT_TRUE(has_line("Warning: Can not set TV standard.")) << out_;
    EXPECT_TRUE(has_line("No ROM flag enabled ...")) << out_;
    EXPECT_TRUE(has_line("Windows DOS box mode detection disabled ...")) << out_;

    // Parses again on the same machine, without the earlier options. NTSC stores 1 and brings no
    // warning here, though the BIOS is still the one without the service.
    ASSERT_EQ(parse({"-nw", "-ntsc", "-diagmodeset"}), PARSE_OK);
    EXPECT_EQ(openmode_get_diag_modeset(), 1);
    EXPECT_EQ(qrl_cfg.tv_standard, 1);
    EXPECT_EQ(qrl_cfg.norom, 0);  // set again from the option at every parse
    EXPECT_FALSE(has_line("Warning: Can not set TV standard.")) << out_;
}

// A missing file is reported on screen and leaves tracking off, but the parse still succeeds.
TEST_F(Options, HangIdFileIsReadOrReportedWithoutEndingTheParse) {
    ASSERT_EQ(parse({"-nw", "-hangid:none.txt"}), PARSE_OK);
    EXPECT_TRUE(has_line("Error: cannot access HangID File (none.txt)!")) << out_;
    EXPECT_EQ(cl.hang_tracking, 0);
    // ERRORID.TXT is the name used when "-hangid" comes without one. The next parse also gives the
    // option in capitals.
    write("ERRORID.TXT", " 5 0TB021\n");
    ASSERT_EQ(parse({"-nw", "-HANGID"}), PARSE_OK) << out_;
    EXPECT_EQ(cl.hang_tracking, 1);
    EXPECT_EQ(cl.hangid_count, 1);
}

// Covers a directory, a file of NUL bytes and a file with an endless line. They must get the same
// message as a missing file, with no entries kept.
TEST_F(Options, AHangIdFileThatIsNoTextFileIsOneThatCannotBeAccessed) {
    std::filesystem::create_directory("ids");
    write("zeros.txt", std::string(100000, '\0'));
    // The first line is a good entry, so the expected count of 0 shows that entries already read
    // are dropped when the file turns out to be unusable.
    write("long.txt", " 5 0TB021\n" + std::string(100000, 'x'));
    for (const char* name : {"ids", "zeros.txt", "long.txt"}) {
        ASSERT_EQ(parse({"-nw", "-hangid:" + std::string(name)}), PARSE_OK) << name;
        EXPECT_TRUE(has_line("Error: cannot access HangID File (" + std::string(name) + ")!")) << out_;
        EXPECT_EQ(cl.hang_tracking, 0) << name;
        EXPECT_EQ(cl.hangid_count, 0) << name;
    }
    // A full table is not read past: what follows it is not looked at.
    std::string full;
    // Builds 256 entries, as many as the table takes. The modulo keeps the leading number to one
    // digit, so all lines have the same length and layout.
    for (int i = 0; i < 256; ++i) full += " " + std::to_string(i % 10) + " 0TR010\n";
    // The same run of NUL bytes that gets zeros.txt refused follows the last entry. The file is
    // accepted because reading stops once the table is full.
    write("full.txt", full + std::string(100000, '\0'));
    ASSERT_EQ(parse({"-nw", "-hangid:full.txt"}), PARSE_OK);
    EXPECT_FALSE(has_line("Error: cannot access HangID File (full.txt)!")) << out_;
    EXPECT_EQ(cl.hang_tracking, 1);
    EXPECT_EQ(cl.hangid_count, 256);
    // Long lines and a NUL byte within the budget are lines like any other.
    write("mixed.txt", " 5 0TB021\n" + std::string(500, 'x') + "\n" + std::string(" 6 0TR\0" "010\n 7 0TR011\n", 21));
    ASSERT_EQ(parse({"-nw", "-hangid:mixed.txt"}), PARSE_OK);
    // The file has four lines, and the one of 500 letters is passed over without using up a slot.
    // The entries numbered 5, 6 and 7 remain.
    EXPECT_EQ(cl.hangid_count, 3);
    // Index 1 is the entry with the NUL byte inside its ID. As a C string the ID ends at that
    // byte, so the "010" behind it is not seen.
    EXPECT_STREQ(shell_hang_ids[1].error_id, "0TR");
}

TEST_F(Options, SkipNd4gAndTheMissingXmsDriverBothSkip) {
    ASSERT_EQ(parse({"-skipnd4g"}), PARSE_OK);
    EXPECT_EQ(out_, "Skipping ND4G ...\n");
    // The first parse has already used the default machine, so it is taken down by hand before one
    // without the driver is booted. The qualified call runs SimTest's own TearDown and bypasses
    // any override in a derived fixture.
    SimTest::TearDown();
    boot("xms = no\n");
    // With no options at all, the missing driver alone must lead to the same message as
    // "-skipnd4g".
    ASSERT_EQ(parse({}), PARSE_OK);
    EXPECT_EQ(out_, "Skipping ND4G ...\n");
}

TEST_F(Options, Pm4SizeAgainstTheAgpWindow) {
    // With AGP the ring defaults to a quarter of the window.
    ASSERT_EQ(parse({"-nw", "-pm4", "-agpsize16"}), PARSE_OK) << out_;
    // The window is 16M, and a quarter of it is 4M, or 400000h.
    EXPECT_EQ(cl.var.pm4memsize, 0x400000u);
    EXPECT_TRUE(has_line("PM4 mode flag enabled ...")) << out_;
    // A ring larger than the window is an error unless it is on PCI.
    EXPECT_EQ(parse({"-nw", "-ps", "-pm4memsize2000000", "-agp"}), PARSE_ERROR);
    // The ring of 2000000h is 32M, the top of the permitted range, so it passes the range check
    // and fails on the window instead. "-agp" without a size gives a window of 400000h, 4M.
    EXPECT_TRUE(has_line("Error: PM4 size (02000000h) can't be larger than AGP size (00400000h).")) << out_;
    EXPECT_EQ(read("ERRORID.TMP"), "0TB00V\n");
    // The same sizes as in the failing parse, so "-pm4onpci" alone makes the difference.
    ASSERT_EQ(parse({"-nw", "-pm4memsize2000000", "-agp", "-pm4onpci"}), PARSE_OK) << out_;
    EXPECT_TRUE(has_line("PM4 on PCI force flag enabled ...")) << out_;
    // Equal sizes: a warning, and the '1' key unless nw.
    ASSERT_EQ(parse({"-nw", "-pm4memsize400000", "-agp"}), PARSE_OK) << out_;
    EXPECT_TRUE(has_line("Warning: PM4 mem size = AGP mem size (no room for textures).")) << out_;
}

// A mode table of one row: 640 x 480, 16 bpp, variant 4444, 60 Hz.
std::vector<std::string> picks;
// Stands in for the library's mode lookup. The request is recorded before it is judged, so a
// refused pick can be inspected too. The refresh rate is recorded but plays no part in the match,
// which lets "-mode" without a rate succeed. Returning 0 makes the parser report an unknown mode.
i16 fake_pick(SHELL_PICK_KIND kind, i16 x, i16 y, i16 bpp, i16 variant, i16 refresh) {
    picks.push_back(std::to_string(kind) + ":" + std::to_string(x) + "," + std::to_string(y) + "," +
                    std::to_string(bpp) + "," + std::to_string(variant) + "," + std::to_string(refresh));
    return x == 640 && y == 480 && bpp == 16 && variant == 4444 ? 1 : 0;
}

// Shows how the format suffix becomes a variant and which parts of a pick carry over. "16a" and
// "16A" both give variant 4444. "-smode640" names a width alone and takes 480, 16, 4444 and the 60
// Hz of "-pcrtc" from what came before.
TEST_F(Options, PicksParseFormatsAndKeepEarlierValues) {
    shell_option_hooks.mode_pick = fake_pick;
    picks.clear();
    ASSERT_EQ(parse({"-nw", "-mode640,480,16a", "-pcrtc640,480,16A,60", "-pmode", "-smode640"}), PARSE_OK) << out_;
    // "-pmode" alone is taken and does nothing; "-smode640" keeps the rest of the earlier pick.
    EXPECT_EQ(picks, (std::vector<std::string>{"0:640,480,16,4444,0", "4:640,480,16,4444,60",
                                               "3:640,480,16,4444,60"}));
    EXPECT_EQ(cl.mode_pick, 1);
    EXPECT_EQ(cl.pcrtc, 1);
    EXPECT_EQ(cl.smode, 1);
    // "-pmode" without numbers makes no pick, so the list above has no entry for it and its flag
    // stays 0.
    EXPECT_EQ(cl.pmode, 0);

    picks.clear();
    EXPECT_EQ(parse({"-nw", "-crtc640,480,32abgr,75"}), PARSE_ERROR);
    // The parse fails because the fake table has no such mode, yet the recorded request shows that
    // "32abgr" was read as 32 bits with variant 11 before the lookup.
    EXPECT_EQ(picks, (std::vector<std::string>{"1:640,480,32,11,75"}));
}

// The TV-out options reach the TV-out module through the routing services:
// ppllgain: passes its hexadecimal value (0 when none reads), ftvon the TV
// DAC mask that clears bits 24-26.
TEST_F(Options, TvOutOptionsReachTheTvOutModule) {
    struct Case {
        std::vector<std::string> args;
        u32 gain;  // the override for ppll_cntl bits 8-15, FFh for none
        u32 mask;
    } cases[] = {
        {{"-nw"}, TVOUT_NO_GAIN_OVERRIDE, 0xFFFFFFFF},
        {{"-nw", "-ppllgain:0"}, 0x0000, 0xFFFFFFFF},
        {{"-nw", "-ppllgain:ff"}, 0xFF00, 0xFFFFFFFF},
        {{"-nw", "-ppllgain:"}, 0x0000, 0xFFFFFFFF},
        {{"-nw", "-ppllgain:zz"}, 0x0000, 0xFFFFFFFF},
        {{"-nw", "-ftvon"}, TVOUT_NO_GAIN_OVERRIDE, 0xF8FFFFFF},
    };
    // Has to come before the parses, since these options reach the TV-out state through the
    // installed services.
    shell_install_routing_services();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        // Module state outlives a parse, so it is reset for each row. Otherwise the gain set by a
        // "-ppllgain:" row would still be there in the "-ftvon" row, which expects no override.
        tvout_reset_state();
        // Starts from all ones so that cleared bits are visible: "-ftvon" must take away 07000000h
        // and leave F8FFFFFFh.
        dualcrtc_set_tv_dac_mask(0xFFFFFFFF);
        ASSERT_EQ(parse(c.args), PARSE_OK) << out_;
        // The value is stored already shifted to bits 8-15, so "ff" becomes FF00h. An override of
        // 0 is different from no override, which has its own marker.
        EXPECT_EQ(tvout_state.ppll_gain, c.gain);
        EXPECT_EQ(dualcrtc_tv_dac_mask, c.mask);
    }
}

}  // namespace

// `nw`, `ps` and the log path are one table that the logging pass acts on and
// the chain takes: a name alone in any case, the path's name as typed on the
// command line (the chain still takes it in another case, and nothing is set),
// and never without a value.
TEST(LoggingOptions, ThePassActsOnWhatTheChainTakes) {
    // "taken" is the answer of the lookup that ignores case, as the chain uses it. The columns
    // after it describe the as-typed lookup of the logging pass. They differ in one row:
    // "-LPRUN.LOG" is taken, but sets no path.
    struct Case {
        const char* name;
        const char* option;
        bool taken;
        i16 nw, ps, path_given;
        const char* path;
    };
    const Case cases[] = {
        {"no wait", "-nw", true, 1, 0, 0, ""},
        {"no wait in capitals", "-NW", true, 1, 0, 0, ""},
        {"status file", "-Ps", true, 0, 1, 0, ""},
        {"short path", "-lpRUN.LOG", true, 0, 0, 1, "RUN.LOG"},
        {"long path", "-logpathRUN.LOG", true, 0, 0, 1, "RUN.LOG"},
        {"path name in capitals", "-LPRUN.LOG", true, 0, 0, 0, ""},
        {"path without a value", "-lp", false, 0, 0, 0, ""},
        {"longer name", "-nwx", false, 0, 0, 0, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const char* value = nullptr;
        // The "+ 1" skips the dash, as the table holds bare names. With false the path's name must
        // match as typed, and value is pointed at the text behind it.
        const LoggingOptionRow* as_typed = shell_logging_option(k.option + 1, false, &value);
        EXPECT_EQ(shell_logging_option(k.option + 1, true, nullptr) != nullptr, k.taken);
        // The pointer is tested first because the lookup returns null for a word that is not in
        // the table, such as "nwx".
        EXPECT_EQ(as_typed != nullptr && as_typed->option == LoggingOption::NO_WAIT, k.nw == 1);
        EXPECT_EQ(as_typed != nullptr && as_typed->option == LoggingOption::PRODUCTION_STATUS, k.ps == 1);
        EXPECT_EQ(as_typed != nullptr && as_typed->option == LoggingOption::LOG_PATH, k.path_given == 1);
        if (k.path_given) {
            EXPECT_STREQ(value, k.path);
        }
    }
}

// Repeats the table's rules through a complete parse, so a difference between the logging pass and
// the option chain would show in the result or in cl.
TEST_F(Options, TheLoggingPassAndTheChainReadTheLoggingTableAlike) {
    struct Case {
        std::vector<std::string> args;
        i16 result, nw, ps, path_given;
    };
    const Case cases[] = {
        {{"-NW"}, PARSE_OK, 1, 0, 0},
        {{"-pS"}, PARSE_OK, 0, 1, 0},
        {{"-lpRUN.LOG"}, PARSE_OK, 0, 0, 1},
        {{"-LPRUN.LOG"}, PARSE_OK, 0, 0, 0},
        {{"-nw", "-lp"}, PARSE_ERROR, 1, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args.back());
        // Closes the shell state left by the previous row, so that each parse starts from a closed
        // one.
        shell_close(&cl);
        EXPECT_EQ(parse(k.args), k.result);
        // Checked for failed parses as well: in the last row "-nw" must hold although "-lp"
        // without a value ends the parse in an error.
        EXPECT_EQ(cl.nw, k.nw);
        if (k.result != PARSE_OK) continue;
        EXPECT_EQ(cl.ps, k.ps);
        EXPECT_EQ(cl.log_path_given, k.path_given);
    }
}
