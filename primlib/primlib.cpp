// The primitive library's trace routine and its register-write path with the
// library-type byte that chooses the path.
#include "primlib/primlib.h"

#include <cstdarg>
#include <cstdio>

#include "primlib/pm4/korva4lib.h"
#include "qrl/debug.h"
#include "qrl/fifo.h"
#include "qrl/logtrace.h"
#include "qrl/regaccess.h"

namespace {
constexpr size_t TRACE_TEXT = 1000;  // 999 characters and the terminating zero

u8 library_type = PRIMLIB_3D_NONE;
}  // namespace

// The formatted text goes to the trace as data, so a '%' in it comes out
// as it stands.
void Primlib::print(const char* format, ...) {
    char text[TRACE_TEXT];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    logtrace.printf("%s", text);
}

void Primlib::write_register(u32 offset, u32 value, bool force) {
    if (library_type == PRIMLIB_3D_STD || force) {
        FIFO_waitforfifo(1);
        mmreg_regw32(offset, value);
        return;
    }
    Korva4Lib* theKorva4Lib = Korva4Lib::instance();
    QRL_assert(theKorva4Lib != nullptr ? 1 : 0, "theKorva4Lib", "primlib", __LINE__);
    // Created on demand, but without its host buffers until init.
    QRL_assert(theKorva4Lib->is_initialized() ? 1 : 0, "theKorva4Lib->is_initialized()", "primlib", __LINE__);
    theKorva4Lib->write_register(value, static_cast<u16>(offset >> 2), false);
}

u8 primlib_3d_type() { return library_type; }
void primlib_set_3d_type(u8 type) { library_type = type; }
void primlib_test_set_3d_type(u8 type) { library_type = type; }

void primlib_type_reset_state() { library_type = PRIMLIB_3D_NONE; }
