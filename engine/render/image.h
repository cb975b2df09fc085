// RGBA8 images: PNG files in and out (libpng).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace eng {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows from the top
};

// False with a message naming the file when it cannot be read.
bool LoadPng(const std::string& path, Image& out, std::string& error);
bool SavePng(const std::string& path, const Image& image, std::string& error);

}  // namespace eng
