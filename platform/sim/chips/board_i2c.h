// The multimedia board's own devices on the I2C engine's bus, present as the
// board description names them (`i2c_board_devices`): the tuner module and
// the AFC status device, the IF PLL, the audio switch, the silicon tuner,
// the audio processor, the audio chips, the EEPROM, the board I2C device
// and the external video chip (board_i2c.cpp).
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/adapter/i2c.h"

namespace sim {

struct MachineDesc;

// The devices by the names of the key, each with the 8-bit addresses it
// answers at (0 ends the list).
enum class BoardI2cKind {
    Tuner,
    Afc,
    IfPll,
    AudioSwitch,
    SiliconTuner,
    AudioProcessor,
    AudioChips,
    Eeprom,
    BoardDevice,
    ExternalVideo,
};
struct BoardI2cName {
    const char* name;
    BoardI2cKind kind;
    u8 addresses[3];
};
const std::vector<BoardI2cName>& board_i2c_names();
// The bit of a kind in BoardDesc::i2c_board_devices.
constexpr u16 board_i2c_bit(BoardI2cKind k) { return static_cast<u16>(1u << static_cast<int>(k)); }

// A board device: it keeps every write it receives, one entry a write
// transaction, for tests to read.
class BoardI2cDevice : public I2cDevice {
  public:
    void start(bool read) final;
    bool write(u8 v) final;
    std::vector<std::vector<u8>> received;

  protected:
    // The byte at position `at` of the write; true when acknowledged.
    virtual bool take(size_t at, u8 v) = 0;
    virtual void started(bool /*read*/) {}
};

// Byte registers 0..size-1 behind a register pointer: the first byte of a
// write sets the pointer, further bytes are written there and the pointer
// moves on (back to 0 after the last); reads read from the pointer on.  A
// register the chip does not have refuses its byte.
class BoardRegisters : public BoardI2cDevice {
  public:
    BoardRegisters(int size, std::vector<int> present = {});
    u8 read() override;
    u8 reg(u8 r) const { return regs_[r]; }
    void set_reg(u8 r, u8 v) { regs_[r] = v; }

  protected:
    bool take(size_t at, u8 v) override;
    // The value a read of the register gives.
    virtual u8 value(u8 r) const { return regs_[r]; }
    // Whether a write to the register is kept (read-only registers: not).
    virtual bool writable(u8 /*r*/) const { return true; }
    u8 advance(u8 r) const { return static_cast<u8>((r + 1) % size_); }

    std::vector<u8> regs_;
    std::vector<bool> present_;
    int size_;
    u8 pointer_ = 0;
};

// The tuner module: a write of divider high, divider low, control and band;
// its status byte gives 0 in bits 2..0 while the divider lies within 32
// dividers of the station's (`tuner_station`), 2 otherwise.
class TunerModule : public BoardI2cDevice {
  public:
    TunerModule(double station_mhz, double if_mhz);
    u8 read() override { return on_station() ? 0 : OFF_STATION; }
    bool on_station() const;
    u16 divider = 0;
    u8 control = 0, band = 0;
    static constexpr u8 OFF_STATION = 2;
    static constexpr int WINDOW = 32;

  protected:
    bool take(size_t at, u8 v) override;

  private:
    int station_divider_;
    u8 bytes_[4] = {};
};

// The audio processor: 16-bit demodulator and DSP registers behind
// sub-addresses (write 0x10 and 0x12: register, then data; read 0x11 and
// 0x13: register, then two bytes from the read address) and control words
// (sub-address 0: 0x8000 resets every register, 0 releases).  Demodulator
// register 0x007E reads the standard result (`audio_standard_result`).
class AudioProcessor : public BoardI2cDevice {
  public:
    explicit AudioProcessor(u16 standard_result) : result_(standard_result) {}
    u8 read() override;
    std::map<u16, u16> dem, dsp;
    std::vector<u16> controls;
    static constexpr u16 STANDARD_RESULT = 0x007E;

  protected:
    bool take(size_t at, u8 v) override;
    void started(bool read) override;

  private:
    u16 result_;
    u8 sub_ = 0;
    u16 reg_ = 0;
    u8 high_ = 0;
    // What the next read gives: the two bytes of a register.
    u16 out_ = 0xFFFF;
    bool out_dsp_ = false, out_high_ = true;
};

// The simulated board devices of one board, installed on its I2C bus.
void install_board_i2c_devices(const MachineDesc& desc, int board, I2cState& state);
// The EEPROM's 128 bytes as the board has them (the fault spoils byte 127).
std::vector<u8> board_eeprom_image(bool spoiled);

}  // namespace sim
