// A register of the decoder chip and its named bit fields.  The register
// keeps its value only as the values of its fields: a read from the chip
// splits the 32-bit value into them, a write composes them back.  Building
// or destroying a register touches no hardware.
#pragma once
#include <initializer_list>

#include "inc/qrl_types.h"
#include "decoder_regs/register_row.h"

// How the registers reach the chip: installed by the video-input code
// (videoin_install).  An empty read slot reads 0; an empty write slot
// writes nothing.
struct DECODER_REGS_ACCESS {
    void (*read)(u32 offset, u32* value);  // may leave *value as it was
    void (*write)(u32 offset, u32 value);
};
extern DECODER_REGS_ACCESS decoder_regs_access;

// The source name that the offset assertion reports: the program's setting,
// "K2REGFLD" unless the program names another.
extern const char* decoder_regs_assert_source;

constexpr unsigned REGISTER_NAME_SIZE = 128;
constexpr unsigned REGISTER_MAX_FIELDS = 64;

class RegisterField {
  public:
    u32 value;  // right-aligned: bit 0 is bit lsb of the register
    char name[REGISTER_NAME_SIZE];
    u32 msb;
    u32 lsb;

    constexpr RegisterField(const char* field_name, unsigned high, unsigned low)
        : value(0), name{}, msb(high), lsb(low) {
        copy_name(name, field_name);
    }
    constexpr explicit RegisterField(const DecoderFieldRow& row) : RegisterField(row.name, row.msb, row.lsb) {}

    // msb - lsb + 1 one-bits, in wrapping 32-bit arithmetic: bits 31..0
    // give 0xFFFFFFFF without a shift by 32.
    u32 mask() const { return ((1u << msb) >> lsb) * 2 - 1; }
    // The field's bits in their place in the register.
    u32 contribution() const { return (value & mask()) << lsb; }

    u32 get() const { return value; }
    // Stores *v as it is; the bits beyond the field go when the register is
    // composed.
    u32 set(const u32* v);
    void print() const;

    // At most size - 1 characters, always terminated.
    static constexpr void copy_name(char (&to)[REGISTER_NAME_SIZE], const char* from) {
        unsigned i = 0;
        for (; from[i] != '\0' && i + 1 < REGISTER_NAME_SIZE; ++i) to[i] = from[i];
        to[i] = '\0';
    }
};

class ChipRegister {
  public:
    char name[REGISTER_NAME_SIZE];
    char block[REGISTER_NAME_SIZE];
    u32 offset;  // byte offset on the chip, at most 0xFFFF
    u32 field_count;
    RegisterField* fields[REGISTER_MAX_FIELDS];  // declaration order

    constexpr ChipRegister(const char* register_name, const char* block_name, unsigned byte_offset, unsigned count)
        : name{}, block{}, offset(byte_offset), field_count(count), fields{} {
        RegisterField::copy_name(name, register_name);
        RegisterField::copy_name(block, block_name);
    }
    constexpr explicit ChipRegister(const DecoderRegisterRow& row)
        : ChipRegister(row.name, row.block, row.offset, row.field_count) {}
    // The field list points into the object itself.
    ChipRegister(const ChipRegister&) = delete;
    ChipRegister& operator=(const ChipRegister&) = delete;

    // Reads the chip and splits the value into the fields.
    u32 read();
    // Writes v to the chip and splits it into the fields.
    virtual void write(u32 v);
    // Writes the composed fields, through write.
    virtual void commit();
    u32 value() const { return compose(); }
    // Splits *v into the fields without touching the chip.
    u32 assign(const u32* v);
    void split(u32 v);
    u32 compose() const;
    void print() const;
    // The register's line, then each field's.
    void dump() const;
    // The field of that name, compared byte for byte: nullptr when none.
    RegisterField* find_field(const char* wanted) const;

  protected:
    // The derived class lists its field members in declaration order.
    constexpr void attach(std::initializer_list<RegisterField*> members) {
        unsigned i = 0;
        for (RegisterField* f : members)
            if (i < REGISTER_MAX_FIELDS) fields[i++] = f;
    }

  private:
    void check_offset(int line) const;
};

void chip_register_reset_state();
