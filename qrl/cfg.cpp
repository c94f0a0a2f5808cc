// The configuration record, its hooks and the force setters that options call before detection.
#include "qrl/cfg.h"

QRL_CFG qrl_cfg{};
// The force setters and QRL_cap go through this pointer, not through qrl_cfg, so they act on
// whichever record is current.
QRL_CFG* QRL_cfgptr = &qrl_cfg;
QRL_DEVICE_ENTRY qrl_device_table[QRL_MAX_DEVICES];

QRL_HOOKS qrl_hooks = {};

// Forced values and hooks are cleared too, so options and installed services must be set again
// after this call. The pointer goes back to the library's own record even if another one was
// current.
void cfg_reset_state() {
    qrl_cfg = QRL_CFG{};
    QRL_cfgptr = &qrl_cfg;
    for (QRL_DEVICE_ENTRY& e : qrl_device_table) e = QRL_DEVICE_ENTRY{};
    qrl_hooks = QRL_HOOKS{};
}

u16 QRL_version() { return QRL_VERSION; }

// Force setters.
#define QRL_FORCE_FLAG(name, field)                   \
    void QRL_force_##name##_on() { QRL_cfgptr->field = 1; } \
    void QRL_force_##name##_off() { QRL_cfgptr->field = 0; }

// On and off change the flag alone. The value stored by the matching QRL_set_forced_ call survives
// an off and counts again after the next on. The regtest_skip pair has no value beside it.
QRL_FORCE_FLAG(bndn, force_bndn)
QRL_FORCE_FLAG(chipid, force_chipid)
QRL_FORCE_FLAG(iobase, force_iobase)
QRL_FORCE_FLAG(regtest_skip, force_regtest_skip)
QRL_FORCE_FLAG(romseg, force_romseg)
QRL_FORCE_FLAG(rominst, force_rominst)
QRL_FORCE_FLAG(membase, force_membase)
QRL_FORCE_FLAG(regbase, force_regbase)
QRL_FORCE_FLAG(memsize, force_memsize)
QRL_FORCE_FLAG(regapsize, force_regapsize)
QRL_FORCE_FLAG(memapsize, force_memapsize)
QRL_FORCE_FLAG(agpapoff, force_agpapoff)
QRL_FORCE_FLAG(pitch_align, force_pitch_align)
#undef QRL_FORCE_FLAG

void QRL_set_forced_bndn(u8 bus, u8 devfn) {
    QRL_cfgptr->forced_bn = bus;
    QRL_cfgptr->forced_dn = devfn;
}
// Storing a value does not raise its flag; the matching QRL_force_ on call is needed as well.
void QRL_set_forced_chipid(u32 id) { QRL_cfgptr->forced_chipid = id; }
void QRL_set_forced_iobase(u16 port) { QRL_cfgptr->forced_iobase = port; }
void QRL_set_forced_romseg(u32 linear) { QRL_cfgptr->forced_romseg = linear; }
void QRL_set_forced_rominst(i16 instance) { QRL_cfgptr->forced_rominst = instance; }
void QRL_set_forced_membase(u32 base) { QRL_cfgptr->forced_membase = base; }
void QRL_set_forced_regbase(u32 base) { QRL_cfgptr->forced_regbase = base; }
void QRL_set_forced_memsize(u32 bytes) { QRL_cfgptr->forced_memsize = bytes; }
void QRL_set_forced_regapsize(u32 bytes) { QRL_cfgptr->forced_regapsize = bytes; }
void QRL_set_forced_memapsize(u32 bytes) { QRL_cfgptr->forced_memapsize = bytes; }
void QRL_set_forced_agpapoff(u32 offset) { QRL_cfgptr->forced_agpapoff = offset; }
// Zero or a negative value is meaningful: with the flag on, QRL_calc_pitch_at_depth then leaves
// the pitch equal to xres.
void QRL_set_forced_pitch_align(i16 align) { QRL_cfgptr->forced_pitch_align = align; }
// The field has the inverted sense: 1 means that the check is off.
void QRL_windetect_off() { QRL_cfgptr->windetect_off = 1; }
void QRL_windetect_on() { QRL_cfgptr->windetect_off = 0; }
void QRL_set_agp_flag() { QRL_cfgptr->agp_flag = 1; }
void QRL_clear_agp_flag() { QRL_cfgptr->agp_flag = 0; }
// Only bit 0 counts, so 2 stores 0 and -1 stores 1.
void QRL_set_norom(i16 flag) { QRL_cfgptr->norom = flag & 1; }
