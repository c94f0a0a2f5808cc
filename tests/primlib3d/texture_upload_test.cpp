// Texture uploads as they land in simulated video memory (mip levels,
// pitches, the variadic and facade forms, the tiled form), the cube-face
// and pixel-pipe bits each setter writes, the operations that write
// nothing, the fog table filled through the facade, and the checks that
// stop the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/sim/adapter/adapter.h"
#include "primlib/primlib.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "tests/primlib3d/setter_fixture.h"

namespace {
using namespace qrl_3d;

// Drives the 3D library against the simulated board and checks the result at the two places it can
// show. Upload tests hand source images to the library, then read board 0's memory back through
// vram(), whose byte 0 answers to the address fb(). Setter tests instead compare the register
// writes caught while a small callable runs, and some preload the register shadow or read it back,
// because setters merge their field into it. Outside the fixture's table helpers, the setter tests
// call setInitialized first, since the setters assert that state. The last test clears the flag
// again to see which check comes first.
class TextureUpload : public Setter3dTest {
  protected:
    static u8* vram() { return sim::current().boards()[0]->vram(); }
    static u32 fb() { return QRL_fb_rgn_start(); }
};

// Level k of a chain: w x h pixels of `bytes`, each byte its own.
std::vector<u8> level_image(u32 k, u32 w, u32 h, u32 bytes) {
    // Rows are packed without padding, so row r starts at r * w * bytes. The comparisons below
    // rely on this for the source side.
    std::vector<u8> image(w * h * bytes);
    // The cast keeps the sum modulo 256. As 7 is odd, 256 consecutive bytes all differ before the
    // pattern repeats, and the levels start 37 apart: level 0 begins 1, 8, 15 and level 1 begins
    // 38, 45, 52.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<u8>(k * 37 + i * 7 + 1);
    return image;
}

// The expected tables follow from a smallest pitch of 32 bytes. The 64 x 64 chain at 4 bytes per
// pixel has a 4 x 4 level 4, which still gets a pitch of 8 pixels and so takes 8 * 4 * 4 = 128
// bytes, from 21760 to 21888. A height that has reached 1 stays there, so the 256 x 1 chain
// shrinks in width only: 512, 256 and 128 bytes.
TEST_F(TextureUpload, EachMipLevelLandsAtItsAddressWithItsPitch) {
    struct Level {
        // The offset is in bytes from the start of the upload, but the pitch is in pixels and has
        // to be multiplied by the pixel size before use.
        u32 offset, pitch;
    };
    struct Case {
        const char* name;
        u8 format;
        u32 bytes, width, height;
        std::vector<Level> levels;
        // Byte offset just behind the last level, padding included; it is also what the returned
        // address is checked against.
        u32 end;
    } cases[] = {
        {"64 x 64 at 32 bits", 8, 4, 64, 64,
         {{0, 64}, {16384, 32}, {20480, 16}, {21504, 8}, {21760, 8}, {21888, 8}, {21952, 8}}, 21984},
        {"16 x 16 at 8 bits", 2, 1, 16, 16, {{0, 32}, {512, 32}, {768, 32}, {896, 32}, {960, 32}}, 992},
        {"256 x 1 at 16 bits", 5, 2, 256, 1, {{0, 256}, {512, 128}, {768, 64}}, 896},
    };
    enum Form { OBJECT_VARIADIC, FACADE };
    for (const Case& c : cases) {
        // Both entry points must meet the same table, so a change to one that is not made in the
        // other shows up here.
        for (Form form : {OBJECT_VARIADIC, FACADE}) {
            SCOPED_TRACE(std::string(c.name) + (form == FACADE ? ", facade" : ", variadic"));
            std::vector<std::vector<u8>> images;
            // Seven images are built whatever the case needs, because both calls below name
            // images[0] to images[6]. The level count n decides how many are used: the 256 x 1
            // case passes seven pointers and uploads three.
            for (u32 k = 0, w = c.width, h = c.height; k < 7; ++k, w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1)
                images.push_back(level_image(k, w, h, c.bytes));
            // The filler makes untouched bytes recognisable and wipes what the previous form left,
            // which would otherwise satisfy the comparisons. It runs 64 bytes past the end so that
            // the byte at c.end is known too.
            std::memset(vram(), 0xEE, c.end + 64);
            const u32 n = static_cast<u32>(c.levels.size());
            const u32 end = form == FACADE
                                ? upload_texture(fb(), c.format, c.width, c.height, n, images[0].data(),
                                                 images[1].data(), images[2].data(), images[3].data(),
                                                 images[4].data(), images[5].data(), images[6].data())
                                : plb.upload_texture(fb(), c.format, c.width, c.height, n, images[0].data(),
                                                     images[1].data(), images[2].data(), images[3].data(),
                                                     images[4].data(), images[5].data(), images[6].data());
            EXPECT_EQ(end, fb() + c.end);
            u32 w = c.width, h = c.height;
            // Width and height halve separately and stop at 1, in step with the loop that built
            // the images.
            for (u32 k = 0; k < n; ++k, w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1) {
                const Level& l = c.levels[k];
                // Source and destination rows advance differently. In the 16 x 16 case, row 1 of
                // level 1 is read from byte 8 of its image and expected at 512 + 32 = 544 in
                // memory.
                for (u32 row = 0; row < h; ++row)
                    ASSERT_EQ(std::memcmp(vram() + l.offset + row * l.pitch * c.bytes,
                                          images[k].data() + row * w * c.bytes, w * c.bytes),
                              0)
                        << "level " << k << " row " << row;
                // With a pitch equal to the width there is no padding, and the byte after row 0
                // already belongs to the next row or level. Only a wider pitch leaves a filler
                // byte to look at.
                if (l.pitch > w) {
                    EXPECT_EQ(vram()[l.offset + w * c.bytes], 0xEE) << "level " << k << ": padding";
                }
            }
            EXPECT_EQ(vram()[c.end], 0xEE) << "nothing past the last level";
        }
    }
}

// Each level goes in as the tiling hands it back, the next level half the
// size; the count comes back, not the address.
TEST_F(TextureUpload, ATiledUploadWritesEachLevelAsTheTilingReturnsIt) {
    // The 64 x 16 level is followed by one of 32 x 8, the size given to level1 and reached by the
    // halving at the end of the loop.
    const u32 width = 64, height = 16, bytes = 4;
    const std::vector<u8> level0 = level_image(0, width, height, bytes), level1 = level_image(1, 32, 8, bytes);
    const void* images[] = {level0.data(), level1.data()};
    // The two modes are passed both to the upload and to the direct tiling call. Mode 2 is
    // refused, as the assertion test below shows.
    for (u8 utile : {u8{0}, u8{1}}) {
        SCOPED_TRACE(int(utile));
        std::memset(vram(), 0, 0x4000);
        EXPECT_EQ(plb.upload_tiled_texture(fb(), 8, width, height, 2, images, utile, 1), 2u);
        u32 at = 0, w = width, h = height;
        // The expectation comes from calling tile_data directly with the upload's format and mode.
        // The test therefore pins where the tiled levels are placed and how their rows are spaced,
        // not whether the tiling itself is right.
        for (const void* image : images) {
            TiledData t{};
            Primlib::tile_data(image, w, w, h, t, 8, true, utile != 0, utile);
            for (u32 row = 0; row < t.height; ++row)
                ASSERT_EQ(std::memcmp(vram() + at + row * t.pitch * bytes, t.data + row * t.width * bytes,
                                      t.width * bytes),
                          0)
                    << "row " << row;
            // The next level starts after the pitch and height that the tiling returned, which
            // need not be the w and h passed in.
            at += bytes * t.pitch * t.height;
            // The buffer behind t.data is released by the caller, once per level and only after
            // its size has been used.
            std::free(t.data);
            w /= 2, h /= 2;
        }
    }
}

// Several cases share a register, PP_MISC and PP_CNTL among them, yet each expected word holds its
// own bits alone. The cases must therefore not see each other's shadow values.
TEST_F(TextureUpload, CubeAndPixelPipeSettersWriteTheirBits) {
    // Face sizes put the third argument in the low four bits of a byte and the fourth above it:
    // face 0 with 8 and 9 gives 0x98 in bits 8-15. Faces 0 and 5 live in the unit's format
    // register, faces 1 to 4 in its cubic-faces register. Offsets of faces 1 to 5 go to 0x2D00 +
    // 0x18 * unit + 4 * face, so face 5 of unit 5 is 0x2D8C, and lose their low five bits. Fog
    // mode 5 with its flag is 5 << 25 | 1 << 24, or 0x0B000000.
    expect_one_write_each({
        {"filter 0 bit 21", [](Primlib_3d& p) { p.set_txfilter0_b21(true); }, PP_TXFILTER_0, 1u << 21},
        {"filter 4 bit 21", [](Primlib_3d& p) { p.set_txfilter_b21(4, true); }, PP_TXFILTER_4, 1u << 21},
        {"PP_CNTL bit 10 whatever the byte", [](Primlib_3d& p) { p.set_pp_cntl_b10(0); }, PP_CNTL, 1u << 10},
        {"format 5 bit 29", [](Primlib_3d& p) { p.set_txformat_b29(5, true); }, PP_TXFORMAT_5, 1u << 29},
        {"PP_MISC bits 16-18", [](Primlib_3d& p) { p.set_pp_misc_b16(true, 7); }, PP_MISC, 7u << 16},
        {"chroma colour", [](Primlib_3d& p) { p.set_chroma_color(0x00123456); }, PP_CHROMA_COLOR, 0x00123456},
        {"offset 3 bits 0-1", [](Primlib_3d& p) { p.set_txoffset_b0(3, 7); }, PP_TXOFFSET_3, 3},
        {"offset 3 bits 3-4", [](Primlib_3d& p) { p.set_txoffset_b3(3, 3); }, PP_TXOFFSET_3, 0x18},
        {"offset 2 bit 2", [](Primlib_3d& p) { p.set_txoffset_b2(2, true); }, PP_TXOFFSET_2, 4},
        {"fog mode", [](Primlib_3d& p) { p.set_fog_mode(true, 5); }, PP_FOG_COLOR, 0x0B000000},
        {"fog index", [](Primlib_3d& p) { p.set_fog_table_index(0x80); }, PP_FOG_TABLE_INDEX, 0x80},
        {"fog data", [](Primlib_3d& p) { p.write_fog_table_data(0xFF); }, PP_FOG_TABLE_DATA, 0xFF},
        {"PP_MISC value and code", [](Primlib_3d& p) { p.set_pp_misc_b0(0x80, 7); }, PP_MISC, 0x780},
        {"PP_CNTL bit 23", [](Primlib_3d& p) { p.set_pp_cntl_b23(true); }, PP_CNTL, 1u << 23},
        {"format 0 bit 28", [](Primlib_3d& p) { p.set_txformat_b28(0, true); }, PP_TXFORMAT_0, 1u << 28},
        {"extended format 0: a flag of 5 stores 1", [](Primlib_3d& p) { p.set_txformat_x_b16(0, 5); },
         PP_TXFORMAT_X_0, 1u << 16},
        {"face 5 size", [](Primlib_3d& p) { p.set_cube_face_size(2, 5, 7, 6); }, PP_TXFORMAT_2, 0x00670000},
        {"face 3 size", [](Primlib_3d& p) { p.set_cube_face_size(2, 3, 7, 6); }, PP_CUBIC_FACES_2, 0x00670000},
        {"face 0 size", [](Primlib_3d& p) { p.set_cube_face_size(0, 0, 8, 9); }, PP_TXFORMAT_0, 0x9800},
        {"face 1 size", [](Primlib_3d& p) { p.set_cube_face_size(4, 1, 3, 2); }, PP_CUBIC_FACES_4, 0x23},
        {"face 2 size", [](Primlib_3d& p) { p.set_cube_face_size(3, 2, 1, 2); }, PP_CUBIC_FACES_3, 0x2100},
        {"face 4 size", [](Primlib_3d& p) { p.set_cube_face_size(5, 4, 11, 10); }, PP_CUBIC_FACES_5, 0xAB000000},
        {"PP_MISC bit 24", [](Primlib_3d& p) { p.set_pp_misc_b24(true); }, PP_MISC, 1u << 24},
        {"face 5 of unit 5", [](Primlib_3d& p) { p.set_cube_face_offset(5, 5, 0x12345); }, 0x2D8C, 0x12340},
        {"face 1 of unit 0", [](Primlib_3d& p) { p.set_cube_face_offset(0, 1, 0xFFFFFFFF); }, 0x2D04, 0xFFFFFFE0},
        {"face 2 of unit 3 bits 0-1", [](Primlib_3d& p) { p.set_cube_face_offset_b0(3, 2, 3); }, 0x2D50, 3},
        {"face 4 of unit 1 bits 3-4", [](Primlib_3d& p) { p.set_cube_face_offset_b3(1, 4, 2); }, 0x2D28, 0x10},
        {"face 0 of unit 4 bit 2", [](Primlib_3d& p) { p.set_cube_face_offset_b2(4, 0, true); }, PP_TXOFFSET_4, 4},
        {"PP_CNTL bit 19", [](Primlib_3d& p) { p.set_pp_cntl_b19(true); }, PP_CNTL, 1u << 19},
    });
}

// Face 0 shares its register with the unit's offset setters.
TEST_F(TextureUpload, AFaceOffsetKeepsTheControlBitsBelowIt) {
    plb.setInitialized();
    // The three setters fill bits 0-1, 3-4 and 2 in turn, together 0x1F, the five bits a face
    // offset must leave alone.
    plb.set_txoffset_b0(1, 3);
    plb.set_txoffset_b3(1, 3);
    plb.set_txoffset_b2(1, true);
    // 0x12345 without its low five bits is 0x91A << 5, or 0x12340. With the kept 0x1F the register
    // gets 0x1235F, in a single write.
    EXPECT_EQ(writes_of([](Primlib_3d& p) { p.set_cube_face_offset(1, 0, 0x12345); }),
              (std::vector<Write>{{PP_TXOFFSET_1, 0x91Au << 5 | 0x1F}}));
}

TEST_F(TextureUpload, TheChromaMaskAndTheNoOpSlotsKeepNoShadow) {
    plb.setInitialized();
    EXPECT_EQ(writes_of([](Primlib_3d& p) { p.set_chroma_mask(0x00FF00FF); }),
              (std::vector<Write>{{PP_CHROMA_MASK, 0x00FF00FF}}));
    // The mask reaches the register but its shadow stays 0, so code that needs the current mask
    // cannot take it from there.
    EXPECT_EQ(reg3d_shadow(PP_CHROMA_MASK).word, 0u);
    // 0xFFFFFF is the largest id that passes the check; one more stops the program, as the last
    // test shows.
    EXPECT_EQ(writes_of([](Primlib_3d& p) {
                  p.set_noop_flag197(true);
                  p.set_noop_flag198(true);
                  p.set_noop_flag200(true);
                  p.set_noop_flag201(true);
                  p.check_id(0xFFFFFF);
              }),
              std::vector<Write>{});
}

// Index 0 once, then 256 bytes through the facade.
TEST_F(TextureUpload, TheFogTableFillsFromOneIndexSetting) {
    set_fog_table_index(0);
    // Each data write has to move on to the next entry by itself. The exclusive-or gives all 256
    // entries different values, beginning 0x5A, 0x5B, 0x58, so a skipped or doubled step shows at
    // the first wrong index.
    for (u32 i = 0; i < 256; ++i) write_fog_table_data(static_cast<u8>(i ^ 0x5A));
    const sim::Memories3dState& m = sim::current().boards()[0]->blocks().memories3d;
    for (u32 i = 0; i < 256; ++i) ASSERT_EQ(sim::memory3d_read(m, sim::Memory3d::Fog, i), i ^ 0x5A) << i;
    // The fill must also leave the simulated memories' log empty.
    EXPECT_TRUE(m.log.empty());
}

TEST_F(TextureUpload, OutOfRangeArgumentsStopTheProgramBeforeAnyWrite) {
    const std::vector<u8> image(64 * 64 * 4);
    const void* images[] = {image.data()};
    plb.setInitialized();
    // Arguments are chosen to reach one check each. 48 & -48 is 16 and 24 & -24 is 8, so neither
    // is a power of two; 4096 is one and fails on the range alone. A height of 0 equals 0 & -0,
    // which leaves it to the lower bound. Where two arguments are bad, the message shows the
    // order: log2_h is tested before log2_w, and in set_cube_face_offset the face before the
    // texture.
    expect_assertions({
        {"(width & -(int)width) == width", [&](Primlib_3d& p) { p.upload_texture(0, 8, 48, 64, 1, image.data()); }},
        {"(height & -(int)height) == height",
         [&](Primlib_3d& p) { p.upload_texture(0, 8, 64, 24, 1, image.data()); }},
        {"(width >= 1) && (width <= 2048)", [&](Primlib_3d& p) { p.upload_texture(0, 8, 4096, 1, 1, image.data()); }},
        {"(height >= 1) && (height <= 2048)", [&](Primlib_3d& p) { p.upload_tiled_texture(0, 8, 64, 0, 1, images, 0, 0); }},
        {"utile_mode != Primlib::MICRO_OPTIMIZED",
         [&](Primlib_3d& p) { p.upload_tiled_texture(0, 8, 64, 64, 1, images, 2, 0); }},
        {"0", [](Primlib_3d& p) { p.set_pp_misc_b0(0x80, 8); }},
        {"id < 0x1000000", [](Primlib_3d& p) { p.check_id(0x1000000); }},
        {"texture<6", [](Primlib_3d& p) { p.set_txformat_x_b16(6, 1); }},
        {"texture<6", [](Primlib_3d& p) { p.set_cube_face_size(6, 0, 1, 1); }},
        {"face < 6", [](Primlib_3d& p) { p.set_cube_face_size(0, 6, 1, 1); }},
        {"log2_h < 12", [](Primlib_3d& p) { p.set_cube_face_size(0, 0, 12, 12); }},
        {"log2_w < 12", [](Primlib_3d& p) { p.set_cube_face_size(0, 0, 12, 11); }},
        {"face < 6", [](Primlib_3d& p) { p.set_cube_face_offset(6, 6, 0); }},
        {"texture<6", [](Primlib_3d& p) { p.set_cube_face_offset_b2(6, 5, true); }},
    });
    // Before initialisation: the texture is checked first in slot 192; the
    // face setters ask for the initialised state first.
    plb.initialized = false;
    // Texture 6 is still reported as such here, and only a valid texture gets as far as the state
    // check. Unit 6 with face 6, which failed on the face above, now fails on the state.
    expect_assertions({
        {"texture<6", [](Primlib_3d& p) { p.set_txfilter_b21(6, true); }},
        {"this->getInitialized()", [](Primlib_3d& p) { p.set_txfilter_b21(0, true); }},
        {"this->getInitialized()", [](Primlib_3d& p) { p.set_cube_face_offset(6, 6, 0); }},
        {"this->getInitialized()", [](Primlib_3d& p) { p.set_pp_cntl_b19(true); }},
    });
}

}  // namespace
