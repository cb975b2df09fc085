// Text from TrueType fonts (FreeType): glyphs rasterised on demand into one RGBA atlas
// (white, coverage in alpha), and line layout into textured quads. The atlas is a texture like
// any other: backends upload it and follow its version.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace eng {

struct Glyph {
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // atlas coordinates (v from the top)
    int width = 0, height = 0;             // bitmap pixels
    int bearingX = 0, bearingY = 0;        // from the pen position to the bitmap's top-left
    float advance = 0;                     // pixels
    bool valid = false;
};

// One quad of laid-out text, in pixels with y up, relative to the line's origin (baseline).
struct GlyphQuad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};

class FontAtlas {
public:
    static constexpr int kSize = 1024;

    FontAtlas();
    // Opens a font file; false with a message when it cannot be read.
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return face_ != nullptr; }
    ~FontAtlas();

    // Rasterises on first use; sizes are rounded to whole pixels.
    const Glyph& Get(uint32_t codepoint, int pixelSize);
    float LineHeight(int pixelSize);
    float Ascender(int pixelSize);
    // Width of a run of UTF-8 text.
    float Measure(std::string_view utf8, int pixelSize);
    // Quads for a run of UTF-8 text starting at pen x (advanced by the call), baseline y = 0.
    void Layout(std::string_view utf8, int pixelSize, float& penX, std::vector<GlyphQuad>& out);

    const std::vector<uint8_t>& Pixels() const { return atlas_.image.rgba; }  // RGBA, rows from the top
    // Bumped whenever new glyphs were added (the GPU copy follows).
    uint64_t Version() const { return atlas_.version; }
    // The pixels as a texture; glyph UVs count v from its top row.
    const Texture& AtlasTexture() const { return atlas_; }

    // Decodes the next UTF-8 code point (invalid bytes give U+FFFD and advance by one).
    static uint32_t NextCodepoint(std::string_view s, size_t& i);

private:
    void* library_ = nullptr;
    void* face_ = nullptr;
    int currentSize_ = 0;
    Texture atlas_;
    int penX_ = 1, penY_ = 1, rowHeight_ = 0;
    std::map<std::pair<uint32_t, int>, Glyph> glyphs_;
    std::map<int, std::pair<float, float>> metrics_;  // size → (line height, ascender)
    void SetSize(int px);
};

}  // namespace eng
