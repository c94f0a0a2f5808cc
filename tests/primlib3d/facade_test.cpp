// The 3D facade: each function reaches its own operation of the current
// object with its arguments in order and passes the result back, with the
// bias, scale and bool rules and the variadic texture upload.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "tests/assertion_ending.h"
#include "primlib/plb_3d.h"
#include "primlib/primlib.h"
#include "tests/state_fixture.h"

namespace {

// How the recorder writes down an argument it received, and the test one it sent.
std::string show(bool v) { return v ? "1" : "0"; }
std::string show(i8 v) { return "i8:" + std::to_string(v); }
std::string show(u8 v) { return "u8:" + std::to_string(v); }
std::string show(u16 v) { return "u16:" + std::to_string(v); }
std::string show(u32 v) { return "u32:" + std::to_string(v); }
std::string show(float v) { return "f:" + std::to_string(v); }
std::string show(const SeVfCntl& v) {
    return "vf:" + std::to_string(v.num_verts) + "/" + std::to_string(v.walk) + "/" + std::to_string(v.prim_type);
}
template <class T>
std::string show(T* p) {
    char t[32];
    std::snprintf(t, sizeof t, "p:%p", static_cast<const void*>(p));
    return t;
}
std::string show(const ZEL_Primitive& p) { return show(static_cast<const void*>(&p)); }

// What an operation of the recorder returns, told apart by slot.
template <class R>
R result_for(int slot) {
    if constexpr (std::is_void_v<R>) return;
    else if constexpr (std::is_same_v<R, bool>) return slot % 2 == 1;
    else return static_cast<R>(1000 + slot);
}

// A library whose every operation reached by the facade notes its slot and
// its arguments.
class Recorder : public Primlib_3d {
  public:
    std::vector<std::string> calls;

    template <class R>
    R note(int slot, const std::vector<std::string>& args) {
        std::string line = std::to_string(slot);
        for (const std::string& a : args) line += " " + a;
        calls.push_back(line);
        return result_for<R>(slot);
    }

#define PLB3D_SLOT(slot, body, facade, result, name, ...) \
    PLB3D_CAT(RECORD_, facade)(slot, result, name, __VA_ARGS__)
#define RECORD_OP(slot, result, name, ...)                                 \
    result name(PLB3D_MAP(PLB3D_PARAM, __VA_ARGS__)) override {            \
        return note<result>(slot, {PLB3D_MAP(RECORD_SHOW, __VA_ARGS__)}); \
    }
#define RECORD_SHOW(type, name) show(name)
#define RECORD_FWD RECORD_OP
#define RECORD_OWN RECORD_OP
#define RECORD_VA(...)
#define RECORD_NONE(...)
#include "inc/primlib_3d_slots.inc"

    // Slot 467 has no facade function of its first name.
    void flush_tcl_state(u32 value) override { note<void>(467, {show(value)}); }

    // Slot 194 notes the image pointers of its argument list.
    u32 upload_texture_va(u32 address, u8 format, u32 width, u32 height, u32 count, va_list images) override {
        std::vector<std::string> args{show(address), show(format), show(width), show(height), show(count)};
        for (u32 i = 0; i < count; ++i) args.push_back(show(va_arg(images, const void*)));
        return note<u32>(194, args);
    }
};

class Facade3d : public StateTest {
  protected:
    void SetUp() override { plb_3d_test_set_current(&rec); }
    Recorder rec;
};

// The argument at position k in run r.  A bool goes as 0 or as a byte other
// than 1, so that its own pattern of zeros and non-zeros over the runs marks
// its position; every other value carries its position and run.
alignas(8) char arena[4096];
template <class T>
using Sent = std::conditional_t<std::is_same_v<T, bool>, u8, T>;
template <class T>
Sent<T> sample(int k, int r) {
    using A = Sent<T>;
    if constexpr (std::is_same_v<T, bool>) return static_cast<A>(((k >> r) & 1) != 0 ? 2 + k : 0);
    else if constexpr (std::is_same_v<T, const ZEL_Primitive&>) {
        static const ZEL_Primitive primitive(0, 3, 0);
        return primitive;
    } else if constexpr (std::is_reference_v<T>) {
        static std::remove_cvref_t<T> object;
        return object;
    } else if constexpr (std::is_pointer_v<T>) return reinterpret_cast<A>(arena + (k * 4 + r) * 8);
    else if constexpr (std::is_same_v<T, float>) return static_cast<float>(k * 10 + r) + 0.25f;
    else if constexpr (std::is_same_v<T, SeVfCntl>)
        return SeVfCntl{static_cast<u16>(1000 + k * 4 + r), static_cast<i8>(k), static_cast<i8>(r)};
    else return static_cast<A>(0x10 * (k + 1) + r + 2);
}

int next(int& k) { return k++; }

template <class R, class Call>
void check(Recorder& rec, int slot, const char* name, Call call, const std::vector<std::string>& args) {
    rec.calls.clear();
    if constexpr (std::is_void_v<R>) call();
    else EXPECT_EQ(call(), result_for<R>(slot)) << name;
    std::string line = std::to_string(slot);
    for (const std::string& a : args) line += " " + a;
    EXPECT_EQ(rec.calls, std::vector<std::string>{line}) << name;
}

template <class... T>
std::vector<std::string> shown(const std::tuple<T...>& values) {
    return std::apply([](const auto&... v) { return std::vector<std::string>{show(v)...}; }, values);
}

TEST_F(Facade3d, EveryForwardingFunctionReachesItsOwnSlotWithItsArgumentsInOrder) {
    int slots = 0;
    for (int r = 0; r < 3; ++r) {
#define PLB3D_SLOT(slot, body, facade, result, name, ...) PLB3D_CAT(CHECK_, facade)(slot, result, name, __VA_ARGS__)
#define CHECK_FWD(slot, result, name, ...)                                                                \
    {                                                                                                     \
        int k = 0, j = 0;                                                                                 \
        std::tuple<PLB3D_MAP(FACADE_TYPE, __VA_ARGS__)> args{PLB3D_MAP(SAMPLE_ARG, __VA_ARGS__)}; \
        std::tuple<PLB3D_MAP(PLB3D_TYPE, __VA_ARGS__)> sent{PLB3D_MAP(SENT_ARG, __VA_ARGS__)};            \
        check<result>(rec, slot, #name, [&] { return std::apply(&::name, args); }, shown(sent));         \
        ++slots;                                                                                          \
        (void)k;                                                                                          \
        (void)j;                                                                                          \
    }
#define FACADE_TYPE(type, name) Sent<type>
#define SAMPLE_ARG(type, name) sample<type>(next(k), r)
#define SENT_ARG(type, name) static_cast<type>(sample<type>(next(j), r))
#define CHECK_OWN(...)
#define CHECK_VA(...)
#define CHECK_NONE(...)
#include "inc/primlib_3d_slots.inc"
    }
    EXPECT_GT(slots, 3 * 300);
}

TEST_F(Facade3d, FunctionsOfTheirOwn) {
    set_re_cntl_b3(7);
    set_re_cntl_b3_ex(0xDEAD, 0);
    set_re_cntl_b3_ex(0xDEAD, 2);
    set_blend_enable(1);
    set_blend_enable(2);
    set_blend_enable(0xFF);
    set_viewport_offset(1, 2, 3);
    set_viewport_scale(4, 5, 6);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"68 1", "68 0", "68 1", "154 1", "154 0", "154 0",
                                                    "299 f:1.000000 f:2.000000 f:3.000000",
                                                    "300 f:4.000000 f:5.000000 f:6.000000"}));
}

TEST_F(Facade3d, UploadTexturePassesItsImagesToSlot194AsOneList) {
    const u32 a[1] = {}, b[1] = {}, c[1] = {};
    EXPECT_EQ(upload_texture(0x100, 8, 64, 32, 3, a, b, c), 1194u);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"194 u32:256 u8:8 u32:64 u32:32 u32:3 " + show(a) + " " +
                                                   show(b) + " " + show(c)}));
}

TEST_F(Facade3d, BiasAndScaleFactors) {
    set_scaled_viewport_scale(8, 16, 3);
    set_viewport_offset_bias(0.5f, 0.5f, 0);
    set_biased_viewport_offset(10, 20, 0.5f);
    set_viewport_scale_factors(2, 3, 4);
    set_scaled_viewport_scale(1, 1, 1);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"300 f:2.000000 f:4.000000 f:3.000000",
                                                    "299 f:10.500000 f:20.500000 f:0.500000",
                                                    "300 f:2.000000 f:3.000000 f:4.000000"}));
}

TEST_F(Facade3d, ResetForgetsTheCurrentObjectAndTheFactors) {
    set_viewport_offset_bias(1, 1, 1);
    set_viewport_scale_factors(2, 2, 2);
    primlib_reset_state();
    EXPECT_EQ(plb_3d_current(), nullptr);
    plb_3d_test_set_current(&rec);
    set_biased_viewport_offset(1, 2, 3);
    set_scaled_viewport_scale(4, 4, 4);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"299 f:1.000000 f:2.000000 f:3.000000",
                                                    "300 f:1.000000 f:1.000000 f:4.000000"}));
}

TEST_F(Facade3d, FloorLog2IsTheModuleHelper) {
    class Plain : public Primlib_3d {} plain;
    plb_3d_test_set_current(&plain);
    for (u32 n : {0u, 1u, 2u, 3u, 1024u, 0xFFFFFFFFu}) EXPECT_EQ(floor_log2(n), log2_floor(n)) << n;
    EXPECT_EQ(floor_log2(0xFFFFFFFFu), 31u);
}

// An operation not built yet stops the program through the facade too.
TEST_F(Facade3d, AnOperationNotBuiltFailsThroughTheFacade) {
    class Plain : public Primlib_3d {} plain;
    plb_3d_test_set_current(&plain);
    EXPECT_ASSERTION(draw_point_f1(nullptr),
                "Assertion failed: draw_point_f1: not built, file plb3d");
    EXPECT_ASSERTION(plain.draw_vertices_t1(SeVfCntl{}, 0),
                "Assertion failed: draw_vertices_t1: not built, file plb3d");
}

// The calls a facade function made on the recorder, with arguments of its
// own types sampled for run r.
template <class R, class... A>
std::vector<std::string> calls_of(Recorder& rec, R (&function)(A...), int r) {
    rec.calls.clear();
    [[maybe_unused]] int k = 0;
    std::tuple<A...> args{sample<A>(next(k), r)...};
    (void)r;
    std::apply(function, args);
    return rec.calls;
}

// A slot's second name reaches it with the same arguments as its first.
TEST_F(Facade3d, EverySecondNameReachesTheSlotOfItsFirstName) {
    int renamed = 0;
    for (int r = 0; r < 2; ++r) {
#define PLB3D_RENAMED(slot, name, second_name, facade) PLB3D_CAT(CHECK_RENAMED_, facade)(slot, name, second_name)
#define CHECK_RENAMED_ONLY(slot, name, second_name)                                                     \
    {                                                                                                   \
        const std::vector<std::string> got = calls_of(rec, second_name, r);                             \
        ASSERT_EQ(got.size(), 1u) << #second_name;                                                      \
        EXPECT_EQ(got[0].substr(0, got[0].find(' ')), #slot) << #second_name;                           \
        ++renamed;                                                                                      \
    }
#define CHECK_RENAMED_FWD(slot, name, second_name) \
    CHECK_RENAMED_ONLY(slot, name, second_name)    \
    EXPECT_EQ(calls_of(rec, ::name, r), calls_of(rec, second_name, r)) << #second_name;
#define CHECK_RENAMED_OWN(...)
#include "inc/primlib_3d_renamed.inc"
    }
    EXPECT_GT(renamed, 2 * 40);
}

// Both forms of the colour sources and of the two-sided light model field
// pass the face as 0 or 1.
TEST_F(Facade3d, ColourSourcesAndTheTwoSidedFieldTakeTwoArgumentForms) {
    const u8 source = 9, face = 2;
    set_tcl_emissive_source(15, 0);
    set_tcl_ambient_source(source, true);
    set_tcl_diffuse_source(source, face);
    set_tcl_specular_source(3u, false);
    set_tcl_light_model_b11(3, 2);
    set_tcl_light_model_b11_13(source, true);
    set_tcl_light_model_b11_13(2, face);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"412 u8:15 0", "413 u8:9 1", "414 u8:9 1", "415 u8:3 0",
                                                    "410 u8:3 u8:1", "410 u8:9 u8:1", "410 u8:2 u8:1"}));
}

}  // namespace

// The facade leaves the name flush_tcl_state to the 3D tests' own utility:
// without a function of that name, this fallback is what a call finds.
namespace facade_probe {
struct Absent {};
Absent flush_tcl_state(...);
}  // namespace facade_probe
namespace facade_probe_scope {
using namespace facade_probe;
static_assert(std::is_same_v<decltype(flush_tcl_state(0u)), facade_probe::Absent>,
              "the facade declares flush_tcl_state");
}  // namespace facade_probe_scope

namespace {

TEST_F(Facade3d, TheStateFlushIsReachedByItsSecondNameOnly) {
    write_tcl_state_flush(0x1234);
    set_combiner_preset(3);
    preset_dot2_add(4);
    set_output_vertex_format(1, 2);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"467 u32:4660", "468 u8:3", "468 u8:4", "1 u32:1 u32:2"}));
}

}  // namespace
