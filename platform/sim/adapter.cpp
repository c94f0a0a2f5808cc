#include "adapter.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "crtc.h"
#include "memfaults.h"
#include "zel_product.h"

namespace sim {

namespace {
constexpr u32 ROM_HEADER = 0x100;     // offset of the ROM header in the image
constexpr u32 ROM_PLL_BLOCK = 0x200;  // offset of the PLL block
constexpr u32 ROM_SIGNATURE_AT = 0x30;

u32 pow2_at_least(u32 v) {
    u32 p = 1;
    while (p < v) p <<= 1;
    return p;
}
}  // namespace

Adapter::Adapter(Machine& m, int index, const BoardDesc& d)
    : m_(m), index_(index), desc_(d), regs_(0x10000), aper_size_(std::max(64u << 20, pow2_at_least(d.memory))) {
    bus_ = static_cast<u8>(d.bus);
    devfn_ = static_cast<u8>((d.bus ? index : 0x0D + index) << 3);

    memfd_ = static_cast<int>(::memfd_create("vram", 0));
    if (memfd_ < 0 || ::ftruncate(memfd_, aper_size_) != 0) throw std::runtime_error("cannot create video memory");
    void* p = ::mmap(nullptr, aper_size_, PROT_READ | PROT_WRITE, MAP_SHARED, memfd_, 0);
    if (p == MAP_FAILED) throw std::runtime_error("cannot map video memory");
    vram_ = static_cast<u8*>(p);

    for (int fn = 0; fn < d.functions; ++fn) {
        PciFunction& f = m.pci().add(bus_, static_cast<u8>(devfn_ | fn));
        build_config(f, fn);
        fns_.push_back(&f);
    }
    build_registers();
    if (d.rom) build_rom();
    if (!m.video_bios_extended) install_video_bios(m);
}

Adapter::~Adapter() {
    if (vram_) ::munmap(vram_, aper_size_);
    if (memfd_ >= 0) ::close(memfd_);
}

void Adapter::build_config(PciFunction& f, int fn) {
    const u32 board_base = 0xC0000000u + static_cast<u32>(index_) * 0x20000000u;
    f.set16(0x00, zel_product::VENDOR_ID);
    f.set16(0x02, desc_.device);
    u16 command = fn == 0 ? 0x0003 : 0x0002;  // I/O and memory decode
    if (desc_.bus_master) command |= 0x0004;
    f.set16(0x04, command);
    f.writable(0x04, 2, 0x0007);
    f.set8(0x08, desc_.revision);
    f.set8(0x0A, fn == 0 && desc_.vga ? 0x00 : 0x80);  // VGA, or other display controller
    f.set8(0x0B, 0x03);                   // display
    f.set8(0x0D, 0x40);
    f.writable(0x0D, 1, 0xFF);
    f.set8(0x0E, desc_.functions > 1 && fn == 0 ? 0x80 : 0x00);
    f.bar(0x10, board_base + static_cast<u32>(fn) * 0x10000000u, 2 * aper_size_, false, true);
    if (fn == 0) {
        f.bar(0x14, 0xC000u + static_cast<u32>(index_) * 0x1000u, 0x100, true);
        if (desc_.reg_bar) f.bar(0x18, 0xB0000000u + static_cast<u32>(index_) * 0x100000u, 2 * reg_aperture_size(), false);
    }
    f.set16(0x2C, zel_product::VENDOR_ID);
    f.set16(0x2E, desc_.device);
    f.writable(0x3C, 1, 0xFF);
    f.set8(0x3D, 0x01);
    // Power management, then AGP capability (status read-only, command writable).
    f.add_capability(0x50, 0x01);
    f.set16(0x52, 0x0002);
    f.add_capability(0x58, 0x02);
    f.set8(0x5A, 0x20);             // AGP 2.0
    f.set32(0x5C, 0x1F000207);      // queue depth, SBA, 4x/2x/1x
    f.writable(0x60, 4, 0x00000317);  // AGP command: rate, enable, SBA, FW
}

bool Adapter::integrated() const {
    namespace zp = zel_product;
    const u16 id = desc_.device;
    if (id == zp::IGP1_X || id == zp::IGP1_Y || id == zp::IGP2_X || id == zp::IGP2_Y) return true;
    for (int i = 0; i < 4; ++i)
        if (id == zp::IGP3_A[i] || id == zp::IGP3_B[i]) return true;
    return false;
}

u16 Adapter::io_base() const {
    const PciFunction& f = *fns_[0];
    if (!(f.read16(0x04) & 1)) return 0;
    return static_cast<u16>(f.read32(0x14) & 0xFF00);
}

Adapter::Space Adapter::resolve(u32 phys, u32* offset) const {
    for (size_t fn = 0; fn < fns_.size(); ++fn) {
        const PciFunction& f = *fns_[fn];
        if (!(f.read16(0x04) & 2)) continue;
        u32 mb = f.read32(0x10) & ~0xFu;
        if (mb && phys >= mb && phys - mb < 2 * aper_size_) {
            *offset = (phys - mb) % aper_size_;
            return Space::Memory;
        }
        u32 rb = f.read32(0x18) & ~0xFu;
        if (fn == 0 && rb && phys >= rb && phys - rb < 2 * reg_aperture_size()) {
            *offset = (phys - rb) % reg_aperture_size();
            return Space::Registers;
        }
    }
    return Space::None;
}

void Adapter::build_registers() {
    using namespace reg;
    // Index/data pair: MM_INDEX selects any register, MM_DATA reaches it
    // with byte lanes.
    regs_.on_read(MM_DATA, [this](u32) {
        u32 idx = regs_.peek(MM_INDEX) & 0x7FFFFFFCu;
        return idx < 8 ? 0u : regs_.read(idx, 4);
    });
    regs_.on_write(MM_DATA, [this](u32 off, int width, u32 v) {
        u32 idx = regs_.peek(MM_INDEX) & 0x7FFFFFFCu;
        if (idx >= 8) regs_.write(idx + (off & 3), width, v);
    });
    regs_.poke(BIOS_1_SCRATCH, desc_.rom ? desc_.rom_addr >> 4 : 0);
    regs_.read_only(CONFIG_CNTL, static_cast<u32>(desc_.config_rev & 0xF) << 16);
    // Integrated chips: a size code in bits 28-24, (code + 1) x 4 MB.
    regs_.read_only(CONFIG_MEMSIZE, integrated() ? ((desc_.memory >> 22) - 1) << 24 : desc_.memory);
    // The frame buffer as the video BIOS places it in chip space: at 0 on
    // discrete chips, at 256 MB on integrated ones.
    const u32 fb_start = integrated() ? 0x10000000u : 0;
    regs_.poke(MC_FB_LOCATION, ((fb_start + desc_.memory - 1) >> 16) << 16 | fb_start >> 16);
    // TV-out frame counter: counts 60 Hz frames from 0 up to TV_FTOTAL
    // (bits 3-0), then starts again.
    regs_.poke(TV_FTOTAL, 3);
    regs_.on_read(TV_FCOUNT, [this](u32) {
        const u64 frames = m_.clock().now_ns() / 16666667u;
        return static_cast<u32>(frames % ((regs_.peek(TV_FTOTAL) & 0xF) + 1));
    });
    regs_.on_write(TV_FCOUNT, [](u32, int, u32) {});
    // Memory-controller registers: plain storage behind the index byte.
    regs_.on_read(MC_IND_DATA, [this](u32) { return mc_[regs_.peek(MC_IND_INDEX) & 0xFF]; });
    regs_.on_write(MC_IND_DATA, [this](u32 off, int width, u32 v) {
        u32& r = mc_[regs_.peek(MC_IND_INDEX) & 0xFF];
        r = lane_put(r, off, width, v);
    });
    regs_.read_only(CONFIG_APER_SIZE, aper_size_);
    regs_.read_only(CONFIG_REG_APER_SIZE, reg_aperture_size());
    // Engine status: FIFO free entries in bits 6-0, busy in bit 31.  The
    // engines run inside the access that starts them, so the engine is idle
    // with an empty FIFO unless a hung engine is described.
    const Fault* busy = m_.desc().fault(FaultKind::EngineBusy, index_);
    if (busy) busy_reads_ = busy->a ? busy->a : 0xFFFFFFFFu;
    regs_.on_read(RBBM_STATUS, [this](u32) -> u32 {
        if (busy_reads_) {
            if (busy_reads_ != 0xFFFFFFFFu) --busy_reads_;
            return 0x80000000u;
        }
        return 0x00000040u;
    });
    regs_.on_write(RBBM_STATUS, [](u32, int, u32) {});
    install_display_registers(m_, regs_, display_);  // CRTC, DAC, palette, PLL (crtc.cpp)
    for (const Fault& f : m_.desc().faults)
        if (f.kind == FaultKind::StuckRegister && f.board == index_) regs_.stuck(f.a, f.b);
}

void Adapter::build_rom() {
    rom_.assign(desc_.rom_size, 0xFF);
    rom_[0] = 0x55;
    rom_[1] = 0xAA;
    rom_[2] = static_cast<u8>(desc_.rom_size / 512);
    std::memcpy(&rom_[ROM_SIGNATURE_AT], zel_product::ROM_SIGNATURE, 9);
    if (m_.desc().fault(FaultKind::BadRom, index_)) rom_[ROM_SIGNATURE_AT + 8] ^= 0x20;
    rom_[0x48] = ROM_HEADER & 0xFF;
    rom_[0x49] = ROM_HEADER >> 8;
    std::memset(&rom_[ROM_HEADER], 0, 0x40);
    rom_[ROM_HEADER + 0x16] = static_cast<u8>(devfn_ & ~7);
    rom_[ROM_HEADER + 0x17] = bus_;
    rom_[ROM_HEADER + 0x30] = ROM_PLL_BLOCK & 0xFF;
    rom_[ROM_HEADER + 0x31] = ROM_PLL_BLOCK >> 8;
    std::memset(&rom_[ROM_PLL_BLOCK], 0, 0x20);
    // The two tables the ROM-pointer service points at (DI = 0x40, SI =
    // 0x44) carry two bytes each just below them.
    rom_[0x3F] = 0x11;
    rom_[0x3E] = 0x22;
    rom_[0x43] = 0x33;
    rom_[0x42] = 0x44;
    rom_[ROM_PLL_BLOCK + 0x0E] = static_cast<u8>(desc_.crystal & 0xFF);
    rom_[ROM_PLL_BLOCK + 0x0F] = static_cast<u8>(desc_.crystal >> 8);
    u8 sum = 0;
    for (size_t i = 0; i + 1 < rom_.size(); ++i) sum = static_cast<u8>(sum + rom_[i]);
    rom_.back() = static_cast<u8>(-sum);
}

u32 Adapter::io_read(u16 port, int width) {
    u32 off = static_cast<u32>(port - io_base());
    u32 v = regs_.read(off, width);
    m_.record(AccessRecord::Port, false, width, port, v);
    return v;
}

void Adapter::io_write(u16 port, int width, u32 v) {
    u32 off = static_cast<u32>(port - io_base());
    m_.record(AccessRecord::Port, true, width, port, v);
    regs_.write(off, width, v);
}

u32 Adapter::mmio_read(u32 off, int width) {
    u32 v = regs_.read(off % reg_aperture_size(), width);
    m_.record(AccessRecord::Mmio, false, width, off, v);
    return v;
}

void Adapter::mmio_write(u32 off, int width, u32 v) {
    m_.record(AccessRecord::Mmio, true, width, off, v);
    regs_.write(off % reg_aperture_size(), width, v);
}

void Adapter::guard_vram(MemoryFaults& mf) const {
    const int memory = MemoryFaults::video_memory(index_);
    for (const Fault& f : m_.desc().faults) {
        if (f.kind != FaultKind::StuckVram || f.board != index_ || f.a >= aper_size_) continue;
        const u64 end = std::min<u64>(u64(f.a) + f.b, aper_size_);
        mf.add_stuck(memory, f.a, end - f.a, f.c, f.d != 0);
    }
    mf.add_view(memory, vram_, 0, aper_size_);
}

}  // namespace sim
