// The overlay model under test: its reports read back as text, its records
// filled as the overlay driver fills them, and a scratch directory for the
// trace log.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "display/overlay/model.h"
#include "display/overlay/ov0prog.h"
#include "display/overlay/report.h"
#include "tests/scoped_override.h"
#include "tests/assertion_ending.h"

namespace overlay_test {

// "module check: message" of the report that a call of the model ends in
// (the assertion handler of the test carries it), or "" when the call
// returns.  The screen must show the report as logged.
template <class F>
std::string report_of(F&& call) {
    testing::internal::CaptureStdout();
    const AssertionOutcome outcome = assertion_outcome(call);
    const std::string shown = testing::internal::GetCapturedStdout();
    if (!outcome.handler_installed) {
        ADD_FAILURE() << "the assertion handler is not installed: the call was not made";
        return "(not run)";
    }
    if (!outcome.report) return "";
    const std::string text = *outcome.report;
    EXPECT_EQ(shown, text);
    // "\nHOLMIR Assertion failed in %s on line %d\n\n%s\n\n!! ABORTING !!\n\n"
    const std::string head = "\nHOLMIR Assertion failed in ", line = " on line ", tail = "\n\n!! ABORTING !!\n\n";
    const size_t at_line = text.find(line), at_message = text.find("\n\n", head.size());
    if (text.rfind(head, 0) != 0 || at_line == std::string::npos || at_message == std::string::npos ||
        text.size() < tail.size() || text.compare(text.size() - tail.size(), tail.size(), tail) != 0)
        return text;
    const std::string module = text.substr(head.size(), at_line - head.size());
    const std::string check = text.substr(at_line + line.size(), at_message - at_line - line.size());
    const std::string message = text.substr(at_message + 2, text.size() - tail.size() - at_message - 2);
    return module + " " + check + ": " + message;
}

// The whole report text of a check.
inline std::string report_text(const std::string& module, int check, const std::string& message) {
    return "\nHOLMIR Assertion failed in " + module + " on line " + std::to_string(check) + "\n\n" + message +
           "\n\n!! ABORTING !!\n\n";
}

// A fresh directory as the current one for the test's lifetime.
class ScratchDir {
  public:
    ScratchDir() {
        old_ = std::filesystem::current_path();
        std::string tmpl = (std::filesystem::temp_directory_path() / "overlay.XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) ADD_FAILURE() << "no scratch directory";
        dir_ = tmpl;
        std::filesystem::current_path(dir_);
    }
    ~ScratchDir() {
        std::filesystem::current_path(old_);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

  private:
    std::filesystem::path old_, dir_;
};

inline std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// An image description with the defaults, of the format and size given.
inline SURFACE_DESC description(u16 format, u16 width, u16 height) {
    SURFACE_DESC d{};
    d.Format = format;
    d.ImageWidth = width;
    d.ImageHeight = height;
    SurfaceDefaults(&d);
    return d;
}

// The model's surface with the description's defaults and the format, size,
// base and picture type given.
inline const SURFACE& create_surface(u16 format, u16 width, u16 height, u32 base = 0, u8 type = 0) {
    SURFACE_DESC& d = ovl_model.surface_desc;
    d = description(format, width, height);
    d.BaseAddress = base;
    d.VideoImageType = type;
    return *CreateSurface(&d, &ovl_model.surface);
}

// The model's clip window of the model's surface.
inline const CLIP_WINDOW& clip_to(u16 left, u16 right, u16 top, u16 bottom) {
    ovl_model.clip_param = CLIP_PARAM{&ovl_model.surface, left, right, top, bottom};
    return *CalcClipWindow(&ovl_model.clip_param, &ovl_model.clip_window);
}

// The model's zoom window inside the model's clip window.
inline const ZOOM_WINDOW& zoom_to(double left, double right, double top, double bottom) {
    ovl_model.zoom_param = ZOOM_PARAM{&ovl_model.surface, &ovl_model.clip_window, left, right, top, bottom};
    return *CalcZoomWindow(&ovl_model.zoom_param, &ovl_model.zoom_window);
}

// The model's destination from (0, 0), and its scaler-system record with
// the defaults and the links the driver sets; the caller may change fields
// before CalcOv0System.
inline OV0_SYSTEM& system_for(u16 dst_width, u16 dst_height, u16 crtc_select = 1) {
    ovl_model.scale_rect = SCALE_RECT{0, static_cast<u16>(dst_width - 1), 0, static_cast<u16>(dst_height - 1)};
    InitHwLimits(&ovl_model.limits);
    OV0_SYSTEM& sys = ovl_model.system;
    Ov0SystemDefaults(&sys);
    sys.Limits = &ovl_model.limits;
    sys.ScaleRect = &ovl_model.scale_rect;
    sys.Surface = &ovl_model.surface;
    sys.ClipWindow = &ovl_model.clip_window;
    sys.ZoomWindow = &ovl_model.zoom_window;
    sys.ScaleBit5 = sys.ScaleBit6 = 0;
    sys.CrtcSelect = crtc_select;
    return sys;
}

inline const OV0_SYSTEM_RESULT& calc_system() {
    ovl_model.system_result = CalcOv0System(&ovl_model.system, &ovl_model.image);
    return ovl_model.system_result;
}

// The model's records as the overlay driver fills and links them from a
// request with the driver's defaults (picture type 2, buffer flip bit 5,
// the first CRTC), for the image at the base shown whole and unscaled at the
// top left of the display.  A test changes fields before configure().
inline void fill_request(u16 format, u16 width, u16 height, u32 base = 0x100000) {
    OvlModel& m = ovl_model;
    InitHwLimits(&m.limits);
    m.surface_desc = description(format, width, height);
    m.surface_desc.BaseAddress = base;
    m.surface_desc.VideoImageType = 2;
    Ov0SystemDefaults(&m.system);
    FilterModeDefaults(&m.filter_mode);
    FilterParamDefaults(&m.filter_param);
    const u16 right = static_cast<u16>(width - 1), bottom = static_cast<u16>(height - 1);
    m.clip_param = CLIP_PARAM{&m.surface, 0, right, 0, bottom};
    m.zoom_param = ZOOM_PARAM{&m.surface, &m.clip_window, 0, double(width), 0, double(height)};
    m.scale_rect = SCALE_RECT{0, right, 0, bottom};
    m.system.Limits = &m.limits;
    m.system.ScaleRect = &m.scale_rect;
    m.system.Surface = &m.surface;
    m.system.ClipWindow = &m.clip_window;
    m.system.ZoomWindow = &m.zoom_window;
    m.system.ScaleBit5 = m.system.ScaleBit6 = m.system.CrtcSelect = 0;
    m.fetch_param = FETCH_PARAM{&m.surface, &m.clip_window, &m.zoom_window};
    m.filter_param.Surface = &m.surface;
    m.filter_param.ClipWindow = &m.clip_window;
    m.filter_param.ZoomWindow = &m.zoom_window;
    m.filter_param.SystemResult = &m.system_result;
    m.filter_mode.Surface = &m.surface;
    m.filter_mode.SystemResult = &m.system_result;
    m.filter_mode.SourcePeriod = m.filter_mode.DisplayPeriod = std::bit_cast<double>(REQUEST_PERIOD_BITS);
    m.filter_mode.RepeatCount = 0;
    m.video_buffers = VIDEO_BUFFERS{&m.surface, &m.clip_window, &m.zoom_window, &m.system_result, &m.filter_param,
                                    {}, 1};
}

// The model's stages in the driver's order, up to the register writes.
inline void compute() {
    OvlModel& m = ovl_model;
    CreateSurface(&m.surface_desc, &m.surface);
    CalcClipWindow(&m.clip_param, &m.clip_window);
    CalcZoomWindow(&m.zoom_param, &m.zoom_window);
    SetScaleRect(&m.scale_rect, &m.image);
    m.system_result = CalcOv0System(&m.system, &m.image);
    CalcFetcher(&m.fetch_param, &m.image);
    CalcFilterMode(&m.filter_mode, &m.image);
    SetupFilter(&m.filter_param, &m.image);
}

// The stages and the register writes.
inline void configure() {
    compute();
    ProgramOv0Registers(&ovl_model.image);
}

}  // namespace overlay_test
