// Decoded pixels as a backend receives them. Backends upload a texture on first sight and again
// whenever its version moves on; they never read files, so whatever reaches them is already
// decoded (by the texture cache, or drawn by code such as the glyph atlas).
#pragma once

#include <cstdint>

#include "engine/render/image.h"

namespace eng {

class Texture {
public:
    Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    // Unique for the life of the process (GPU copies are keyed by it, never by address).
    uint64_t Id() const { return id_; }

    Image image;           // rows from the top
    uint64_t version = 1;  // bumped when the pixels change
    // Scene textures and sprite sheets are minified a lot; the glyph atlas is drawn near 1:1 and
    // rewritten often, where mipmaps would only cost.
    bool mipmaps = true;
    // How v runs in the UVs that address this texture: the glyph atlas counts from its top row
    // (as it is written), images from their bottom row (as GL reads textures).
    bool vFromTop = false;

private:
    uint64_t id_;
};

}  // namespace eng
