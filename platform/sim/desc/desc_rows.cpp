// The key and fault tables of the machine description.
#include "platform/sim/desc/desc_rows.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/sim/chips/board_i2c.h"
#include "platform/sim/chips/i2c_decoder.h"
#include "platform/sim/regmap.h"
#include "inc/zel_product.h"

namespace sim {

namespace {

constexpr u32 MEMORY_STEP = 4u << 20;
constexpr u32 MEMORY_MAX = 128u << 20;
// The ROM of a further board when an earlier one's is where it would go:
// the second board's at 0xC8000, the third's at 0xD0000.
constexpr u32 FURTHER_ROM_ADDR[MAX_BOARDS] = {0xC0000, 0xC8000, 0xD0000};
using memory_map::VGA_WINDOWS;
// The end is exclusive, the first address behind the windows. parse_stuck_vga compares offset plus
// length against it, so a range may end exactly here.
constexpr u32 VGA_WINDOWS_END = memory_map::ROM_AREA;

// The shift drops any part below 1M, so this suits whole megabyte counts: 33554432 gives "32M".
// Both memory checks below use it for the size they name in their messages.
std::string megabytes(u32 bytes) { return std::to_string(bytes >> 20) + "M"; }

// The XMS driver's largest free block: up to the 64M above the extender's.
constexpr u32 XMS_FREE_MAX = memory_map::RAM_TOP - memory_map::EXTENDER_TOP;
// Stores the size in units of 1K, not in bytes, so a reader of xms_free_kb has to multiply by 1024
// again. `0` is a value of its own here and is settled before the size parser sees the text.
void set_xms_free(MachineDesc& d, const std::string& v) {
    if (v == "0") {
        d.xms_free_kb = 0;
        return;
    }
    const u32 bytes = size_value(v, "XMS free size");
    // The remainder test comes before the division below, which would otherwise silently round a
    // size such as 1536 bytes down to 1K. The upper bound is inclusive: a value equal to
    // XMS_FREE_MAX passes.
    if (bytes % 1024 != 0 || bytes > XMS_FREE_MAX)
        throw DescProblem{"XMS free size must be a multiple of 1K up to 64M, got '" + v + "'"};
    // 64M is 67108864 bytes and becomes 65536 here, one more than a 16-bit field can hold.
    d.xms_free_kb = bytes / 1024;
}

// CPUID returns the vendor text in three registers of four bytes, so a shorter or longer text has
// no representation. The text is stored with its upper and lower case as written, because programs
// compare it byte for byte.
void set_cpu_vendor(MachineDesc& d, const std::string& v) {
    if (v.size() != 12) throw DescProblem{"CPU vendor must be 12 characters, got '" + v + "'"};
    d.cpu_vendor = v;
}

// Sets the number of boards, then gives the new ones what they need to coexist. It may run on a
// description that already has boards: those that stay keep their settings, those beyond the new
// count are dropped, and 0 leaves the list empty.
void set_boards(MachineDesc& d, const std::string& v) {
    size_t n = static_cast<size_t>(number(v, "board count", MAX_BOARDS));
    // resize touches only the end of the list. Going from one board to three keeps board 1 as it
    // was configured and appends two default boards.
    d.boards.resize(n, BoardDesc{});
    // A device of 0 marks a board that has no id yet. A board whose id was already given is left
    // alone, so a `device` line survives a later `boards` line.
    for (BoardDesc& b : d.boards)
        if (b.device == 0) b.device = zel_product::DEFAULT_DEVICE;
    // Each board is compared with the ones before it, and only the later of two boards at the same
    // address moves. With three boards at 0xC0000, board 2 matches board 1 and goes to 0xC8000.
    // Board 3 then matches board 1 and goes to 0xD0000. A board whose address was already
    // different is not moved.
    for (size_t i = 1; i < n; ++i)
        for (size_t j = 0; j < i; ++j)
            if (d.boards[i].rom_addr == d.boards[j].rom_addr) d.boards[i].rom_addr = FURTHER_ROM_ADDR[i];
}

// The word is lowered first, so `Real` and `REAL` work too. An unknown word throws and leaves
// d.clock as it was.
void set_clock(MachineDesc& d, const std::string& v) {
    const std::string l = lower(v);
    if (l == "real")
        d.clock = ClockMode::Real;
    else if (l == "virtual")
        d.clock = ClockMode::Virtual;
    else
        throw DescProblem{"clock must be real or virtual"};
}

// Turns a time of day into seconds since midnight: `12:30:00` gives 12 x 3600 + 30 x 60 + 0 =
// 45000. The largest result is 86399, for `23:59:59`.
void set_start_time(MachineDesc& d, const std::string& v) {
    unsigned h = 0, m = 0, s = 0;
    // This character catches text behind the seconds. sscanf returns 3 for `12:30:00` but 4 for
    // `12:30:00x`, because the last conversion then succeeds, and anything but 3 is refused.
    // Without it the tail would be ignored.
    char extra = 0;
    if (std::sscanf(v.c_str(), "%u:%u:%u%c", &h, &m, &s, &extra) != 3 || h > 23 || m > 59 || s > 59)
        throw DescProblem{"start_time must be HH:MM:SS"};
    // Reached only when the ranges have been checked, so the sum stays below one day.
    d.start_seconds = h * 3600 + m * 60 + s;
}

// The two id fields change together. `other` clears both, which also undoes an earlier `host`
// line, while an id pairs the maker's vendor id with the device number that device_id finds for
// the text.
void set_host(MachineDesc& d, const std::string& v) {
    if (lower(v) == "other") {
        d.host_vendor = 0;
        d.host_device = 0;
    } else {
        d.host_vendor = zel_product::VENDOR_ID;
        d.host_device = device_id(v);
    }
}

// Replaces the whole list instead of adding to it, so of two such lines the later one counts. The
// order of the items is kept, since it is the order in which the moves are reported.
void set_mouse_states(MachineDesc& d, const std::string& v) {
    d.mouse_states.clear();
    for (const std::string& item : words(v)) {
        // The inner test keeps the search position at npos when there is no first comma; adding 1
        // to npos would wrap to 0 and restart the search at the front. For `10,20,1` a is 2 and b
        // is 5, which gives the pieces `10`, `20` and `1`.
        const size_t a = item.find(','), b = item.find(',', a == std::string::npos ? a : a + 1);
        if (a == std::string::npos || b == std::string::npos)
            throw DescProblem{"mouse state must be x,y,buttons, got '" + item + "'"};
        // The limits make the casts lossless: 0x7FFF is the largest i16, and 3 covers the two
        // button bits. The last piece runs to the end of the item, so a third comma ends up in the
        // button text and is handed to the number parser with it.
        d.mouse_states.push_back({static_cast<i16>(number(item.substr(0, a), "mouse x", 0x7FFF)),
                                  static_cast<i16>(number(item.substr(a + 1, b - a - 1), "mouse y", 0x7FFF)),
                                  static_cast<u16>(number(item.substr(b + 1), "mouse buttons", 3))});
    }
}

// The adapter's memory comes in steps of 4M up to 128M.
void set_memory(BoardDesc& b, const std::string& v) {
    // The value is written before it is checked. A refused size therefore stays in the board while
    // the exception is on its way, so the description must not be used after a throw.
    b.memory = size_value(v, "memory size");
    // 6M leaves a remainder of 2M and is refused, 12M leaves none and passes. The upper bound
    // itself, 128M, is allowed.
    if (b.memory % MEMORY_STEP != 0 || b.memory > MEMORY_MAX)
        throw DescProblem{"memory size must be a multiple of 4M from 4M to 128M, got '" + v + "'"};
}

void set_rom(BoardDesc& b, const std::string& v) {
    if (lower(v) == "none") {
        b.rom = false;
        return;
    }
    b.rom = true;
    b.rom_addr = static_cast<u32>(number(v, "ROM address", 0xFF800));
    // The mask keeps the low 11 bits, which are 0 for a multiple of 2K. 0xC8400 leaves 0x400 and
    // is refused, 0xC8800 leaves 0 and passes. Video ROMs are searched for at 2K steps, so one in
    // between would not be found.
    if (b.rom_addr < 0xC0000 || (b.rom_addr & 0x7FF))
        throw DescProblem{"ROM address must be a multiple of 0x800 in 0xC0000-0xFF7FF"};
}

void set_bios_tv_standard(BoardDesc& b, const std::string& v) {
    // The flag is set from the word first and then decides whether a number is expected at all.
    // With `none` the stored standard keeps its old value and has no effect on the flag.
    b.tv_standard_service = lower(v) != "none";
    if (b.tv_standard_service) b.tv_standard = static_cast<u8>(number(v, "TV standard", 0xFF));
}

void set_functions(BoardDesc& b, const std::string& v) {
    b.functions = static_cast<int>(number(v, "function count", 2));
    // The number parser was given only the upper limit of 2, so 0 has to be refused here.
    if (b.functions < 1) throw DescProblem{"function count must be 1 or 2"};
}

// offset length mask 0/1, with a length that is not 0.
StuckBits stuck_bits(FaultWords& w, const char* first) {
    // The words are taken off the line in the order of these calls, so the order is the syntax of
    // the fault line. `first` is only the name of the first word for messages: stuck_vga calls it
    // an address, stuck_vram an offset.
    StuckBits s{};
    s.offset = w.need(first, 0xFFFFFFFF);
    s.length = w.need("length", 0xFFFFFFFF);
    s.mask = w.need("mask", 0xFFFFFFFF);
    // This word is a single bit that applies to the whole mask: with mask 0x0000FF00 and value 1,
    // those eight bits read as ones and the others are untouched.
    s.value = w.need("stuck value (0 or 1)", 1);
    // A length of 0 would break the page arithmetic in flaky_vram_in_memory, which takes offset +
    // length - 1 as the last byte and would then look at the byte before the range.
    if (s.length == 0) throw w.problem("length 0");
    return s;
}

// The windows have fixed addresses, so the range can be checked while the line is read. stuck_vram
// has to wait for the board's memory size and uses a separate check for that.
FaultArgs parse_stuck_vga(FaultWords& w) {
    const StuckBits s = stuck_bits(w, "address");
    // The sum is made in 64 bits, because offset 0xA0000 with length 0xFFFFFFFF would wrap in 32
    // bits to 0x9FFFF and look like a valid end. Offset 0xBFFFF with length 1 ends at 0xC0000 and
    // is the last range that fits.
    if (s.offset < VGA_WINDOWS || u64(s.offset) + s.length > VGA_WINDOWS_END)
        throw w.problem("range outside 0xA0000-0xBFFFF");
    return StuckVga{s};
}

// A check of the finished description, named in the row of stuck_vram. It answers with an empty
// string when the fault is fine and with the message otherwise; it does not throw. It can't run
// while the line is parsed, since a `memory` key may still follow.
std::string stuck_vram_in_memory(const MachineDesc& d, const Fault& f) {
    // The row ties this check to the stuck_vram parser, so the fault is known to hold a StuckVram
    // and the pointer is used without a test. Attached to another row it would read through a
    // pointer of the wrong kind.
    const StuckVram& s = *f.as<StuckVram>();
    // f.board counts from 0 and must name an existing board by now. The messages add 1, since the
    // description file counts boards from 1.
    const u32 memory = d.boards[static_cast<size_t>(f.board)].memory;
    // With 32M the end is 0x2000000. Offset 0x1FFFFFC with length 4 ends exactly there and passes,
    // length 5 does not. The 64-bit sum keeps a large length from wrapping past the test.
    if (u64(s.offset) + s.length <= memory) return "";
    return "fault: fault stuck_vram: range outside the " + megabytes(memory) + " of board" +
           std::to_string(f.board + 1) + "'s memory";
}

// A flaky dword lies inside the board's memory, in a page of its own: no
// stuck_vram bits of the same board share its page.
constexpr u32 PAGE = 4096;
// Two conditions that depend on other lines of the description, so they are tested once it is
// complete. The result follows the same convention as stuck_vram_in_memory: empty for no
// objection, else the text of the error.
std::string flaky_vram_in_memory(const MachineDesc& d, const Fault& f) {
    const FlakyVram& flaky = *f.as<FlakyVram>();
    const u32 memory = d.boards[static_cast<size_t>(f.board)].memory;
    // The 4 is the size of the dword that the fault covers. parse_flaky_vram has already rounded
    // the offset down to a multiple of 4, so the dword never straddles a page, and one page number
    // describes it.
    if (u64(flaky.offset) + 4 > memory)
        return "fault: fault flaky_vram: offset outside the " + megabytes(memory) + " of board" +
               std::to_string(f.board + 1) + "'s memory";
    const u64 page = flaky.offset / PAGE;
    // Only faults of the same board are compared, because equal offsets on two boards are
    // different memory.
    for (const StuckVram* s : d.faults_of<StuckVram>(f.board))
        if (s->offset / PAGE <= page && (u64(s->offset) + s->length - 1) / PAGE >= page)
            return "fault: fault flaky_vram: its page holds stuck_vram bits";
    return "";
}

// memory entry mask 0/1, the entry inside its memory.
FaultArgs parse_stuck_3d_memory(FaultWords& w) {
    // The memory's name comes first on the line because the limit for the entry depends on it.
    // After that the order is that of the other stuck-bit faults.
    Stuck3dMemory f{};
    // The position of the word in MEMORY_3D_NAMES is cast straight to the enum and then indexes
    // MEMORY_3D_ENTRIES. The enum and both tables must therefore keep the same order; a new memory
    // has to be put at the same place in each.
    f.memory = static_cast<Memory3d>(w.choice("memory", {std::begin(MEMORY_3D_NAMES), std::end(MEMORY_3D_NAMES)}));
    const u32 entries = MEMORY_3D_ENTRIES[static_cast<int>(f.memory)];
    // The full 32-bit range is accepted here on purpose of the test below, which knows the size of
    // the chosen memory and can name it in the message.
    f.entry = w.need("entry", 0xFFFFFFFF);
    // Entries count from 0, so the number of entries is itself the first refused value.
    if (f.entry >= entries)
        throw w.problem("entry " + std::to_string(f.entry) + " outside the " + std::to_string(entries) + " of the " +
                        MEMORY_3D_NAMES[static_cast<int>(f.memory)] + " memory");
    f.mask = w.need("mask", 0xFFFFFFFF);
    f.value = w.need("stuck value (0 or 1)", 1);
    return f;
}

FaultArgs parse_flaky_vram(FaultWords& w) {
    FlakyVram f{};
    // Clearing the two low bits selects the dword that holds the byte: 0x1003 becomes 0x1000. The
    // checks on the finished description and the fault itself then work on whole dwords.
    f.offset = w.need("offset", 0xFFFFFFFF) & ~3u;
    f.mask = w.need("mask", 0xFFFFFFFF);
    f.value = w.need("stuck value (0 or 1)", 1);
    // The count has no default, unlike the `reads` of engine_busy and busy_bits, where 0 stands
    // for ever. Here 0 is refused, as the fault would never show.
    f.reads = w.need("read count", 0xFFFFFFFF);
    if (f.reads == 0) throw w.problem("read count 0");
#if !(defined(__x86_64__) && defined(__linux__))
    // On other hosts the fault is refused, but only after its words have been read. A malformed
    // line thus gets the message about its words, and a correct one the message about the host.
    throw w.problem("needs an x86-64 Linux host");
#endif
    return f;
}

// What sits in a VIP device slot.
VipSlot vip_slot(const std::string& v) {
    // Shared by the four keys `vip0` to `vip3`, which differ only in the slot they store the
    // result in. Nothing here stops two slots from holding the same kind of device.
    const std::string l = lower(v);
    if (l == "none") return VipSlot::None;
    if (l == "decoder1") return VipSlot::Decoder1;
    if (l == "decoder2") return VipSlot::Decoder2;
    if (l == "tv_encoder") return VipSlot::TvEncoder;
    throw DescProblem{"VIP device must be none, decoder1, decoder2 or tv_encoder, got '" + v + "'"};
}

// The letters are compared in lower case, and the message quotes the text as it was written.
RoutingService routing_service(const std::string& v) {
    const std::string l = lower(v);
    if (l == "a") return RoutingService::A;
    if (l == "b") return RoutingService::B;
    if (l == "none") return RoutingService::None;
    throw DescProblem{"routing service must be a, b or none, got '" + v + "'"};
}

// Writes the two halves of `WxH` through the pointers. lower() keeps the length of the text, so a
// position found in the lowered copy is valid in the original, and `1024X768` works too.
void panel_size(const std::string& v, u16* width, u16* height) {
    // The first x is taken as the separator. For `1024x768` it is at 4 and gives `1024` and `768`.
    // A width written as 0x400 would be cut behind its leading 0, so sizes are given in decimal.
    const size_t x = lower(v).find('x');
    if (x == std::string::npos) throw DescProblem{"panel size must be WxH, got '" + v + "'"};
    *width = static_cast<u16>(number(v.substr(0, x), "panel width", 0xFFFF));
    *height = static_cast<u16>(number(v.substr(x + 1), "panel height", 0xFFFF));
}
// AGP: a rate is 1, 2, 4 or 8 (an optional 'x' behind it); the aperture a
// power of two from 4M to 256M; the chipset the generic AGP 3.x bridge or
// the Intel i850.
u8 agp_rate(const std::string& v) {
    // Used for the bridge and for the boards, so both accept the same spellings: `4x`, `4X` and
    // `4` give 4.
    std::string t = lower(v);
    // back() must not be called on an empty string, hence the test in front of it. One x is
    // removed at most, and `4xx` still reaches the number parser with a letter in it.
    if (!t.empty() && t.back() == 'x') t.pop_back();
    const u64 r = number(t, "AGP rate", 8);
    // The limit of 8 alone would let 3, 5, 6, 7 and 0 through, so the four rates are compared one
    // by one.
    if (r != 1 && r != 2 && r != 4 && r != 8) throw DescProblem{"AGP rate must be 1x, 2x, 4x or 8x, got '" + v + "'"};
    return static_cast<u8>(r);
}
void set_agp_aperture(MachineDesc& d, const std::string& v) {
    const u32 bytes = size_value(v, "AGP aperture size");
    // A power of two has one bit set, and subtracting 1 clears it and sets the ones below, so the
    // AND gives 0. 64M is 0x4000000 and passes; 96M is 0x6000000, leaves 0x4000000 and is refused.
    // The lower limit also keeps out 0, which the bit test alone would accept.
    if (bytes < (4u << 20) || bytes > (256u << 20) || (bytes & (bytes - 1)) != 0)
        throw DescProblem{"AGP aperture size must be 4M, 8M, ... or 256M, got '" + v + "'"};
    d.agp_aperture = bytes;
}
// Selects how the bridge presents itself; the rate, Fast Write, side-band and aperture keys are
// stored in other fields and are not changed by it.
void set_agp_chipset(MachineDesc& d, const std::string& v) {
    const std::string t = lower(v);
    if (t == "generic")
        d.agp_chipset = AgpChipset::Generic;
    else if (t == "i850")
        d.agp_chipset = AgpChipset::IntelI850;
    else
        throw DescProblem{"AGP chipset must be 'generic' or 'i850', got '" + v + "'"};
}


// bus device function: the first three words of a PCI key's value.
struct PciPlace {
    // devfn packs both numbers in the usual PCI form, the device in bits 7-3 and the function in
    // bits 2-0. Device 2 function 1 is 0x11.
    u8 bus, devfn;
};
// Reads only the first three words and leaves the rest to the caller, who must also check that no
// words are left over. `key` is used for the message alone.
PciPlace pci_place(const std::vector<std::string>& w, const char* key) {
    if (w.size() < 3) throw DescProblem{std::string(key) + ": bus device function expected"};
    // The limits are the widths of the PCI fields: 8 bits of bus, 5 of device and 3 of function.
    // They also keep the function from running into the device bits when the two are joined below.
    const u8 bus = static_cast<u8>(number(w[0], "bus", 255));
    const u8 device = static_cast<u8>(number(w[1], "device", 31));
    const u8 function = static_cast<u8>(number(w[2], "function", 7));
    return {bus, static_cast<u8>(device << 3 | function)};
}

// `used` is the number of words the caller understands, so w[used] is the first surplus one and is
// quoted. It is tested against the size before it is read.
void no_more(const std::vector<std::string>& w, size_t used, const char* key) {
    if (w.size() > used) throw DescProblem{std::string(key) + ": unexpected '" + w[used] + "'"};
}

// bus device function vendor device-id class [header] [command]
void add_pci_device(MachineDesc& d, const std::string& v) {
    // Adds to the list, so several lines describe several functions. Whether the place is free is
    // not decided here, because bridges and boards may be configured by later lines.
    const std::vector<std::string> w = words(v);
    const PciPlace at = pci_place(w, "pci_device");
    // pci_place has only made sure of three words. This test must stand before w[3] to w[5] are
    // read.
    if (w.size() < 6) throw DescProblem{"pci_device: vendor, device id and class expected"};
    PciDeviceDesc p{};
    p.bus = at.bus;
    // The place is taken apart again because PciDeviceDesc stores device and function separately,
    // while the rows for capabilities and bytes keep the packed form. 0x11 gives device 2 and
    // function 1.
    p.device = static_cast<u8>(at.devfn >> 3);
    p.function = static_cast<u8>(at.devfn & 7);
    // 0xFFFF is left out of the range because a configuration read of an absent function gives
    // that value, and the device would look as if it were not there.
    p.vendor = static_cast<u16>(number(w[3], "vendor", 0xFFFE));
    p.device_id = device_id(w[4]);
    p.class_code = static_cast<u32>(number(w[5], "class", 0xFFFFFF));
    // The two optional words are positional: a command can be given only together with a header
    // type in front of it.
    p.header = w.size() > 6 ? static_cast<u8>(number(w[6], "header type", 0xFF)) : 0;
    // The default 0x0007 sets the command bits 0, 1 and 2: I/O decoding, memory decoding and bus
    // mastering.
    p.command = w.size() > 7 ? static_cast<u16>(number(w[7], "command", 0xFFFF)) : 0x0007;
    // Eight words is the full form. A shorter line passes, since the count is tested only upwards.
    no_more(w, 8, "pci_device");
    d.pci_devices.push_back(p);
}

// bus device function offset value / id
template <class Row>
Row pci_offset_row(const std::string& v, const char* key, const char* last, u64 last_max) {
    // Shared by `pci_cap` and `pci_byte`, which have the same five words and differ in the meaning
    // of the last. `last` names that word in the messages and `last_max` bounds it.
    const std::vector<std::string> w = words(v);
    const PciPlace at = pci_place(w, key);
    // The lower and the upper bound are both tested before the row is built, so exactly five words
    // remain and w[3] and w[4] can be read.
    if (w.size() < 5) throw DescProblem{std::string(key) + ": offset and " + last + " expected"};
    no_more(w, 5, key);
    // The row is filled by position, so a type used here must declare bus, devfn, offset and the
    // last value in that order. Reordering its fields would compile and swap the values.
    return Row{at.bus, at.devfn, static_cast<u8>(number(w[3], "offset", 0xFF)),
               static_cast<u8>(number(w[4], last, last_max))};
}

void add_pci_cap(MachineDesc& d, const std::string& v) {
    PciCapDesc c = pci_offset_row<PciCapDesc>(v, "pci_cap", "capability id", 0xFF);
    // The first 64 bytes of configuration space are the standard header, so capabilities begin at
    // 0x40. The two low bits must be clear because capability pointers are dword aligned: 0x44
    // passes, 0x46 leaves 2 and is refused.
    if (c.offset < 0x40 || (c.offset & 3)) throw DescProblem{"pci_cap: offset must be a multiple of 4 from 0x40"};
    // The order of the lines is kept in the list, which matters because each capability is
    // appended to the list of its function.
    d.pci_caps.push_back(c);
}

// Takes no function number, since the fault concerns function 1 of a device that has only function
// 0.
void add_pci_phantom(MachineDesc& d, const std::string& v) {
    const std::vector<std::string> w = words(v);
    // Too few and too many words are both covered by this one test, so no_more is not needed here.
    if (w.size() != 2) throw DescProblem{"pci_phantom: bus device expected"};
    const u16 bus = static_cast<u16>(number(w[0], "bus", 255));
    // The bus is in the high byte and the plain device number in the low one: bus 1 device 3 gives
    // 0x0103. This is not the packed devfn form, where device 3 would be 0x18.
    d.pci_phantoms.push_back(static_cast<u16>(bus << 8 | number(w[1], "device", 31)));
}

// The monitor's directory must be there when the machine boots.
void set_monitor(MachineDesc& d, const std::string& v) {
    // The check happens when the line is read, and a relative path is resolved against the working
    // directory of that moment. The path is stored as written.
    struct stat st {};
    // stat follows symbolic links, so a link to a directory is accepted. A plain file at that path
    // fails the last test and gets the same message as a missing one.
    if (v.empty() || ::stat(v.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw DescProblem{"no directory '" + v + "'"};
    d.monitor = v;
}

// The slot behind the parallel port holds board 1 or board 2.
void set_power_slot(MachineDesc& d, const std::string& v) {
    // The slot is stored as an index from 0, so `board1` gives 0 and `board2` gives 1, which is
    // the index into d.boards.
    const std::string l = lower(v);
    if (l != "board1" && l != "board2") throw DescProblem{"power_slot must be board1 or board2, got '" + v + "'"};
    // The count is the one known at this moment, so `boards = 2` has to stand before this key in
    // the file. `board1` has no such condition.
    if (l == "board2" && d.boards.size() < 2) throw DescProblem{"power_slot board2 needs boards = 2"};
    d.power_slot = l == "board1" ? 0 : 1;
}

void set_child_time_limit(MachineDesc& d, const std::string& v) {
    // The upper limit is one hour. As the number is only bounded from above, 0 is caught by the
    // next statement, after it has been stored.
    d.child_time_limit = static_cast<u32>(number(v, "child time limit", 3600));
    if (d.child_time_limit == 0) throw DescProblem{"child_time_limit must be 1 to 3600 seconds"};
}

void set_text_rows(MachineDesc& d, const std::string& v) {
    // The bound of 50 only gives an early message for large numbers; the comparison below is what
    // restricts the value to the two row counts.
    const u64 rows = number(v, "text rows", 50);
    if (rows != 25 && rows != 50) throw DescProblem{"text_rows must be 25 or 50"};
    d.text_rows = static_cast<u8>(rows);
}
}  // namespace

// The one list of machine keys, used both for setting values and for documentation. A row holds
// the name, the setter, the text on the accepted values and the default as text. That text only
// describes: changing it here does not change the value a description starts with. The texts go
// into a Markdown table through doc_line, so a vertical bar in them would split a cell.
const std::vector<KeyRow>& machine_key_rows() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // Since C++11 a first call from two threads at once builds it only once. The setters without
    // captures convert to plain function pointers.
    static const std::vector<KeyRow> rows = {
        {"clock", set_clock,
         "`real` (host time) or `virtual` (time advances by a fixed cost per hardware access and jumps to the next "
         "BIOS tick while a program only polls time or the keyboard; runs are fast and repeatable)",
         "`real`"},
        {"start_time", set_start_time, "`HH:MM:SS`, time of day at start (virtual clock)", "`12:00:00`"},
        {"keys",
         [](MachineDesc& d, const std::string& v) {
             parse_key_script(v);  // validate now
             // Only the text is stored. The parse in front of it throws on a bad script, so this
             // line is reached with a script that parses, and an earlier script stays in place
             // when the new one is wrong.
             d.keys = v;
         },
         "key script: keys separated by blanks; a single character is that key; `ESC`, `ENTER`, `SPACE`, `TAB`, "
         "`BACKSPACE`, `F1`-`F10`, `HOME`, `END`, `UP`, `DOWN`, `LEFT`, `RIGHT`, `PGUP`, `PGDN`, `INS`, `DEL`; "
         "`0xNN` a raw code; `WAIT`: the keys after it are not seen by a poll for a key until the program reads a "
         "key and no earlier key is left (an answer to a question asked after a test that polls for ESC)",
         "none: the terminal's keys when standard input is one"},
        {"xms", [](MachineDesc& d, const std::string& v) { d.xms = yes_no(v); }, "`yes` / `no`", "`yes`"},
        {"xms_free", set_xms_free,
         "the largest free block the XMS driver reports (function 88h): `0` or a multiple of `1K` up to `64M`, "
         "which lies above the 64M that DPMI memory blocks come from",
         "`64M`"},
        {"emm", [](MachineDesc& d, const std::string& v) { d.emm = yes_no(v); },
         "an expanded-memory manager is loaded (its `EMMXXXX0` header behind interrupt 67h)", "`no`"},
        {"cpu_vendor", set_cpu_vendor, "the CPU's 12-character CPUID vendor text", "`GenuineIntel`"},
        {"cpu_mtrr", [](MachineDesc& d, const std::string& v) { d.cpu_mtrr = yes_no(v); },
         "CPUID function 1 reports MTRRs (EDX bit 12)", "`yes`"},
        {"mtrr_used",
         [](MachineDesc& d, const std::string& v) { d.mtrr_used = static_cast<u32>(number(v, "MTRR pair count", 8)); },
         "`0`-`8`: variable MTRR pairs already valid at boot (MSRs 0x200/0x201 upward, write-back, 256M each from 0)",
         "`0`"},
        {"mono", [](MachineDesc& d, const std::string& v) { d.mono = yes_no(v); },
         "a monochrome adapter beside the VGA; console output goes to its text cells while the BIOS data area describes it", "`no`"},
        {"windows", [](MachineDesc& d, const std::string& v) { d.windows = yes_no(v); },
         "running in a Windows DOS box", "`no`"},
        {"mouse", [](MachineDesc& d, const std::string& v) { d.mouse = yes_no(v); }, "a mouse driver (int 33h functions 0, 3, 4, 7, 8 and 15)", "`no`"},
        {"mouse_states", set_mouse_states,
         "the mouse's moves: `x,y,buttons` items separated by blanks (pixels; buttons bit 0 left, bit 1 right); "
         "each call of function 3 reports the next, kept inside the range the program set, and the last repeats",
         "none: the mouse stays where it was put"},
        {"agp_bridge", [](MachineDesc& d, const std::string& v) { d.agp_bridge = yes_no(v); },
         "an AGP bridge at 0:1.0 (secondary bus 1), and the host bridge at 0:0.0 answers as its AGP target (an "
         "AGP board sits on bus 1: `board1.bus = 1`)",
         "`no`"},
        {"host", set_host,
         "`other`, or the two-letter id of one of the maker's host bridges (integrated chipsets) at 0:0.0",
         "`other`"},
        {"host_revision",
         [](MachineDesc& d, const std::string& v) {
             // A revision is stored even with `host = other`; the two keys write separate fields
             // and can stand in either order.
             d.host_revision = static_cast<u8>(number(v, "host revision", 0xFF));
         },
         "revision byte of the host bridge", "`0`"},
        {"agp_chipset", set_agp_chipset,
         "the AGP bridge's chipset: `generic` (an AGP 3.x bridge of another maker, version 3.5, mode 3; its aperture "
         "size and GART in its AGP capability) or `i850` (Intel i850, 8086:2530, AGP 2.0; aperture size and GART in "
         "its chipset registers)",
         "`generic`"},
        {"agp_bridge_rate", [](MachineDesc& d, const std::string& v) { d.agp_bridge_rate = agp_rate(v); },
         "the bridge's highest AGP rate, `1x`-`8x` (in mode 3 the bridge offers 4x, or 4x and 8x)", "`4x`"},
        {"agp_bridge_fw", [](MachineDesc& d, const std::string& v) { d.agp_bridge_fw = yes_no(v); },
         "the bridge reports Fast Write", "`no`"},
        {"agp_bridge_sba", [](MachineDesc& d, const std::string& v) { d.agp_bridge_sba = yes_no(v); },
         "the bridge reports side-band addressing", "`yes`"},
        {"agp_aperture", set_agp_aperture,
         "the bridge's aperture size at power-up: `4M`, `8M`, ... `256M` (the aperture lies at 0xE0000000; the bridge "
         "takes any size down to 4M)",
         "`64M`"},
        {"boards", set_boards, "`0` to `3` adapters (write it before any `board2.` or `board3.` key)", "`1`"},
        {"pci_bios", [](MachineDesc& d, const std::string& v) { d.pci_bios = yes_no(v); },
         "`no`: there is no PCI BIOS (its installation check fails)", "`yes`"},
        {"text_rows", set_text_rows, "`25` or `50`: rows of the text screen (mode 3) at boot", "`25`"},
        {"pci_device", add_pci_device,
         "one more PCI function, one line each: `bus device function vendor device-id class [header] [command]` "
         "(`class` as 0xBBSSPP; `header` with bit 7 for a multi-function device, default 0; `command` default 7); "
         "vendor, device id and class are read-only, the status bits 8 and 11-15 are cleared by writing 1; a place that "
         "the host bridge, a bridge, a board or an earlier `pci_device` line takes is an error naming both",
         "none"},
        {"pci_cap", add_pci_cap,
         "`bus device function offset id`: a capability appended to that function's list (offset a multiple of 4 "
         "from 0x40)",
         "none"},
        {"pci_byte", [](MachineDesc& d, const std::string& v) {
             // Unlike `pci_cap` there is no alignment rule and no lower limit: an offset from 0 to
             // 0xFF is accepted, the standard header included.
             d.pci_bytes.push_back(pci_offset_row<PciByteDesc>(v, "pci_byte", "value", 0xFF));
         },
         "`bus device function offset value`: a configuration byte as the machine boots (after `pci_cap`)", "none"},
        {"pci_phantom", add_pci_phantom,
         "`bus device`: that single-function device answers at function 1 too, with function 0's space", "none"},
        // The monitor (monitor.cpp).
        {"monitor", set_monitor,
         "a directory (relative to the program's working directory), which must exist: each operator verdict "
         "prompt leaves there a PNG picture of what the active CRTC shows, `<test>-<xres>x<yres>x<bpp>-<nnn>.png`",
         "none: no monitor"},
        // The slot behind the parallel port (parallel.cpp) and the programs a program starts.
        {"power_slot", set_power_slot,
         "`board1` or `board2` (with `boards = 2`): the board whose slot the parallel port's data latch powers; "
         "0x11 written to port 0x378 switches the slot off (its functions answer vendor 0xFFFF and keep no "
         "configuration write, while the PCI BIOS still reports success), 0x01 switches it on again with its "
         "power-on configuration space; every write to 0x378 is kept with its BIOS tick count",
         "`board1`"},
        {"child_time_limit", set_child_time_limit,
         "`1`-`3600`: host seconds a program started by a program may run before it is ended", "`60`"},
    };
    // The caller gets the list itself, not a copy, and can't change it.
    return rows;
}

// Board identification keys.
namespace {
// The ROM's display table: `none` removes it; a number adds it and sets one
// of its bytes (the revision, or the tuner type).
void display_table_byte(BoardDesc& b, const std::string& v, const char* what, u64 max, u8* byte) {
    // Several keys use this one flag: `display_table`, `tuner`, `mm_audio_chip` and
    // `mm_video_chip`. `none` in one of them removes the table for the others too, and a later
    // number brings it back with the bytes it had, so the last of these lines decides.
    if (lower(v) == "none") {
        b.display_table = false;
        return;
    }
    // Each of the keys can create the table alone, and the bytes it doesn't mention keep their
    // stored values. `byte` must point into the same board, or the flag and the byte would belong
    // to different tables.
    b.display_table = true;
    *byte = static_cast<u8>(number(v, what, max));
}

// The list is rebuilt from nothing, so the line replaces the default connector. `none` leaves it
// empty; it is compared exactly and so has to be in lower case.
void set_connectors(BoardDesc& b, const std::string& v) {
    b.connectors.clear();
    if (v == "none") return;
    size_t at = 0;
    // Equality is included so that the piece behind the last comma is looked at too. In `2,3` the
    // first comma is at 1, which gives `2` and moves on to 2; the next search ends at the size, 3,
    // gives `3` and moves on to 4, where the loop stops.
    while (at <= v.size()) {
        // find returns npos when no comma follows, and min turns that into the end of the text,
        // which makes the last piece end properly.
        const size_t comma = std::min(v.find(',', at), v.size());
        b.connectors.push_back(static_cast<u8>(number(v.substr(at, comma - at), "connector type", 15)));
        // Steps over the comma. For the last piece this puts the position one beyond the size, and
        // this is what ends the loop.
        at = comma + 1;
    }
    // Counted after the loop, so a wrong number in a long list is reported before the length of
    // the list.
    if (b.connectors.size() > 15) throw DescProblem{"at most 15 connectors"};
}
void set_memory_type(BoardDesc& b, const std::string& v) {
    // The word is compared as written, without lower(), and is refused before the field is
    // touched. After this test anything that is not `ddr` must be `sdr`.
    if (v != "sdr" && v != "ddr") throw DescProblem{"memory type must be sdr or ddr, got '" + v + "'"};
    b.ddr = v == "ddr";
}
void set_clock_source(BoardDesc& b, const std::string& v) {
    if (v != "crystal" && v != "oscillator") throw DescProblem{"clock source must be crystal or oscillator, got '" + v + "'"};
    // One flag holds the choice: true for the crystal, false for the oscillator, which is sure to
    // be the other word after the test above.
    b.crystal_source = v == "crystal";
}
// The three words exclude each other, so the field is replaced and never combined: `downgraded`
// after `4p` leaves only the downgrade bit. `8p` is the state with neither bit set.
void set_emu_straps(BoardDesc& b, const std::string& v) {
    if (v == "8p")
        b.emu_straps = 0;
    else if (v == "4p")
        b.emu_straps = board_id_reg::EMU_4P;
    else if (v == "downgraded")
        b.emu_straps = board_id_reg::EMU_DOWNGRADED;
    else
        throw DescProblem{"EMU straps must be 8p, 4p or downgraded, got '" + v + "'"};
}
// An I2C device's 8-bit address: its write address, even.
u8 i2c_address(const std::string& v) {
    // On the bus the lowest bit of the address byte tells a read from a write, so a device is
    // named by the even form. The 7-bit address 0x63 is written 0xC6 here, and 0xC7 is refused.
    const u64 a = number(v, "I2C address", 0xFE);
    if (a & 1) throw DescProblem{"I2C address must be an even 8-bit (write) address, got '" + v + "'"};
    return static_cast<u8>(a);
}
// The board's own I2C device at an address, or null.
const BoardI2cName* board_i2c_device_at(const BoardDesc& b, u8 a) {
    // Looks only at the devices that `i2c_board_devices` has switched on in the board's mask. The
    // result points at the entry of the name table, so that callers can put the device's name into
    // their message.
    for (const BoardI2cName& n : board_i2c_names()) {
        if (!(b.i2c_board_devices & board_i2c_bit(n.kind))) continue;
        // One kind of device can answer at several addresses, and a 0 in its address list is an
        // empty place. Without the test for 0 a search for address 0 would hit such a place.
        for (u8 at : n.addresses)
            if (at != 0 && at == a) return &n;
    }
    return nullptr;
}
// The 8-bit address the board's I2C decoder takes, 0 for none.
u8 i2c_decoder_bus(const BoardDesc& b) {
    // i2c_decoder_address checks the configured number and reports through the pointer whether it
    // is a 10-bit address. The conditional makes sure that this has happened before ten_bit is
    // read. A board whose number is not accepted gives 0.
    bool ten_bit = false;
    return i2c_decoder_address(b.i2c_decoder, &ten_bit) ? i2c_decoder_bus_address(b.i2c_decoder, ten_bit) : 0;
}
std::string hex_address(u8 a) {
    // The format writes four characters and the terminating zero, so the buffer has room to spare
    // for a u8.
    char at[8];
    std::snprintf(at, sizeof at, "0x%02X", a);
    return at;
}
// Only builds the exception; the caller throws it. The two setters that can run into the decoder
// use it and so give the same message.
DescProblem decoder_there(u8 a) {
    return DescProblem{"a device is already at I2C address " + hex_address(a) + " (i2c_decoder)"};
}
// The decoder's address: one of the probe's, on the bus free of the board's
// other devices.
void set_i2c_decoder(BoardDesc& b, const std::string& v) {
    // This setter, add_i2c_device and set_i2c_board_devices each test their new address against
    // what the other two have stored. A conflict is therefore found in whatever order the three
    // keys stand, and it is reported at the later line.
    if (lower(v) == "none") {
        b.i2c_decoder = 0;
        return;
    }
    const u16 a = static_cast<u16>(number(v, "I2C decoder address", 0xFF));
    // The call below sets this to the width of the address, and the next step needs it: the same
    // number can't be turned into a bus address without knowing which of the two forms it is.
    bool ten_bit = false;
    if (!i2c_decoder_address(a, &ten_bit))
        throw DescProblem{"I2C decoder address must be 7-bit 0x20, 0x21, 0x44, 0x45 or 10-bit 0x40, 0x42, 0x88, 0x8A, "
                          "got '" + v + "'"};
    // Comparisons have to use the 8-bit bus address, not the number as written. `0x45` is a 7-bit
    // address and becomes 0x8A, which is an address of `board_device`; `0x20` becomes 0x40, where
    // `afc` sits.
    const u8 bus = i2c_decoder_bus_address(a, ten_bit);
    const BoardI2cName* n = board_i2c_device_at(b, bus);
    // The list of plain devices already holds 8-bit addresses, so the values can be compared
    // directly.
    const bool taken = std::find(b.i2c_devices.begin(), b.i2c_devices.end(), bus) != b.i2c_devices.end();
    // If both lists hold the address, the board's own device is the one named. The message shows
    // the number as written next to the bus address, since the two differ.
    if (n != nullptr || taken)
        throw DescProblem{"i2c_decoder " + v + " is I2C address " + hex_address(bus) + ", taken by " +
                          (n != nullptr ? std::string(n->name) : std::string("an i2c_device"))};
    // The number is stored as written, and i2c_decoder_bus works out the bus address from it
    // whenever it is needed. Nothing is stored when a test above has thrown, so the earlier
    // decoder stays.
    b.i2c_decoder = a;
}
// One line per device; a second device at an address is an error of its line.
// Comma-separated offsets of LOGO markers, each inside the 64 KB image; `none`.
void set_rom_logos(BoardDesc& b, const std::string& v) {
    // Starts from an empty list, so the offsets given replace the default ones, and `none` leaves
    // no marker at all.
    b.rom_logos.clear();
    if (lower(v) == "none") return;
    size_t at = 0;
    // The same walk over commas as in set_connectors, with the last piece ending at the end of the
    // text. `0x7000,0x9000` gives two offsets, in the order written.
    while (at <= v.size()) {
        const size_t comma = std::min(v.find(',', at), v.size());
        // The limit leaves room for the four characters: a marker at 0xFFFC takes the bytes up to
        // 0xFFFF, the last of the image.
        b.rom_logos.push_back(static_cast<u32>(number(v.substr(at, comma - at), "LOGO offset", 0xFFFC)));
        at = comma + 1;
    }
}
void add_i2c_device(BoardDesc& b, const std::string& v) {
    // Each line adds one address to the list, after it has been compared with the three places
    // where an address may be in use: earlier lines, the board's own devices and the decoder.
    const u8 a = i2c_address(v);
    if (std::find(b.i2c_devices.begin(), b.i2c_devices.end(), a) != b.i2c_devices.end())
        throw DescProblem{"a device is already at I2C address " + v};
    // This sees only the devices switched on so far. If `i2c_board_devices` comes later in the
    // file, that setter makes the same comparison from its side.
    if (const BoardI2cName* n = board_i2c_device_at(b, a))
        throw DescProblem{"a device is already at I2C address " + v + " (" + n->name + ")"};
    if (a == i2c_decoder_bus(b)) throw decoder_there(a);
    b.i2c_devices.push_back(a);
}
// Names separated by commas or blanks, or `none`; an address an
// `i2c_device` line already takes is an error.
void set_i2c_board_devices(BoardDesc& b, const std::string& v) {
    // The new set is collected in a local mask, so an unknown name leaves the board's devices as
    // they were. The line replaces the earlier set.
    u16 mask = 0;
    std::string word;
    // The blank at the end closes the last name, because the loop below handles a name only when
    // it meets a separator. For `none` the text is empty, the loop doesn't run and the mask stays
    // 0.
    const std::string text = lower(v) == "none" ? "" : v + " ";
    for (char c : text) {
        if (c != ',' && c != ' ' && c != '\t') {
            word += c;
            continue;
        }
        // Two separators in a row, as in `tuner, afc`, end an empty word, which is skipped instead
        // of being looked up.
        if (word.empty()) continue;
        const auto& names = board_i2c_names();
        // The names are compared as written, so they have to be in lower case, while `none` is
        // accepted in either case.
        auto it = std::find_if(names.begin(), names.end(), [&](const BoardI2cName& n) { return word == n.name; });
        if (it == names.end()) throw DescProblem{"unknown board I2C device '" + word + "'"};
        // A name given twice sets the same bit again and changes nothing.
        mask |= board_i2c_bit(it->kind);
        word.clear();
    }
    // The mask must be stored before the tests that follow, since board_i2c_device_at reads it
    // from the board. On a conflict the exception therefore leaves the new mask in place.
    b.i2c_board_devices = mask;
    // Looks from each plain device to the board's own ones, the counterpart of the test in
    // add_i2c_device. The first conflict in the order of the `i2c_device` lines is the one
    // reported.
    for (u8 a : b.i2c_devices) {
        if (const BoardI2cName* n = board_i2c_device_at(b, a)) {
            char at[8];
            std::snprintf(at, sizeof at, "0x%02X", a);
            throw DescProblem{std::string("a device is already at I2C address ") + at + " (" + n->name + ")"};
        }
    }
    // A result of 0 means that the board has no decoder on this bus, and there is nothing to
    // compare.
    if (const u8 a = i2c_decoder_bus(b); a != 0 && board_i2c_device_at(b, a) != nullptr) throw decoder_there(a);
}
// `tv_cables`: one cable kind for both, or composite then S-video.
TvCable tv_cable(const std::string& v) {
    // The same words serve for both cables. Whether the board has the decoder that a word names is
    // not looked at here.
    const std::string l = lower(v);
    if (l == "none") return TvCable::None;
    if (l == "onboard") return TvCable::Onboard;
    if (l == "capture") return TvCable::Capture;
    if (l == "decoder2") return TvCable::Decoder2;
    throw DescProblem{"a TV cable goes to none, onboard, capture or decoder2, got '" + v + "'"};
}
void set_tv_cables(BoardDesc& b, const std::string& v) {
    // Reading from a stream splits at blanks and drops leading and repeated ones. A word that is
    // not there leaves its string empty, and the tests below rely on that.
    std::istringstream in(v);
    std::string composite, svideo, more;
    in >> composite >> svideo >> more;
    // The third string exists only to notice surplus text. An empty first word means that the
    // whole line was blank.
    if (composite.empty() || !more.empty()) throw DescProblem{"tv_cables takes one or two words, got '" + v + "'"};
    b.tv_composite = tv_cable(composite);
    // With one word the S-video cable copies the composite one: `onboard` connects both to it,
    // while `onboard none` leaves S-video without a cable.
    b.tv_svideo = svideo.empty() ? b.tv_composite : tv_cable(svideo);
}
// A frequency in MHz: a decimal number above 0 and below `max`.
double megahertz(const std::string& v, const char* what, double max) {
    char* end = nullptr;
    // strtod reports where it stopped, and only a stop at the terminating zero means that the
    // whole text was a number: `55.25x` stops at the x and is refused. An empty text would also
    // stop at a zero, so it has a test of its own.
    const double f = std::strtod(v.c_str(), &end);
    // The range is written as a negated AND so that NaN is refused as well: strtod accepts that
    // word, and a comparison with NaN is false. Both ends are excluded, so the result is never 0,
    // the value that stands for no station.
    if (v.empty() || *end != '\0' || !(f > 0 && f < max))
        throw DescProblem{std::string(what) + " must be a number of MHz above 0 and below " +
                          std::to_string(static_cast<int>(max)) + ", got '" + v + "'"};
    return f;
}
// `MHz [IF MHz]`, or `none`.
void set_tuner_station(BoardDesc& b, const std::string& v) {
    // A frequency of 0 marks the absence of a station. The IF keeps its old value here, which has
    // no effect, since each line that gives a station sets it again.
    if (lower(v) == "none") {
        b.tuner_station = 0;
        return;
    }
    const size_t blank = v.find(' ');
    // Without a blank the position is npos, and substr then takes the whole text. `211.25` gives
    // that frequency, and `211.25 38.9` gives the part in front of the blank.
    b.tuner_station = megahertz(v.substr(0, blank), "tuner station", 2000);
    // The IF is set in both cases, so a line with one number returns to 45.75 even if an earlier
    // line gave another. For 211.25 the module's divider is then expected near (211.25 + 45.75) x
    // 16 = 4112.
    b.tuner_station_if = blank == std::string::npos ? 45.75 : megahertz(v.substr(blank + 1), "tuner station IF", 200);
}
void set_board_class(BoardDesc& b, const std::string& v) {
    // Only the flag changes. The device id and the VIP slots of a capture board are set by their
    // own keys.
    const std::string l = lower(v);
    if (l != "display" && l != "multimedia") throw DescProblem{"class must be display or multimedia, got '" + v + "'"};
    b.multimedia = l == "multimedia";
}
void set_second_function_id(BoardDesc& b, const std::string& v) {
    // Compared as written, in lower case. The flag below is true for `own`, and the test here
    // makes `board` the only other case.
    if (v != "own" && v != "board") throw DescProblem{"second function id must be own or board, got '" + v + "'"};
    b.second_id_own = v == "own";
}
}  // namespace

// The keys that belong to one adapter. The form is that of machine_key_rows, but the setters get a
// BoardDesc and do not know which board it is, so they can't compare it with the other boards.
// Rows that call display_table_byte or one of the I2C setters depend on what other keys have
// stored; the others write their own fields.
const std::vector<BoardKeyRow>& board_key_rows() {
    // Made once, on the first call, and never changed afterwards. The setters are lambdas without
    // captures or named functions, so a row holds no state of its own.
    static const std::vector<BoardKeyRow> rows = {
        {"device", [](BoardDesc& b, const std::string& v) { b.device = device_id(v); },
         "two letters (`BA`, `HA`, ...) or a number", "`BA`"},
        {"revision",
         [](BoardDesc& b, const std::string& v) { b.revision = static_cast<u8>(number(v, "revision", 0xFF)); },
         "PCI revision byte", "`0`"},
        {"config_rev",
         [](BoardDesc& b, const std::string& v) { b.config_rev = static_cast<u8>(number(v, "config_rev", 0xF)); },
         "revision id in CONFIG_CNTL bits 19-16", "`0`"},
        {"memory", set_memory, "video memory: a multiple of `4M` from `4M` to `128M` (`8M`, `32M`, `64M`, ...)",
         "`32M`"},
        {"rom", set_rom, "linear address of the video ROM (a multiple of 0x800 in 0xC0000-0xFF7FF) or `none`",
         "`0xC0000` (board 2: `0xC8000`)"},
        {"functions", set_functions, "`1`, or `2` for a VGA function with a secondary display function", "`1`"},
        {"bus", [](BoardDesc& b, const std::string& v) { b.bus = static_cast<int>(number(v, "bus", 1)); },
         "`0`, or `1` behind a PCI-to-PCI bridge", "`0`"},
        {"reg_bar", [](BoardDesc& b, const std::string& v) { b.reg_bar = yes_no(v); },
         "`no`: the register BAR reads 0", "`yes`"},
        {"bus_master", [](BoardDesc& b, const std::string& v) { b.bus_master = yes_no(v); },
         "PCI command bit 2 at power-up", "`yes`"},
        {"io_space", [](BoardDesc& b, const std::string& v) { b.io_space = yes_no(v); },
         "PCI command bit 0 (I/O decoding) at power-up; `no`: its I/O window answers nothing until a program sets "
         "the bit",
         "`yes`"},
        {"memory_space", [](BoardDesc& b, const std::string& v) { b.memory_space = yes_no(v); },
         "PCI command bit 1 (memory decoding) at power-up; `no`: its apertures answer nothing until a program sets "
         "the bit",
         "`yes`"},
        {"class", set_board_class,
         "`display` (PCI base class 3) or `multimedia` (base class 4, as a capture board of the multimedia board "
         "line: give it `device` = the capture board's id `QE` and `vip0 = decoder1`)",
         "`display`"},
        {"vga", [](BoardDesc& b, const std::string& v) { b.vga = yes_no(v); },
         "`no`: function 0 is another display controller (sub-class 0x80), not a VGA controller", "`yes`"},
        {"crystal",
         [](BoardDesc& b, const std::string& v) { b.crystal = static_cast<u16>(number(v, "crystal", 0xFFFF)); },
         "reference crystal in the video ROM's PLL block, in units of 10 kHz (`2863`, `1432`, ...; `0` for a ROM "
         "without one)",
         "`2700`"},
        {"engine_clock",
         [](BoardDesc& b, const std::string& v) {
             // The unit is 10 kHz, so 100 MHz is written 10000 and the 16-bit field ends at 655.35
             // MHz.
             b.engine_clock = static_cast<u16>(number(v, "engine clock", 0xFFFF));
         },
         "engine clock in the video ROM's PLL block (word at +8), in units of 10 kHz (`10000` for 100 MHz; below "
         "`100` reads as 0 MHz)",
         "`16600`"},
        {"vip0", [](BoardDesc& b, const std::string& v) { b.vip[0] = vip_slot(v); },
         "what answers on VIP device 0: `decoder2` (the second-generation decoder, its register file at power-on "
         "values), `decoder1` (the first-generation decoder: its VIP id at register 0, revision 0x0103 at register 3, "
         "an indirect window at registers 0x060-0x062 onto 512 indirect registers; other registers keep what is "
         "written), `tv_encoder` (the external TV encoder: the maker's vendor id at register 0, other registers keep "
         "what is written) or `none`",
         "`decoder2`"},
        {"vip1", [](BoardDesc& b, const std::string& v) { b.vip[1] = vip_slot(v); }, "the same for VIP device 1",
         "`none`"},
        {"vip2", [](BoardDesc& b, const std::string& v) { b.vip[2] = vip_slot(v); }, "the same for VIP device 2",
         "`none`"},
        {"vip3", [](BoardDesc& b, const std::string& v) { b.vip[3] = vip_slot(v); }, "the same for VIP device 3",
         "`none`"},
        {"decoder_revision",
         [](BoardDesc& b, const std::string& v) {
             // One revision for the whole board: two slots that both hold a second-generation
             // decoder report the same.
             b.decoder_revision = static_cast<u16>(number(v, "decoder revision", 0xFFFF));
         },
         "revision word (VIP_REVISION_ID) of the board's second-generation decoders", "`1`"},
        {"agp_rate", [](BoardDesc& b, const std::string& v) { b.agp_rate = agp_rate(v); },
         "the board's highest AGP rate, `1x`-`8x`; a board of 4x or 8x in front of a `generic` bridge answers as an "
         "AGP 3.0 board in mode 3",
         "`4x`"},
        {"agp_fw", [](BoardDesc& b, const std::string& v) { b.agp_fw = yes_no(v); },
         "the board's AGP status reports Fast Write", "`no`"},
        {"agp_sba", [](BoardDesc& b, const std::string& v) { b.agp_sba = yes_no(v); },
         "the board's AGP status reports side-band addressing", "`yes`"},
        // Display routing through the video BIOS, the panel and the ROM's display table.
        {"routing_service", [](BoardDesc& b, const std::string& v) { b.routing_service = routing_service(v); },
         "the video BIOS's display-routing service: `a` (AL = 14h, 15h), `b` (AL = 82h, 83h, 84h) or `none` (every "
         "routing call answers AH = 1); the routing query answers the device mask of the last routing set",
         "`a`"},
        {"routing_outputs",
         [](BoardDesc& b, const std::string& v) { b.routing_outputs = static_cast<u8>(number(v, "device mask", 0xFF)); },
         "the device mask (in the service's bits) the routing query answers at power-up; `0` for the CRT alone",
         "`0`"},
        {"lvds_panel", [](BoardDesc& b, const std::string& v) { panel_size(v, &b.panel_width, &b.panel_height); },
         "`WxH`: the LVDS panel record of the ROM's panel table (AL = 80h gives DX:DI, the table's 16 entries all "
         "name this record)",
         "`1024x768`"},
        {"panel_index",
         [](BoardDesc& b, const std::string& v) { b.panel_index = static_cast<u8>(number(v, "panel index", 0xFF)); },
         "the LVDS panel index in byte 2 of BIOS_3_SCRATCH at power-up", "`0`"},
        {"lcd_expansion",
         [](BoardDesc& b, const std::string& v) { b.lcd_expansion = static_cast<u16>(number(v, "expansion", 0xFFFF)); },
         "the expansion state of service b (CX of AL = 82h, BX = 0007h) at power-up", "`0`"},
        {"bios_tv_standard", set_bios_tv_standard,
         "the TV standard of the video BIOS's AX = A016h service (answered at AH = A0h whatever the ROM's "
         "instance) at power-up, any byte (`1` NTSC, `2` PAL, ...): CH = 1 stores CL, CH = 0 answers the "
         "standard in CH and CL; `none`: every A016h call answers AH = 1",
         "`1`"},
        {"display_table",
         [](BoardDesc& b, const std::string& v) {
             // The limit is 15 because the revision is kept in the low four bits of its byte in
             // the ROM.
             display_table_byte(b, v, "display table revision", 15, &b.display_table_revision);
         },
         "the ROM's display table (also its multimedia table), behind word 38h of the ROM's information table: "
         "its revision (low nibble of byte 2; `tuner` alone gives 7), or `none` (the word is 0)",
         "`none`"},
        {"connectors", set_connectors,
         "connector types of the video ROM's connector table, comma-separated (`0` none, `1` proprietary, `2` CRT, "
         "`3` DVI-I, `4` DVI-D, `5`-`15` types without a name), at most 15; `none`: no connector table",
         "`2`"},
        {"tuner",
         [](BoardDesc& b, const std::string& v) { display_table_byte(b, v, "tuner type", 0xFF, &b.tuner_type); },
         "the tuner type in byte 0 of the ROM's display table, which it adds when `display_table` has not (`0`: a "
         "table without a tuner); `none`: no table",
         "`none`"},
        {"ecostride",
         [](BoardDesc& b, const std::string& v) { b.ecostride = static_cast<u16>(number(v, "EcoStride", 0xFFFF)); },
         "word at +0x11 of the video ROM's power-management table (`0`: EcoStride not supported)", "`0`"},
        {"emu_downgrade", [](BoardDesc& b, const std::string& v) { b.emu_downgrade = yes_no(v); },
         "the video ROM's EMU downgrade bit (ROM + 0x75, bit 2)", "`no`"},
        {"memory_type", set_memory_type,
         "`sdr` or `ddr`: MEM_SDRAM_MODE_REG bit 30, on the Pardo family PLL_PWRMGT_CNTL (PLL 0x15) bit 31",
         "`sdr`"},
        {"clock_source", set_clock_source, "`crystal` or `oscillator`: CLK_PIN_CNTL (PLL 1) bit 0", "`oscillator`"},
        {"multi_function",
         [](BoardDesc& b, const std::string& v) {
             // Two bits of the register hold this value, hence the limit of 3.
             b.multi_function = static_cast<u8>(number(v, "multi-function kind", 3));
         },
         "CONFIG_XSTRAP bits 5-4: `1` PCI-PCI, `2` AGP-PCI, `3` AGP-AGP multi-function device, `0` none", "`0`"},
        {"emu_straps", set_emu_straps,
         "CONFIG_XSTRAP EMU straps: `8p` (bits 1 and 14 clear), `4p` (bit 1), `downgraded` (bit 14)", "`8p`"},
        {"agp_cap", [](BoardDesc& b, const std::string& v) { b.agp_cap = yes_no(v); },
         "`no`: the adapter's PCI capability list holds no AGP capability; it still carries its power-management "
         "capability",
         "`yes`"},
        {"rom_info_table",
         [](BoardDesc& b, const std::string& v) {
             // The number is stored without being compared with the place of the tables, so a test
             // can give the ROM a pointer that leads elsewhere.
             b.rom_info_table = static_cast<u16>(number(v, "information table offset", 0xFFFF));
         },
         "the word at ROM + 0x48, the information table's offset; the tables are built at 0x100 whatever it says",
         "`0x100`"},
        {"second_function_id", set_second_function_id,
         "device id of the secondary display function (`functions 2`): `own`, one of the maker's second-function "
         "ids, or `board`, the board's own device id",
         "`own`"},
        {"bm_disable_held", [](BoardDesc& b, const std::string& v) { b.bm_disable_held = yes_no(v); },
         "`yes`: BUS_CNTL bit 6 (bus mastering disabled) is set at power-up and no write clears it", "`no`"},
        {"i2c_device", add_i2c_device,
         "a device on the I2C engine's bus at that 8-bit (even, write) address, with 256 byte registers: the first "
         "byte written after its address sets the register pointer, further bytes write and reads read from it "
         "onwards; a line each, two devices at one address are an error",
         "none"},
        {"dsp_firmware",
         [](BoardDesc& b, const std::string& v) {
             // Words in either case are accepted, and a third word throws before the flag is
             // written.
             const std::string l = lower(v);
             if (l != "running" && l != "none")
                 throw DescProblem{"dsp_firmware must be running or none, got '" + v + "'"};
             // The key is stored as a flag on the board and is accepted whether or not the board
             // has a second-generation decoder.
             b.dsp_firmware = l == "running";
         },
         "`running`: the second-generation decoder's DSP runs its firmware from power-up and answers host commands "
         "(FB_SCRATCH0, FB_SCRATCH1, FB_INT, INT_CNTL bit 25) until a DSP block reset (MASTER_CNTL bit 4); `none`: "
         "nothing answers",
         "`none`"},
        {"tv_cables", set_tv_cables,
         "where the board's TV output (the displayed frame of CRTC1) is cabled to a video decoder, one word for both "
         "cables or two, composite then S-video: `onboard` (the board's own first-generation decoder: composite input "
         "2, S-video input 6), `capture` (the first-generation decoder of a capture board, `class = multimedia`), "
         "`decoder2` (the board's second-generation decoder, on VIP or I2C: composite `ADC_CNTL0` Y_INPUT_SEL 2 and "
         "`STANDARD_SELECT` YC_MODE 0; S-video Y_INPUT_SEL 4, C_INPUT_SEL 1, YC_MODE 1) or `none`. While the capture "
         "port of the capturing board is on (`FCP_CNTL` = 1 and `CAP0_TRIG_CNTL` bit 4) and its decoder has a cabled "
         "input selected, every BIOS tick writes a field of 720 x 240 YUV 4:2:2 pixels (pitch `CAP0_BUF_PITCH`) at "
         "the four capture buffer offsets (chip addresses): the picture in columns 40 to 679, black (Y 16) around "
         "it; first-generation bytes Y0, Cb, Y1, Cr, second-generation Cb, Y0, Cr, Y1. The second-generation "
         "decoder takes the picture only while the board's TV output is as the capture loopback sets it "
         "(`TV_MODULATOR_CNTL1` bits 31-28 = 4 and `TV_RGB_CNTL` bit 1 clear) and its DSP runs its firmware with a "
         "video standard set (`dsp_set_video_standard`); otherwise its fields are black",
         "`none`"},
        {"tv_signal", [](BoardDesc& b, const std::string& v) { b.tv_signal = yes_no(v); },
         "forces whether a TV signal reaches the second-generation decoder's input: `yes`, the DSP's lock status "
         "answers H 2 and V 15 and `HS_PULSE_WIDTH` bits 8 and 9 read set; `no`, 0 and 0 and the bits clear; unset, "
         "both follow the TV loop (`tv_cables`): set while the picture reaches the decoder's selected input and its "
         "DSP decodes it, as for the captured fields",
         "unset"},
        {"audio_signals",
         [](BoardDesc& b, const std::string& v) {
             // Eight bits, the width of the field in which the DSP returns the set.
             b.audio_signals = static_cast<u8>(number(v, "audio signal set", 0xFF));
         },
         "the audio signal set the DSP's detection finds (bits 23-16 of its audio standard answers)", "`0`"},
        {"i2c_board_devices", set_i2c_board_devices,
         "the multimedia board's own devices on the I2C engine's bus, names separated by commas or blanks: "
         "`tuner` (0xC6), `afc` (0x40), `if_pll` (0x86), `audio_switch` (0x90), `silicon_tuner` (0xC0), "
         "`audio_processor` (0x80), `audio_chips` (0x82, 0xB4, 0xB6), `eeprom` (0xA8), `board_device` (0x8A and "
         "0x88), `external_video` (0x76); `none`; an address that an `i2c_device` line takes is an error",
         "`none`"},
        {"tuner_station", set_tuner_station,
         "`MHz [IF]`: the station the `tuner` module finds, with its IF in MHz (default 45.75): its status reports "
         "the target (0 in bits 2..0), and `afc` bit 0 clear, while the module's divider lies within 32 of "
         "trunc((MHz + IF) x 16); `none`",
         "`none`"},
        {"silicon_tuner_range",
         [](BoardDesc& b, const std::string& v) {
             // Three bits of the register select the range, so the limit is 7.
             b.silicon_tuner_range = static_cast<u8>(number(v, "oscillator range", 7));
         },
         "`0`-`7`: the oscillator range (register 7 bits 2..0) on which the `silicon_tuner` reports its range (register "
         "14 bit 0) and locks",
         "`6`"},
        {"audio_standard_result",
         [](BoardDesc& b, const std::string& v) {
             // The whole 16-bit range is accepted. Values above 0x7FF are not an error: they
             // describe a detection that is still running.
             b.audio_standard_result = static_cast<u16>(number(v, "standard result", 0xFFFF));
         },
         "what the `audio_processor`'s demodulator register 0x007E (the standard detection's result) reads; above "
         "0x7FF the detection never ends",
         "`0x0003`"},
        {"board_device_identity",
         [](BoardDesc& b, const std::string& v) {
             // The whole register is given, not only the identity: 7 in the upper four bits is
             // written 0x70.
             b.board_device_identity = static_cast<u8>(number(v, "identity", 0xFF));
         },
         "the `board_device`'s read-only register 0x17 (its identity in bits 7..4: `0x70` or `0xE0`)", "`0x70`"},
        {"i2c_decoder", set_i2c_decoder,
         "a second-generation decoder on the I2C engine's bus at the 7-bit address `0x20`, `0x21`, `0x44`, `0x45` "
         "(8-bit address twice that) or the 10-bit address `0x40`, `0x42`, `0x88`, `0x8A` (8-bit address 0xF0, then "
         "the low byte): register writes of two register bytes (high nibble, low byte) and four value bytes, least "
         "significant first; a register read writes the two register bytes and reads four; sub-address 0x14 or "
         "0x17 as the first byte pushes the further bytes into FIFO A or D, or reads from it. Its registers and "
         "DSP are those of `vip0 = decoder2`. An address that an `i2c_device` or `i2c_board_devices` takes is an "
         "error (7-bit `0x45` is the `board_device`'s 0x8A); `none`",
         "`none`"},
        {"vip_connector", [](BoardDesc& b, const std::string& v) { b.vip_connector = yes_no(v); },
         "`no`: byte 6 of the ROM's VIP-connector table (information table word 36h) is 0x0F, the board has no VIP "
         "connector; `yes`: 0",
         "`yes`"},
        {"tv_connections",
         [](BoardDesc& b, const std::string& v) { b.tv_connections = static_cast<u8>(number(v, "TV connections", 3)); },
         "`0`-`3`: the TV connections the video BIOS's AX = A014h, CX = 0 query answers in CL bits 4 (value 1) and 5 "
         "(value 2); every A014h call also answers BH = the TV standard of A016h",
         "`0`"},
        {"mm_audio_chip",
         [](BoardDesc& b, const std::string& v) {
             // Goes through the same helper as `tuner`, so a number also switches the table on,
             // and `none` also takes away the tuner type and the revision.
             display_table_byte(b, v, "audio chip byte", 0xFF, &b.mm_audio_chip);
         },
         "byte 1 of the ROM's multimedia table (the audio chip type in bits 3..0, the audio option in bits 7..3), "
         "which it adds as `tuner` does; `none`: no table",
         "`none`"},
        {"mm_video_chip",
         [](BoardDesc& b, const std::string& v) {
             // The second of the two bytes that belong to the multimedia table; giving it leaves
             // the audio chip byte at its stored value.
             display_table_byte(b, v, "video chip byte", 0xFF, &b.mm_video_chip);
         },
         "byte 5 of the ROM's multimedia table (the video chip type in bits 2..0), which it adds as `tuner` does; "
         "`none`: no table",
         "`none`"},
        {"gpio_i2c_device",
         [](BoardDesc& b, const std::string& v) { b.gpio_i2c_device = lower(v) == "none" ? 0 : i2c_address(v); },
         "a transmitter on the GPIO lines of the DVI DDC pins (GPIO_DVI_DDC) at that 8-bit address, with 256 byte "
         "registers as an `i2c_device` has, answering bit by bit as the lines are clocked; `none`",
         "`none`"},
        {"rom_logos", set_rom_logos,
         "comma-separated offsets (up to 0xFFFC) of the four characters `LOGO` in the 64 KB image that the ROM "
         "window shows (the board's ROM, padded with 0xFF); `none`. Writing 0x000A0001 to offset 0x30 of a display "
         "function's configuration space shows that image at physical 0xA0000, over the VGA window, until bit 0 "
         "is cleared",
         "`0x7000,0x9000,0xA000`"},
    };
    // Returned by reference, so the addresses of the rows stay the same between calls.
    return rows;
}

// bus device function [register]: the place a PCI fault acts.
template <class Fault>
Fault pci_fault(FaultWords& w) {
    // Serves pci_fail and pci_write_fail, which have the same words and the same fields and differ
    // only in what the fault does. The type is named by the caller, since it can't be deduced from
    // the argument.
    Fault f{};
    f.bus = w.need("bus", 255);
    f.device = w.need("device", 31);
    f.function = w.need("function", 7);
    // Without a fourth word the special value of PciFail is stored, which stands for the whole
    // function. It is used for both fault types, so both have to read it in that sense.
    f.reg = w.optional("register", 255, PciFail::EVERY_REGISTER);
    return f;
}

// A row names a fault, says whether a board may stand in front of its words, parses the words,
// optionally checks the finished description, and documents itself. Parsers throw at the fault's
// own line. The check, nullptr for most rows, is for conditions that depend on other lines. The
// argument text is written by hand, so a change to a parser needs the same change there.
const std::vector<FaultRow>& fault_rows() {
    // Each lambda names FaultArgs as its result, although it builds one particular fault. Without
    // that the lambdas would have different result types and would not fit the one function type
    // of the column.
    static const std::vector<FaultRow> rows = {
        {"no_adapter", BoardArg::None, [](FaultWords&) -> FaultArgs { return NoAdapter{}; }, nullptr, "",
         "no function of the maker on the bus"},
        {"bad_rom", BoardArg::Optional, [](FaultWords&) -> FaultArgs { return BadRom{}; }, nullptr, "`[board]`",
         "the ROM image keeps 0xAA55 but its signature is damaged"},
        {"stuck_register", BoardArg::Optional,
         [](FaultWords& w) -> FaultArgs {
             // The words are read in the order of these statements. `optional` takes a name, an
             // upper limit and the value to use when the line has ended, here all bits set.
             StuckRegister r{};
             r.offset = w.need("register offset", 0xFFFF);
             r.mask = w.optional("mask", 0xFFFFFFFF, 0xFFFFFFFF);
             return r;
         },
         nullptr, "`[board] offset [mask]`",
         "the mask's bits (default all) of that register keep their reset value"},
        {"stuck_vram", BoardArg::Optional, [](FaultWords& w) -> FaultArgs { return StuckVram{stuck_bits(w, "offset")}; },
         stuck_vram_in_memory, "`[board] offset length mask 0/1`",
         "the mask's bits of every dword in the range read as 0 or 1; a range that does not lie inside the board's "
         "`memory` (checked once the whole file is read) is an error of the fault's line"},
        {"crtc_frozen", BoardArg::Optional,
         [](FaultWords& w) -> FaultArgs {
             // `need` limits the number only upwards, so 0 is refused separately. The number is
             // kept as written and counts from 1.
             const u32 crtc = w.need("CRTC", 2);
             if (crtc == 0) throw w.problem("the CRTC is 1 or 2");
             return CrtcFrozen{crtc};
         },
         nullptr, "`[board] 1/2`",
         "that CRTC's vertical-blank bit (CRTC_STATUS or CRTC2_STATUS bit 0) never changes: it reads 0 and the "
         "CRTC ends no frame, so no output it drives latches a signature"},
        {"display_signature", BoardArg::Optional,
         [](FaultWords& w) -> FaultArgs {
             DisplaySignature f{};
             // The position in this list becomes the stored output number, so its order is a part
             // of the fault's meaning: `dac1` gives 0 and `lvds` gives 3.
             const char* names[] = {"dac1", "dac2", "tmds", "lvds"};
             // 4 is one beyond the last name and means that nothing has matched yet. It ends the
             // loop below once it has changed, and if it is still there afterwards the word was
             // none of the four.
             f.output = 4;
             // Each name is tried against the next word of the line. The loop must stop at the
             // first match, because a further attempt would look at the word behind it.
             for (u32 i = 0; i < 4 && f.output == 4; ++i)
                 if (w.take(names[i])) f.output = i;
             if (f.output == 4) throw w.problem("the output is dac1, dac2, tmds or lvds");
             f.sig1 = w.need("sig1", 0xFFFFFFFF);
             // Only the DACs have a second register, so the word may be left out and is then 0.
             f.sig2 = w.optional("sig2", 0xFFFFFFFF, 0);
             return f;
         },
         nullptr, "`[board] dac1/dac2/tmds/lvds sig1 [sig2]`",
         "that output latches these signature-register values (sig2: the DAC's second register) at each frame end "
         "instead of the signature of its picture"},
        {"stuck_vga", BoardArg::None, parse_stuck_vga, nullptr, "`address length mask 0/1`",
         "the same in the VGA windows (0xA0000-0xBFFFF); in the graphics window 0xA0000-0xAFFFF it acts on every "
         "bit plane and in every addressing mode"},
        {"engine_busy", BoardArg::Optional,
         [](FaultWords& w) -> FaultArgs { return EngineBusy{w.optional("read count", 0xFFFFFFFF, 0)}; }, nullptr,
         "`[board] [reads]`",
         "RBBM_STATUS shows the busy bit and no free FIFO entries, for ever or for that many reads; meanwhile CP_STAT "
         "shows the GUI active (bit 31)"},
        {"busy_bits", BoardArg::Optional,
         [](FaultWords& w) -> FaultArgs {
             // A read count of 0, which is also the default, stands for ever. A line with 0
             // written out thus means the same as one without the word.
             BusyBits f{};
             f.offset = w.need("register offset", 0xFFFF);
             f.mask = w.need("mask", 0xFFFFFFFF);
             f.reads = w.optional("read count", 0xFFFFFFFF, 0);
             return f;
         },
         nullptr, "`[board] offset mask [reads]`",
         "every read of that register shows the mask's bits set, for ever or for that many reads, whatever the "
         "register holds or computes (a busy status: RBBM_STATUS 0x0E40 bits 31, 16, 20, 21 with its free FIFO "
         "entries left as they are, CP_ME_CNTL 0x07D0 bit 29, DMA_GUI_STATUS 0x0790 and DMA_VID_STATUS 0x07B0 bit "
         "21)"},
        {"dpmi_map_fail", BoardArg::None,
         [](FaultWords& w) -> FaultArgs {
             // Without words the range is the whole 32-bit address space. With one word it runs
             // from that address to the top, since only the second limit then takes its default.
             DpmiMapFail f{};
             f.first = w.optional("first address", 0xFFFFFFFF, 0);
             f.last = w.optional("last address", 0xFFFFFFFF, 0xFFFFFFFF);
             return f;
         },
         nullptr, "`[first last]`",
         "DPMI physical mapping fails (for physical addresses in the range)"},
        {"no_dos_memory", BoardArg::None, [](FaultWords&) -> FaultArgs { return NoDosMemory{}; }, nullptr, "",
         "DPMI DOS memory allocation fails"},
        {"pci_fail", BoardArg::None,
         [](FaultWords& w) -> FaultArgs { return pci_fault<PciFail>(w); },
         nullptr, "`bus device function [register]`",
         "configuration accesses of that function (or register) fail with status 0x87"},
        {"fifo_full", BoardArg::Optional, [](FaultWords&) -> FaultArgs { return FifoFull{}; }, nullptr, "`[board]`",
         "RBBM_STATUS never shows a free FIFO entry (the engine is idle)"},
        {"routing_fail", BoardArg::Optional, [](FaultWords&) -> FaultArgs { return RoutingFail{}; }, nullptr,
         "`[board]`", "the video BIOS's routing and panel calls (AL = 14h, 15h, 80h, 82h-84h) answer AH = 1"},
        {"vip_busy", BoardArg::Optional, [](FaultWords&) -> FaultArgs { return VipBusy{}; }, nullptr, "`[board]`",
         "the VIP host port's busy bit (VIPH_CONTROL bit 13) never clears"},
        {"vip_timeout", BoardArg::Optional,
         [](FaultWords& w) -> FaultArgs { return VipTimeout{w.need("VIP device", 3)}; }, nullptr,
         "`[board] device`", "every VIP cycle to that device (0-3) sets the time-out bit, as an absent device does"},
        {"no_byte_swap", BoardArg::Optional, [](FaultWords&) -> FaultArgs { return NoByteSwap{}; }, nullptr,
         "`[board]`", "the memory aperture ignores the swap fields of SURFACE_CNTL and of the surfaces: every access is raw"},
        {"pci_write_fail", BoardArg::None,
         [](FaultWords& w) -> FaultArgs { return pci_fault<PciWriteFail>(w); },
         nullptr, "`bus device function [register]`",
         "configuration writes of that function (or register) fail with status 0x87; reads answer"},
        {"cp_frozen", BoardArg::Optional, [](FaultWords&) -> FaultArgs { return CpFrozen{}; }, nullptr, "`[board]`",
         "the command processor stops consuming: ring words and queue-aperture words are taken in but never "
         "executed, and its read pointer (CP_RB_RPTR and the write-back) stays where it is; while it holds work it "
         "reads busy (CP_ME_CNTL bit 29, RBBM_STATUS bits 31 and 16) with a full queue, until its queue mode is set "
         "again"},
        {"cp_no_writeback", BoardArg::Optional, [](FaultWords&) -> FaultArgs { return CpNoWriteback{}; }, nullptr,
         "`[board]`", "the command processor executes but never writes its read pointer or the scratch registers back to memory"},
        {"rop_wrong", BoardArg::Optional,
         [](FaultWords& w) -> FaultArgs { return RopWrong{w.need("ROP3 code", 0xFF)}; }, nullptr, "`[board] rop`",
         "the 2D engine computes that ROP3 code wrong: every pixel it draws with it comes out inverted"},
        {"blit_no_direction", BoardArg::Optional, [](FaultWords&) -> FaultArgs { return BlitNoDirection{}; }, nullptr,
         "`[board]`",
         "the 2D engine places a blit by its directions but copies it left to right and top to bottom, so an "
         "overlapping blit reads pixels it has already written"},
        {"engine_stuck_bit", BoardArg::Optional,
         [](FaultWords& w) -> FaultArgs {
             // Offset and length are missing here, unlike in stuck_vram, because the fault acts on
             // what the engine writes and not on a place in memory.
             EngineStuckBit f{};
             f.mask = w.need("mask", 0xFFFFFFFF);
             f.value = w.need("0/1", 1);
             return f;
         },
         nullptr, "`[board] mask 0/1`",
         "the mask's bits of every dword the 2D engine writes into memory are forced to 0 or 1"},
        {"engine3d_stuck_bit", BoardArg::Optional,
         [](FaultWords& w) -> FaultArgs {
             // The same words as engine_stuck_bit, but a type of its own, so the two engines can
             // be given different faults at the same time.
             Engine3dStuckBit f{};
             f.mask = w.need("mask", 0xFFFFFFFF);
             f.value = w.need("0/1", 1);
             return f;
         },
         nullptr, "`[board] mask 0/1`",
         "the mask's bits of every dword the 3D engine writes into memory are forced to 0 or 1"},
        {"idct_off_by_one", BoardArg::Optional,
         [](FaultWords& w) -> FaultArgs {
             // Both numbers are bounded from above only, and the area is stored as the number that
             // was written.
             IdctOffByOne f{};
             f.reconstruction = w.need("area (1 upper, 2 lower)", 3);
             f.macroblock = w.need("macroblock", 0xFF);
             return f;
         },
         nullptr, "`[board] area macroblock`",
         "the IDCT unit writes the top-left byte of that macroblock one higher in that destination area (1: rows "
         "32 on, the first reconstruction; 2: rows 64 on, the second)"},
        {"idct_halfpel_rounding", BoardArg::Optional, [](FaultWords&) -> FaultArgs { return IdctHalfpelRounding{}; },
         nullptr, "`[board]`",
         "the IDCT unit's half-pel averages add their rounding constant twice, so they come out half a step high"},
        {"bios_mode_missing", BoardArg::Optional,
         [](FaultWords& w) -> FaultArgs { return BiosModeMissing{w.need("BIOS mode", 0x1FF)}; }, nullptr,
         "`[board] mode`",
         "the video BIOS lacks that mode number (a VESA number such as 0x101 too): its mode list leaves it out, and "
         "its mode information and mode sets refuse it"},
        {"flaky_vram", BoardArg::Optional, parse_flaky_vram, flaky_vram_in_memory,
         "`[board] offset mask 0/1 reads`",
         "a read error, not a memory one: the mask's bits of the dword at that offset read as 0 or 1 on its first "
         "`reads` reads (by the processor or an engine), and later reads give what was written; the dword lies "
         "inside the board's `memory` and its page holds no `stuck_vram` bits"},
        {"i2c_no_ack", BoardArg::Optional,
         [](FaultWords& w) -> FaultArgs { return I2cNoAck{w.need("I2C address", 0xFE) & 0xFEu}; }, nullptr,
         "`[board] address`",
         "the I2C device at that 8-bit address never acknowledges: the engine sets its no-acknowledge bit and "
         "reads 0xFF"},
        {"i2c_stuck", BoardArg::Optional, [](FaultWords&) -> FaultArgs { return I2cStuck{}; }, nullptr, "`[board]`",
         "the I2C engine's go bit (I2C_CNTL_0 bit 12) never clears and no transaction runs"},
        {"vip_channel_stuck", BoardArg::Optional,
         [](FaultWords& w) -> FaultArgs { return VipChannelStuck{w.need("channel", 3)}; }, nullptr,
         "`[board] channel`",
         "that VIP bus-master channel (0-3) never becomes ready: its status nibble in DMA_VIPH_STATUS stays 0 and "
         "its busy bit set, and it moves nothing"},
        {"dsp_no_answer", BoardArg::Optional, [](FaultWords&) -> FaultArgs { return DspNoAnswer{}; }, nullptr,
         "`[board]`", "the decoder's DSP never answers a host command, even with its firmware running"},
        {"dsp_answer", BoardArg::Optional,
         [](FaultWords& w) -> FaultArgs {
             // Two forms of the line end up in the same field: a number is the status byte, and
             // the word `never` is stored as a special status.
             DspAnswer f{};
             f.id = w.need("command id", 0xFF);
             // The word has to be tried first. `take` leaves the line alone when it doesn't match,
             // so the number can still be read, whereas reading a number first would fail on
             // `never`.
             f.status = w.take("never") ? DspAnswer::NEVER : w.need("status", 0xFF);
             return f;
         },
         nullptr, "`[board] id status`, `[board] id never`",
         "the DSP answers the host command with that id (the command word's low byte) with that status byte (e.g. "
         "`0x26`, busy) and no information, or never"},
        {"tv_fifo_stuck", BoardArg::Optional,
         [](FaultWords& w) -> FaultArgs {
             // `choice` gives the position of the word in the list, so 0 is `vip`. If the list is
             // reordered, this comparison has to follow.
             return TvFifoStuck{w.choice("encoder", {"vip", "chip"}) == 0 ? TvEncoderSide::Vip : TvEncoderSide::Chip};
         },
         nullptr, "`[board] encoder`",
         "the FIFO of that TV encoder (`vip`: the external encoder on the VIP bus; `chip`: the chip's own, behind "
         "TV_HOST_*) takes its index but stores and loads nothing, and the done bits 15 and 13 of its index "
         "register never set"},
        {"tv_no_signal", BoardArg::Optional, [](FaultWords&) -> FaultArgs { return TvNoSignal{}; }, nullptr,
         "`[board]`", "no signal comes over the board's TV cables (`tv_cables`): the captured fields are black"},
        {"tv_unplugged", BoardArg::Optional,
         [](FaultWords& w) -> FaultArgs {
             // `composite` is at position 0. A word that is in neither place is refused by
             // `choice`, so the second branch can only be `svideo`.
             return TvUnplugged{w.choice("cable", {"composite", "svideo"}) == 0 ? TvInput::Composite
                                                                                 : TvInput::Svideo};
         },
         nullptr, "`[board] composite/svideo`",
         "that TV cable of the board (`tv_cables`) is pulled: its input captures black fields"},
        {"tv_hue", BoardArg::Optional,
         [](FaultWords& w) -> FaultArgs { return TvHue{w.real("degrees", -360, 360)}; }, nullptr,
         "`[board] degrees`",
         "the TV loop turns every captured colour in the (U, V) plane, U = (Cb - 128) x 128/224 and V = (Cr - 128) "
         "x 182/224: its hue grows by that many degrees"},
        {"tv_saturation", BoardArg::Optional,
         [](FaultWords& w) -> FaultArgs { return TvSaturation{w.real("factor", 0, 4)}; }, nullptr,
         "`[board] factor`", "the TV loop multiplies every captured colour's U and V (its saturation) by the factor"},
        {"tv_luma", BoardArg::Optional,
         [](FaultWords& w) -> FaultArgs {
             // The gain is taken off the line before the offset, matching the order in the syntax.
             // With gain 0.5 and offset 10 a luma of 116 becomes 16 + 0.5 x 100 + 10 = 76.
             const double gain = w.real("gain", 0, 4);
             return TvLuma{gain, w.real("offset", -255, 255)};
         },
         nullptr, "`[board] gain offset`",
         "the TV loop multiplies every captured luma's height above black (Y - 16) by the gain and adds the offset: "
         "Y' = 16 + gain x (Y - 16) + offset, kept in 0-255"},
        {"slot_dead", BoardArg::None, [](FaultWords&) -> FaultArgs { return SlotDead{}; }, nullptr, "",
         "the slot behind the parallel port (`power_slot`) stays unpowered when 0x01 switches it on: its functions "
         "keep answering vendor 0xFFFF"},
        {"eeprom_checksum", BoardArg::Optional, [](FaultWords&) -> FaultArgs { return EepromChecksum{}; }, nullptr,
         "`[board]`", "the board EEPROM (`i2c_board_devices = eeprom`) holds its checksum byte 127 inverted"},
        {"decoder1_no_ack", BoardArg::Optional, [](FaultWords&) -> FaultArgs { return Decoder1NoAck{}; }, nullptr,
         "`[board]`",
         "the first-generation decoder's indirect window never acknowledges: a request in its control register "
         "(index 0x062) moves nothing and its done bits 15 and 13 never set"},
        {"dsp_crc_fail", BoardArg::Optional,
         [](FaultWords& w) -> FaultArgs { return DspCrcFail{w.need("count", 0xFFFF)}; }, nullptr, "`[board] count`",
         "the second-generation decoder's firmware loader answers that many CRC checks (host command 0xC1) with "
         "`0x29` (`DSP_CRC_ERROR`) whatever data memory A holds"},
        {"shuttle_stuck", BoardArg::Optional, [](FaultWords&) -> FaultArgs { return ShuttleStuck{}; }, nullptr,
         "`[board]`",
         "no shuttle-bus transfer of the second-generation decoder ever completes: its channel stays busy in "
         "`TC_STATUS` and nothing moves, until the channel is reset"},
        {"dsp_loader_dead", BoardArg::Optional, [](FaultWords&) -> FaultArgs { return DspLoaderDead{}; }, nullptr,
         "`[board]`",
         "the second-generation decoder's DSP never starts the program in its P memory when `TC_DOWNLOAD` releases "
         "it, so the firmware loader answers nothing"},
        {"dsp_instr_fail", BoardArg::Optional,
         [](FaultWords& w) -> FaultArgs { return DspInstrFail{w.need("test", 0xFFFF)}; }, nullptr, "`[board] test`",
         "the second-generation decoder's DSP instruction test of that number (from 1, the second word of its "
         "program) reports a failure: its program writes 0xDDDD to `FB_SCRATCH0` instead of 0xBBBB"},
        {"codec_loop_open", BoardArg::Optional, [](FaultWords&) -> FaultArgs { return CodecLoopOpen{}; }, nullptr,
         "`[board]`",
         "the analog loop from the audio codec's output to its input is unplugged: what the decoder plays through "
         "the codec (shuttle transfer 5) never comes back, and recording it gives silence; the decoder's own audio "
         "through the codec's digital path still does"},
        {"decoder_reg_value", BoardArg::Optional,
         [](FaultWords& w) -> FaultArgs {
             // The two low bits are cleared so that an offset inside a dword selects that dword:
             // 0x123 becomes 0x120. Registers are compared by their dword offset, and an odd one
             // would match none.
             DecoderRegValue f{};
             f.offset = w.need("decoder register offset", 0xFFC) & ~3u;
             f.value = w.need("value", 0xFFFFFFFF);
             return f;
         },
         nullptr, "`[board] offset value`",
         "that register of the second-generation decoder (a dword offset in its VIP register space) powers up, and "
         "comes back from its block's reset, with that value"},
        {"decoder_reg_unstable", BoardArg::Optional,
         [](FaultWords& w) -> FaultArgs { return DecoderRegUnstable{w.need("decoder register offset", 0xFFC) & ~3u}; },
         nullptr, "`[board] offset`",
         "every second read of that register of the second-generation decoder has bit 0 inverted, so two reads in "
         "a row differ"},
        {"codec_stuck", BoardArg::Optional,
         [](FaultWords& w) -> FaultArgs {
             // Codec registers are numbered one by one, so the number is not rounded as the
             // decoder's offsets are. The mask has 16 bits, the width of such a register.
             CodecStuck f{};
             f.reg = w.need("codec register", 0x23);
             f.mask = w.need("mask", 0xFFFF);
             f.value = w.need("stuck value (0 or 1)", 1);
             return f;
         },
         nullptr, "`[board] register mask 0/1`",
         "the mask's bits of that audio-codec register keep 0 or 1 whatever is written"},
        {"no_spdif_receiver", BoardArg::Optional, [](FaultWords&) -> FaultArgs { return NoSpdifReceiver{}; },
         nullptr, "`[board]`",
         "the SPDIF receiver board on the VGA DDC lines (GPIO_VGA_DDC) is absent: its port's pins read 0xFF"},
        {"spdif_no_signal", BoardArg::Optional, [](FaultWords&) -> FaultArgs { return SpdifNoSignal{}; }, nullptr,
         "`[board]`", "the SPDIF receiver board never detects a signal: input bit 7 of its port stays 0"},
        {"spdif_underflow", BoardArg::Optional, [](FaultWords&) -> FaultArgs { return SpdifUnderflow{}; }, nullptr,
         "`[board]`", "the second-generation decoder's SPDIF port reports an underflow: SPDIF_PORT_CNTL bit 7 reads set"},
        {"no_dpmi_memory", BoardArg::None,
         [](FaultWords& w) -> FaultArgs { return NoDpmiMemory{w.optional("bytes", 0xFFFFFFFF, 0)}; }, nullptr,
         "`[bytes]`", "DPMI memory blocks (0501h) of at least that many bytes (default: every block) fail"},
        {"stuck_3d_memory", BoardArg::Optional, parse_stuck_3d_memory, nullptr,
         "`[board] vector/scalar/fog/stipple/hiz/zmask entry mask 0/1`",
         "the mask's bits of that entry of one of the 3D engine's index/data memories (a vector-memory entry is "
         "octword x 4 + component) read as 0 or 1, for the host's reads of its data register and for the 3D "
         "engine; what was written stays stored"},
    };
    // Callers get the one list, in the order in which the rows stand above.
    return rows;
}

// Makes one row of a Markdown table with three cells: name, values and default. The texts are put
// in unchanged, so their backquotes become code marks. For `text_rows` the last cell is the text
// `25` in its quotes.
std::string doc_line(const KeyRow& r) {
    return std::string("| `") + r.name + "` | " + r.values + " | " + r.default_ + " |";
}

// The same three cells for a board key. The name appears without the `board1.` that it carries in
// a description file.
std::string doc_line(const BoardKeyRow& r) {
    return std::string("| `") + r.name + "` | " + r.values + " | " + r.default_ + " |";
}

// A fault has no default, so the cells are name, arguments and effect. The overloads are chosen by
// the type of the row, and a generator can treat the three lists alike.
std::string doc_line(const FaultRow& r) {
    // Looks at the first character, so a row without arguments must hold an empty string and not a
    // null pointer. The blank is added only in front of a text: `no_adapter` gives an empty second
    // cell with one blank in it, `crtc_frozen` a cell with its syntax.
    const std::string args = *r.arguments ? std::string(" ") + r.arguments : "";
    return std::string("| `") + r.name + "` |" + args + " | " + r.effect + " |";
}

}  // namespace sim
