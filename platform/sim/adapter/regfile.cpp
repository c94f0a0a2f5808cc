/*
 * Backs a device's registers with a byte array and lays optional behaviour over single dwords. An
 * access is reduced to its dword, whose entry in slot_of_ picks the behaviour in slots_. Reads
 * take the computed or stored dword, add held bits and cut out the accessed lanes; writes go to
 * the hook or to plain storage, then to the watchers. Hook and claim declarations pass through one
 * check that throws before owner or hook changes.
 */
#include "platform/sim/adapter/regfile.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/sim/sim_register_rows.h"

namespace sim {

u32 RegisterFile::peek(u32 dword_off) const {
    dword_off &= ~3u;
    if (dword_off + 4 > store_.size()) return 0xFFFFFFFFu;
    u32 v;
    std::memcpy(&v, &store_[dword_off], 4);
    return v;
}

void RegisterFile::poke(u32 dword_off, u32 v) {
    dword_off &= ~3u;
    if (dword_off + 4 > store_.size()) return;
    std::memcpy(&store_[dword_off], &v, 4);
}

void RegisterFile::store(u32 off, int width, u32 v) {
    u32 d = off & ~3u;
    if (d + 4 > store_.size()) return;
    const u32 old = peek(d);
    const u32 stuck = behaviour(d).stuck;
    // Stuck bits come from the old dword, the rest from the merged write: with old 0xF0 and stuck
    // 0x30, writing byte 0x0F at offset 0 leaves 0x3F.
    poke(d, (lane_put(old, off, width, v) & ~stuck) | (old & stuck));
}

// Each call uses up one read of every counted entry, even if the access's lanes miss the held
// bits. Spent entries stay in the list at zero and are skipped.
u32 RegisterFile::held_bits(Behaviour& b) {
    u32 bits = 0;
    for (Held& h : b.held) {
        if (h.reads == 0) continue;
        bits |= h.mask;
        if (h.reads != HELD_FOR_EVER) --h.reads;
    }
    return bits;
}

u32 RegisterFile::read(u32 off, int width) {
    u32 d = off & ~3u;
    if (d + 4 > store_.size()) return lane_mask(width);
    Behaviour& b = slots_[slot_of_[d >> 2]];
    const u32 value = b.read ? b.read(d) : peek(d);
    return lane_get(b.held.empty() ? value : value | held_bits(b), off, width);
}

void RegisterFile::write(u32 off, int width, u32 v) {
    u32 d = off & ~3u;
    if (d + 4 > store_.size()) return;
    const Behaviour& b = behaviour(d);
    if (b.write)
        b.write(off, width, v);
    else
        store(off, width, v);
    // Watchers also run when a hook discarded the write, as for a read-only register; poke() and
    // store() alone do not reach them.
    for (const WatchFn& watch : watchers_) watch(d);
}

RegisterFile::Behaviour* RegisterFile::slot(u32 dword_off) {
    const u32 d = dword_off & ~3u;
    if (d + 4 > store_.size()) return nullptr;
    u32& slot = slot_of_[d >> 2];
    // Index 0 is shared by all undeclared dwords, so a dword needs its own entry before anything
    // is set on it.
    if (slot == 0) {
        slot = static_cast<u32>(slots_.size());
        slots_.emplace_back();
    }
    return &slots_[slot];
}

RegisterFile::Behaviour* RegisterFile::declare(const char* owner, u32 dword_off, Kind kind, Declare how) {
    Behaviour* b = slot(dword_off);
    if (b == nullptr) return nullptr;
    // A claim never counts as already present, so an owner may repeat it.
    const bool has = kind == Kind::Read ? static_cast<bool>(b->read) : kind == Kind::Write && b->write;
    const char* problem = nullptr;
    const RegRow* row = follows_rows_ ? register_row(RegSpace::Board, dword_off) : nullptr;
    const char* owner_named = row != nullptr ? row->block : b->owner;
    if (follows_rows_ && row == nullptr) {
        problem = "has no row";
    } else if (row != nullptr && std::string(row->block) != owner) {
        problem = "belongs to another block";
    } else if (how == Declare::Replacing) {
        // Without rows, this path skips the owner comparison, so another block can take the
        // register over.
        if (!has) problem = "replaces a behaviour it does not have";
    } else if (has) {
        problem = "already has that behaviour";
    } else if (b->owner != nullptr && std::string(b->owner) != owner) {
        problem = "belongs to another block";
    }
    if (problem != nullptr) {
        char offset[16];
        std::snprintf(offset, sizeof offset, "%04X", static_cast<unsigned>(dword_off & ~3u));
        const std::string name = row != nullptr ? std::string(" (") + row->name + ")" : std::string();
        throw RegisterConflict(std::string("register ") + offset + name + " declared by " + owner + ": it " + problem +
                               (owner_named != nullptr ? std::string(" (owner: ") + owner_named + ")" : std::string()));
    }
    b->owner = owner;
    return b;
}

void RegisterFile::on_read(const char* owner, u32 dword_off, ReadFn fn, Declare how) {
    if (Behaviour* b = declare(owner, dword_off, Kind::Read, how)) b->read = std::move(fn);
}

void RegisterFile::on_write(const char* owner, u32 dword_off, WriteFn fn, Declare how) {
    if (Behaviour* b = declare(owner, dword_off, Kind::Write, how)) b->write = std::move(fn);
}

void RegisterFile::on_store(const char* owner, u32 dword_off, StoredFn fn, Declare how) {
    const u32 d = dword_off & ~3u;
    on_write(
        owner, d,
        [this, d, fn = std::move(fn)](u32 off, int width, u32 v) {
            store(off, width, v);
            // Passes the dword as stored, with stuck bits applied, not the value written.
            fn(peek(d));
        },
        how);
}

void RegisterFile::read_only(const char* owner, u32 dword_off, u32 value) {
    // Declaring first means a refusal throws before the stored value is touched.
    on_write(owner, dword_off, [](u32, int, u32) {});
    poke(dword_off, value);
}

void RegisterFile::claim(const char* owner, u32 dword_off) { declare(owner, dword_off, Kind::Claim, Declare::New); }

const char* RegisterFile::owner(u32 dword_off) const {
    const u32 d = dword_off & ~3u;
    return d + 4 > store_.size() ? nullptr : behaviour(d).owner;
}

}  // namespace sim
