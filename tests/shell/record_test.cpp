// The shell record's defaults: set fields get their defaults, kept fields
// keep what the program put there.
#include <gtest/gtest.h>

#include <cstring>

#include "shell/shell.h"

// Fills a shell record with values that differ from the defaults, calls shell_set_defaults once
// and then checks two groups of fields. Fields of the first group must hold their defaults
// whatever they held before; fields of the second must come through the call unchanged. A field
// added to the record belongs in one of the two groups, and it needs a starting value that its
// expected value cannot be mistaken for.
TEST(ShellRecord, DefaultsSetValuesAndKeepTheKeptFields) {
    SHELL_CL c{};
    // Settings of an earlier run in fields that have defaults ...
    c.failure = c.ps = c.pcdr = c.nw = c.debug = 1;
    // These four default to 1, so they start at 0; starting them at 1 would hide a default that is
    // not written.
    c.skipagpdisable = c.aux_files = c.mf_agp_align = c.nd4g_use = 0;
    c.routing_given[5] = 1;
    c.var.pcd_line = 9;
    c.var.suite_repeat = 7;
    c.agp_mic = 0x20;
    // ... and in kept fields.
    c.no_reference_data = 1;
    c.expanded_status = 1;
    c.updaterdf_confirm = 1;
    c.var.agp_max_rate = 4;
    c.var.rom_instance = 2;
    c.var.forced_chip_id = 0x4241;
    std::strcpy(c.var.rdf_name, "MY.RDF");
    std::strcpy(c.var.track_name, "trk.txt");
    c.crtc1_offset = 0x1000;
    c.loadfbmem_value = 0xAB;
    // The routing values are kept although the routing_given marks are cleared: routing_given[5]
    // goes from 1 to 0 while routing[6] stays 3.
    c.var.routing[6] = 3;

    shell_set_defaults(&c);

    EXPECT_EQ(c.failure, 0);
    EXPECT_EQ(c.ps, 0);
    EXPECT_EQ(c.pcdr, 0);
    EXPECT_EQ(c.nw, 0);
    EXPECT_EQ(c.debug, 0);
    EXPECT_EQ(c.routing_given[5], 0);
    EXPECT_EQ(c.agp_mic, 0);
    EXPECT_EQ(c.skipagpdisable, 1);
    EXPECT_EQ(c.aux_files, 1);
    EXPECT_EQ(c.mf_agp_align, 1);
    EXPECT_EQ(c.nd4g_use, 1);
    EXPECT_EQ(c.post_port, 0x80u);
    EXPECT_STREQ(c.var.log_path, ".\\");
    EXPECT_STREQ(c.var.open_mode, "w+");
    EXPECT_EQ(c.var.pcd_line, 0);
    EXPECT_EQ(c.var.suite_repeat, 1);
    EXPECT_EQ(c.var.subtest_repeat, 1);
    EXPECT_EQ(c.var.agp_size, 0x400000u);
    EXPECT_EQ(c.var.agp_aper_code, 0x3F);
    EXPECT_EQ(c.var.agp_aper_code_saved, 0x3F);
    EXPECT_EQ(c.var.pm4memsize, 0x100000u);
    EXPECT_EQ(c.var.pm4mode, 1);
    EXPECT_EQ(c.var.ovl_marker_color, 0xFFFFFFFFu);
    EXPECT_EQ(c.var.vtxbuf_size, 0x100000u);
    EXPECT_EQ(c.var.vtxbuf_loc, 1u);
    EXPECT_EQ(c.var.pipe_conf, 3u);
    EXPECT_EQ(c.var.pipe_class, 2u);

    EXPECT_EQ(c.no_reference_data, 1);
    EXPECT_EQ(c.expanded_status, 1);
    EXPECT_EQ(c.updaterdf_confirm, 1);
    EXPECT_EQ(c.var.agp_max_rate, 4);
    EXPECT_EQ(c.var.rom_instance, 2);
    EXPECT_EQ(c.var.forced_chip_id, 0x4241u);
    EXPECT_STREQ(c.var.rdf_name, "MY.RDF");
    EXPECT_STREQ(c.var.track_name, "trk.txt");
    EXPECT_EQ(c.crtc1_offset, 0x1000u);
    EXPECT_EQ(c.loadfbmem_value, 0xABu);
    EXPECT_EQ(c.var.routing[6], 3);
}
