// The bevelled panel: its fourteen fills at the display-start offsets, seen
// as the picture they leave, and fills of no size that draw nothing.
#include <string>
#include <vector>

#include "tests/qrl/display_fixture.h"

namespace {
class PanelTest : public DisplayTest {
  protected:
    static constexpr u8 BACKGROUND = 0x33;
    static constexpr u32 BODY = 0x2A;
    void SetUp() override {
        open("board1.memory = 8M\n");
        mode(640, 480, 8);
        std::memset(vram(), BACKGROUND, 640 * 480);
    }
    // The picture at (left, top): one character a pixel, ' ' untouched,
    // '.' black, 'g' light grey, 'd' dark grey, 'W' white, 'B' the body.
    std::vector<std::string> picture(i32 left, i32 top, i32 width, i32 height) {
        std::vector<std::string> rows;
        for (i32 y = top; y < top + height; ++y) {
            std::string row;
            for (i32 x = left; x < left + width; ++x) {
                const u32 v = vram()[y * 640 + x];
                row += v == BACKGROUND ? ' '
                     : v == BODY ? 'B'
                     : v == QRL_get_color(0) ? '.'
                     : v == QRL_get_color(7) ? 'g'
                     : v == QRL_get_color(8) ? 'd'
                     : v == QRL_get_color(15) ? 'W'
                     : '?';
            }
            rows.push_back(row);
        }
        return rows;
    }
};
}  // namespace

// The fills overlap: each later one draws over the earlier, so the picture
// shows their order.
TEST_F(PanelTest, APanelIsDrawnAtTheDisplayStartOffsetsInItsOrder) {
    dbw_state.view_x = 5;
    dbw_state.view_y = 4;
    fb_draw_panel(3, 2, 20, 18, BODY, &qrl_cfg);
    const i32 X = 8, Y = 6;  // (3, 2) plus the offsets
    const std::vector<std::string> expected = {
        "                      ",
        " ggggggggggggggggggg. ",
        " gWWWWWWWWWWWWWWWWWd. ",
        " gWggggggggggggggggd. ",
        " gWggggggggggggggggd. ",
        " gWggggggggggggggggd. ",
        " gWggggggggggggggggd. ",
        " gWggggdddddddWggggd. ",
        " gWggggd.....gWggggd. ",
        " gWggggd.BBBBgWggggd. ",
        " gWggggd.BBBBgWggggd. ",
        " gWggggd.gggggWggggd. ",
        " gWggggdWWWWWWWggggd. ",
        " gWggggggggggggggggd. ",
        " gWggggggggggggggggd. ",
        " gWggggggggggggggggd. ",
        " gWggggggggggggggggd. ",
        " gdddddddddddddddddd. ",
        " .................... ",
        "                      ",
    };
    EXPECT_EQ(picture(X - 1, Y - 1, 22, 20), expected);
}

// A panel too small for its inner frame draws only inside its own box: the
// fills of no size or less draw nothing.
TEST_F(PanelTest, ASmallPanelStaysInsideItsBox) {
    fb_draw_panel(10, 10, 8, 8, BODY, &qrl_cfg);
    for (i32 y = 0; y < 40; ++y)
        for (i32 x = 0; x < 640; ++x) {
            const bool inside = x >= 10 && x < 18 && y >= 10 && y < 18;
            if (!inside) {
                ASSERT_EQ(vram()[y * 640 + x], BACKGROUND) << x << "," << y;
            }
        }
    fb_fill_rect(0, 0, -4, 3, 1, &qrl_cfg);
    fb_fill_rect(0, 0, 4, 0, 1, &qrl_cfg);
    EXPECT_EQ(vram()[0], BACKGROUND);
}
