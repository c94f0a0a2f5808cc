// The settings echo: after the option chain, the settings taken are echoed
// at the parse's echo level, together with the library calls that go with
// them (the forced detection values, the AGP flag, the ROM switch).
#include "shell/settings_echo.h"

#include <cstdio>

#include "platform/platform.h"
#include "qrl/cfg.h"
#include "qrl/rom.h"
#include "shell/options.h"

namespace {

// ND4G is used only where an XMS driver answers.
i16 xms_driver_present() {
    if (shell_option_hooks.xms_present) return shell_option_hooks.xms_present();
    REGS r = {};
    r.w.ax = 0x4300;
    int386(0x2F, &r, &r);
    return r.h.al == 0x80 ? 1 : 0;
}

// A forced detection or mode-set value: when its option was given the
// library's setter takes the value, the library's switch makes it use it, and
// the echo line names it.
struct ForcedValueRow {
    i16 SHELL_CL::*flag;
    long long (*apply)(const SHELL_VAR& v);  // sets and forces; the value to print
    const char* text;                        // one conversion, for a long long
};

// The row of a value of SHELL_VAR, its setter and its switch; `Printed` is
// the type the echo prints it as.
template <auto FIELD, auto SET, auto FORCE_ON, class Printed = long long>
constexpr ForcedValueRow forced(i16 SHELL_CL::*flag, const char* text) {
    return {flag,
            [](const SHELL_VAR& v) -> long long {
                SET(v.*FIELD);
                FORCE_ON();
                return static_cast<Printed>(v.*FIELD);
            },
            text};
}

// The row of a switch alone, which takes no value.
template <auto FORCE_ON>
constexpr ForcedValueRow forced_switch(i16 SHELL_CL::*flag, const char* text) {
    return {flag,
            [](const SHELL_VAR&) -> long long {
                FORCE_ON();
                return 0;
            },
            text};
}

using CL = SHELL_CL;
using VAR = SHELL_VAR;

constexpr ForcedValueRow FORCED_VALUE_ROWS[] = {
    forced<&VAR::forced_chip_id, QRL_set_forced_chipid, QRL_force_chipid_on>(
        &CL::fid, "Using forced chip ID %08llXh for detection ...\n"),
    forced<&VAR::forced_iobase, QRL_set_forced_iobase, QRL_force_iobase_on>(
        &CL::fiobase, "Using forced I/O base address %04llXh for detection ...\n"),
    forced<&VAR::forced_mem_base, QRL_set_forced_membase, QRL_force_membase_on>(
        &CL::fmembase, "Using forced memory base %08llXh for detection ...\n"),
    forced<&VAR::forced_reg_base, QRL_set_forced_regbase, QRL_force_regbase_on>(
        &CL::fregbase, "Using forced register base %08llXh for detection ...\n"),
    forced_switch<QRL_force_regtest_skip_on>(&CL::fregtest, "Using forced register test skipping for detection ...\n"),
    forced<&VAR::forced_rom_seg, QRL_set_forced_romseg, QRL_force_romseg_on>(
        &CL::fromseg, "Using forced ROM segment %08llXh for detection ...\n"),
    forced<&VAR::rom_instance, QRL_set_forced_rominst, QRL_force_rominst_on, u16>(
        &CL::frominst, "Using forced ROM instance a0h + %02llXh for detection ...\n"),
    forced<&VAR::forced_mem_size, QRL_set_forced_memsize, QRL_force_memsize_on>(
        &CL::fmemsize, "Using forced memory size %08llXh for detection ...\n"),
    forced<&VAR::forced_reg_ap_size, QRL_set_forced_regapsize, QRL_force_regapsize_on>(
        &CL::fregapsize, "Using forced register aperture size %08llXh for detection ...\n"),
    forced<&VAR::forced_mem_ap_size, QRL_set_forced_memapsize, QRL_force_memapsize_on>(
        &CL::fmemapsize, "Using forced memory aperture size %08llXh for detection ...\n"),
    forced<&VAR::forced_agp_ap_off, QRL_set_forced_agpapoff, QRL_force_agpapoff_on>(
        &CL::fagpapoff, "Using forced AGP aperture offset %08llXh for detection ...\n"),
    forced<&VAR::pitch_align, QRL_set_forced_pitch_align, QRL_force_pitch_align_on>(
        &CL::fpalign, "Using forced pitch alignment %lld for mode setting ...\n"),
};

// A setting echoed by one fixed line, in the order of the echo.
struct EchoLineRow {
    bool (*when)(const SHELL_CL& c);
    const char* text;
};

const EchoLineRow SETTING_LINE_ROWS[] = {
    {[](const SHELL_CL& c) { return c.var.reg_aperture == 1; }, "Using register 0 aperture ...\n"},
    {[](const SHELL_CL& c) { return c.var.reg_aperture == 2; }, "Using register 1 aperture ...\n"},
    {[](const SHELL_CL& c) { return c.var.mem_aperture == 1; }, "Using memory 0 aperture ...\n"},
    {[](const SHELL_CL& c) { return c.var.mem_aperture == 2; }, "Using memory 1 aperture ...\n"},
    {[](const SHELL_CL& c) { return c.bmchkskip != 0; }, "BM support check is being bypassed ...\n"},
    {[](const SHELL_CL& c) { return c.debug != 0; }, "Debug flag enabled ...\n"},
    {[](const SHELL_CL& c) { return c.eofe != 0; }, "Exit on first error flag enabled ...\n"},
    {[](const SHELL_CL& c) { return c.timeout_terminate != 0; }, "Timeout terminate enabled ...\n"},
    {[](const SHELL_CL& c) { return c.noautordf != 0; }, "Auto RDF name association is disabled ...\n"},
    {[](const SHELL_CL& c) { return c.idf != 0 && c.idf_skip != 0; }, "ID file option enabled (skip tests) ...\n"},
    {[](const SHELL_CL& c) { return c.idf != 0 && c.idf_skip == 0; }, "ID file option enabled (run tests) ...\n"},
    {[](const SHELL_CL& c) { return c.noclosemode != 0; }, "Keeping mode open after end of test ...\n"},
    {[](const SHELL_CL& c) { return c.noagpdbi != 0; }, "Disable AGP DBI ...\n"},
    {[](const SHELL_CL& c) { return c.nopcidbi != 0; }, "Disable PCI DBI ...\n"},
    {[](const SHELL_CL& c) { return c.noinstmodes != 0; }, "Installed modes are disabled ...\n"},
    {[](const SHELL_CL& c) { return c.nomono != 0; }, "Monochrome dbw is disabled ...\n"},
    {[](const SHELL_CL& c) { return c.aux_files == 0; }, "Auxilliary files usage disabled.\n"},
    {[](const SHELL_CL& c) { return c.nomserr != 0; }, "Disable treating mode set error as error ...\n"},
    {[](const SHELL_CL& c) { return c.nopickchk != 0; }, "Disable pickmode/pickcrtc checking ...\n"},
    {[](const SHELL_CL& c) { return c.nordfload != 0; }, "Reference data file (RDF) loading disabled ...\n"},
    {[](const SHELL_CL& c) { return c.noreset != 0; }, "No reset flag enabled ...\n"},
    {[](const SHELL_CL& c) { return c.norbreset != 0; }, "No RB reset flag enabled ...\n"},
    {[](const SHELL_CL& c) { return c.norom != 0; }, "No ROM flag enabled ...\n"},
    {[](const SHELL_CL& c) { return c.nw != 0; }, "No wait on error enabled (not effected by '-s') ...\n"},
    {[](const SHELL_CL& c) { return c.nowindetect != 0; }, "Windows DOS box mode detection disabled ...\n"},
};

// The settings echo prints at the parse's echo level, to the screen and,
// when it is open, the log.
struct Echo {
    FILE* log;
    i16 level;
    void say(const char* text) const { shell_log_printf(log, level, "%s", text); }
};

// The forced bus and device first, then the forced values in their order.
void echo_forced_values(SHELL_CL* c, const Echo& e) {
    SHELL_VAR& v = c->var;
    if (c->fbndn) {
        QRL_set_forced_bndn(v.forced_bus, v.forced_dev);
        QRL_force_bndn_on();
        shell_log_printf(e.log, e.level, "Using forced BN=%02Xh, DN=%02Xh for detection ...\n", v.forced_bus,
                         v.forced_dev);
    }
    for (const ForcedValueRow& row : FORCED_VALUE_ROWS) {
        if (c->*row.flag == 0) continue;
        const long long value = row.apply(v);
        shell_log_printf(e.log, e.level, row.text, value);
    }
}

// AGP: its rates, the target rate (dropped unless both rates are given) and
// the library's AGP flag; then Fast Write and the request depth.
void echo_agp(SHELL_CL* c, const Echo& e) {
    SHELL_VAR& v = c->var;
    if (c->agp) {
        e.say("AGP support enabled ...\n");
        if (c->agp_rate_force) e.say("AGP rate force flag enabled ...\n");
        if (v.agp_target_rate != 0 && v.agp_rate != 0) {
            e.say("AGP target rate support enabled ...\n");
            if (c->tagp_rate_force) e.say("AGP target rate force flag enabled ...\n");
        }
        if (v.agp_target_rate == 0 || v.agp_rate == 0) {
            v.agp_target_rate = 0;
            c->tagp_rate_force = 0;
        }
        QRL_set_agp_flag();
        if (c->agpmin) e.say("AGP minimum setting enabled ...\n");
    }
    if (c->fw) {
        e.say("FastWrite support enabled ...\n");
        if (c->fw_force) e.say("Force FastWrite option enabled ...\n");
    }
    if (c->agprq)
        shell_log_printf(e.log, e.level, "AGP RQ is set to %02Xh ...\n", static_cast<unsigned>(v.agp_rq & 0xFF));
}

// The lines of the flags, then what the flags set besides their line.
void echo_setting_lines(SHELL_CL* c, const Echo& e) {
    for (const EchoLineRow& row : SETTING_LINE_ROWS)
        if (row.when(*c)) e.say(row.text);
    if (c->e) c->expanded_status = 1;
    QRL_set_norom(c->norom ? 1 : 0);
}

}  // namespace

void shell_echo_settings_first(SHELL_CL* c, const SHELL_PARSE_CTX* ctx) {
    const Echo e{c->var.log, ctx->echo_level};
    e.say(c->nd4g_use == 0 || !xms_driver_present() ? "Skipping ND4G ...\n" : "Using ND4G ...\n");
    echo_forced_values(c, e);
    echo_agp(c, e);
    echo_setting_lines(c, e);
}

void shell_echo_settings_rest(SHELL_CL* c, const SHELL_PARSE_CTX* ctx) {
    SHELL_VAR& v = c->var;
    const i16 lv = ctx->echo_level;
    FILE* log = v.log;
    if (c->rdfname) shell_log_printf(log, lv, "Default RDF name changed to '%s' ...\n", v.rdf_name);
    if (c->bproms) {
        shell_log_printf(log, lv, "Bpro mode set flag enabled ...\n");
        QRL_set_bpro_modeset(1);
    }
    if (c->rs_given) shell_log_printf(log, lv, "Sub-test repeat value set to %ld ...\n", static_cast<long>(v.subtest_repeat));
    if (c->r_given) shell_log_printf(log, lv, "Test suite repeat value set to %ld ...\n", static_cast<long>(v.suite_repeat));
    if (c->tile) shell_log_printf(log, lv, "Memory tile flag enabled ...\n");
    if (c->thres_given)
        shell_log_printf(log, lv, "Pixel threshold rejection enabled (%ld pixels) ...\n", static_cast<long>(v.pix_thres));
    if (c->vbpixthres)
        shell_log_printf(log, lv, "Very Bad pixel threshold rejection enabled (%ld pixels) ...\n",
                         static_cast<long>(v.vbpix_thres));
    if (c->multipixthres)
        shell_log_printf(log, lv, "Multiple Bad pixel threshold rejection enabled (%ld pixels) ...\n",
                         static_cast<long>(v.multipix_thres));
    if (c->updaterdf) shell_log_printf(log, lv, "Update reference data file (RDF) enabled ...\n");
}
