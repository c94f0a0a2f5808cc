// The register debugger's entry points while the debugger is not built.
#include <gtest/gtest.h>

#include "qrl/cfg.h"
#include "debugger/dbw.h"
#include "qrl/draw.h"
#include "tests/scoped_override.h"

TEST(Debugger, EntriesReturnAndTheCrtcIsFollowedOnlyWithTheBlock) {
    dbw_disable(1);
    EXPECT_EQ(dbw_is_disabled(), 1);
    dbw_main(0xF, 0x9, QRL_cfgptr, nullptr);  // returns at once
    dbw_enter(0xF, 0x9, QRL_cfgptr, nullptr);
    dbw_disable(0);
    EXPECT_EQ(dbw_is_disabled(), 0);
    dbw_main(0xF, 0x9, QRL_cfgptr, nullptr);  // nothing to run yet: returns

    ScopedOverride block(QRL_cfgptr->dualcrtc, nullptr);
    ScopedOverride crtc(dbw_state.crtc);
    dbw_state.crtc = 1;
    dbw_select_crtc(2);
    EXPECT_EQ(dbw_state.crtc, 1);  // no block: unchanged

    QRL_cfgptr->dualcrtc = reinterpret_cast<DUALCRTC_BLOCK*>(&dbw_state);  // any non-null block
    for (i16 n : {0, 1, 2, 3, 5}) {
        dbw_select_crtc(n);
        EXPECT_EQ(dbw_state.crtc, n % 3) << n;
    }
}
