// The SPDIF receiver board (spdif_board.h).  GPIO_VGA_DDC: data enable in
// bit 16, clock enable in bit 17, data level in bit 0, clock level in bit 1,
// the data and clock inputs in bits 8 and 9.  The lines are open-drain: low
// when an enabled output drives 0 or the board pulls the data line, high
// otherwise.
//
// Faults: no_spdif_receiver (no board: nothing answers, the port's pins
// read 0xFF), spdif_no_signal (input 7 stays low).
#include "platform/sim/chips/spdif_board.h"

#include "platform/sim/adapter/adapter.h"
#include "platform/sim/chips/decoder2.h"
#include "platform/sim/desc/desc.h"
#include "platform/sim/adapter/regfile.h"
#include "platform/sim/regmap.h"

namespace sim {

namespace {
using namespace vga_ddc_reg;
constexpr u8 INPUTS_HIGH = 0x7F, SIGNAL_INPUT = 0x80;

void drive(SpdifBoardState& s, u32 lines) {
    const bool scl = !((lines & CLOCK_ENABLE) && !(lines & CLOCK_OUT));
    const bool master_sda = !((lines & DATA_ENABLE) && !(lines & DATA_OUT));
    s.scl = scl;
    if (s.slave) {
        s.slave->lines(scl, master_sda);
        s.sda = s.slave->sda();
    } else {
        s.sda = master_sda;
    }
}
}  // namespace

u8 SpdifPort::read() {
    const bool signal = !no_signal_ && decoder_ != nullptr && decoder_->spdif_signal();
    return static_cast<u8>(latch_ & (INPUTS_HIGH | (signal ? SIGNAL_INPUT : 0)));
}

void install_spdif_board(const BlockContext& block, SpdifBoardState& state) {
    SpdifBoardState* s = &state;
    RegisterFile& regs = block.regs;
    const int board = block.index();
    const Decoder2* decoder = nullptr;
    for (const auto& d : block.board.blocks().vip.devices)
        if (decoder == nullptr) decoder = dynamic_cast<const Decoder2*>(d.get());
    if (block.desc().fault<NoSpdifReceiver>(board) == nullptr) {
        const bool no_signal = block.desc().fault<SpdifNoSignal>(board) != nullptr;
        s->slave = std::make_unique<GpioI2cSlave>(SpdifPort::ADDRESS, std::make_unique<SpdifPort>(decoder, no_signal));
    }
    block.on_store(GPIO_VGA_DDC, [s](u32 lines) {
        if (s->logging) s->log.push_back({true, lines});
        drive(*s, lines);
    });
    block.on_read(GPIO_VGA_DDC, [s, &regs](u32) {
        const u32 v = (regs.peek(GPIO_VGA_DDC) & ~(CLOCK_IN | DATA_IN)) | (s->scl ? CLOCK_IN : 0) | (s->sda ? DATA_IN : 0);
        if (s->logging) s->log.push_back({false, v});
        return v;
    });
}

}  // namespace sim
