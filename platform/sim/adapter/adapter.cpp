// A board of the maker: its PCI functions, video memory, video ROM and
// register file, which is built from blocks.
//
// How a block installs: it lives in its own file with a header that
// declares its install function and, when it keeps one, its state struct,
// which joins BlockStates (board_blocks.h).  build_registers() calls the
// install with a BlockContext named after the block and the block's state.
// The install reads its faults once into the state and declares each
// register's behaviour through the context (on_read, on_write, on_store,
// read_only, claim), so that every register has one owner: a second
// declaration is refused unless it says that it replaces the first
// (RegisterFile::Declare::Replacing).  A register another block owns is read
// through what its owner's header offers (colour_buffer() of the render back
// end, for one).  A block that takes command-processor packets takes their
// opcodes with on_packet, which fills the processor's opcode table; the
// processor knows no block by name.
#include "platform/sim/adapter/adapter.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "platform/sim/pc/agp_bridge.h"
#include "platform/sim/pc/layout.h"
#include "platform/sim/adapter/memfaults.h"
#include "platform/sim/sim_register_rows.h"
#include "inc/zel_product.h"

namespace sim {

namespace {
constexpr u32 ROM_HEADER = 0x100;     // offset of the ROM header in the image
constexpr u32 ROM_PLL_BLOCK = 0x200;  // offset of the PLL block
constexpr u32 ROM_SIGNATURE_AT = 0x30;
constexpr char LOGO_MARKER[4] = {'L', 'O', 'G', 'O'};
}  // namespace

Adapter::Adapter(Machine& m, int index, const BoardDesc& d)
    : m_(m), index_(index), desc_(d), regs_(0x10000), aper_size_(board_aperture_size(d.memory)) {
    bus_ = static_cast<u8>(d.bus);
    devfn_ = pci_slot::board_devfn(index, d.bus);

    memfd_ = static_cast<int>(::memfd_create("vram", 0));
    if (memfd_ < 0 || ::ftruncate(memfd_, aper_size_) != 0) throw std::runtime_error("cannot create video memory");
    void* p = ::mmap(nullptr, aper_size_, PROT_READ | PROT_WRITE, MAP_SHARED, memfd_, 0);
    if (p == MAP_FAILED) throw std::runtime_error("cannot map video memory");
    vram_ = static_cast<u8*>(p);

    for (int fn = 0; fn < d.functions; ++fn) {
        PciFunction& f = m.pci().add(bus_, static_cast<u8>(devfn_ | fn));
        build_config(f, fn);
        f.present = [this] { return powered_; };
        fns_.push_back(&f);
    }
    build_registers();
    if (d.rom) build_rom();
    build_rom_window();
}

Adapter::~Adapter() {
    if (vram_) ::munmap(vram_, aper_size_);
    if (memfd_ >= 0) ::close(memfd_);
}

void Adapter::build_config(PciFunction& f, int fn) {
    using namespace pci_cfg;
    using namespace board_cfg;
    f.set16(VENDOR_ID, zel_product::VENDOR_ID);
    // The second display function carries an id of its own and decodes I/O
    // and memory like the first.
    f.set16(DEVICE_ID, fn == 0 || !desc_.second_id_own ? desc_.device : second_function_id(desc_.device));
    u16 command = 0;
    if (desc_.io_space) command |= COMMAND_IO;
    if (desc_.memory_space) command |= COMMAND_MEMORY;
    if (desc_.bus_master) command |= COMMAND_BUS_MASTER;
    f.set16(COMMAND, command);
    f.writable(COMMAND, 2, COMMAND_IO | COMMAND_MEMORY | COMMAND_BUS_MASTER);
    f.set8(REVISION_ID, desc_.revision);
    f.set8(SUB_CLASS, fn == 0 && desc_.vga ? 0x00 : 0x80);  // VGA, or other display controller
    f.set8(BASE_CLASS, desc_.multimedia ? 0x04 : 0x03);    // multimedia device or display
    f.set8(LATENCY_TIMER, 0x40);
    f.writable(LATENCY_TIMER, 1, 0xFF);
    f.set8(HEADER_TYPE, desc_.functions > 1 && fn == 0 ? HEADER_MULTI_FUNCTION : 0x00);
    f.bar(BAR0, board_memory_base(index_, fn), 2 * aper_size_, false, true);
    if (fn == 0) {
        f.bar(BAR1, 0xC000u + static_cast<u32>(index_) * 0x1000u, 0x100, true);
        if (desc_.reg_bar) f.bar(BAR2, board_register_base(index_), BOARD_REGISTER_SPAN, false);
    }
    f.set16(SUBSYSTEM_VENDOR_ID, zel_product::VENDOR_ID);
    f.set16(SUBSYSTEM_ID, desc_.device);
    // The expansion ROM decodes 64 KB; a program copies the subsystem ids
    // to 0x4C-0x4F after it has run the ROM.
    f.writable(ROM_BASE, 4, ~(ROM_WINDOW_SIZE - 1) | ROM_ENABLE);
    f.writable(SUBSYSTEM_COPY, 4, 0xFFFFFFFF);
    f.writable(INTERRUPT_LINE, 1, 0xFF);
    f.set8(INTERRUPT_PIN, 0x01);
    // Power management, then AGP capability (status read-only, command writable).
    f.add_capability(PM_CAP, CAP_ID_PM);
    f.set16(PM_CAPABILITIES, 0x0002);
    if (!desc_.agp_cap) return;
    f.add_capability(AGP_CAP, CAP_ID_AGP);
    // An AGP 3.0 board in front of an AGP 3.x bridge answers in mode 3 with
    // the AGP 3.0 rate encoding; anywhere else it is an AGP 2.0 board.
    const MachineDesc& md = m_.desc();
    const bool mode3 = md.agp_bridge && md.agp_chipset == AgpChipset::Generic && desc_.agp_rate >= 4;
    f.set8(AGP_VERSION, mode3 ? 0x30 : 0x20);
    f.set32(AGP_STATUS, agp_status_word(mode3, desc_.agp_rate, desc_.agp_sba, desc_.agp_fw));
    f.writable(AGP_COMMAND, 4, agp_host::COMMAND_WRITABLE);  // depth, SBA, enable, Fast Write, rate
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
    if (!(f.read16(pci_cfg::COMMAND) & pci_cfg::COMMAND_IO)) return 0;
    return static_cast<u16>(f.read32(pci_cfg::BAR1) & 0xFF00);
}

Adapter::Space Adapter::resolve(u32 phys, u32* offset) const {
    for (size_t fn = 0; fn < fns_.size(); ++fn) {
        const PciFunction& f = *fns_[fn];
        if (!(f.read16(pci_cfg::COMMAND) & pci_cfg::COMMAND_MEMORY)) continue;
        u32 mb = f.read32(pci_cfg::BAR0) & ~0xFu;
        if (mb && phys >= mb && phys - mb < 2 * aper_size_) {
            *offset = (phys - mb) % aper_size_;
            return Space::Memory;
        }
        u32 rb = f.read32(pci_cfg::BAR2) & ~0xFu;
        if (fn == 0 && rb && phys >= rb && phys - rb < 2 * reg_aperture_size()) {
            *offset = (phys - rb) % reg_aperture_size();
            return Space::Registers;
        }
    }
    return Space::None;
}

// The board's register blocks, each in its own file, over the registers'
// power-on values; stuck bits last, over all of them.  Each block declares
// only the registers its rows give it.
void Adapter::build_registers() {
    regs_.follow_rows();
    for (const RegRow& row : register_rows())
        if (row.space == RegSpace::Board)
            for (u32 i = 0; i < row.count; ++i) regs_.poke(row.offset + i * row.stride, row.reset);
    auto block = [this](const char* name) { return BlockContext{m_, *this, regs_, name}; };
    BlockStates& b = blocks_;
    install_mm_index_registers(block("index/data pair"));
    install_config_registers(block("configuration"));
    install_tv_out_registers(block("TV out"), b.tv_out);
    install_memory_controller_registers(block("memory controller"), b.memory_controller);
    install_engine_registers(block("engine status"), b.engine);
    install_display_registers(block("display"), b.display);  // CRTC, DAC, palette, PLL
    install_board_id_registers(block("board identification"), b.board_id);  // straps, mode bits, ids
    install_vip_registers(block("VIP host port"), b.vip);      // bus master and devices
    install_i2c_registers(block("I2C"), b.i2c);                // I2C engine and GPIO I2C lines
    install_spdif_board(block("SPDIF board"), b.spdif_board);  // on the VGA DDC lines
    install_byte_swap_registers(block("byte swap"), b.byte_swap);
    install_cp_registers(block("command processor"), b.cp);
    install_engine2d_registers(block("2D engine"), b.engine2d);
    install_render_backend_registers(block("render back end"));
    install_idct_mc_registers(block("IDCT unit"), b.idct_mc);  // IDCT and motion compensation
    install_setup_engine_registers(block("setup engine"), b.setup_engine);  // 3D primitives
    install_memories3d_registers(block("3D memories"), b.memories3d);  // TCL, fog, stipple, HiZ, Z mask
    install_engine3d_registers(block("3D engine"), b.engine3d);  // draws the setup engine's primitives
    install_output_registers(block("outputs"), b.outputs);  // CRTC status, signatures
    install_tv_loop(block("TV loop"), b.tv_loop);           // capture of the TV output
    install_register_faults(block("register faults"));
    install_bios_routing(*this);
}

const MachineDesc& BlockContext::desc() const { return machine.desc(); }
int BlockContext::index() const { return board.index(); }
void BlockContext::on_packet(u32 opcode, PacketHandler handler) const {
    board.blocks().cp.opcodes.take(name, opcode, std::move(handler));
}

void Adapter::build_rom() {
    rom_.assign(desc_.rom_size, 0xFF);
    rom_[0] = 0x55;
    rom_[1] = 0xAA;
    rom_[2] = static_cast<u8>(desc_.rom_size / 512);
    std::memcpy(&rom_[ROM_SIGNATURE_AT], zel_product::ROM_SIGNATURE, 9);
    if (m_.desc().fault<BadRom>(index_)) rom_[ROM_SIGNATURE_AT + 8] ^= 0x20;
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
    build_rom_display_tables(desc_, rom_, ROM_HEADER);
    rom_[ROM_PLL_BLOCK + 0x0E] = static_cast<u8>(desc_.crystal & 0xFF);
    rom_[ROM_PLL_BLOCK + 0x0F] = static_cast<u8>(desc_.crystal >> 8);
    rom_[ROM_PLL_BLOCK + 0x08] = static_cast<u8>(desc_.engine_clock & 0xFF);
    rom_[ROM_PLL_BLOCK + 0x09] = static_cast<u8>(desc_.engine_clock >> 8);
    build_board_id_rom(*this, rom_);
    u8 sum = 0;
    for (size_t i = 0; i + 1 < rom_.size(); ++i) sum = static_cast<u8>(sum + rom_[i]);
    rom_.back() = static_cast<u8>(-sum);
}

// The image the ROM window shows: the ROM padded with all ones to 64 KB,
// with the logo markers of the description.
void Adapter::build_rom_window() {
    rom_window_.assign(pci_cfg::ROM_WINDOW_SIZE, 0xFF);
    if (!desc_.rom) return;
    std::memcpy(rom_window_.data(), rom_.data(), std::min<size_t>(rom_.size(), rom_window_.size()));
    for (u32 at : desc_.rom_logos)
        if (u64(at) + sizeof LOGO_MARKER <= rom_window_.size())
            std::memcpy(&rom_window_[at], LOGO_MARKER, sizeof LOGO_MARKER);
}

bool Adapter::rom_window_covers(u32 linear, int width) const {
    for (const PciFunction* f : fns_) {
        const u32 base = f->read32(pci_cfg::ROM_BASE);
        if (!(base & pci_cfg::ROM_ENABLE)) continue;
        const u32 at = base & ~(pci_cfg::ROM_WINDOW_SIZE - 1);
        if (linear >= at && u64(linear - at) + u64(width) <= pci_cfg::ROM_WINDOW_SIZE) return true;
    }
    return false;
}

u32 Adapter::rom_window_read(u32 linear, int width) const {
    const u32 off = linear & (pci_cfg::ROM_WINDOW_SIZE - 1);
    u32 v = 0;
    for (int i = 0; i < width; ++i) v |= u32(rom_window_[off + static_cast<u32>(i)]) << (8 * i);
    return v;
}

void Adapter::keep_power_on_config() {
    power_on_config_.clear();
    for (const PciFunction* f : fns_) power_on_config_.emplace_back(f->cfg, f->cfg + sizeof f->cfg);
}

void Adapter::set_powered(bool on) {
    if (on && !powered_) {
        for (size_t i = 0; i < fns_.size() && i < power_on_config_.size(); ++i)
            std::memcpy(fns_[i]->cfg, power_on_config_[i].data(), sizeof fns_[i]->cfg);
        initialised_ = false;
    }
    powered_ = on;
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
    for (const StuckVram* f : m_.desc().faults_of<StuckVram>(index_)) {
        if (f->offset >= aper_size_) continue;
        const u64 end = std::min<u64>(u64(f->offset) + f->length, aper_size_);
        mf.add_stuck(memory, f->offset, end - f->offset, f->mask, f->value != 0);
    }
    for (const FlakyVram* f : m_.desc().faults_of<FlakyVram>(index_))
        mf.add_flaky(memory, f->offset, f->mask, f->value != 0, f->reads);
    mf.add_view(memory, vram_, 0, aper_size_);
}

}  // namespace sim
