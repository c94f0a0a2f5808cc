// The chip capability words, set from the device id, the step and the host bridge.
#include <cstddef>
#include <cstring>

#include "qrl/cfg.h"
#include "qrl/pcilib.h"
#include "qrl/regaccess.h"
#include "inc/zel_product.h"

using namespace qrl_reg;

namespace {
namespace zp = zel_product;

// The list length is deduced from the array, so adding an id needs no change here. Callers use the
// position as an offset into the capability words, which ties the order of ids to the order of
// words.
template <size_t N>
int index_in(const u16 (&ids)[N], u16 id) {
    for (size_t i = 0; i < N; ++i)
        if (ids[i] == id) return static_cast<int>(i);
    return -1;
}

// Writes the capability words for one adapter. The member order matters, because QRL_chip_caps
// fills the struct by position.
struct CapBuilder {
    u16* w;
    // Records that some rule recognised the hardware. mark raises it and set does not, so derived
    // words such as family or step go through set, and the fallback in QRL_chip_caps depends on
    // the difference.
    bool match = false;
    const QRL_CFG& c;
    void set(int at) { w[at] = 1; }
    void mark(int at) {
        w[at] = 1;
        match = true;
    }
    bool any(int first, int count) const {
        for (int i = 0; i < count; ++i)
            if (w[first + i]) return true;
        return false;
    }
    // version, minor, revision id of the chip
    bool rev(u16 version, u16 minor, u16 rev_id) const {
        return c.chip_version == version && c.chip_minor == minor && c.chip_rev_id == rev_id;
    }
};

// Family A: family word, 5 x (step word + 4 device-step words).
void caps_fam_a(CapBuilder& b, u16 id) {
    const int d = index_in(zp::FAM_A, id);
    for (int s = 0; s < 5; ++s) {
        const int step = is_fam_a + 1 + 5 * s;
        // The first four steps are revision ids 0 to 3 of version 0; the fifth is version 1 with
        // revision id 0.
        const bool hit = s < 4 ? b.rev(0, 0, static_cast<u16>(s)) : b.rev(1, 0, 0);
        // For d = 2 and revision id 1, step is is_fam_a + 6, so words +9 and +6 are set, and then
        // the family word. A listed id with an unknown revision sets nothing in this family and
        // records no match.
        if (d >= 0 && hit) b.mark(step + 1 + d);
        if (b.any(step + 1, 4)) b.set(step);
        if (b.w[step]) b.set(is_fam_a);
    }
}

// A Fen member: member word; per step: step word, device-step word, unused.
void caps_fen(CapBuilder& b, int base, u16 member, u16 id) {
    if (id != member) return;
    // The member counts as recognised even if its revision fits neither step below.
    b.mark(base);
    for (int s = 0; s < 2; ++s)
        if (b.rev(0, 0, static_cast<u16>(s))) {
            // Three words per step: revision id 1 sets base + 5 for the device and base + 4 for
            // the step.
            b.mark(base + 2 + 3 * s);
            b.set(base + 1 + 3 * s);
        }
}

// Ostra / Pardo: family word, N device words, 3 x (step word + N device-step words).
template <size_t N>
void caps_devices_steps(CapBuilder& b, int base, const u16 (&ids)[N], u16 id) {
    const int n = static_cast<int>(N);
    const int d = index_in(ids, id);
    if (d < 0) return;
    b.mark(base + 1 + d);
    for (int s = 0; s < 3; ++s) {
        // Skips the family word, the N device words and the earlier step blocks. With N = 4 and s
        // = 1 this is base + 10, and device 2 of that step is base + 13.
        const int step = base + 1 + n + s * (n + 1);
        if (b.rev(0, 0, static_cast<u16>(s))) {
            b.mark(step + 1 + d);
            b.set(step);
        }
    }
    // Depends on the device id alone, so an unknown step still yields the family.
    b.set(base);
}

// Judges the adapter and the host bridge separately, each with its own device and step words. The
// family word needs one of each.
void caps_igp1(CapBuilder& b, u16 id) {
    const QRL_CFG& c = b.c;
    const int dev_words[2] = {igp1_x, igp1_y};
    const u16 dev_ids[2] = {zp::IGP1_X, zp::IGP1_Y};
    for (int k = 0; k < 2; ++k) {
        if (id != dev_ids[k]) continue;
        b.mark(dev_words[k]);
        // The step comes from the minor number here, not from the revision id as in the families
        // above.
        for (int s = 0; s < 2; ++s)
            if (b.rev(0, static_cast<u16>(s), 0)) b.mark(dev_words[k] + 1 + s);
    }
    // Pairs of host version and minor; the row number is the offset of the step word, so rows must
    // stay in word order.
    static const u16 host_steps[5][2] = {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 1}};
    const int host_words[2] = {igp1_h1, igp1_h2};
    const u16 host_ids[2] = {zp::IGP1_H1, zp::IGP1_H2};
    for (int k = 0; k < 2; ++k) {
        // A host type of 0 means there is none to compare. A host that fits counts as a match even
        // without a known adapter.
        if (c.host_type == 0 || c.host_type != host_ids[k]) continue;
        b.mark(host_words[k]);
        for (int s = 0; s < 5; ++s)
            if (c.host_version == host_steps[s][0] && c.host_minor == host_steps[s][1]) b.mark(host_words[k] + 1 + s);
    }
    if ((b.w[igp1_x] || b.w[igp1_y]) && (b.w[igp1_h1] || b.w[igp1_h2])) b.set(is_igp1);
}

// Family B and its twin C.
void caps_fam_bc(CapBuilder& b, u16 id) {
    struct Fam {
        const u16* ids;
        int word, step1, step2;
    } fams[2] = {{zp::FAM_B, is_fam_b, fam_b_step1, fam_b_step2}, {zp::FAM_C, is_fam_c, fam_c_step1, fam_c_step2}};
    // Both families follow the same rule and differ only in ids and word positions, which the
    // table supplies.
    for (const Fam& f : fams) {
        int d = -1;
        for (int i = 0; i < 2; ++i)
            if (f.ids[i] == id) d = i;
        if (d < 0) continue;
        b.mark(f.word);
        if (b.rev(0, 0, 0)) {
            b.mark(f.step1 + 1 + d);
            b.set(f.step1);
        }
        if (b.rev(0, 0, 1)) {
            b.mark(f.step2 + 1 + d);
            b.set(f.step2);
        }
    }
}

void caps_igp2(CapBuilder& b, u16 id) {
    const QRL_CFG& c = b.c;
    if (id == zp::IGP2_X || id == zp::IGP2_Y) {
        const int word = id == zp::IGP2_X ? igp2_x : igp2_y;
        b.mark(word);
        // Only version 0, minor 0, revision id 0 has a step word, right after the device word.
        if (b.rev(0, 0, 0)) b.mark(word + 1);
    }
    if (c.host_type != 0 && c.host_type == zp::IGP2_H3) {
        b.mark(igp2_h3);
        for (int s = 0; s < 3; ++s)
            if (c.host_version == 0 && c.host_minor == s) b.mark(igp2_h3 + 1 + s);
    }
    if (c.host_type != 0 && c.host_type == zp::IGP2_H4) b.mark(igp2_h4);
    // As with the first integrated family, an adapter and a host must both be known.
    if ((b.w[igp2_x] || b.w[igp2_y]) && (b.w[igp2_h3] || b.w[igp2_h4])) b.set(is_igp2);
}

void caps_hesper(CapBuilder& b, u16 id) {
    const int series_word[2] = {is_hesper_s1, is_hesper_s2};
    // Indexed by step first and series second, the opposite nesting to the loops below.
    const int step_series[2][2] = {{hesper_s1_step1, hesper_s2_step1}, {hesper_s1_step2, hesper_s2_step2}};
    const int step_word[2] = {hesper_step1, hesper_step2};
    for (int sr = 0; sr < 2; ++sr) {
        const int d = sr == 0 ? index_in(zp::HESPER_S1, id) : index_in(zp::HESPER_S2, id);
        if (d < 0) continue;
        b.mark(series_word[sr] + 1 + d);
        b.set(series_word[sr]);
        b.set(is_hesper);
        // The minor number selects the step. A hit sets three words: the device within the step,
        // the series within the step, and the step across both series.
        for (int s = 0; s < 2; ++s)
            if (b.rev(0, static_cast<u16>(s), 0)) {
                b.mark(step_series[s][sr] + 1 + d);
                b.set(step_series[s][sr]);
                b.set(step_word[s]);
            }
    }
}

// Ilmar and Kessik/Lum: family, series 1 + 16, series 2 + 16, two step
// blocks (block word, per series a series-step word + 16 device-step words).
// Only the second block is set by the rules.
void caps_big_family(CapBuilder& b, int family, int s1, int s2, int blk2, const u16 (&ids1)[16],
                     const u16 (&ids2)[16], u16 id) {
    const int series_word[2] = {s1, s2};
    const int block_series[2] = {blk2 + QRL_CAP_BLOCK_S1, blk2 + QRL_CAP_BLOCK_S2};
    for (int sr = 0; sr < 2; ++sr) {
        const int d = sr == 0 ? index_in(ids1, id) : index_in(ids2, id);
        if (d < 0) continue;
        b.mark(series_word[sr] + 1 + d);
        b.set(series_word[sr]);
        b.set(family);
        // Minor 0 and minor 1 share the second block; other revisions leave just the series and
        // family words.
        if (b.c.chip_version == 0 && b.c.chip_rev_id == 0 && (b.c.chip_minor == 0 || b.c.chip_minor == 1)) {
            b.mark(block_series[sr] + 1 + d);
            b.set(block_series[sr]);
            b.set(blk2);
        }
    }
}

void caps_igp3(CapBuilder& b, u16 id) {
    const QRL_CFG& c = b.c;
    // Word offsets within the family: each device group has four words per step, and the first
    // step also has one summary word per group.
    const int a_step1 = is_igp3 + 7, b_step1 = is_igp3 + 11, host_step1 = is_igp3 + 15;
    const int a_step2 = is_igp3 + 21, b_step2 = is_igp3 + 25, host_step2 = is_igp3 + 29;
    const int a_step1_word = is_igp3 + 4, b_step1_word = is_igp3 + 6;
    const int da = index_in(zp::IGP3_A, id), db = index_in(zp::IGP3_B, id);
    for (int s = 0; s < 2; ++s) {
        if (!b.rev(0, static_cast<u16>(s), 0)) continue;
        if (da >= 0) b.mark((s == 0 ? a_step1 : a_step2) + da);
        if (db >= 0) b.mark((s == 0 ? b_step1 : b_step2) + db);
    }
    if (b.any(a_step1, 4)) b.set(a_step1_word);
    if (b.any(b_step1, 4)) b.set(b_step1_word);
    // A listed id is enough for the group word, whatever its revision.
    if (da >= 0 || b.w[a_step1_word] || b.any(a_step2, 4)) {
        b.match = true;
        b.set(is_igp3_a);
    }
    if (db >= 0 || b.w[b_step1_word] || b.any(b_step2, 4)) {
        b.match = true;
        b.set(is_igp3_b);
    }
    const int h = c.host_type != 0 ? index_in(zp::IGP3_HOSTS, c.host_type) : -1;
    if (h >= 0) {
        b.match = true;
        if (c.host_minor == 0) b.mark(host_step1 + h);
        if (c.host_minor == 1) b.mark(host_step2 + h);
        // Only the first host in the list sets igp3_host, and the family word below depends on it;
        // the other hosts get step words alone.
        if (h == 0) b.set(igp3_host);
    }
    if ((b.w[is_igp3_a] || b.w[is_igp3_b]) && b.w[igp3_host]) b.set(is_igp3);
}
}  // namespace

// Rebuilds all capability words from the chip and host fields of the configuration, which must be
// filled in before the call. The family rules run first, then the fallback, then the host rule
// that relies on both.
void QRL_chip_caps() {
    QRL_CFG& c = *QRL_cfgptr;
    u8 host_revision = 0;
    pci_read_byte(0, 0, qrl_pcicfg::REVISION, &host_revision);
    // Needed before the rules run, because several of them test words set earlier and would react
    // to leftovers from a previous call.
    std::memset(c.caps, 0, sizeof c.caps);
    CapBuilder b{c.caps, false, c};
    const u16 id = c.chip_type;

    caps_fam_a(b, id);
    caps_fen(b, is_fen1, zp::FEN1, id);
    caps_fen(b, is_fen2, zp::FEN2, id);
    caps_devices_steps(b, is_ostra, zp::OSTRA, id);
    caps_igp1(b, id);
    caps_fam_bc(b, id);
    caps_devices_steps(b, is_pardo, zp::PARDO, id);
    caps_igp2(b, id);
    caps_hesper(b, id);
    caps_big_family(b, is_ilmar, is_ilmar_s1, is_ilmar_s2, ilmar_blk2, zp::ILMAR_S1, zp::ILMAR_S2, id);
    if (b.any(is_ilmar_s1 + 1, 16) || b.any(is_ilmar_s2 + 1, 16)) {
        // Bit 2 of the device id picks the sub-family: an id ending in hex 4 goes to b, one ending
        // in 0 to a.
        if (id & 4) b.set(ilmar_sub_b);
        else b.set(ilmar_sub_a);
    }
    caps_big_family(b, is_kessik_lum, is_kessik_lum_s1, is_kessik_lum_s2, kl_blk2, zp::KL_S1, zp::KL_S2, id);
    caps_igp3(b, id);

    // An adapter no rule knows is taken for the first Kessik/Lum device.
    if (!b.match) {
        // Uses set, not mark, and fills the first step block, which the family rules never touch.
        b.set(is_kessik_lum_s1 + 1);
        b.set(is_kessik_lum_s1);
        b.set(kl_blk1 + QRL_CAP_BLOCK_S1);
        b.set(is_kessik_lum);
    }
    // Comes after the fallback so that an unknown adapter is covered too. Bit 7 of the host
    // bridge's revision sets kl_host_b, and kl_host_a joins it when bit 2 of the device id is
    // clear.
    if (c.caps[is_kessik_lum] && (host_revision & 0x80)) {
        b.set(kl_host_b);
        if (!(id & 4)) b.set(kl_host_a);
    }
}
