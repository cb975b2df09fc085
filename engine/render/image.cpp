/*
 * Converts between PNG files and tightly packed RGBA pixels through libpng's simplified API,
 * reporting failures as a message that starts with the path.
 */
#include "engine/render/image.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace eng {

// A bad header or size leaves out untouched, while a failed decode resets it to an empty image.
bool LoadPng(const std::string& path, Image& out, std::string& error) {
    png_image img;
    std::memset(&img, 0, sizeof(img));
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) {
        error = path + ": " + (img.message[0] ? img.message : "cannot be read as PNG");
        return false;
    }
    img.format = PNG_FORMAT_RGBA;
    // The cap keeps the buffer at 16384 * 16384 * 4 bytes, 1 GiB, at most. Reading has begun by
    // now, so this exit must free libpng's state.
    if (img.width == 0 || img.height == 0 || img.width > 16384 || img.height > 16384) {
        png_image_free(&img);
        error = path + ": image size out of range";
        return false;
    }
    out.width = int(img.width);
    out.height = int(img.height);
    out.rgba.assign(PNG_IMAGE_SIZE(img), 0);
    if (!png_image_finish_read(&img, nullptr, out.rgba.data(), 0, nullptr)) {
        error = path + ": " + img.message;
        png_image_free(&img);
        out = Image{};
        return false;
    }
    return true;
}

bool SavePng(const std::string& path, const Image& image, std::string& error) {
    // Widening before multiplying matters: 30000 x 30000 x 4 is 3.6 billion, too big for a 32-bit
    // int.
    if (image.width <= 0 || image.height <= 0 || image.rgba.size() < size_t(image.width) * size_t(image.height) * 4) {
        error = path + ": nothing to write";
        return false;
    }
    png_image img;
    std::memset(&img, 0, sizeof(img));
    img.version = PNG_IMAGE_VERSION;
    img.width = png_uint_32(image.width);
    img.height = png_uint_32(image.height);
    img.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&img, path.c_str(), 0, image.rgba.data(), 0, nullptr)) {
        error = path + ": " + img.message;
        return false;
    }
    return true;
}

}  // namespace eng
