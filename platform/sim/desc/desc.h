// The machine description: what the simulated PC is built from.
//
// Text form: one "key = value" per line, '#' starts a comment, blank lines
// are ignored, keys are case-sensitive, unknown keys and bad values are
// errors.  See docs/machine-description.md for every key.
#pragma once
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "inc/qrl_types.h"

namespace sim {

enum class ClockMode { Real, Virtual };

// Every fault the simulated PC can carry, with its arguments as a record of
// named fields: one record type per kind, made by the kind's row of the
// description (desc_rows.h).  A device consults the registry at the point
// where the fault acts.
struct NoAdapter {};
struct BadRom {};
struct StuckRegister {
    u32 offset;  // register offset
    u32 mask;    // bits that keep their reset value
};
// Bits of every dword in [offset, offset + length) read as `value` (0 or 1):
// in a board's video memory (StuckVram) or, at linear addresses, in the VGA
// windows of the low megabyte (StuckVga).
struct StuckBits {
    u32 offset, length, mask, value;
};
struct StuckVram : StuckBits {};
struct StuckVga : StuckBits {};
struct EngineBusy {
    u32 reads;  // busy reads before the engine goes idle; 0: for ever
};
struct DpmiMapFail {
    u32 first, last;  // physical addresses whose mapping fails
};
struct NoDosMemory {};
struct PciFail {
    u32 bus, device, function;
    u32 reg;  // configuration register; EVERY_REGISTER: all of them
    static constexpr u32 EVERY_REGISTER = 0x100;
    u8 devfn() const { return static_cast<u8>(device << 3 | function); }
};

struct FifoFull {};
struct VipBusy {};
struct RoutingFail {};
struct VipTimeout {
    u32 device;  // VIP device 0-3
};
struct NoByteSwap {};
struct PciWriteFail : PciFail {};
struct CpFrozen {};
struct CpNoWriteback {};
struct RopWrong {
    u32 rop;  // the ROP3 code computed wrong
};
struct BlitNoDirection {};
struct EngineStuckBit {
    u32 mask, value;  // bits of every engine-written dword forced to 0 or 1
};
struct Engine3dStuckBit {
    u32 mask, value;  // bits of every dword the 3D engine writes forced to 0 or 1
};
struct IdctOffByOne {
    u32 reconstruction;  // destination area: 1 upper, 2 lower
    u32 macroblock;      // 0-255
};
struct IdctHalfpelRounding {};
struct BiosModeMissing {
    u32 mode;  // the BIOS mode number left out
};
// The mask's bits of the video-memory dword at `offset` read as `value` (0
// or 1) on its first `reads` reads; later reads give what was written.
struct FlakyVram {
    u32 offset, mask, value, reads;
};
struct I2cNoAck {
    u32 address;  // 8-bit (write) address of the device
};
struct I2cStuck {};
struct VipChannelStuck {
    u32 channel;  // 0-3
};
struct DspNoAnswer {};
struct DspAnswer {
    u32 id;      // command id, the command word's low byte
    u32 status;  // the status byte it answers, or NEVER
    static constexpr u32 NEVER = 0x100;
};
// The TV encoder of a board: the external one on the VIP bus, or the chip's own.
enum class TvEncoderSide { Vip, Chip };
struct TvFifoStuck {
    TvEncoderSide encoder;
};
struct SlotDead {};

struct EepromChecksum {};
struct Decoder1NoAck {};
struct DspCrcFail {
    u32 count;  // CRC checks that fail
};
struct ShuttleStuck {};
struct DspLoaderDead {};
struct DspInstrFail {
    u32 test;  // the instruction test's number, from 1
};
struct CrtcFrozen {
    u32 crtc;  // 1 or 2
};
// The TV loop (tv_loop.h): no signal on the loop of a board's TV output,
// one of its two cables pulled, a colour error in the (U, V) plane and a
// luma error.
struct TvNoSignal {};
enum class TvInput { Composite, Svideo };
struct TvUnplugged {
    TvInput input;
};
struct TvHue {
    double degrees;  // added to every hue
};
struct TvSaturation {
    double factor;  // every saturation multiplied by it
};
struct TvLuma {
    double gain;    // every luma's height above black multiplied by it
    double offset;  // then this added
};
struct DisplaySignature {
    u32 output;  // 0 dac1, 1 dac2, 2 tmds, 3 lvds (sim::Output)
    u32 sig1, sig2;
};
struct BusyBits {
    u32 offset;  // register offset
    u32 mask;    // bits that read as set
    u32 reads;   // reads that show them; 0: for ever
};
struct CodecLoopOpen {};
struct NoDpmiMemory {
    u32 bytes;  // blocks of at least this size fail
};
// The second-generation decoder and the SPDIF receiver board.
struct DecoderRegValue {
    u32 offset;  // dword offset in the decoder's register space
    u32 value;   // its power-on value
};
struct DecoderRegUnstable {
    u32 offset;  // dword offset whose every second read has bit 0 inverted
};
struct CodecStuck {
    u32 reg, mask, value;  // the mask's bits of that codec register keep 0 or 1
};
struct NoSpdifReceiver {};
struct SpdifNoSignal {};
struct SpdifUnderflow {};

// The 3D engine's index/data memories (memories3d.h), with their entries:
// a vector-memory entry is octword x 4 + component.
enum class Memory3d { Vector, Scalar, Fog, Stipple, Hiz, Zmask };
constexpr int MEMORIES_3D = 6;
constexpr const char* MEMORY_3D_NAMES[MEMORIES_3D] = {"vector", "scalar", "fog", "stipple", "hiz", "zmask"};
constexpr u32 MEMORY_3D_ENTRIES[MEMORIES_3D] = {448 * 4, 258, 256, 32, 32768, 8192};
// The mask's bits of one entry of one memory read as `value` (0 or 1).
struct Stuck3dMemory {
    Memory3d memory;
    u32 entry, mask, value;
};

using FaultArgs = std::variant<NoAdapter, BadRom, StuckRegister, StuckVram, StuckVga, EngineBusy, DpmiMapFail,
                               NoDosMemory, PciFail, FifoFull, VipBusy, VipTimeout, NoByteSwap, PciWriteFail,
                               RoutingFail, CpFrozen, CpNoWriteback, RopWrong, BlitNoDirection, EngineStuckBit,
                               Engine3dStuckBit, IdctOffByOne, IdctHalfpelRounding, BiosModeMissing, FlakyVram, I2cNoAck,
                               I2cStuck, VipChannelStuck, DspNoAnswer, DspAnswer, TvFifoStuck, SlotDead,
                               EepromChecksum, Decoder1NoAck, DspCrcFail, ShuttleStuck, DspLoaderDead,
                               DspInstrFail,
                               CrtcFrozen, DisplaySignature, BusyBits, CodecLoopOpen, NoDpmiMemory,
                               TvNoSignal, TvUnplugged, TvHue, TvSaturation, TvLuma, Stuck3dMemory, DecoderRegValue,
                               DecoderRegUnstable, CodecStuck, NoSpdifReceiver, SpdifNoSignal, SpdifUnderflow>;

// What sits in a VIP device slot of a board.
enum class VipSlot { None, Decoder1, Decoder2, TvEncoder };
// Where a board's TV output is cabled to (key `tv_cables`): the
// first-generation decoder of the board itself, that of the capture board,
// or the board's second-generation decoder.
enum class TvCable { None, Onboard, Capture, Decoder2 };
// The video BIOS's routing service: a (AL = 14h, 15h), b (AL = 82h-84h) or
// none (every routing call answers AH = 1).
enum class RoutingService { A, B, None };

struct FaultRow;
struct Fault {
    FaultArgs args;
    int board = 0;  // 0-based board index for board faults
    int line = 0;   // description line, for messages
    // The row of the description that read it; its checks act on it.
    const FaultRow* row = nullptr;

    template <class Args>
    bool is() const {
        return std::holds_alternative<Args>(args);
    }
    // The arguments as the record of their kind (null for another kind).
    template <class Args>
    const Args* as() const {
        return std::get_if<Args>(&args);
    }
};

struct BoardDesc {
    u16 device = 0;           // PCI device id (two ASCII letters)
    u8 revision = 0;          // PCI revision byte
    u8 config_rev = 0;        // CONFIG_CNTL bits 19-16
    u32 memory = 32u << 20;   // video memory bytes
    bool rom = true;          // video ROM present
    u32 rom_addr = 0xC0000;   // linear address of the image in the ROM area
    u32 rom_size = 0x8000;    // bytes of the image
    int functions = 1;        // 1, or 2 (VGA + secondary display function)
    int bus = 0;              // 0, or 1: behind a PCI-to-PCI bridge of the maker
    bool reg_bar = true;      // false: the register BAR reads 0
    bool bus_master = true;   // PCI command bit 2 at power-up
    bool io_space = true;     // PCI command bit 0 at power-up
    bool memory_space = true;  // PCI command bit 1 at power-up
    bool multimedia = false;  // base class 4 (multimedia device) instead of 3 (display)
    bool bm_disable_held = false;  // BUS_CNTL bit 6 set at power-up and held
    bool vga = true;          // false: function 0 is another display controller (sub-class 0x80)
    u16 crystal = 2700;       // reference crystal in the ROM's PLL block, 10 kHz units
    u16 engine_clock = 16600;  // engine clock in the ROM's PLL block, 10 kHz units
    VipSlot vip[4] = {VipSlot::Decoder2, VipSlot::None, VipSlot::None, VipSlot::None};
    u16 decoder_revision = 1;  // VIP_REVISION_ID of a second-generation decoder
    // The board's AGP capability.
    u8 agp_rate = 4;          // highest rate: 1, 2, 4 or 8
    bool agp_fw = false;      // Fast Write
    bool agp_sba = true;      // side-band addressing
    // The video BIOS's display routing and the ROM's display table.
    RoutingService routing_service = RoutingService::A;
    u8 routing_outputs = 0;   // device mask the routing query answers at power-up (0: the CRT alone)
    u16 panel_width = 1024, panel_height = 768;  // the LVDS panel record the panel table holds
    u8 panel_index = 0;       // BIOS_3_SCRATCH byte 2 at power-up
    u16 lcd_expansion = 0;    // expansion state of service b (CX of AL = 82h)
    // The TV standard of the video BIOS's A016h service at power-up; without
    // the service every A016h call is refused.
    bool tv_standard_service = true;
    u8 tv_standard = 1;
    // The ROM's display table, which is also the multimedia table
    // (information table word 0x38; keys `display_table` and `tuner`).
    bool display_table = false;
    u8 display_table_revision = 7;
    u8 tuner_type = 0;  // its byte 0
    u8 mm_audio_chip = 0;  // byte 1: audio chip type in bits 3..0, option in bits 7..3
    u8 mm_video_chip = 0;  // byte 5
    // Board identification: the ROM's tables and the straps.
    std::vector<u8> connectors{2};  // connector types of the ROM's connector table (2 = CRT); empty: no table
    u16 ecostride = 0;               // word at power-management table + 0x11
    bool emu_downgrade = false;      // ROM + 0x75 bit 2
    bool ddr = false;                // DDR memory (MEM_SDRAM_MODE_REG bit 30, Pardo: PLL_PWRMGT_CNTL bit 31)
    bool crystal_source = false;     // CLK_PIN_CNTL bit 0: reference clock from a crystal
    u8 multi_function = 0;           // CONFIG_XSTRAP bits 5-4
    u32 emu_straps = 0;              // CONFIG_XSTRAP bits 1 and 14
    bool agp_cap = true;             // the AGP capability in the PCI capability list
    u16 rom_info_table = 0x100;      // word at ROM + 0x48
    bool second_id_own = true;       // the second function's id: a second-function id, or the board's
    // Devices on the I2C engine's bus: 8-bit (write) addresses of devices
    // with 256 byte registers.
    std::vector<u8> i2c_devices;
    // The transmitter on the GPIO lines of the DVI DDC pins: its 8-bit
    // address, 0 for none.
    u8 gpio_i2c_device = 0;
    // The multimedia board's own I2C devices (board_i2c.h), a bit per kind,
    // and what they answer: the station the tuner module finds (MHz, 0 for
    // none) with its IF, the silicon tuner's oscillator range, the audio
    // processor's standard result and the board device's identity.
    u16 i2c_board_devices = 0;
    double tuner_station = 0;
    double tuner_station_if = 45.75;
    u8 silicon_tuner_range = 6;
    u16 audio_standard_result = 0x0003;
    u8 board_device_identity = 0x70;
    // The second-generation decoder on the I2C engine's bus: its 7-bit
    // (0x20, 0x21, 0x44, 0x45) or 10-bit (0x40, 0x42, 0x88, 0x8A) address,
    // 0 for none.
    u16 i2c_decoder = 0;
    // The ROM's VIP-connector table (information table word 36h): byte 6 is
    // 0x0F when the board has no VIP connector.
    bool vip_connector = true;
    // The TV connections the video BIOS's A014h query reports (CL bits 4
    // and 5).
    u8 tv_connections = 0;
    // The second-generation decoder's DSP: its firmware runs from power-up
    // (host commands answered), a TV signal forced at its input (the lock
    // status; unset, the TV loop decides) and the audio signals its
    // detection finds.
    bool dsp_firmware = false;
    std::optional<bool> tv_signal;
    u8 audio_signals = 0;
    // Offsets of the "LOGO" markers in the 64 KB image the ROM window shows.
    std::vector<u32> rom_logos{0x7000, 0x9000, 0xA000};
    // Where the board's TV output reaches a decoder, by cable.
    TvCable tv_composite = TvCable::None;
    TvCable tv_svideo = TvCable::None;
};

// The chipset of an AGP host bridge.
enum class AgpChipset { Generic, IntelI850 };
// A PCI function of the machine's own beyond the host bridge, bridges and
// boards (key `pci_device`).
struct PciDeviceDesc {
    u8 bus, device, function;
    u16 vendor, device_id;
    u32 class_code;  // base class << 16 | sub class << 8 | programming interface
    u8 header;       // header-type byte (bit 7: multi-function)
    u16 command;
    int line = 0;    // line of the description
};
// A raw configuration byte (key `pci_byte`) or a capability appended to a
// function's list (key `pci_cap`).
struct PciByteDesc {
    u8 bus, devfn, offset, value;
};
struct PciCapDesc {
    u8 bus, devfn, offset, id;
};

// The adapters a description may hold (`boards`): board1 to board3.
constexpr size_t MAX_BOARDS = 3;

struct MachineDesc {
    ClockMode clock = ClockMode::Real;
    u32 start_seconds = 12 * 3600;  // time of day at boot (virtual clock)
    std::string keys;               // key script
    bool xms = true;
    u32 xms_free_kb = 64 * 1024;  // the XMS driver's largest free block
    bool emm = false;             // an expanded-memory manager is loaded
    std::string cpu_vendor = "GenuineIntel";
    bool cpu_mtrr = true;         // CPUID reports MTRRs
    u32 mtrr_used = 0;            // variable MTRR pairs valid at boot
    bool mono = false;
    bool windows = false;
    bool mouse = false;
    struct MouseState {
        i16 x, y;     // pixels
        u16 buttons;  // bit 0 left, bit 1 right
    };
    std::vector<MouseState> mouse_states;  // what function 3 reports, call by call
    bool agp_bridge = false;
    AgpChipset agp_chipset = AgpChipset::Generic;
    u8 agp_bridge_rate = 4;            // highest rate: 1, 2, 4 or 8
    bool agp_bridge_fw = false;
    bool agp_bridge_sba = true;
    u32 agp_aperture = 64u << 20;      // aperture size at power-up
    u16 host_vendor = 0;  // 0: another maker's host bridge
    u16 host_device = 0;
    u8 host_revision = 0;
    std::vector<BoardDesc> boards{BoardDesc{}};
    bool pci_bios = true;  // the PCI BIOS answers its installation check
    u8 text_rows = 25;     // rows of the text screen at boot (25 or 50)
    std::vector<PciDeviceDesc> pci_devices;
    std::vector<PciByteDesc> pci_bytes;
    std::vector<PciCapDesc> pci_caps;
    std::vector<u16> pci_phantoms;  // bus << 8 | device: function 0 answers at function 1 too
    std::vector<Fault> faults;
    std::string monitor;  // directory of the monitor's pictures; empty: no monitor
    u32 child_time_limit = 60;  // host seconds a started program may run
    int power_slot = 0;         // the board in the slot behind the parallel port
    // The description line each key was last written on (parse_description).
    std::map<std::string, int> key_lines;

    // The arguments of the first fault of that record's kind (for a board),
    // or null.
    template <class Args>
    const Args* fault(int board = -1) const {
        for (const Fault& f : faults)
            if (const Args* a = f.as<Args>(); a != nullptr && (board < 0 || f.board == board)) return a;
        return nullptr;
    }
    // The arguments of every fault of that record's kind (for a board).
    template <class Args>
    std::vector<const Args*> faults_of(int board = -1) const {
        std::vector<const Args*> all;
        for (const Fault& f : faults)
            if (const Args* a = f.as<Args>(); a != nullptr && (board < 0 || f.board == board)) all.push_back(a);
        return all;
    }
};

struct DescError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The built-in default: one adapter, 32 MB, valid ROM at 0xC0000, XMS, no
// AGP bridge, bus mastering on, real clock.
MachineDesc default_description();

// Parses the text form.  Throws DescError with "<name>, line <n>: <problem>".
MachineDesc parse_description(const std::string& text, const std::string& name);

// Reads and parses the file at path.  Throws DescError with
// "<path>, <problem>" when the file cannot be read (a directory, a FIFO, a
// missing or unreadable file) or does not parse, and with the line where it
// passes MAX_DESCRIPTION_BYTES when it is longer.
constexpr size_t MAX_DESCRIPTION_BYTES = 1u << 20;
MachineDesc load_description(const std::string& path);

// Parses a key script ("a b ESC F1 0x1b WAIT ..."): the key codes as the
// keyboard hands them out (extended keys as 0x100 | scan code), WAIT as
// KEY_SCRIPT_WAIT.
std::vector<int> parse_key_script(const std::string& text);  // throws DescError
// The WAIT token of a key script: the keys after it are hidden from the
// key-available test until a blocking key read finds no earlier key left.
constexpr int KEY_SCRIPT_WAIT = 0x1000;

}  // namespace sim
