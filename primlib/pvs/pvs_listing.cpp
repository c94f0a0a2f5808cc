// The vertex-shader assembler's listing text of one instruction and the
// lines it writes to the .pvi file.
#include <cctype>
#include <cstdio>

#include "primlib/pvs/pvs_internal.h"
#include "primlib/pvs/pvs_parser.h"

namespace {

constexpr const char* DEST_NAMES[] = {"r", "c", "v", "a", "oPos", "oD", "oT", "oFog", "oPts"};
constexpr const char* SOURCE_NAMES[] = {"r", "v", "c"};
constexpr char SELECTS[] = "xyzw01";
constexpr int PVI_TEXT_WIDTH = 45;

// Register codes and selects outside the tables never come from the parser;
// they list as '?'.
const char* name_or_mark(const char* const* names, size_t count, u32 code) { return code < count ? names[code] : "?"; }

// Codes 0, 3, 5 and 6 are r, a, oD and oT in DEST_NAMES, so reordering that table means changing
// this test.
bool dest_has_offset(u32 code) { return code == 0 || code == 3 || code == 5 || code == 6; }

std::string source_text(u32 w) {
    std::string s = ", ";
    const u32 negate = (w >> 25) & 0xF;
    if (negate == 0xF) {
        s += '-';
    } else if (negate != 0) {
        // A partial negate prints one sign per component, x first: 0b0101 gives "-+-+".
        for (int i = 0; i < 4; ++i) s += (negate & (1u << i)) ? '-' : '+';
    }
    const u32 reg = w & 0xF, offset = (w >> 5) & 0xFF;
    const char* name = name_or_mark(SOURCE_NAMES, std::size(SOURCE_NAMES), reg);
    if (reg == 2 && (w & (1u << 4)))
        s += "c[a0." + std::string(1, "xyzw"[(w >> 29) & 3]) + "+" + std::to_string(offset) + "]";
    else
        s += name + std::to_string(offset);
    std::string swizzle = ".";
    for (int i = 0; i < 4; ++i) {
        const u32 sel = (w >> (13 + 3 * i)) & 7;
        swizzle += sel < 6 ? SELECTS[sel] : '?';
    }
    // Selects 0, 1, 2, 3 are the identity swizzle and are left out.
    if (swizzle != ".xyzw") s += swizzle;
    return s;
}

}  // namespace

std::string PvsParser::format_instruction(const PvsImage& image, int address) const {
    if (address < 0 || address >= PVS_INSTRUCTIONS) return {};
    const u32* e = image.instructions[address];
    const PvsOpcode* row = opcode_row(e[0] & 0xFF);
    std::string s = pvs::lower(row ? row->name : "?") + ' ';
    const u32 dest = (e[0] >> 8) & 0xF;
    s += name_or_mark(DEST_NAMES, std::size(DEST_NAMES), dest);
    if (dest_has_offset(dest)) s += std::to_string((e[0] >> 13) & 0x7F);
    const u32 we = (e[0] >> 20) & 0xF;
    // An empty mask lists like a full one, without a suffix; 0b1011 gives ".xyw".
    if (we != 0 && we != 0xF) {
        s += '.';
        for (int i = 0; i < 4; ++i)
            if (we & (1u << i)) s += "xyzw"[i];
    }
    // An unknown opcode lists as "?" with its destination but no sources.
    const int sources = row ? row->sources : 0;
    for (int i = 0; i < sources; ++i) s += source_text(e[i + 1]);
    return s;
}

// A placed instruction as written, before any macro expansion, with the
// line's comment.
void PvsParser::write_pvi_instruction(const PvsImage& image, int address) {
    std::fprintf(pvi_, "%-*s   %s\n", PVI_TEXT_WIDTH, format_instruction(image, address).c_str(), comment_.c_str());
}
