// AGP for a run: the configuration of both ends before the tests
// (QRL_agp_config), its undoing at exit (QRL_agp_restore), and the library's
// AGP services in the shell's slots.
#include <array>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "shell/agp_run.h"
#include "qrl/agp.h"
#include "shell/driver.h"
#include "shell/options.h"
#include "shell/parser.h"
#include "inc/qrl.h"
#include "shell/results.h"
#include "shell/shell.h"

namespace {
// Size of the AGP memory under agpmin, 4 MB, in place of the whole window.
constexpr u32 AGP_MIN_MEMORY = 0x400000;
// This value itself passes pad_strength_needs_default as good: its low byte is 0x19 and its second
// byte 0x0A.
constexpr u32 PAD_STRENGTH_DEFAULT = 0x95190A19;
// AGP_CNTL bits.
constexpr u32 PCI_DBI_OFF_BIT = 1u << 20;
constexpr u32 AGP_DBI_OFF_BIT = 1u << 21;
constexpr u32 KEEP_AGP_ON_BIT = 1u << 11;

// The record as configured, and the tests' error IDs with their bus digit.
AGP_INFO configured;
// Owns the strings that the test table's error_id pointers are turned to, so it has to stay
// unchanged for as long as the table is read.
std::vector<std::array<char, 16>> bus_error_ids;

void say(SHELL_CL* c, const char* fmt, auto... args) { shell_log_printf(c->var.log, LOG_BOTH, fmt, args...); }

// Returns 0, the failure result of QRL_agp_config, so that a caller can record the code and leave
// in one statement.
i16 fail(SHELL_CL* c, const char* code) {
    shell_set_error_id(c, code);
    return 0;
}

bool pad_family() { return QRL_cap(is_pardo) || QRL_cap(is_kessik_lum) || QRL_cap(is_ilmar); }

// True when the low byte is exactly 0x1F or the second byte is zero. Both the setup and the
// restore ask this of the saved value, which keeps the two in step.
bool pad_strength_needs_default(u32 v) { return (v & 0xFF) == 0x1F || (v & 0xFF00) == 0; }

// The adapter's maximum idle clock; the parser's default gives way to 0 on
// adapters with the second register window or the newer bus interface.
void set_idle_clock(SHELL_CL* c) {
    if (!c->agp_mic_set) return;
    u32 value = static_cast<u32>(c->agp_mic) & 0xFF;
    // Only a value the parser filled in is dropped to 0; one given explicitly is kept on every
    // adapter.
    if ((QRL_map_ext_regs() == 1 || pad_family()) && c->agp_mic_auto) value = 0;
    QRL_regw32(qrl_reg::AGP_CNTL, (QRL_regr32(qrl_reg::AGP_CNTL) & ~0xFFu) | value);
}

// Rates are bit masks: 7 and 3 give 2. With neither 8, 4 nor 2 in common the answer is 1 without a
// test of that bit; choose_rates checks the result against both masks.
u8 highest_common(u8 a, u8 b) {
    for (u8 r : {u8{8}, u8{4}, u8{2}})
        if ((a & r) && (b & r)) return r;
    return 1;
}

// Rates of both ends; false (after the messages) when they disagree with
// the hardware and no force flag covers it.
bool choose_rates(SHELL_CL* c, u8* master, u8* target) {
    SHELL_VAR& v = c->var;
    AGP_STATUS_REC ms{}, ts{};
    agp_read_status(AGP_MASTER, &ms);
    agp_read_status(AGP_TARGET, &ts);
    bool target_given = false;
    // A rate of 0 means automatic: the best common rate, lowered to agp_max_rate if agpmax asks
    // for it, for both ends. Otherwise the given rate is used, and the target follows the master
    // unless it has a rate of its own.
    if (v.agp_rate == 0) {
        *master = highest_common(ms.rates, ts.rates);
        if (c->agp && c->agpmax && v.agp_max_rate != 0 && *master > v.agp_max_rate) *master = v.agp_max_rate;
        *target = *master;
    } else {
        *master = v.agp_rate;
        target_given = v.agp_target_rate != 0;
        *target = target_given ? v.agp_target_rate : v.agp_rate;
    }
    if ((ms.rates & *master) && (ts.rates & *target) && ms.mode == ts.mode) return true;
    say(c, "Error: AGP rates do not agree with hardware.\n");
    say(c, "Master mode %d, rate = %02X\n", ms.mode, ms.rates);
    say(c, "Target mode %d, rate = %02X\n", ts.mode, ts.rates);
    const bool master_ok = (ms.rates & *master) || c->agp_rate_force;
    // A target rate given separately needs its own force flag; one taken over from the master is
    // covered by the master's flag.
    const bool target_ok = (ts.rates & *target) || (target_given ? c->tagp_rate_force : c->agp_rate_force);
    if (!(master_ok && target_ok)) return false;
    say(c, "AGP rate force flag enabled - error ignored ...\n");
    return true;
}

// Side-band addressing, request depth and rates on both ends.
void program_ends(SHELL_CL* c, u8 master, u8 target) {
    AGP_STATUS_REC ms{}, ts{};
    agp_read_status(AGP_MASTER, &ms);
    agp_read_status(AGP_TARGET, &ts);
    // Both ends get the smaller value, so side-band addressing is on only if both report it.
    const u8 sba = ms.sba < ts.sba ? ms.sba : ts.sba;
    agp_set_sba(AGP_TARGET, sba);
    agp_set_sba(AGP_MASTER, sba);
    // The request depth goes to the master alone: the option's value as given, or else the smaller
    // of the two depths, 15 for 31 and 15.
    agp_set_rq(AGP_MASTER, c->agprq ? static_cast<u8>(c->var.agp_rq) : (ms.rq < ts.rq ? ms.rq : ts.rq));
    agp_set_rate(AGP_MASTER, master);
    agp_set_rate(AGP_TARGET, target);
}

const char* rate_text(u8 rate) { return rate == 8 ? "8X" : rate == 4 ? "4X" : rate == 2 ? "2X" : "1X"; }

void print_success(SHELL_CL* c, u8 master, u8 target, bool target_given) {
    SHELL_VAR& v = c->var;
    const AGP_INFO& a = *agp_get_infoptr(0);
    u32 window = 0;
    pci_read_dword(a.bridge_bus, a.bridge_devfn, qrl_pcicfg::BASE_ADDRESS_0, &window);
    say(c, "AGP configuration successful ...\n");
    say(c, "  AGP system size     = %s\n", agp_aperture_text(v.agp_aper_code));
    say(c, "  AGP window size     = %s\n", agp_aperture_text(v.agp_window_code));
    // The low four bits of a PCI memory base address are flags, not address, and are masked off.
    say(c, "  AGP window address  = %08lX\n", static_cast<unsigned long>(window & ~0xFu));
    say(c, "  AGP logical address = %08lX\n", static_cast<unsigned long>(a.aperture_linear));
    say(c, "  AGP gart address    = %08lX\n", static_cast<unsigned long>(a.gart_physical));
    say(c, "  AGP gart entries    = %08lX\n", static_cast<unsigned long>(a.gart_entries));
    say(c, "  AGP common memory   = %ld bytes\n", static_cast<long>(v.agp_size));
    say(c, "  sba                 = ON\n");
    say(c, "  rate                = %s\n", rate_text(master));
    if (target_given) say(c, "  target rate         = %s\n", rate_text(target));
    say(c, "  AGP_CNTL            = %08lX\n", static_cast<unsigned long>(QRL_regr32(qrl_reg::AGP_CNTL)));
    say(c, "  AGP_BASE            = %08lX\n", static_cast<unsigned long>(QRL_regr32(qrl_reg::AGP_BASE)));
    say(c, "  MC_AGP_LOCATION     = %08lX\n", static_cast<unsigned long>(QRL_regr32(qrl_reg::MC_AGP_LOCATION)));
    if (c->agpmin) say(c, "  AGP minimum setting enabled\n");
}

// The tests' error IDs start with the bus digit of the rate.
void mark_error_ids(TEST_ENTRY* tests, i16 n, u8 rate) {
    if (tests == nullptr || n <= 0) return;
    // The vector grows before any pointer into it is handed out, because growing can move its
    // elements.
    if (bus_error_ids.size() < static_cast<size_t>(n)) bus_error_ids.resize(static_cast<size_t>(n));
    const char digit = rate == 8 ? '8' : rate == 4 ? '4' : rate == 2 ? '2' : '1';
    for (i16 i = 0; i < n; ++i) {
        if (tests[i].error_id == nullptr || tests[i].error_id[0] == 0) continue;
        std::array<char, 16>& id = bus_error_ids[static_cast<size_t>(i)];
        // At most 15 characters are copied and the next line sets the terminator, which strncpy
        // leaves out for longer text. At rate 4 the ID "0AB" becomes "4AB"; the table is pointed
        // at the copy.
        std::strncpy(id.data(), tests[i].error_id, id.size() - 1);
        id[id.size() - 1] = 0;
        id[0] = digit;
        tests[i].error_id = id.data();
    }
}

// Services in the shell's slots.
int probe_agp(u16* host_device_id) {
    i16 card = 0, bridge = 0;
    if (!agp_detect(0, 0xFFFF, 0, &card, &bridge)) return 0;
    // The device ID is put together from two configuration bytes, low byte first: 0x34 and 0x12
    // give 0x1234. If detection fails, *host_device_id is left untouched.
    const AGP_INFO& a = *agp_get_infoptr(0);
    *host_device_id = static_cast<u16>(a.bridge_cfg[qrl_pcicfg::DEVICE] | a.bridge_cfg[qrl_pcicfg::DEVICE + 1] << 8);
    return 1;
}

// Fast Write needs both ends found, also when the parser did not probe.
bool both_ends() {
    const AGP_INFO& a = *agp_get_infoptr(0);
    if (a.card_found && a.bridge_found) return true;
    i16 card = 0, bridge = 0;
    return agp_detect(0, 0xFFFF, 0, &card, &bridge) == 1;
}
i16 bridge_reports_fw() { return both_ends() ? agp_bridge_fw_capable() : 0; }
void force_bridge_fw(i16 flag) {
    if (both_ends()) agp_force_bridge_fw(flag);
}
i16 set_fw(i16 flag) {
    // Without both ends, switching Fast Write off counts as done and switching it on as failed.
    if (!both_ends()) return flag ? 0 : 1;
    return agp_set_fw(flag);
}
}  // namespace

namespace {

// Both ends: detection, and the chipset named on the screen.  False after
// the 0AS report.
bool detect_both_ends(SHELL_CL* c) {
    SHELL_VAR& v = c->var;
    // A bridge position given by option has to be set before the detection that follows.
    if (c->fhb) agp_set_params(1, v.hb_bus, v.hb_dev, 0, 0, v.hb_chipset);
    i16 card = 0, bridge = 0;
    if (!agp_detect(0, 0xFFFF, 0, &card, &bridge)) {
        say(c, "Error: AGP support is not available.\n");
        say(c, "Master detect = %d\n", card);
        say(c, "Target detect = %d\n", bridge);
        return false;
    }
    agp_copy_info(&configured);
    say(c, "Configuring AGP subsystem for %s chipset ...\n", agp_get_infoptr(0)->chipset_name);
    // From here on QRL_agp_restore has work to do, even if a later step of the setup fails.
    v.agp_detected = 1;
    return true;
}

// The aperture size: the system's, the chipset's minimum or the one
// `agpsize` asks for.  The error code of a refused request, else null.
const char* choose_aperture_size(SHELL_CL* c) {
    SHELL_VAR& v = c->var;
    // On entry agp_window_code holds the requested size; it is saved here because the chipset's
    // minimum overwrites it below.
    const i16 requested = v.agp_window_code;
    v.agp_aper_code = agp_get_aperture_size(0);
    v.agp_aper_code_saved = v.agp_aper_code;
    v.agp_window_code = agp_min_aperture_size(0);
    if (c->agpsize) {
        // Sizes are compared in bytes, not by their codes. A request equal to either limit is
        // accepted.
        if (agp_aperture_bytes(requested) > agp_aperture_bytes(v.agp_aper_code)) {
            say(c, "Error: Requested AGP size is larger than system AGP size.\n");
            say(c, "Requested size = %s\n", agp_aperture_text(requested));
            say(c, "System size    = %s\n", agp_aperture_text(v.agp_aper_code));
            return "0AT";
        }
        if (agp_aperture_bytes(requested) < agp_aperture_bytes(v.agp_window_code)) {
            say(c, "Error: Requested AGP size is less than minimum size for this chipset.\n");
            say(c, "Requested size = %s\n", agp_aperture_text(requested));
            say(c, "Minimum size   = %s\n", agp_aperture_text(v.agp_window_code));
            return "0AU";
        }
        v.agp_window_code = requested;
    }
    agp_set_aperture_size(0, v.agp_window_code);
    return nullptr;
}

// The aperture mapping, then the AGP memory behind it.  The error code, or
// null.
const char* map_aperture_and_memory(SHELL_CL* c) {
    SHELL_VAR& v = c->var;
    if (!agp_alloc_memory()) {
        say(c, "Error: Can't configure AGP window.\n");
        return "0AX";
    }
    v.agp_window_configured = 1;
    agp_copy_info(&configured);

    v.agp_size = c->agpmin ? AGP_MIN_MEMORY : agp_aperture_bytes(v.agp_window_code);
    u32 address = 0, handle = 0;
    // The extra 4096 bytes leave room for rounding up to a page: 0x12345678 becomes 0x12346000,
    // and agp_size bytes still fit behind it. The handle is kept for freeing, as the rounded
    // address may differ from the allocated one.
    if (!nd4g_alloc(v.agp_size + 4096, &address, &handle)) {
        // The window is undone on the spot and its flag cleared, so that QRL_agp_restore does not
        // free it again.
        v.agp_window_configured = 0;
        agp_free_memory();
        say(c, "Error: Can't allocate %ld bytes of AGP memory.\n", static_cast<long>(v.agp_size));
        return "0AW";
    }
    v.agp_mem_linear = (address + 4095) & ~4095u;
    v.agp_mem_handle = handle;
    v.agp_mem_allocated = 1;
    return nullptr;
}

// The adapter's AGP registers, saved for the restore, then the pad strength
// and the DBI and keep-AGP-on bits the options ask for.
void set_adapter_registers(SHELL_CL* c) {
    SHELL_VAR& v = c->var;
    // Both registers are saved right after agp_mem_allocated is set, the flag under which the
    // restore writes them back. AGP_CNTL already carries the idle clock from set_idle_clock at
    // this point.
    v.agp_saved_cntl = QRL_regr32(qrl_reg::AGP_CNTL);
    v.agp_saved_base = QRL_regr32(qrl_reg::AGP_BASE);
    if (pad_family()) {
        v.agp_saved_pad_strength = QRL_regr32(qrl_reg::PAD_CTLR_STRENGTH);
        if (pad_strength_needs_default(v.agp_saved_pad_strength)) {
            QRL_regw32(qrl_reg::PAD_CTLR_STRENGTH, PAD_STRENGTH_DEFAULT);
            QRL_delay_ms(10);
        }
        if (c->noagpdbi) QRL_regw32(qrl_reg::AGP_CNTL, QRL_regr32(qrl_reg::AGP_CNTL) | AGP_DBI_OFF_BIT);
        if (c->nopcidbi) QRL_regw32(qrl_reg::AGP_CNTL, QRL_regr32(qrl_reg::AGP_CNTL) | PCI_DBI_OFF_BIT);
    }
    if (c->skipagpdisable) QRL_regw32(qrl_reg::AGP_CNTL, QRL_regr32(qrl_reg::AGP_CNTL) | KEEP_AGP_ON_BIT);
}

// Both ends on at the chosen rates, the adapter's aperture as the bridge's,
// and the AGP region placed above video memory.
void enable_both_ends(SHELL_CL* c, u8 master, u8 target) {
    // Side-band addressing, depth, rates and the adapter's aperture are all set before either end
    // is enabled.
    program_ends(c, master, target);
    agp_set_aperture_base(1, agp_get_aperture_base(0));
    agp_set_aperture_size(1, agp_get_aperture_size(0));
    agp_set_enable(AGP_TARGET, 1);
    agp_set_enable(AGP_MASTER, 1);
    const u32 aperture = agp_aperture_bytes(agp_get_aperture_size(0));
    // The larger of the two sizes wins: a 64 MB aperture with 128 MB of video memory gives an
    // offset of 128 MB, a 256 MB aperture gives 256 MB.
    QRL_cfgptr->agp_aper_offset = aperture > QRL_cfgptr->mem_size ? aperture : QRL_cfgptr->mem_size;
}

}  // namespace

// Returns 1, or 0 with an error ID set. A failure can leave earlier steps in place; the flags in
// c->var tell QRL_agp_restore which ones to undo. The GART is built from the allocated memory, so
// it comes after the mapping and before the ends are enabled.
i16 QRL_agp_config(SHELL_CL* c, TEST_ENTRY* tests, i16 n) {
    SHELL_VAR& v = c->var;
    set_idle_clock(c);
    if (!detect_both_ends(c)) return fail(c, "0AS");
    if (const char* code = choose_aperture_size(c)) return fail(c, code);
    u8 master = 1, target = 1;
    if (!choose_rates(c, &master, &target)) return fail(c, "0AV");
    const bool target_given = v.agp_rate != 0 && v.agp_target_rate != 0;
    if (const char* code = map_aperture_and_memory(c)) return fail(c, code);
    set_adapter_registers(c);
    if (!agp_build_gart(v.agp_mem_linear, v.agp_size)) {
        say(c, "Error: Can't configure AGP window.\n");
        return fail(c, "0AX");
    }
    enable_both_ends(c, master, target);
    print_success(c, master, target, target_given);
    // The IDs are marked only after success; a failed setup leaves the test table as it was.
    mark_error_ids(tests, n, master);
    return 1;
}

// Undoes the setup step by step, each under its own flag, and clears the flags, so a second call
// finds nothing left to undo.
void QRL_agp_restore(SHELL_CL* c) {
    SHELL_VAR& v = c->var;
    if (v.agp_detected) {
        if (v.agp_mem_allocated) {
            // Both ends are switched off before the memory behind the aperture is freed, unless
            // skipagpdisable asks to leave AGP on.
            if (!c->skipagpdisable) {
                agp_set_enable(AGP_TARGET, 0);
                agp_set_enable(AGP_MASTER, 0);
            }
            nd4g_free(v.agp_mem_handle);
            v.agp_mem_allocated = 0;
            QRL_regw32(qrl_reg::AGP_CNTL, v.agp_saved_cntl);
            QRL_regw32(qrl_reg::AGP_BASE, v.agp_saved_base);
            if (pad_family() && pad_strength_needs_default(v.agp_saved_pad_strength))
                QRL_regw32(qrl_reg::PAD_CTLR_STRENGTH, v.agp_saved_pad_strength);
        }
        if (v.agp_window_configured) {
            agp_free_memory();
            v.agp_window_configured = 0;
        }
        // The bridge gets its first aperture size back, but only if the setup chose another.
        if (v.agp_window_code != v.agp_aper_code) agp_set_aperture_size(0, v.agp_aper_code);
        v.agp_detected = 0;
    }
    if (c->debug && agp_cmd_writes_detected()) say(c, "AGPCMD writes detected!\n");
}

void shell_install_agp_services() {
    shell_parser_services.agp_probe = probe_agp;
    shell_option_hooks.agp_chipset_row = agp_chipset_row;
    shell_results_services.agp_aperture_text = agp_aperture_text;
    shell_results_services.agp_cmd_written = agp_cmd_writes_detected;
    shell_driver_services.bridge_reports_fw = bridge_reports_fw;
    shell_driver_services.force_bridge_fw = force_bridge_fw;
    shell_driver_services.set_fw = set_fw;
}

void shell_agp_reset_state() {
    configured = AGP_INFO{};
    // Destroys the strings made by mark_error_ids, so the error_id pointers it set must not be
    // read afterwards.
    bus_error_ids.clear();
}
