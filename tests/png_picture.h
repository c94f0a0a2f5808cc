// A PNG file read back as 8-bit RGB, for the tests of the simulated PC's
// monitor.
#pragma once
#include <png.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

struct PngPicture {
    bool ok = false;
    unsigned width = 0, height = 0;
    std::vector<unsigned char> rgb;  // three bytes a pixel, rows top down
    unsigned pixel(unsigned x, unsigned y) const {
        const unsigned char* p = &rgb[(size_t(y) * width + x) * 3];
        return unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2];
    }
};

inline PngPicture read_png(const std::string& path) {
    PngPicture pic;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return pic;
    image.format = PNG_FORMAT_RGB;
    pic.rgb.resize(PNG_IMAGE_SIZE(image));
    pic.ok = png_image_finish_read(&image, nullptr, pic.rgb.data(), 0, nullptr) != 0;
    pic.width = image.width;
    pic.height = image.height;
    png_image_free(&image);
    return pic;
}
