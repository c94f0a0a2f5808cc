// A simulated PC with the first board's register and memory apertures
// mapped into the configuration record, as after detection and aperture
// opening, for the clock, pixel, palette and mode-set tests.
#pragma once
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sim/adapter/adapter.h"
#include "platform/sim/adapter/crtc.h"
#include "display/dualcrtc.h"
#include "inc/qrl.h"
#include "tests/sim_fixture.h"

class DisplayTest : public SimTest {
  protected:
    sim::Machine& open(const std::string& text = "") {
        sim::Machine& m = boot(text);
        qrl_reset_state();  // also on the second open of one test
        display_reset_state();
        display_install();
        machine_ = &m;
        sim::Adapter& b = board();
        const u32 reg_base = b.function(0).read32(0x18) & ~0xFu;
        const u32 mem_base = b.function(0).read32(0x10) & ~0xFu;
        qrl_cfg.reg_mapping = qrl_cfg.reg_pointer = dpmi_map_physical(reg_base, b.reg_aperture_size());
        qrl_cfg.mem_mapping = qrl_cfg.fb_pointer = dpmi_map_physical(mem_base, b.aperture_size());
        qrl_cfg.reg_aper_used = qrl_cfg.mem_aper_used = 1;
        qrl_cfg.mem_aper_size = b.aperture_size();
        qrl_cfg.mem_size = b.vram_size();
        qrl_cfg.io_base = b.io_base();
        qrl_cfg.rom_seg = b.desc().rom ? b.desc().rom_addr : 0;
        qrl_cfg.saved_text_mode = 3;
        unsetenv("FASTER_OPENMODE");
        return m;
    }
    void TearDown() override {
        unsetenv("FASTER_OPENMODE");
        SimTest::TearDown();
    }

    sim::Machine& machine() { return *machine_; }
    sim::Adapter& board() { return *machine_->boards()[0]; }
    sim::DisplayState& display() { return board().blocks().display; }
    // A register as the program would read it, and a device-side write.
    u32 reg(u32 off) { return board().regs().read(off, 4); }
    void set_reg(u32 off, u32 v) { board().regs().write(off, 4, v); }
    u8* vram() { return board().vram(); }
    u32 vram32(u32 off) {
        u32 v;
        std::memcpy(&v, vram() + off, 4);
        return v;
    }
    // A mode in the record without a mode set.
    void mode(i16 xres, i16 yres, i16 depth, i16 format = 0, i16 pitch = 0, u32 surface_offset = 0) {
        qrl_cfg.xres = xres;
        qrl_cfg.yres = yres;
        qrl_cfg.depth = depth;
        qrl_cfg.pixel_format = format;
        qrl_cfg.pitch = pitch ? pitch : xres;
        qrl_cfg.surface_height = yres;
        qrl_cfg.surface_offset = surface_offset;
    }
    // Number of MMIO writes to a register offset in the access log.
    int writes_to(u32 off) {
        int n = 0;
        for (const sim::AccessRecord& a : machine().access_log)
            if (a.kind == sim::AccessRecord::Mmio && a.write && (a.addr % 0x10000 & ~3u) == off) ++n;
        return n;
    }

  private:
    sim::Machine* machine_ = nullptr;
};
